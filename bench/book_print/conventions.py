#!/usr/bin/env python3
"""Checks a typeset book's PDF against the print conventions, as poppler reads its pages.

  python3 bench/book_print/conventions.py BOOK.pdf [--trim 5.5x8.5] [--facing] [--widows]
      [--no-folio-on-openings] [--show N]

The trim names the page size and margins the book was set with ("5x8", "6x9", "a5",
"us-letter", anything else 5.5 x 8.5 in); --facing: inside and outside margins, chapter
openings on right-hand pages. Each page's text lines come from `pdftotext -bbox-layout`
(a line wholly above the top margin is the running head, wholly below the bottom margin the
folio), its drawings from `pdftoppm` (ink that no text line covers).

Findings, by kind:
- size: a page whose size is not the trim's;
- head-on-blank, folio-on-blank: a running head or folio on a page with nothing else on it;
- head-on-opening: a running head on a page that opens a chapter or section (its text starts
  well below the top margin and the page before does not run on into it);
- folio-sequence: a foot of a number alone that is not the page's number;
  folio-missing-on-opening (with --folios-on-openings): an opening with text but no folio,
  where the page before has one;
- opening-on-left: with --facing, an opening (its heading well down the page) whose text runs
  on to the next page, on an even page;
- heading-at-foot: a page's last line set larger than the body or apart from the line before
  it, centred or short of the line's end (a heading or a scene title), within four
  lines of the text area's end, with more text at the top of the next page; ornament-at-foot: a drawing below a page's last line of text;
- orphan, widow (with --widows): a paragraph's first line alone at a page's foot, its last
  line alone at the top of the next;
- hyphen-over-turn: a page whose last line ends in a word's hyphen (not a compound's own,
  one that the book prints inside a line too);
- overfull: a word of the body outside the text block (left or right), a word of any line
  outside the page;
- ink-at-edge: a drawing that touches the page's edge.
Exit status 1 when anything is found.
"""
import argparse
import html
import os
import re
import subprocess
import sys
import tempfile

# Punctuation around a word, the dashes and the ellipsis after a compound ("twenty-one—…") with it.
WORD_PUNCTUATION = ".,;:!?\u2018\u2019\u201c\u201d\"'()\u2013\u2014\u2026"

IN = 72.0
# (size, single margins x/y, facing inside/outside/top/bottom), points.
GEOMETRY = {
    "5x8": ((5 * IN, 8 * IN), (0.75 * IN, 0.75 * IN), (0.875 * IN, 0.625 * IN, 0.75 * IN, 0.75 * IN)),
    "6x9": ((6 * IN, 9 * IN), (1 * IN, 1 * IN), (1.125 * IN, 0.875 * IN, 1 * IN, 1 * IN)),
    "a5": ((419.53, 595.28), (0.75 * IN, 0.75 * IN), (0.875 * IN, 0.625 * IN, 0.75 * IN, 0.75 * IN)),
    "us-letter": ((8.5 * IN, 11 * IN), (1.25 * IN, 1 * IN), (1.5 * IN, 1 * IN, 1 * IN, 1 * IN)),
}
DEFAULT = ((5.5 * IN, 8.5 * IN), (0.85 * IN, 0.85 * IN), (1 * IN, 0.7 * IN, 0.85 * IN, 0.85 * IN))
# How far a glyph's box may pass the text block's side: a protruding sign, rounding.
SIDE_SLACK = 1.0
# Signs that hang into the margin at a line's end or start, and how far at most.
HANGING = "[-\u2010\u2011\u2013\u2014.,;:!?'\"\u2018\u2019\u201c\u201d\u2026)(]"
HANG = 6.0
# Drawings are read at 1 px a point.
DPI = 72


def read_pages(pdf):
    xml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
    pages = []
    for w, h, body in re.findall(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', xml, re.S):
        lines = []
        for m in re.finditer(r'<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</line>', body, re.S):
            words = [
                dict(x0=float(a), y0=float(b), x1=float(c), y1=float(d), text=html.unescape(t))
                for a, b, c, d, t in re.findall(
                    r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', m.group(5))
            ]
            if words:
                lines.append(dict(x0=float(m.group(1)), y0=float(m.group(2)), x1=float(m.group(3)), y1=float(m.group(4)),
                                  words=words, text=" ".join(w["text"] for w in words)))
        pages.append(dict(w=float(w), h=float(h), lines=lines))
    return pages


def rows_of(lines):
    """Lines on one baseline (pieces of a justified line, a drop cap's neighbours) as one row."""
    rows = []
    def same_row(r, l):
        # One baseline, or boxes that overlap for the most part (faces of other depths).
        overlap = min(r["y1"], l["y1"]) - max(r["y0"], l["y0"])
        return abs(r["y1"] - l["y1"]) <= 0.6 or overlap > 0.6 * min(r["y1"] - r["y0"], l["y1"] - l["y0"])

    for l in sorted(lines, key=lambda l: (round(l["y1"], 1), l["x0"])):
        if rows and same_row(rows[-1], l):
            r = rows[-1]
            r["x0"], r["x1"] = min(r["x0"], l["x0"]), max(r["x1"], l["x1"])
            # The row keeps the box of its first piece: boxes of other faces do not chain rows.
            r["words"] += l["words"]
            r["text"] += " " + l["text"]
        else:
            rows.append(dict(l, words=list(l["words"])))
    return rows


def read_ink(pdf, count):
    """Each page's ink as rows of booleans at DPI (None when pdftoppm is missing)."""
    pages = []
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", pdf, os.path.join(tmp, "p")], check=True)
        names = sorted(os.listdir(tmp), key=lambda n: int(re.search(r"(\d+)\.pgm$", n).group(1)))
        for name in names[:count]:
            with open(os.path.join(tmp, name), "rb") as f:
                data = f.read()
            m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
            w, h = int(m.group(1)), int(m.group(2))
            px = data[m.end():]
            pages.append((w, h, px))
    return pages


DARK = re.compile(rb"[\x00-\x9f]+")


def drawings(ink, page, scale):
    """Rows of ink that no text line covers, as (y, x0, x1) in points, top down."""
    w, h, px = ink
    buf = bytearray(px)
    for l in page["lines"]:
        x0, x1 = max(0, int(l["x0"] * scale) - 2), min(w, int(l["x1"] * scale) + 3)
        for y in range(max(0, int(l["y0"] * scale) - 2), min(h, int(l["y1"] * scale) + 3)):
            buf[y * w + x0:y * w + x1] = b"\xff" * (x1 - x0)
    spans = []
    for y in range(h):
        found = [m.span() for m in DARK.finditer(buf, y * w, (y + 1) * w)]
        if found:
            spans.append((y / scale, (found[0][0] - y * w) / scale, (found[-1][1] - y * w) / scale))
    return spans


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pdf")
    ap.add_argument("--trim", default="5.5x8.5")
    ap.add_argument("--facing", action="store_true")
    ap.add_argument("--widows", action="store_true", help="check widow and orphan lines")
    ap.add_argument("--folios-on-openings", action="store_true", help="openings carry their folio")
    ap.add_argument("--no-ink", action="store_true", help="leave out the checks of drawings")
    ap.add_argument("--show", type=int, default=12, help="findings shown of each kind")
    a = ap.parse_args()

    (pw, ph), single, facing = GEOMETRY.get(a.trim, DEFAULT)
    pages = read_pages(a.pdf)
    ink = None if a.no_ink else read_ink(a.pdf, len(pages))
    findings = {}
    counts = dict(blank=0, openings=0, folios=0, heads=0, turns=0)

    def find(kind, page, what):
        findings.setdefault(kind, []).append(f"p{page}: {what}")

    parsed = []
    for i, p in enumerate(pages):
        n = i + 1
        if a.facing:
            inside, outside, top, bottom = facing
            left, right = (inside, outside) if n % 2 == 1 else (outside, inside)
        else:
            left = right = single[0]
            top = bottom = single[1]
        head = [l for l in p["lines"] if l["y1"] <= top]
        foot = [l for l in p["lines"] if l["y0"] >= p["h"] - bottom]
        body = rows_of([l for l in p["lines"] if l not in head and l not in foot])
        parsed.append(dict(n=n, head=head, foot=foot, body=body, left=left, right=p["w"] - right, top=top,
                           bottom=p["h"] - bottom, page=p))

    # The line pitch and the top of a full page: the most common ones.
    def mode(vals):
        c = {}
        for v in vals:
            c[v] = c.get(v, 0) + 1
        return max(c.items(), key=lambda kv: (kv[1], -kv[0]))[0] if c else None

    pitch = mode([round(b["y1"] - a_["y1"], 1) for q in parsed for a_, b in zip(q["body"], q["body"][1:])]) or 12.0
    first_top = mode([round(q["body"][0]["y1"], 1) for q in parsed if q["body"]])
    has_folio = sum(1 for q in parsed if q["foot"]) > len(parsed) / 2
    # The height of a body line's box: a heading or a scene title is set larger.
    line_height = mode([round(r["y1"] - r["y0"], 1) for q in parsed for r in q["body"]]) or pitch
    # Words printed with a hyphen inside a line: a line-final hyphen of one of them is its own.
    inner = {w["text"].strip(WORD_PUNCTUATION) for q in parsed for r in q["body"] for w in r["words"][:-1] if "-" in w["text"]}
    scale = DPI / 72.0

    for k, q in enumerate(parsed):
        n, p, body = q["n"], q["page"], q["body"]
        if abs(p["w"] - pw) > 0.5 or abs(p["h"] - ph) > 0.5:
            find("size", n, f"{p['w']} x {p['h']} pt, the trim is {pw:.2f} x {ph:.2f}")
        spans = drawings(ink[k], p, scale) if ink else []
        body_spans = [s for s in spans if q["top"] - 2 <= s[0] <= q["bottom"] + 2]
        blank = not body and not body_spans
        counts["folios"] += bool(q["foot"])
        counts["heads"] += bool(q["head"])
        if blank:
            counts["blank"] += 1
            if q["head"]:
                find("head-on-blank", n, q["head"][0]["text"])
            if q["foot"]:
                find("folio-on-blank", n, q["foot"][0]["text"])
            continue
        # An opening: its text starts well below the top of the text area.
        opening = bool(body) and body[0]["y1"] > (first_top or q["top"]) + 3 * pitch and not (
            body_spans and min(s[0] for s in body_spans) < body[0]["y0"] - 2 and min(s[0] for s in body_spans) < q["top"] + 2 * pitch)
        counts["openings"] += opening
        if opening and q["head"]:
            find("head-on-opening", n, " | ".join(l["text"] for l in q["head"]))
        folio = " ".join(l["text"] for l in q["foot"]).strip()
        if folio:
            # A foot of the page number alone (a template may show more).
            if re.fullmatch(r"\d+", folio) and int(folio) != n:
                find("folio-sequence", n, f"folio {folio!r}")
        elif opening and has_folio and a.folios_on_openings and k > 0 and parsed[k - 1]["foot"]:
            find("folio-missing-on-opening", n, body[0]["text"][:40])
        for r in body:
            for w in r["words"]:
                # Hyphens and punctuation hang into the margin by part of their width.
                hang_r = HANG if re.search(HANGING + "$", w["text"]) else 0
                hang_l = HANG if re.match(HANGING, w["text"]) else 0
                if w["x1"] > q["right"] + SIDE_SLACK + hang_r or w["x0"] < q["left"] - SIDE_SLACK - hang_l:
                    find("overfull", n, f"{w['text']!r} at x {w['x0']:.1f}..{w['x1']:.1f}, the block {q['left']:.1f}..{q['right']:.1f}")
        for l in p["lines"]:
            for w in l["words"]:
                if w["x0"] < 0 or w["y0"] < 0 or w["x1"] > p["w"] or w["y1"] > p["h"]:
                    find("overfull", n, f"{w['text']!r} outside the page")
        if ink:
            w_, h_, px = ink[k]
            edge = bool(DARK.search(px, 0, w_) or DARK.search(px, (h_ - 1) * w_, h_ * w_)) or any(
                px[y * w_] < 160 or px[y * w_ + w_ - 1] < 160 for y in range(h_))
            if edge:
                find("ink-at-edge", n, "a drawing touches the page's edge")
        nxt = parsed[k + 1] if k + 1 < len(parsed) else None
        cont = nxt is not None and bool(nxt["body"]) and nxt["body"][0]["y1"] <= (first_top or 0) + pitch
        # A chapter or section opening runs on to a page with a running head or folio (a
        # quiet page, such as a dedication or the copyright page, takes either side).
        if a.facing and opening and cont and n % 2 == 0 and (nxt["head"] or nxt["foot"]):
            find("opening-on-left", n, body[0]["text"][:40])
        if body and cont:
            counts["turns"] += 1
            last = body[-1]
            mid = (q["left"] + q["right"]) / 2
            # At the foot: within a few lines of the text area's end.
            at_foot = last["y1"] > q["bottom"] - 4 * pitch
            centred = abs((last["x0"] + last["x1"]) / 2 - mid) < 2 and last["x0"] > q["left"] + 12
            # A heading: set larger than the body or apart from the line before it, and centred
            # or short of the line's end.
            apart = len(body) > 1 and last["y1"] - body[-2]["y1"] > 1.4 * pitch
            heading = at_foot and (last["y1"] - last["y0"] > line_height + 1 or apart) and (
                centred or last["x1"] < q["right"] - 0.2 * (q["right"] - q["left"]))
            if heading:
                find("heading-at-foot", n, last["text"][:50])
            below = [s for s in body_spans if last["y1"] + 2 < s[0] < q["bottom"] - 2]
            if below:
                find("ornament-at-foot", n, f"a drawing at y {below[0][0]:.1f}..{below[-1][0]:.1f} below {last['text'][-30:]!r}")
            lw = last["words"][-1]["text"]
            if re.search(r"[^\W\d_]-$|[^\W\d_]\u2010$|\u00ad$", lw):
                whole = (lw + nxt["body"][0]["words"][0]["text"]).strip(WORD_PUNCTUATION)
                if whole.lstrip("\u201c\u2018\"'(") not in inner:
                    find("hyphen-over-turn", n, f"{lw!r} / {nxt['body'][0]['words'][0]['text']!r}")
            if a.widows:
                indent = lambda r, q_: r["x0"] > q_["left"] + 3
                full = lambda r, q_: r["x1"] > q_["right"] - 3
                if len(body) >= 1 and indent(last, q) and full(last, q) and not indent(nxt["body"][0], nxt):
                    find("orphan", n, last["text"][:50])
                nb = nxt["body"]
                ends = not full(nb[0], nxt) and (len(nb) == 1 or indent(nb[1], nxt))
                if full(last, q) and not indent(nb[0], nxt) and ends and not heading:
                    find("widow", nxt["n"], nb[0]["text"][:50])

    print(f"{a.pdf}: {len(pages)} pages, line pitch {pitch} pt; " + ", ".join(f"{v} {k}" for k, v in counts.items())
          + " (turns: pages whose text runs on to the next)")
    for kind, items in sorted(findings.items()):
        print(f"  {kind}: {len(items)}")
        for it in items[: a.show]:
            print(f"    {it}")
    if not findings:
        print("  nothing found")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
