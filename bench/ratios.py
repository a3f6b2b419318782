#!/usr/bin/env python3
"""Ratios of one text_bench run: WordPosition against the other substring searches.

Usage:
    python3 bench/ratios.py build/native/bench/text_bench [benchmark options...]
    python3 bench/ratios.py results.json

With an executable, runs it once with --benchmark_format=json and
--benchmark_enable_random_interleaving=true (the repetitions of all benchmarks are shuffled, so
that a noisy neighbour slows every contender alike; further options are passed on, e.g.
--benchmark_filter=short) and keeps the JSON next to it as text_bench.json; with a .json file,
reads that. Prints every contender's throughput per case, its ratio against memmem (and
against memchr for single-byte words, and the time ratio against std::string_view::find for
64-byte texts), then checks the required speeds. Exits with 1 if one of them is not met.
"""

import re
import sys

from gbench import load, rate, results

SUBJECT = "WordPosition"
GIB = float(1 << 30)


def seconds(entry):
    if entry is None or entry.get("error_occurred"):
        return None
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * scale


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def fmt(value, width, digits=2):
    return f"{'-':>{width}}" if value is None else f"{value:>{width}.{digits}f}"


def word_length(case):
    match = re.search(r"/len(\d+)", case)
    return int(match.group(1)) if match else None


def print_table(cases):
    for case, contenders in cases.items():
        single_byte = word_length(case) == 1
        tiny = case.startswith("short_64B")
        memmem = rate(contenders.get("memmem"))
        memchr = rate(contenders.get("memchr"))
        find_time = seconds(contenders.get("string_view_find"))
        print(case)
        header = f"  {'contender':<22}{'GiB/s':>10}{'ns/call':>14}{'x memmem':>10}"
        if single_byte:
            header += f"{'x memchr':>10}"
        if tiny:
            header += f"{'time/find':>11}"
        print(header)
        for contender, entry in contenders.items():
            r = rate(entry)
            t = seconds(entry)
            line = f"  {contender:<22}{fmt(None if r is None else r / GIB, 10)}"
            line += fmt(None if t is None else t * 1e9, 14, 1)
            line += fmt(ratio(r, memmem), 10)
            if single_byte:
                line += fmt(ratio(r, memchr), 10)
            if tiny:
                line += fmt(ratio(t, find_time), 11)
            notes = []
            if entry is not None and entry.get("error_occurred"):
                notes.append("skipped: " + entry.get("error_message", ""))
            elif entry is not None and entry.get("run_type") != "aggregate":
                notes.append(f"single run, {entry.get('iterations')} iteration(s)")
            if notes:
                line += "   (" + "; ".join(notes) + ")"
            print(line)
        print()


def requirements(cases):
    """(description, measured, limit, met) for every required speed."""
    checks = []

    def add(case, what, measured, limit, at_least):
        met = measured is not None and (measured >= limit if at_least else measured <= limit)
        relation = ">=" if at_least else "<="
        checks.append((f"{case}: {what} {relation} {limit:g}", measured, met))

    for case, contenders in cases.items():
        length = word_length(case)
        subject = contenders.get(SUBJECT)
        if subject is None:
            continue
        wp = rate(subject)
        if case.startswith("natural_64MiB") and length in (2, 5, 16, 32):
            add(case, "WordPosition / memmem", ratio(wp, rate(contenders.get("memmem"))), 3, True)
        if length == 1:
            add(case, "WordPosition / memchr", ratio(wp, rate(contenders.get("memchr"))), 0.8, True)
        if length == 256:
            add(case, "WordPosition / memmem", ratio(wp, rate(contenders.get("memmem"))), 1, True)
        if case.startswith("adversarial"):
            add(case, "WordPosition / memmem", ratio(wp, rate(contenders.get("memmem"))), 1, True)
        if case.startswith("short_64B"):
            add(case, "time WordPosition / time string_view::find",
                ratio(seconds(subject), seconds(contenders.get("string_view_find"))), 2, False)
    return checks


def main(argv):
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    report = load(argv)
    context = report.get("context", {})
    for key in ("date", "host_name", "num_cpus", "mhz_per_cpu", "library_build_type",
                "word_search_kernel", "note"):
        if key in context:
            print(f"{key}: {context[key]}")
    print("ratios use the median of the repetitions where there are several; "
          "GiB/s and ns/call come from CPU time\n")
    cases = results(report)
    print_table(cases)
    checks = requirements(cases)
    print("Required speeds")
    for description, measured, met in checks:
        print(f"  [{'met' if met else 'NOT MET'}] {description}: {fmt(measured, 0)}")
    failed = sum(1 for _, _, met in checks if not met)
    print(f"\n{len(checks) - failed} of {len(checks)} required speeds met")
    return 1 if failed or not checks else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
