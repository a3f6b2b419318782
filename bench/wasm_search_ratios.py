#!/usr/bin/env python3
"""The word search in the browser build against the native one: search_kernel_bench of a native
build and of the WebAssembly build (under node), side by side in one run.

Usage:
    python3 bench/wasm_search_ratios.py NATIVE_BENCH WASM_BENCH_JS [--rounds N] [--node NODE]
                                        [benchmark options...]
    python3 bench/wasm_search_ratios.py NATIVE.json WASM.json

NATIVE_BENCH is search_kernel_bench of a native build (build/native/bench/search_kernel_bench),
WASM_BENCH_JS the same program built for WebAssembly with simd128 (its .js file, run with node).
The two run one after the other, N rounds (3 unless told), so that a noisy neighbour falls on
both builds alike. A kernel's median is the median over the rounds of its median over the
repetitions, its best the fastest repetition of all rounds: on a shared machine the neighbours
only ever add time, so the best is the figure they disturb least. The reports of the last round
are kept next to the programs as NAME.json, which the second form reads again (as a single
round). Further options go to both programs, e.g. --benchmark_filter=16MiB or
--benchmark_repetitions=9.

Prints per case (natural text of 1 MiB and 16 MiB, word absent or at the end, word length) the
median microseconds per MiB of text of the native AVX2 and SSE2 kernels, the WebAssembly simd128
kernel and the WebAssembly portable path, how many times longer simd128 takes than AVX2 (by the
medians and by the best times), and how many times faster simd128 is than the portable path.
Then it checks the target, simd128 within twice the time of native AVX2 in every case by the
best times, lists the cases where the medians miss it, and exits with 1 where the best miss it.
"""

import statistics
import sys

from gbench import load, rate, results

MIB = float(1 << 20)
TARGET = 2.0
# (build, kernel, column heading)
COLUMNS = [
    ("native", "Avx2", "AVX2"),
    ("native", "Sse2", "SSE2"),
    ("wasm", "Simd128", "simd128"),
    ("wasm", "Portable", "wasm portable"),
]


def parse(argv):
    targets = []
    options = []
    rounds = 3
    node = "node"
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("--rounds", "--node") and i + 1 < len(argv):
            if arg == "--rounds":
                rounds = int(argv[i + 1])
            else:
                node = argv[i + 1]
            i += 2
            continue
        if arg.startswith("--"):
            options.append(arg)
        else:
            targets.append(arg)
        i += 1
    return targets, options, rounds, node


def us_per_mib(bytes_per_second):
    return None if not bytes_per_second else MIB / bytes_per_second * 1e6


def medians(report):
    """{case: {kernel: microseconds per MiB}} of one report, from the medians."""
    return {case: {kernel: us_per_mib(rate(entry)) for kernel, entry in kernels.items()}
            for case, kernels in results(report).items()}


def bests(report):
    """{case: {kernel: microseconds per MiB}} of one report, from the fastest repetitions."""
    best = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type") == "iteration" and not b.get("error_occurred"):
            case, _, kernel = b["run_name"].rpartition("/")
            value = us_per_mib(b.get("bytes_per_second"))
            kernels = best.setdefault(case, {})
            if value is not None and (kernel not in kernels or value < kernels[kernel]):
                kernels[kernel] = value
    return best


def combine(rounds, reduce):
    """Each case's and kernel's times over the rounds, reduced to one."""
    combined = {}
    for one in rounds:
        for case, kernels in one.items():
            for kernel, value in kernels.items():
                if value is not None:
                    combined.setdefault(case, {}).setdefault(kernel, []).append(value)
    return {case: {kernel: reduce(values) for kernel, values in kernels.items()}
            for case, kernels in combined.items()}


def check_context(report, build, platform, kernel):
    context = report.get("context", {})
    if context.get("platform") != platform or context.get("word_search_kernel") != kernel:
        sys.exit(f"the {build} report is of {context.get('platform')} with the "
                 f"{context.get('word_search_kernel')} kernel, not {platform} with {kernel}")
    return context


def fmt(value, width, digits=1):
    return f"{'-':>{width}}" if value is None else f"{value:>{width}.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def main(argv):
    targets, options, rounds, node = parse(argv)
    if len(targets) != 2 or rounds < 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    native_target, wasm_target = targets
    from_files = native_target.endswith(".json") and wasm_target.endswith(".json")
    reports = {"native": [], "wasm": []}
    for _ in range(1 if from_files else rounds):
        native = load([native_target] + options)
        wasm = load([wasm_target] + options,
                    runner=() if from_files else (node, "--no-experimental-fetch"))
        native_context = check_context(native, "native", "x86_64", "Avx2")
        wasm_context = check_context(wasm, "WebAssembly", "wasm32", "Simd128")
        reports["native"].append(native)
        reports["wasm"].append(wasm)
    print(f"date: {native_context.get('date')}")
    print(f"timer: {native_context.get('timer')}; {len(reports['native'])} round(s)")
    print(f"native: {native_target} ({native_context.get('build')})")
    print(f"wasm:   {wasm_target} ({wasm_context.get('build')}), under {node}\n")
    median = {build: combine([medians(r) for r in rs], statistics.median)
              for build, rs in reports.items()}
    best = {build: combine([bests(r) for r in rs], min) for build, rs in reports.items()}

    def time(table, build, kernel, case):
        return table[build].get(case, {}).get(kernel)

    width = max(len(case) for case in median["native"]) + 2
    print(f"{'':<{width}}{'median us per MiB':^60}{'simd128/AVX2':^24}")
    header = f"{'case':<{width}}" + "".join(f"{heading:>15}" for _, _, heading in COLUMNS)
    header += f"{'median':>12}{'best':>12}{'portable/simd':>15}"
    print(header)
    checks = []
    for case in median["native"]:
        values = [time(median, build, kernel, case) for build, kernel, _ in COLUMNS]
        by_median = ratio(time(median, "wasm", "Simd128", case),
                          time(median, "native", "Avx2", case))
        by_best = ratio(time(best, "wasm", "Simd128", case), time(best, "native", "Avx2", case))
        line = f"{case:<{width}}" + "".join(fmt(v, 15) for v in values)
        line += fmt(by_median, 12, 2) + fmt(by_best, 12, 2)
        line += fmt(ratio(time(median, "wasm", "Portable", case),
                          time(median, "wasm", "Simd128", case)), 15, 1)
        print(line)
        checks.append((case, by_median, by_best))

    print(f"\nTarget: simd128 takes at most {TARGET:g} times as long as native AVX2")
    missed = []
    for label, index in (("median", 1), ("best", 2)):
        values = [c[index] for c in checks if c[index] is not None]
        out = [c for c in checks if c[index] is None or c[index] > TARGET]
        if values:
            print(f"  by the {label} times: from {min(values):.2f} to {max(values):.2f}, "
                  f"median {statistics.median(values):.2f}; {len(checks) - len(out)} of "
                  f"{len(checks)} cases within")
        for c in out:
            print(f"    over by the {label} times: {c[0]}: {fmt(c[index], 0, 2)}")
        if label == "best":
            missed = out
    print(f"  [{'NOT MET' if missed or not checks else 'met'}] by the best times")
    return 1 if missed or not checks else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
