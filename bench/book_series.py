#!/usr/bin/env python3
"""The 150,000-word corpus book through `bench_pdf_book`'s fresh-process modes, old and new
binaries side by side in one series: each round runs every binary on both book shapes (its
chapters as page runs, `--many-runs`, and as one run, `--one-run`), on the CPUs given
(`taskset -c 0,1` by default), with the engine on as many threads; the medians of the rounds
are printed with the stages, and every binary's PDF of a shape must have the first one's
bytes. Beside the wall-clock figures, `cpu_ms` is the child's processor time (user and system), which a
machine shared with other work changes less. With pdfLaTeX installed (`which pdflatex`) the same text set as a LaTeX book is
timed in the same series (`--latex FILE.tex`, a file the caller made of the corpus).

    bench/book_series.py OLD/bench_pdf_book NEW/bench_pdf_book [--rounds 5] [--cpus 0,1]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIELDS = ["total_ms", "font_scan_ms", "eval_ms", "realize_ms", "layout_ms", "pdf_ms", "passes"]


def run_child(binary, mode, out, cpus, threads):
    env = dict(os.environ, SETMARK_THREADS=str(threads))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(["taskset", "-c", cpus, binary, mode, out], capture_output=True, text=True, env=env,
                       timeout=600)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode != 0:
        raise RuntimeError(f"{binary} {mode}: {r.stderr.strip()}")
    figures = dict(zip(FIELDS, map(float, r.stdout.split())))
    figures["cpu_ms"] = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000
    return figures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binaries", nargs="+")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--cpus", default="0,1")
    p.add_argument("--latex")
    a = p.parse_args()
    threads = len(a.cpus.split(","))
    latex = shutil.which("pdflatex") if a.latex else None
    figures = {}
    firsts = {}
    ok = True
    with tempfile.TemporaryDirectory(prefix="book-series-") as tmp:
        for _ in range(a.rounds):
            for mode in ("--many-runs", "--one-run"):
                for i, binary in enumerate(a.binaries):
                    out = os.path.join(tmp, f"{i}{mode}.pdf")
                    figures.setdefault((binary, mode), []).append(run_child(binary, mode, out, a.cpus, threads))
                    data = open(out, "rb").read()
                    first = firsts.setdefault(mode, data)
                    if data != first:
                        print(f"{binary} {mode}: the PDF differs from the first binary's", file=sys.stderr)
                        ok = False
            if latex:
                t = time.monotonic()
                r = subprocess.run(["taskset", "-c", a.cpus, latex, "-interaction=batchmode", "-output-directory",
                                    tmp, a.latex], capture_output=True, timeout=600)
                if r.returncode != 0:
                    print(f"pdflatex failed ({r.returncode}):\n{r.stdout[-2000:]}", file=sys.stderr)
                    return 1
                figures.setdefault(("pdflatex", ""), []).append({"total_ms": (time.monotonic() - t) * 1000})
    for (binary, mode), rows in figures.items():
        med = {k: statistics.median(r[k] for r in rows) for k in rows[0]}
        print(f"{binary} {mode}: " + ", ".join(f"{k} {v:.0f}" for k, v in med.items()))
    if a.latex and not latex:
        print("pdflatex is not installed: no LaTeX figure")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
