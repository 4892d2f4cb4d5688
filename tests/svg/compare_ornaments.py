#!/usr/bin/env python3
"""Renders SVG ornaments through our engine's PDF and through rsvg-convert, and compares
the pixels. Both PDFs are rasterised by the same pdftoppm, so a difference is a
difference of the drawings, not of anti-aliasing.

  compare_ornaments.py SETMARK_DEV SVG_DIR WORK_DIR [--sample N] [--threshold F]

SVG_DIR holds the ornaments (generated when it does not exist, with node and
web/scripts/gen-ornaments.mjs). An ornament fails when more than F (default 0.01) of its
pixels differ by more than a quarter of the gray range. Our PDF must pass qpdf --check.
Prints the pass rate, each failing ornament with its difference, and 'N passed, N failed';
exits 1 below 99 % or on an error."""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def need(tool):
    if shutil.which(tool) is None:
        sys.exit(f"missing tool: {tool} (installed by scripts/setup)")


def svg_size(text):
    """The document size in user units, as our converter reads it (enough for these files)."""
    tag = re.search(r"<svg\b[^>]*>", text).group(0)
    w = re.search(r'\swidth="([\d.]+)(px)?"', tag)
    h = re.search(r'\sheight="([\d.]+)(px)?"', tag)
    vb = re.search(r'viewBox="([^"]+)"', tag)
    box = [float(v) for v in re.split(r"[\s,]+", vb.group(1).strip())] if vb else None
    if w and h:
        return float(w.group(1)), float(h.group(1))
    if box:
        if w:
            return float(w.group(1)), float(w.group(1)) * box[3] / box[2]
        if h:
            return float(h.group(1)) * box[2] / box[3], float(h.group(1))
        return box[2], box[3]
    return 100.0, 100.0


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P5", path
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][: w * h]
    return w, h, pixels


def pages(prefix_dir, prefix, count):
    """The PGM files pdftoppm wrote, in page order."""
    names = sorted(n for n in os.listdir(prefix_dir) if n.startswith(prefix + "-") and n.endswith(".pgm"))
    assert len(names) == count, f"{prefix}: {len(names)} pages rendered, {count} expected"
    return [os.path.join(prefix_dir, n) for n in names]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("setmark_dev")
    ap.add_argument("svg_dir")
    ap.add_argument("work_dir")
    ap.add_argument("--sample", type=int, default=0, help="compare only N files spread over the set")
    ap.add_argument("--threshold", type=float, default=0.01)
    ap.add_argument("--dpi", type=int, default=144)
    ap.add_argument("--known", action="append", default=[],
                    help="a file whose difference is known and explained: listed, not counted as failed")
    a = ap.parse_args()
    for tool in ("rsvg-convert", "pdftoppm", "qpdf"):
        need(tool)
    if not os.path.isdir(a.svg_dir):
        need("node")
        fresh = f"{a.svg_dir}.{os.getpid()}"
        subprocess.run(["node", os.path.join(ROOT, "web/scripts/gen-ornaments.mjs"), fresh], check=True,
                       stdout=subprocess.DEVNULL)
        os.rename(fresh, a.svg_dir)
    files = sorted(n for n in os.listdir(a.svg_dir) if n.endswith(".svg"))
    if a.sample and a.sample < len(files):
        step = len(files) / a.sample
        files = [files[int(i * step)] for i in range(a.sample)]
    os.makedirs(a.work_dir, exist_ok=True)

    # Ours: one page per ornament, the page the image's natural size.
    doc = []
    for i, name in enumerate(files):
        with open(os.path.join(a.svg_dir, name), encoding="utf-8") as f:
            w, h = svg_size(f.read())
        path = os.path.relpath(os.path.join(a.svg_dir, name), a.work_dir)
        if i:
            doc.append("#pagebreak()")
        doc.append(f'#set page(width: {w * 0.75}pt, height: {h * 0.75}pt, margin: 0pt)')
        doc.append(f'#image("{path}", width: 100%, height: 100%)')
    smk = os.path.join(a.work_dir, "ornaments.smk")
    with open(smk, "w", encoding="utf-8") as f:
        f.write("\n".join(doc) + "\n")
    ours_pdf = os.path.join(a.work_dir, "ours.pdf")
    r = subprocess.run([a.setmark_dev, "compile", smk, ours_pdf, "--root", "/"], capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout + r.stderr)
        sys.exit("setmark-dev compile failed")

    r = subprocess.run(["qpdf", "--check", ours_pdf], capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout + r.stderr)
        sys.exit("qpdf --check failed on our PDF")

    # The reference: rsvg-convert writes one PDF page per file.
    ref_pdf = os.path.join(a.work_dir, "reference.pdf")
    subprocess.run(["rsvg-convert", "-f", "pdf", "-o", ref_pdf] + [os.path.join(a.svg_dir, n) for n in files],
                   check=True)
    for pdf, prefix in ((ours_pdf, "ours"), (ref_pdf, "ref")):
        for n in os.listdir(a.work_dir):
            if n.startswith(prefix + "-") and n.endswith(".pgm"):
                os.remove(os.path.join(a.work_dir, n))
        subprocess.run(["pdftoppm", "-gray", "-r", str(a.dpi), pdf, os.path.join(a.work_dir, prefix)], check=True)
    ours = pages(a.work_dir, "ours", len(files))
    refs = pages(a.work_dir, "ref", len(files))

    failed = []
    for name, o, r in zip(files, ours, refs):
        ow, oh, op = read_pgm(o)
        rw, rh, rp = read_pgm(r)
        if abs(ow - rw) > 1 or abs(oh - rh) > 1:
            failed.append((1.0, name, f"size {ow}x{oh}, reference {rw}x{rh}"))
            continue
        w, h = min(ow, rw), min(oh, rh)
        bad = 0
        for y in range(h):
            orow = op[y * ow: y * ow + w]
            rrow = rp[y * rw: y * rw + w]
            if orow != rrow:
                bad += sum(1 for p, q in zip(orow, rrow) if abs(p - q) > 64)
        share = bad / float(w * h)
        if share > a.threshold:
            failed.append((share, name, f"{share * 100:.2f}% of pixels differ"))
    for share, name, why in sorted(failed, reverse=True):
        print(f"{name}: {why}{' (known)' if name in a.known else ''}")
    failed = [f for f in failed if f[1] not in a.known]
    passed = len(files) - len(failed)
    rate = passed / len(files) if files else 1.0
    print(f"pass rate {rate * 100:.2f}% at {a.threshold * 100:g}% differing pixels ({len(files)} ornaments)")
    print(f"{passed} passed, {len(failed)} failed")
    return 0 if rate >= 0.99 else 1


if __name__ == "__main__":
    sys.exit(main())
