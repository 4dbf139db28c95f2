// Watches the pixels of a rectangle of the X screen from outside the display's process, the
// way a camera on the glass would: it reads the root window back from the X server (MIT-SHM
// when the server has it) and says when the pixels change.
//
//   pixel_probe <x> <y> <width> <height>
//
// Commands on standard input, one per line; answers on standard output:
//   arm      waits until the rectangle is still (two reads 50 ms apart agree), keeps it as the
//            reference and answers "armed"; then reads it again and again, 1 ms apart, until it
//            differs from the reference and answers "changed <ns> <reads>": CLOCK_MONOTONIC
//            when the read that saw the change had returned (the same clock as the caller's
//            std::chrono::steady_clock), how many reads it took and the microseconds from one
//            read to the next (the probe's resolution). "timeout" after 10 s.
//   quit     ends.
// The reading does not start before "armed" is written, so the caller publishes after it.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
long long nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void sleepMs(double ms) {
    timespec ts{static_cast<time_t>(ms / 1000),
                static_cast<long>((ms - int(ms / 1000) * 1000) * 1e6)};
    nanosleep(&ts, nullptr);
}

class Reader {
public:
    Reader(Display* display, int x, int y, int width, int height)
        : m_display(display), m_x(x), m_y(y), m_width(width), m_height(height) {
        const int screen = DefaultScreen(display);
        m_root = RootWindow(display, screen);
        if (XShmQueryExtension(display)) {
            m_image = XShmCreateImage(display, DefaultVisual(display, screen),
                                      DefaultDepth(display, screen), ZPixmap, nullptr, &m_shm,
                                      width, height);
            m_shm.shmid =
                shmget(IPC_PRIVATE, m_image->bytes_per_line * m_image->height, IPC_CREAT | 0600);
            m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
            m_shm.readOnly = False;
            XShmAttach(display, &m_shm);
            XSync(display, False);
            shmctl(m_shm.shmid, IPC_RMID, nullptr);  // gone once both sides detach
            m_useShm = true;
        }
    }
    ~Reader() {
        if (m_useShm) {
            XShmDetach(m_display, &m_shm);
            XDestroyImage(m_image);
            shmdt(m_shm.shmaddr);
        }
    }
    bool usesShm() const { return m_useShm; }

    // One read of the rectangle into `out`.
    bool read(std::vector<char>& out) {
        if (m_useShm) {
            if (!XShmGetImage(m_display, m_root, m_image, m_x, m_y, AllPlanes)) return false;
            const size_t size = size_t(m_image->bytes_per_line) * size_t(m_image->height);
            out.assign(m_image->data, m_image->data + size);
            return true;
        }
        XImage* image = XGetImage(m_display, m_root, m_x, m_y, unsigned(m_width),
                                  unsigned(m_height), AllPlanes, ZPixmap);
        if (!image) return false;
        const size_t size = size_t(image->bytes_per_line) * size_t(image->height);
        out.assign(image->data, image->data + size);
        XDestroyImage(image);
        return true;
    }

    // One read, compared with `reference` where it lands; no copy on the MIT-SHM path.
    bool differs(const std::vector<char>& reference, bool& failed) {
        failed = false;
        if (!m_useShm) {
            std::vector<char> current;
            failed = !read(current);
            return !failed && current != reference;
        }
        if (!XShmGetImage(m_display, m_root, m_image, m_x, m_y, AllPlanes)) {
            failed = true;
            return false;
        }
        const size_t size = size_t(m_image->bytes_per_line) * size_t(m_image->height);
        return size != reference.size() || std::memcmp(m_image->data, reference.data(), size) != 0;
    }

private:
    Display* m_display;
    Window m_root;
    int m_x, m_y, m_width, m_height;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
    bool m_useShm = false;
};

void answer(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pixel_probe <x> <y> <width> <height>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "pixel_probe: no X display\n");
        return 2;
    }
    int code = 0;
    {
        Reader reader(display, std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                      std::atoi(argv[4]));
        std::fprintf(stderr, "pixel_probe: reading with %s\n",
                     reader.usesShm() ? "MIT-SHM" : "XGetImage");
        std::vector<char> reference, current;
        char command[64];
        while (std::fgets(command, sizeof command, stdin)) {
            if (std::strncmp(command, "quit", 4) == 0) break;
            if (std::strncmp(command, "arm", 3) != 0) continue;
            // Still: two reads 50 ms apart agree (animations of the last change have ended).
            const long long stillBy = nowNs() + 5000000000LL;
            if (!reader.read(reference)) {
                code = 3;
                break;
            }
            for (;;) {
                sleepMs(50);
                if (!reader.read(current)) {
                    code = 3;
                    break;
                }
                if (current == reference || nowNs() > stillBy) break;
                reference.swap(current);
            }
            answer("armed");
            const long long started = nowNs();
            const long long giveUp = started + 10000000000LL;
            long reads = 0;
            bool changed = false;
            while (nowNs() < giveUp) {
                bool failed = false;
                const bool differs = reader.differs(reference, failed);
                if (failed) break;
                ++reads;
                if (differs) {
                    changed = true;
                    const long long at = nowNs();
                    answer("changed " + std::to_string(at) + " " + std::to_string(reads) + " " +
                           std::to_string((at - started) / 1000 / reads));
                    break;
                }
                sleepMs(1);
            }
            if (!changed) answer("timeout");
        }
    }
    XCloseDisplay(display);
    return code;
}
