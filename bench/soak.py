#!/usr/bin/env python3
"""The soak driver of scripts/soak: runs the display against the stand-in back end and a private
broker, injects faults on a schedule and ends with a verdict. Every line the display prints is
stamped on arrival, so recovery times are measured here, not taken from the display's word.

Environment: what bench/harness.sh exports, plus GS_SOAK_* (see scripts/soak)."""
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time
import urllib.request

root, work, minutes = sys.argv[1], sys.argv[2], float(sys.argv[3])
stub = os.environ["GS_SOAK_STUB_BASE"]
node = [os.path.join(root, "tests/support/rabbit-node")]
rabbit_dir, rabbit_port = os.environ["GS_SOAK_RABBIT_DIR"], int(os.environ["GS_BENCH_RABBIT_PORT"])
payload = os.environ["GS_SOAK_PAYLOAD"]
long_outage = float(os.environ.get("GS_SOAK_LONG_OUTAGE", "600"))
flood = int(os.environ.get("GS_SOAK_FLOOD", "100000"))
# 3 s, plus up to 1 s of random spread that keeps a fleet from reconnecting in one instant.
recovery_goal = 4.0

log_file = open(os.path.join(work, "soak.log"), "w", encoding="utf-8")
start = time.time()


def say(text):
    line = f"[{time.time() - start:8.2f}s] {text}"
    print(line, flush=True)
    log_file.write(line + "\n")
    log_file.flush()


# The display, its output stamped line by line.
lines, lock = [], threading.Lock()
display_log = open(os.path.join(work, "display.log"), "w", encoding="utf-8")
proc = subprocess.Popen(
    ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24",
     os.path.join(root, "tests/support/with_secret_service.sh"),
     os.path.join(root, "build-release/src/guest-screen"), payload, "-platform", "xcb"],
    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=dict(os.environ, QT_QUICK_BACKEND="software"))


def reader():
    for raw in proc.stdout:
        text = raw.decode("utf-8", "replace").rstrip("\n")
        now = time.time()
        with lock:
            lines.append((now, text))
        display_log.write(f"{now - start:10.3f} {text}\n")


threading.Thread(target=reader, daemon=True).start()


def wait_line(pattern, since, timeout):
    """Time of the first display line after `since` matching `pattern`, or None."""
    rx = re.compile(pattern)
    deadline = time.time() + timeout
    seen = 0
    while time.time() < deadline:
        with lock:
            batch = lines[seen:]
            seen = len(lines)
        for t, text in batch:
            if t >= since and rx.search(text):
                return t
        if proc.poll() is not None:
            return None
        time.sleep(0.02)
    return None


def count_lines(pattern):
    rx = re.compile(pattern)
    with lock:
        return sum(1 for _, text in lines if rx.search(text))


def http(method, path, body=None, raw=None):
    data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
    req = urllib.request.Request(stub + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def display_pid():
    """The guest-screen process under our xvfb-run."""
    target = os.path.realpath(os.path.join(root, "build-release/src/guest-screen"))
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{pid}/exe") != target:
                continue
            p = int(pid)
            while p > 1:  # a descendant of ours
                if p == proc.pid:
                    return int(pid)
                with open(f"/proc/{p}/stat") as f:
                    p = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
    return None


def resources():
    pid = display_pid()
    if pid is None:
        return None, None
    rss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return rss, len(os.listdir(f"/proc/{pid}/fd"))


def context(marker, lines_count=3):
    items = [{"itemType": 0, "primary": {"name": f"Блюдо {i}", "quantity": "1", "price": "100",
                                         "cost": "100", "modifiers": []}} for i in range(lines_count)]
    return {"terminalId": "pos-terminal-1", "currentIikoScreen": marker, "orderOpened": True,
            "order": {"id": "soak-order", "number": marker, "orderItems": items, "status": "New"}}


def amqp_ready():
    """A login the broker completes: while RabbitMQ boots its port accepts TCP well before it
    serves AMQP, and nobody can be back before the broker is."""
    r = subprocess.run([os.path.join(root, "build-release/bench/bench_pos"), "none", "none", "0"],
                       capture_output=True, timeout=30)
    return r.returncode == 0


def port_open():
    try:
        with socket.create_connection(("127.0.0.1", rabbit_port), timeout=0.2):
            return True
    except OSError:
        return False


failures, recoveries = [], []
marker_n = 0


def next_marker():
    global marker_n
    marker_n += 1
    return f"SOAK-{marker_n}"


def live_change(label):
    """The POS changes the order while the link is up: on glass at once."""
    marker = next_marker()
    t0 = time.time()
    status, body = http("POST", "/_stub/pos/publish", {"context": context(marker)})
    if status != 200:
        failures.append(f"{label}: the POS could not publish ({status} {body[:120]!r})")
        say(f"{label}: publish failed {status}")
        return
    t = wait_line(rf"currentIikoScreen\[{marker}\]", t0, 30)
    if t is None:
        failures.append(f"{label}: {marker} never applied")
        say(f"{label}: {marker} NOT applied")
    else:
        say(f"{label}: live change {marker} applied after {t - t0:.3f} s")


def outage(seconds, label, fault=None):
    """The broker's application is stopped for `seconds`; meanwhile the POS moves on (its
    current context changes), and after the return that change must be on glass within recovery_goal."""
    say(f"{label}: broker stopped for {seconds:.0f} s" + (f" with {fault}" if fault else ""))
    subprocess.run(node + ["ctl", rabbit_dir, str(rabbit_port), "stop_app"], capture_output=True)
    marker = next_marker()
    time.sleep(min(seconds, 1.0))
    http("POST", "/_stub/context", context(marker))
    time.sleep(max(0.0, seconds - 1.0))
    threading.Thread(target=lambda: subprocess.run(
        node + ["ctl", rabbit_dir, str(rabbit_port), "start_app"], capture_output=True),
        daemon=True).start()
    while not port_open():
        time.sleep(0.02)
    port_back = time.time()
    while not amqp_ready():
        time.sleep(0.02)
    back = time.time()
    say(f"{label}: broker accepts again (port open, logins served {back - port_back:.3f} s later)")
    if fault:
        # The resync is meant to fail here: it is logged, and the display goes on.
        t = wait_line(r"Rabbit reconnect: не удалось обновить app context|"
                      rf"currentIikoScreen\[{marker}\]", back - 1, 60)
        say(f"{label}: resync after the return " +
            ("ended %.3f s after the broker's return" % (t - back) if t else "never ended"))
        if t is None:
            failures.append(f"{label}: the resync neither failed nor applied")
        return
    t = wait_line(rf"currentIikoScreen\[{marker}\]", back - 1, 120)
    if t is None:
        failures.append(f"{label}: the change made during the outage ({marker}) never applied")
        say(f"{label}: {marker} NOT applied")
        return
    took = t - back
    recoveries.append((label, took))
    note = "" if took <= recovery_goal else "  (over the 3 s goal)"
    say(f"{label}: change made during the outage applied {took:.3f} s after the broker's return{note}")
    if took > recovery_goal:
        failures.append(f"{label}: applied {took:.3f} s after the broker's return (goal 3 s)")


# --- the run -------------------------------------------------------------------------------
say(f"soak: display pid {proc.pid}, broker 127.0.0.1:{rabbit_port}, stub {stub}")
if wait_line(r"onConsumer Channel", start, 120) is None:
    say("soak: the display never connected")
    proc.terminate()
    sys.exit(1)
time.sleep(3)
live_change("warm-up")
rss0, fds0 = resources()
say(f"resources at start: rss {rss0} kB, fds {fds0}")
connects0 = count_lines(r"Подключено к AMQP серверу")

say("malformed messages: 20 broken bodies")
for i in range(20):
    http("POST", "/_stub/pos/raw", raw=[b"{", b"not json", b'{"method":"create_task","data":{}}',
                                        b'{"method":"create_task","data":'][i % 4])
live_change("after malformed")

say(f"flood: {flood} messages")
display_id = json.loads(http("GET", "/_stub/pos/status")[1]).get("display_id", "")
t0 = time.time()
subprocess.run([os.path.join(root, "build-release/bench/bench_pos"), display_id, "pos-terminal-1",
                str(flood)], check=False, capture_output=True)
t = wait_line(r"currentIikoScreen\[FLOOD-END\]", t0, 900)
say("flood: last message applied after %s" % ("%.1f s" % (t - t0) if t else "NEVER"))
if t is None:
    failures.append("flood: the last message never applied")
live_change("after flood")
# The flood leaves the allocator at its high-water mark; what must stay flat is the memory from
# here on, through the outages and the churn.
time.sleep(3)
rss_flood, fds_flood = resources()
say(f"resources after the flood: rss {rss_flood} kB, fds {fds_flood}")

say("design/configuration change: update_config with a new PIN and session time-out")
http("POST", "/_stub/pos/config", {"data": {"settings_pin": "4321", "session_timeout": 120}})
live_change("after configuration change")

say("token expiry: every issued token refused from now on")
http("POST", "/_stub/tokens/expire", {})
outage(1, "restart 1 s after token expiry")

say("back end answers 500 twice to tasks")
http("POST", "/_stub/faults", {"path_contains": "tasks", "kind": "status", "status": 500, "times": 2})
outage(1, "restart 1 s with 500s", fault="500s")
http("DELETE", "/_stub/faults")
live_change("after 500s")

say("back end times out once on tasks (35 s)")
http("POST", "/_stub/faults", {"path_contains": "tasks", "kind": "delay", "delay_ms": 35000, "times": 1})
outage(1, "restart 1 s with a time-out", fault="time-out")
http("DELETE", "/_stub/faults")
live_change("after time-out")

outage(60, "restart 60 s")
live_change("after 60 s outage")

# The rest of the time: the POS keeps ringing up, compressed (a change every 2 s), then the
# long outage.
churn_until = start + max(0.0, minutes * 60 - long_outage - 30)
n = 0
while time.time() < churn_until:
    marker = next_marker()
    http("POST", "/_stub/pos/publish", {"context": context(marker, 1 + n % 20)})
    n += 1
    time.sleep(2)
if n:
    say(f"churn: {n} live changes")
outage(long_outage, f"restart {long_outage / 60:.0f} min")
live_change("after the long outage")

time.sleep(5)
rss1, fds1 = resources()
connects = count_lines(r"Подключено к AMQP серверу") - connects0
alive = proc.poll() is None
say(f"resources at end: rss {rss1} kB, fds {fds1}; reconnects {connects}")

# One reconnection per outage: after token expiry, with 500s, with a time-out, 60 s, long.
expected_connects = 5
if not alive:
    failures.append("the display exited")
if count_lines(r"\[FATAL\]|AddressSanitizer|Segmentation"):
    failures.append("a fatal line in the display's log")
if rss_flood and rss1 and rss1 > rss_flood * 1.05 + 5120:
    failures.append(f"memory grew after the flood: {rss_flood} -> {rss1} kB")
if fds0 is not None and fds1 is not None and fds1 > fds0 + 5:
    failures.append(f"file descriptors grew: {fds0} -> {fds1}")
if connects != expected_connects:
    failures.append(f"reconnects: {connects}, expected {expected_connects} (one per outage)")

pid = display_pid()
if pid:
    try:
        os.kill(pid, 15)
    except OSError:
        pass
proc.terminate()
try:
    proc.wait(timeout=15)
except subprocess.TimeoutExpired:
    proc.kill()

say("recoveries (broker serving logins again -> the POS's latest change on glass):")
for label, took in recoveries:
    say(f"  {label:40s} {took:7.3f} s")
if failures:
    say("VERDICT: FAIL")
    for f in failures:
        say("  - " + f)
    sys.exit(1)
say("VERDICT: PASS (no crash, memory and fds flat, reconnects as expected, every change on glass)")
