#!/usr/bin/env python3
"""Documents whose count of floats, page breaks, notes or table cells doubles, compiled by
`setmark-dev` binaries in turn in one series on `taskset -c 0,1`; medians of the rounds of the
time and the peak memory, and each size's time over the one half its size (2.0 when the cost
grows with the document).

  growth_series.py SETMARK_DEV [SETMARK_DEV ...] [--rounds 5] [--only SHAPE] [--write DIR]

`--write DIR` only writes the documents (SHAPE-N.smk) into DIR, for `same_bytes.py --file`."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

PAGE = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n"


def words(start, n):
    # Every word its own and of one width, so that a document twice as long sets twice the pages.
    return " ".join(f"w{start + i:07d}" for i in range(n))


def floats(n):
    return PAGE + "".join(f"{words(i * 20, 12)}\n\n#place(top, float: true)[Float {i:06d}: {words(i, 4)}]\n\n"
                          for i in range(n))


def pagebreaks(n):
    return PAGE + " ".join(f"{words(i * 5, 3)} #pagebreak()" for i in range(n)) + " end\n"


def notes_in_one_paragraph(n):
    return PAGE + " ".join(f"{words(i * 5, 4)}#footnote[Note {i:06d}.]" for i in range(n)) + "\n"


def notes_over_pages(n):
    return PAGE + "".join(f"{words(i * 30, 25)}#footnote[Note {i:06d}: {words(i, 3)}]\n\n" for i in range(n))


def table(n):
    return PAGE + "#table(columns: 4, " + ", ".join(f"[c{i}]" for i in range(n)) + ")\n"


SHAPES = {
    "floats": (floats, [4000, 8000, 16000]),
    "pagebreaks": (pagebreaks, [8000, 16000, 32000]),
    "notes_in_one_paragraph": (notes_in_one_paragraph, [2000, 4000, 8000]),
    "notes_over_pages": (notes_over_pages, [2000, 4000, 8000]),
    "table": (table, [10000, 20000, 40000]),
}


def compile_once(dev, path, out):
    """The time and the peak resident memory (MB) of one compile."""
    return compile_usage(dev, path, out)[:2]


def compile_usage(dev, path, out):
    """The time, the peak resident memory (MB) and the processor time (user and system) of one
    compile."""
    start = time.perf_counter()
    p = subprocess.Popen(["taskset", "-c", "0,1", dev, "compile", path, out], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"{dev} failed on {path}: {err.decode(errors='replace')[:400]}")
    return elapsed, usage.ru_maxrss / 1024, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("devs", nargs="*")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only")
    ap.add_argument("--write")
    a = ap.parse_args()
    shapes = {k: v for k, v in SHAPES.items() if not a.only or k == a.only}
    if a.write:
        os.makedirs(a.write, exist_ok=True)
        for name, (make, sizes) in shapes.items():
            for n in sizes:
                with open(os.path.join(a.write, f"{name}-{n}.smk"), "w") as f:
                    f.write(make(n))
        return
    if not a.devs:
        ap.error("name at least one setmark-dev")
    with tempfile.TemporaryDirectory() as tmp:
        times = {}
        docs = []
        for name, (make, sizes) in shapes.items():
            for n in sizes:
                path = os.path.join(tmp, f"{name}-{n}.smk")
                with open(path, "w") as f:
                    f.write(make(n))
                docs.append((name, n, path))
        out = os.path.join(tmp, "out.pdf")
        for _ in range(a.rounds):
            for name, n, path in docs:
                for dev in a.devs:
                    times.setdefault((dev, name, n), []).append(compile_once(dev, path, out))
        for name, (_, sizes) in shapes.items():
            for dev in a.devs:
                medians = [statistics.median(t for t, _ in times[(dev, name, n)]) for n in sizes]
                peaks = [statistics.median(m for _, m in times[(dev, name, n)]) for n in sizes]
                steps = " ".join(f"x{b / a_:.2f}" for a_, b in zip(medians, medians[1:]))
                cells = "  ".join(f"{n}: {m * 1000:.0f} ms {p:.0f} MB" for n, m, p in zip(sizes, medians, peaks))
                print(f"{name:24s} {dev:40s} {cells}  ({steps})")


if __name__ == "__main__":
    main()
