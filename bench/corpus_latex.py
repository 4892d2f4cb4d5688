#!/usr/bin/env python3
"""The corpus book as a LaTeX book, for pdfLaTeX's figure beside the engine's in
`bench/book_series.py --latex`: the same chapters, scenes and paragraphs, emphasis kept, on the
same 6 × 9 in page with justified, hyphenated text, running heads and folios, each chapter
on a new right-hand page, a diamond between scenes.

    bench/corpus_latex.py CORPUS.md OUT.tex
"""
import sys

SPECIAL = {"\\": r"\textbackslash{}", "{": r"\{", "}": r"\}", "$": r"\$", "&": r"\&", "#": r"\#",
           "%": r"\%", "_": r"\_", "^": r"\^{}", "~": r"\~{}", "“": "``", "”": "''", "‘": "`", "’": "'"}


def paragraph(md):
    out, em = [], False
    for c in md:
        if c == "*":
            out.append("}" if em else r"\emph{")
            em = not em
        else:
            out.append(SPECIAL.get(c, c))
    if em:
        out.append("}")
    return "".join(out)


def main():
    src, dst = sys.argv[1], sys.argv[2]
    body, para = [], []

    def flush():
        if para:
            body.append(paragraph(" ".join(para)) + "\n")
            para.clear()

    for line in open(src, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("# "):
            flush()
            body.append(r"\chapter{" + paragraph(line[2:]) + "}\n")
        elif line == "* * *":
            flush()
            body.append(r"\begin{center}$\diamond$\end{center}" + "\n")
        elif not line:
            flush()
        else:
            para.append(line)
    flush()
    with open(dst, "w", encoding="utf-8") as f:
        f.write(r"""\documentclass[11pt,twoside,openright]{book}
\usepackage[utf8]{inputenc}
\setlength{\paperwidth}{6in}\setlength{\paperheight}{9in}
\setlength{\pdfpagewidth}{6in}\setlength{\pdfpageheight}{9in}
\setlength{\textwidth}{4.25in}\setlength{\textheight}{7in}
\setlength{\oddsidemargin}{-0.125in}\setlength{\evensidemargin}{-0.375in}
\setlength{\topmargin}{-0.5in}
\linespread{1.2}
\pagestyle{headings}
\title{Bench Novel}\author{Ada Bench}\date{}
\begin{document}
\maketitle
\begin{center}For M.\end{center}
""")
        f.write("\n".join(body))
        f.write("\n\\chapter*{About the Author}\nLives by the sea.\n\\end{document}\n")


if __name__ == "__main__":
    main()
