#!/usr/bin/env python3
"""Compiles the benchmark novel with an outline and a page number restarted after the front
matter, then checks the PDF: every bookmark points at its heading (page and height, against
pdftotext -bbox-layout) and the footers count 1, 2, 3 ... from the first chapter page.

usage: book_outline_check.py SETMARK_DEV [WORDS] [WORKDIR]
Prints the numbers; exits 1 when a bookmark or a footer is wrong."""
import os, re, subprocess, sys, time, html

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "shared", "bench", "corpus.py")
if not os.path.exists(CORPUS):
    CORPUS = "/work/shared/bench/corpus.py"
# The writer lifts a destination 10 pt above its element, so the viewer shows a little of what
# is above: the heading's line must be the first line below the bookmark's top, within this.
TOLERANCE = 15.0


def book_markup(md):
    out = ["#set page(width: 432pt, height: 648pt, numbering: \"1\", "
           "footer: context align(center)[pg#counter(page).display()])",
           "#outline()", "#pagebreak()", "#counter(page).update(1)"]
    for line in md.split("\n"):
        if line.startswith("# "):
            out.append("= " + line[2:])
        elif line == "* * *":
            out.append("#align(center)[\\* \\* \\*]")
        else:
            out.append(re.sub(r"\*([^*]+)\*", r"_\1_", line))
    return "\n".join(out) + "\n"


def objects(qdf):
    # number -> body of every indirect object of an uncompressed PDF
    return {int(m.group(1)): m.group(2)
            for m in re.finditer(rb"\n(\d+) 0 obj\n(.*?)\nendobj", qdf, re.S)}


def page_order(objs):
    root = int(re.search(rb"/Root (\d+) 0 R", objs_trailer).group(1))
    pages = int(re.search(rb"/Pages (\d+) 0 R", objs[root]).group(1))
    order = []

    def walk(n):
        body = objs[n]
        if re.search(rb"/Type\s*/Pages", body):
            kids = re.search(rb"/Kids\s*\[([^\]]*)\]", body).group(1)
            for k in re.findall(rb"(\d+) 0 R", kids):
                walk(int(k))
        else:
            order.append(n)
    walk(pages)
    return root, order


def pdf_string(raw):
    raw = raw.strip()
    if raw.startswith(b"<"):
        data = bytes.fromhex(raw[1:-1].decode())
        return data[2:].decode("utf-16-be") if data[:2] == b"\xfe\xff" else data.decode("latin-1")
    s = raw[1:-1]
    s = re.sub(rb"\\([()\\])", rb"\1", s)
    if s[:2] == b"\xfe\xff":
        return s[2:].decode("utf-16-be")
    return s.decode("latin-1")


def named_dests(objs, root):
    names = {}
    m = re.search(rb"/Dests\s+(\d+) 0 R", objs[root])
    if not m:
        return names
    stack = [int(m.group(1))]
    while stack:
        body = objs[stack.pop()]
        kids = re.search(rb"/Kids\s*\[([^\]]*)\]", body)
        if kids:
            stack += [int(k) for k in re.findall(rb"(\d+) 0 R", kids.group(1))]
        arr = re.search(rb"/Names\s*\[(.*)\]", body, re.S)
        if arr:
            for name, dest in re.findall(rb"(\([^)]*\)|<[0-9A-Fa-f]*>)\s*(\[[^\]]*\]|\d+ 0 R)", arr.group(1)):
                names[pdf_string(name)] = dest
    return names


def resolve_dest(objs, dest, names):
    if re.fullmatch(rb"\d+ 0 R", dest):
        dest = objs[int(dest.split()[0])].strip()
    if dest.startswith(b"(") or dest.startswith(b"<"):
        dest = names[pdf_string(dest)]
    m = re.match(rb"\[\s*(\d+) 0 R\s*/XYZ\s+([-\d.]+|null)\s+([-\d.]+|null)", dest)
    return int(m.group(1)), float(m.group(2)), float(m.group(3))


def outline_entries(objs, root):
    m = re.search(rb"/Outlines\s+(\d+) 0 R", objs[root])
    if not m:
        return []
    names = named_dests(objs, root)
    out = []
    first = re.search(rb"/First\s+(\d+) 0 R", objs[int(m.group(1))])
    stack = [int(first.group(1))] if first else []
    while stack:
        n = stack.pop(0)
        body = objs[n]
        title = pdf_string(re.search(rb"/Title\s*(\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f]*>)", body).group(1))
        d = re.search(rb"/Dest\s*(\[[^\]]*\]|\([^)]*\)|<[0-9A-Fa-f]*>|\d+ 0 R)", body)
        if not d:
            d = re.search(rb"/D\s*(\[[^\]]*\]|\([^)]*\)|<[0-9A-Fa-f]*>)", body)
        out.append((title, resolve_dest(objs, d.group(1), names)))
        kid = re.search(rb"/First\s+(\d+) 0 R", body)
        nxt = re.search(rb"/Next\s+(\d+) 0 R", body)
        stack[:0] = ([int(kid.group(1))] if kid else []) + ([int(nxt.group(1))] if nxt else [])
    return out


def heading_boxes(bbox_html):
    # page index -> (page height, [(line text, yMin)])
    pages = []
    for pm in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', bbox_html, re.S):
        lines = []
        for lm in re.finditer(r"<line[^>]*>(.*?)</line>", pm.group(3), re.S):
            words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">(.*?)</word>',
                               lm.group(1))
            if words:
                lines.append((" ".join(html.unescape(w[2]) for w in words), float(words[0][1])))
        pages.append((float(pm.group(2)), lines))
    return pages


def main():
    global objs_trailer
    dev = sys.argv[1]
    words = int(sys.argv[2]) if len(sys.argv) > 2 else 150000
    work = sys.argv[3] if len(sys.argv) > 3 else "/tmp/book_outline_check"
    os.makedirs(work, exist_ok=True)
    md, smk, pdf, qdf = (os.path.join(work, n) for n in ("book.md", "book.smk", "book.pdf", "book.qdf"))
    print(subprocess.run([sys.executable, CORPUS, str(words), md], capture_output=True, text=True).stdout.strip())
    open(smk, "w").write(book_markup(open(md).read()))
    start = time.monotonic()
    r = subprocess.run([dev, "compile", smk, pdf], capture_output=True, text=True)
    print(f"compile: exit {r.returncode}, {time.monotonic() - start:.1f} s, diagnostics: {len(r.stderr.splitlines())} lines")
    if r.returncode != 0:
        print(r.stderr[:2000])
        return 1
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, qdf], check=False)
    raw = open(qdf, "rb").read()
    objs = objects(raw)
    objs_trailer = raw[raw.rfind(b"trailer"):]
    root, order = page_order(objs)
    index_of = {n: i for i, n in enumerate(order)}
    entries = outline_entries(objs, root)
    pages = heading_boxes(subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True,
                                         text=True).stdout)
    bad, offsets = [], []
    for title, (page_obj, x, y) in entries:
        i = index_of[page_obj]
        height, lines = pages[i]
        mark = height - y
        below = sorted((ymin, text) for text, ymin in lines if ymin >= mark - 0.5)
        if not below or below[0][1].strip() != title.strip():
            bad.append(f"{title}: page {i + 1}, first line below the bookmark (y={mark:.2f}) is "
                       f"{below[0] if below else None}")
            continue
        off = below[0][0] - mark
        offsets.append(off)
        if off > TOLERANCE:
            bad.append(f"{title}: bookmark at y={mark:.2f} from the top, heading at {below[0][0]:.2f}")
    print(f"bookmarks: {len(entries)}, landing on their heading (its line first below the bookmark's "
          f"top, within {TOLERANCE} pt): {len(entries) - len(bad)}; offset min {min(offsets, default=0):.2f} "
          f"max {max(offsets, default=0):.2f} pt")
    # Footers: the first page holds the outline; its continuation pages and the first chapter
    # page carry the numbers the restart gives.
    footers = []
    for height, lines in pages:
        nums = [t for t, _ in lines if re.fullmatch(r"pg\d+", t.strip())]
        footers.append(int(nums[-1].strip()[2:]) if nums else None)
    first_chapter = index_of[entries[0][1][0]] if entries else 0
    body = footers[first_chapter:]
    expected = list(range(1, len(body) + 1))
    wrong = [(first_chapter + i + 1, got, want) for i, (got, want) in enumerate(zip(body, expected)) if got != want]
    print(f"pages: {len(pages)}, front matter {first_chapter} (footers {footers[:first_chapter]}), "
          f"body footers 1..{len(body)}: {len(body) - len(wrong)} right, {len(wrong)} wrong")
    # Page labels: a range starting at the first chapter page that counts from 1.
    labels = {}
    nums = re.search(rb"/PageLabels\s*<<\s*/Nums\s*\[(.*?)\]\s*>>", objs[root], re.S)
    if nums:
        for at, ref, inline in re.findall(rb"(\d+)\s+(?:(\d+) 0 R|(<<.*?>>))", nums.group(1), re.S):
            d = objs[int(ref)] if ref else inline
            labels[int(at)] = b" ".join(d.split()).decode()
    start = labels.get(first_chapter, "")
    label_ok = "/S /D" in start and ("/St" not in start or re.search(r"/St 1\b", start) is not None)
    print(f"page labels: {labels}; first chapter page restarts at 1: {'yes' if label_ok else 'no'}")
    for b in bad[:10]:
        print("  " + b)
    for w in wrong[:10]:
        print(f"  page {w[0]}: footer {w[1]}, expected {w[2]}")
    return 1 if bad or wrong or not entries or not label_ok else 0


if __name__ == "__main__":
    sys.exit(main())
