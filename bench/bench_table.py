#!/usr/bin/env python3
"""Builds the table of scripts/bench from the RESULT lines of its runs (Markdown on stdout)."""
import re
import statistics
import sys
from collections import defaultdict

raw, decode_file, rounds, flood, idle, work = sys.argv[1:7]
pixel_rounds = sys.argv[7] if len(sys.argv) > 7 else "?"
values = defaultdict(list)
for line in open(raw, encoding="utf-8"):
    parts = line.split()
    if len(parts) == 3:
        values[(parts[0], parts[1])].append(float(parts[2]))


def get(label, key):
    v = values.get((label, key))
    return statistics.median(v) if v else None


rows = []


def row(figure, ours, bare, unit, goal, met, ratio=None):
    def fmt(x):
        return "n/a" if x is None else f"{x:.2f} {unit}".strip()
    if ratio is None and ours is not None and bare:
        ratio = ours / bare
    rows.append((figure, fmt(ours), fmt(bare), "n/a" if ratio is None else f"{ratio:.2f}x",
                 goal, "n/a" if met is None else ("yes" if met else "NO")))


for label, name in (("software", "software renderer"), ("default", "default renderer")):
    for q, allowance in (("p50", 16.7), ("p95", None), ("p99", 33.0)):
        ours, bare = get(label, f"glass_{q}"), get(label, f"base_{q}")
        goal = f"<= bare + {allowance} ms" if allowance else "-"
        met = None if allowance is None or ours is None or bare is None else ours <= bare + allowance
        row(f"Publish to glass {q}, {name}, 20 lines, n={rounds}", ours, bare, "ms", goal, met)

# Outside probe: changed pixels of the order panel read back from the X server (software
# renderer). Each order size also beside the 20-line figure of the same run.
cases = (("l20", "20 lines"), ("l100", "100 lines"), ("l300", "300 lines"),
         ("c300", "one line changed of 300"))
for q, allowance in (("p50", 16.7), ("p95", 33.4)):
    ours, bare = get("pixels", f"pixels_l20_{q}"), get("pixels", f"pixels_bare_{q}")
    row(f"Publish to changed pixels {q}, outside probe, 20 lines, n={pixel_rounds}", ours, bare,
        "ms", f"<= bare + {allowance} ms",
        None if ours is None or bare is None else ours <= bare + allowance)
for key, name in cases[1:]:
    for q in ("p50", "p95"):
        ours, twenty = get("pixels", f"pixels_{key}_{q}"), get("pixels", f"pixels_l20_{q}")
        row(f"Publish to changed pixels {q}, outside probe, {name} (baseline: 20 lines)", ours,
            twenty, "ms", "<= 1.2x", None if ours is None or not twenty else ours <= 1.2 * twenty)
for key, name in cases:
    for q in ("p50", "p95"):
        ours, bare = get("pixels", f"swap_{key}_{q}"), get("pixels", f"swap_bare_{q}")
        row(f"Publish to frame swap {q}, same rounds, {name}", ours, bare, "ms", "-", None)

home, bare = get("start", "start_home_ms"), get("bare", "start_bare_ms")
row("Cold start to first frame (median of 5)", home, bare, "ms", "<= 1.5x",
    None if home is None or bare is None else home <= 1.5 * bare)
# What a QML view costs at all: a window with one text, loaded by an engine (a reference).
qml = get("bare", "start_qml_ms")
if qml is not None:
    row("- a minimal QML window (one text) in the same runs", qml, bare, "ms", "-", None)
# The same starts timed from the application object: what comes after the libraries and the
# platform, which every start pays alike.
bare_after = get("bare", "start_bare_ms_after_app")
for label, key, name in (("start", "start_home_ms_after_app", "the display"),
                         ("bare", "start_qml_ms_after_app", "the minimal QML window")):
    after = get(label, key)
    if after is not None:
        row(f"- {name}, application object to first frame", after, bare_after, "ms", "-", None)

rss, rss_bare = get("memory", "rss_order_kb"), get("bare", "rss_bare_kb")
to_mb = lambda kb: None if kb is None else kb / 1024.0
row("Resident memory, order shown", to_mb(rss), to_mb(rss_bare), "MB", "<= bare + 40 MB",
    None if rss is None or rss_bare is None else rss - rss_bare <= 40 * 1024)
growth = get("memory", "rss_growth_pct")
row(f"Memory growth after {flood} messages", growth, None, "%", "< 5 %",
    None if growth is None else growth < 5, ratio=None)
warm = get("memory", "rss_growth_after_warm_pct")
if warm is not None:
    row("- of it after the first tenth (caches full)", warm, None, "%", "-", None, ratio=None)

cpu_bare = get("bare", "cpu_bare_pct")
idle_cpu, work_cpu = get("cpu", "cpu_idle_pct"), get("cpu", "cpu_working_pct")
row(f"Idle CPU, carousel, software, {idle} s", idle_cpu, cpu_bare, "% core", "<= 3 %",
    None if idle_cpu is None else idle_cpu <= 3, ratio=None)
row(f"Idle CPU, working layout unchanged, {work} s", work_cpu, cpu_bare, "% core", "<= 1 %",
    None if work_cpu is None else work_cpu <= 1, ratio=None)

text = open(decode_file, encoding="utf-8").read()
parse = re.search(r"context:.*?parse alone\s+([\d.]+) us", text, re.S)
decode = re.search(r"parse \+ AppContext::fromJson\s+([\d.]+) us", text)
p = float(parse.group(1)) if parse else None
d = float(decode.group(1)) if decode else None
row("Context decode (50 lines) vs bare JSON parse", d, p, "us", "<= 2x",
    None if p is None or d is None else d <= 2 * p)

print("| Figure | Guest screen | Bare baseline | Ratio | Goal | Met |")
print("|---|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
amqp, frame = get("software", "base_amqp_p50"), get("software", "base_frame_p50")
if amqp is not None:
    print(f"\nBare baseline p50 (software) = rabbitmq-c publish-to-receive {amqp:.2f} ms"
          f" + one bare frame {frame:.2f} ms.")
read_us, area = get("pixels", "probe_read_us"), get("pixels", "probe_area_px")
if read_us is not None:
    print(f"\nOutside probe: a separate process reads the order panel ({area:.0f} px) back from"
          f" the Xvfb server every {read_us / 1000:.2f} ms (median read interval); the bare"
          " baseline there is the same publish-to-receive plus a bare window's colour change"
          " seen by the same probe.")
