#!/usr/bin/env python3
"""Two engines write the same PDF bytes: the conservation fuzzer's documents of a run of seeds
(and any markup files named) compiled by an old and a new `setmark-dev`, compared byte for
byte, with their diagnostics.

    bench/same_bytes.py OLD_SETMARK_DEV NEW_SETMARK_DEV --fuzzer build/bin/setmark_fuzz_conservation \
        [--seed 1] [--count 200] [--bounded] [--file FILE.smk ...]

Prints one line per difference and a count; exits 1 when any document differs.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile


def fuzz_document(fuzzer, seed, bounded):
    args = [fuzzer, "--seed", str(seed), "--count", "1", "--show", "--no-shrink"] + (["--bounded"] if bounded else [])
    out = subprocess.run(args, capture_output=True, text=True, timeout=300).stdout
    m = re.search(r"^seed \d+:\n(.*?)\n\n\n", out, re.S | re.M)
    if not m:
        raise RuntimeError(f"seed {seed}: no document in the fuzzer's output")
    return m.group(1) + "\n"


def compile_with(dev, source, out_dir, name, time_limit):
    """The compile's exit code, diagnostics and PDF, or None when it ran past the limit."""
    pdf = os.path.join(out_dir, name + ".pdf")
    try:
        r = subprocess.run([dev, "compile", source, pdf], capture_output=True, timeout=time_limit,
                           cwd=os.path.dirname(source))
    except subprocess.TimeoutExpired:
        return None
    data = open(pdf, "rb").read() if os.path.exists(pdf) else b""
    return r.returncode, r.stderr, data


def check(old, new, source, work, time_limit):
    """None when alike, else ("differ" or "timed out", a line naming the document)."""
    a = compile_with(old, source, work, "old", time_limit)
    b = compile_with(new, source, work, "new", time_limit)
    if a is None or b is None:
        which = "both" if a is None and b is None else "old" if a is None else "new"
        return "timed out", f"{source}: not compared, {which} ran past {time_limit} s"
    if a == b:
        return None
    what = "exit code" if a[0] != b[0] else "diagnostics" if a[1] != b[1] else "PDF bytes"
    return "differ", f"{source}: {what} differ"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--file", dest="files", action="append", default=[])
    p.add_argument("--fuzzer")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--count", type=int, default=0)
    p.add_argument("--bounded", action="store_true")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--time-limit", type=float, default=600, help="seconds a compile may take")
    a = p.parse_args()
    a.old, a.new = os.path.abspath(a.old), os.path.abspath(a.new)
    with tempfile.TemporaryDirectory(prefix="same-bytes-") as tmp:
        def seed_source(seed):
            path = os.path.join(tmp, f"seed-{seed}", "main.smk")
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as f:
                f.write(fuzz_document(a.fuzzer, seed, a.bounded))
            return path

        def one(i_source):
            i, source = i_source
            if isinstance(source, int):
                source = seed_source(source)
            work = os.path.join(tmp, f"out-{i}")
            os.makedirs(work)
            return check(a.old, a.new, source, work, a.time_limit)

        sources = [os.path.abspath(f) for f in a.files] + [a.seed + k for k in range(a.count)]
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            found = [d for d in pool.map(one, enumerate(sources)) if d]
    for _, line in found:
        print(line)
    differing = sum(1 for kind, _ in found if kind == "differ")
    timed_out = len(found) - differing
    print(f"{len(sources) - len(found)} of {len(sources)} documents alike"
          + (f", {differing} differ" if differing else "")
          + (f", {timed_out} not compared (timed out)" if timed_out else ""))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
