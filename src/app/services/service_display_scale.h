#pragma once

#include <QSizeF>
#include <functional>
#include <vector>

class QWindow;

// Every length is written for a 1024 x 768 or 768 x 768 canvas and scaled to the window.
class ServiceDisplayScale {
public:
    using Listener = std::function<void()>;
    static inline const QSizeF referenceSizes[2] = {QSizeF(1024, 768), QSizeF(768, 768)};

    ServiceDisplayScale();
    ~ServiceDisplayScale();
    ServiceDisplayScale(const ServiceDisplayScale&) = delete;
    ServiceDisplayScale& operator=(const ServiceDisplayScale&) = delete;

    // Measures the window (logical size and pixel ratio); a missing window changes nothing.
    void init(const QWindow* window);
    void init(QSizeF logicalSize, double devicePixelRatio);

    double scaleW(double value) const { return value * factorW; }
    double scaleH(double value) const { return value * factorH; }
    double scaleF(double value) const { return value * factorF; }
    bool isWideScreen() const { return defaultSize.width() != defaultSize.height(); }

    int addListener(Listener callback);
    void removeListener(int id);

    // The helpers: one multiplication against the registered instance, 1 before any.
    static double w(double value) { return s_current ? value * s_current->factorW : value; }
    static double h(double value) { return s_current ? value * s_current->factorH : value; }
    static double f(double value) { return s_current ? value * s_current->factorF : value; }

    QSizeF defaultSize{1024, 768};
    double factorW = 1;
    double factorH = 1;
    double factorF = 1;

private:
    static inline ServiceDisplayScale* s_current = nullptr;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextId = 1;
};
