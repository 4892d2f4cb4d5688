#!/usr/bin/env python3
"""Markup files compiled by `setmark-dev` binaries in turn, in one series on `taskset -c 0,1`:
the medians of the rounds of the time, the processor time and the peak resident memory of each
binary on each file, and whether every binary's PDF has the first one's bytes.

  doc_series.py SETMARK_DEV [SETMARK_DEV ...] --file F.smk [--file G.smk] [--rounds 5] [--cpus 0,1]"""
import argparse
import filecmp
import os
import statistics
import sys
import tempfile

from growth_series import compile_usage


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("devs", nargs="+")
    ap.add_argument("--file", dest="files", action="append", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--cpus", default="0,1", help="the two cores of the series (taskset -c)")
    a = ap.parse_args()
    runs = {}
    same = True
    with tempfile.TemporaryDirectory() as tmp:
        for r in range(a.rounds):
            for f in a.files:
                outs = []
                for i, dev in enumerate(a.devs):
                    out = os.path.join(tmp, f"{i}.pdf")
                    runs.setdefault((f, dev), []).append(compile_usage(dev, f, out, a.cpus))
                    outs.append(out)
                same = same and all(filecmp.cmp(outs[0], o, shallow=False) for o in outs[1:])
            print(f"round {r + 1} of {a.rounds}", file=sys.stderr)
    for f in a.files:
        for dev in a.devs:
            got = runs[(f, dev)]
            wall = statistics.median(t for t, _, _ in got)
            cpu = statistics.median(c for _, _, c in got)
            peak = statistics.median(m for _, m, _ in got)
            print(f"{os.path.basename(f):28s} {dev:44s} {wall * 1000:8.0f} ms  cpu {cpu * 1000:8.0f} ms  {peak:6.0f} MB")
    print("the same bytes" if same else "THE BYTES DIFFER")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
