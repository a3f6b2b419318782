"""Reading a Google Benchmark run for the ratio scripts (ratios.py, utf_ratios.py): the run
itself or its kept JSON, and the median of each contender per case."""

import json
import os
import re
import subprocess
import sys
from collections import OrderedDict

# Options Google Benchmark appends to a benchmark's name.
NAME_OPTIONS = re.compile(
    r"/(?:iterations|repeats|min_time|min_warmup_time|threads):[^/]+|/real_time|/manual_time"
    r"|/process_time"
)


def load(argv, runner=()):
    """The report of argv[0]: a .json file read, or an executable run with the rest of argv
    as its options, its repetitions shuffled, and its JSON kept next to it as NAME.json.
    With a runner (a command such as ["node"]), argv[0] is what the runner runs."""
    target = argv[0]
    if not runner and (target.endswith(".json") or not os.access(target, os.X_OK)):
        with open(target, encoding="utf-8") as f:
            return json.load(f)
    command = [*runner, target, "--benchmark_format=json"]
    if not any(a.startswith("--benchmark_enable_random_interleaving") for a in argv[1:]):
        command.append("--benchmark_enable_random_interleaving=true")
    command += argv[1:]
    print("running:", " ".join(command), file=sys.stderr, flush=True)
    done = subprocess.run(command, stdout=subprocess.PIPE, check=True)
    saved = os.path.abspath(target) + ".json"
    with open(saved, "wb") as f:
        f.write(done.stdout)
    print("JSON kept in", saved, file=sys.stderr)
    return json.loads(done.stdout)


def results(report):
    """{case: {contender: entry}} in registration order; medians where repetitions were made."""
    medians = {}
    singles = {}
    for b in report.get("benchmarks", []):
        name = NAME_OPTIONS.sub("", b.get("run_name", b["name"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
        else:
            singles.setdefault(name, b)
    cases = OrderedDict()
    # Registration order, whatever order the shuffled repetitions were reported in.
    ordered = sorted(report.get("benchmarks", []), key=lambda b: b.get("family_index", 0))
    for b in ordered:
        name = NAME_OPTIONS.sub("", b.get("run_name", b["name"]))
        case, _, contender = name.rpartition("/")
        cases.setdefault(case, OrderedDict())
        if contender not in cases[case]:
            cases[case][contender] = medians.get(name, singles.get(name))
    return cases


def rate(entry):
    """Bytes per second, or None for a contender that did not run."""
    if entry is None or entry.get("error_occurred"):
        return None
    return entry.get("bytes_per_second")
