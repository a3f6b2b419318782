#!/usr/bin/env python3
"""MiB/s and ratios of one utf_bench run: the UTF-16 to UTF-8 conversion, old and new.

Usage:
    python3 bench/utf_ratios.py build/native/bench/utf_bench [benchmark options...]
    python3 bench/utf_ratios.py results.json

With an executable, runs it once with --benchmark_format=json and
--benchmark_enable_random_interleaving=true (the repetitions of all benchmarks are shuffled, so
that a noisy neighbour slows every contender alike; further options are passed on, e.g.
--benchmark_filter=16MiB) and keeps the JSON next to it as utf_bench.json; with a .json file,
reads that. Prints, per text, every contender's throughput in MiB/s of UTF-16 input, its
milliseconds per conversion, and its speed against the old byte-by-byte conversion and against
QString::toUtf8 where that was measured; then, for one character typed into 16 MiB, the
milliseconds per change of Utf8Mirror::Replace and of converting the whole text again, and how
many times faster Replace is. Measures only; nothing here passes or fails.
"""

import sys

from gbench import load, rate, results

BASELINE = "bytewise"
QT = "QString_toUtf8"
MIRROR = "Utf8Mirror_Replace"
WHOLE = "whole_Utf16ToUtf8"
MIB = float(1 << 20)


def milliseconds(entry):
    if entry is None or entry.get("error_occurred"):
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * scale


def per_change(entry):
    """Milliseconds per change of a typing benchmark, which counts changes as items."""
    if entry is None or entry.get("error_occurred") or not entry.get("items_per_second"):
        return None
    return 1e3 / entry["items_per_second"]


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def fmt(value, width, digits=2):
    return f"{'-':>{width}}" if value is None else f"{value:>{width}.{digits}f}"


def main(argv):
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    report = load(argv)
    context = report.get("context", {})
    for key in ("date", "host_name", "num_cpus", "mhz_per_cpu", "library_build_type",
                "utf16_path", "note"):
        if key in context:
            print(f"{key}: {context[key]}")
    print("medians of the repetitions; MiB/s of UTF-16 input and ms per call from CPU time\n")
    summary = []
    typing = []
    for case, contenders in results(report).items():
        if MIRROR in contenders or WHOLE in contenders:
            typing.append((case, per_change(contenders.get(MIRROR)),
                           per_change(contenders.get(WHOLE))))
            continue
        old = rate(contenders.get(BASELINE))
        qt = rate(contenders.get(QT))
        print(case)
        print(f"  {'contender':<16}{'MiB/s':>10}{'ms/call':>10}{'x old':>8}{'x Qt':>8}")
        for contender, entry in contenders.items():
            r = rate(entry)
            line = f"  {contender:<16}{fmt(None if r is None else r / MIB, 10, 0)}"
            line += fmt(milliseconds(entry), 10, 3) + fmt(ratio(r, old), 8)
            line += fmt(ratio(r, qt), 8)
            if entry is not None and entry.get("error_occurred"):
                line += "   (skipped: " + entry.get("error_message", "") + ")"
            elif entry is not None and "same_bytes" in entry and not entry["same_bytes"]:
                line += "   (other bytes than ours: its own rule for lone halves)"
            print(line)
        print()
        new = rate(contenders.get("Utf16ToUtf8"))
        ms = milliseconds(contenders.get("Utf16ToUtf8"))
        summary.append((case, old, new, ratio(new, old), ms))
    print("Utf16ToUtf8 against the old conversion")
    print(f"  {'text':<22}{'old MiB/s':>10}{'new MiB/s':>10}{'x old':>8}{'new ms':>9}")
    for case, old, new, times, ms in summary:
        print(f"  {case:<22}{fmt(None if old is None else old / MIB, 10, 0)}"
              f"{fmt(None if new is None else new / MIB, 10, 0)}{fmt(times, 8)}{fmt(ms, 9, 3)}")
    if typing:
        print("\nOne typed character (typed and deleted again): time per change")
        print(f"  {'text and place':<34}{'Replace us':>12}{'whole ms':>10}{'x whole':>12}")
        for case, mirror, whole in typing:
            print(f"  {case:<34}{fmt(None if mirror is None else mirror * 1e3, 12, 3)}"
                  f"{fmt(whole, 10, 3)}{fmt(ratio(whole, mirror), 12, 1)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
