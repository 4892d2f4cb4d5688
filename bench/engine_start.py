#!/usr/bin/env python3
"""The start of the engine: `setmark-dev compile` of a one-word document, wall time per run.

Each binary named runs in turn in one series (old and new side by side meet the same machine),
each on two cores (`taskset -c 0,1`) with a font-catalogue cache file of its own, which a first
run writes; then RUNS runs each (5 by default); prints the median and spread of each and
checks that each binary wrote the same PDF every time.

usage: bench/engine_start.py [--runs N] [--cpus 0,1] SETMARK_DEV [SETMARK_DEV ...]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "5")))
    parser.add_argument("--cpus", default="0,1", help="the two cores of the series (taskset -c)")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="setmark-start-")
    source = os.path.join(work, "one.smk")
    with open(source, "w") as f:
        f.write("Hello\n")

    def run(k: int, binary: str) -> float:
        env = dict(os.environ, SETMARK_FONT_CACHE=os.path.join(work, f"font-cache-{k}"))
        out = os.path.join(work, f"out-{k}.pdf")
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", args.cpus, binary, "compile", source, out], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        took = time.perf_counter() - start
        with open(out, "rb") as f:
            pdf = f.read()
        if first.setdefault(k, pdf) != pdf:
            raise SystemExit(f"{binary}: the PDF differs between runs")
        return took * 1000

    first: dict[int, bytes] = {}
    for k, binary in enumerate(args.binaries):
        run(k, binary)  # writes the binary's cache
    times: list[list[float]] = [[] for _ in args.binaries]
    for _ in range(args.runs):
        for k, binary in enumerate(args.binaries):
            times[k].append(run(k, binary))
    for k, binary in enumerate(args.binaries):
        t = times[k]
        print(f"{binary}: one-word compile, median {statistics.median(t):.1f} ms "
              f"({min(t):.1f}-{max(t):.1f}, {len(t)} runs on cores {args.cpus})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
