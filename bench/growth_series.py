#!/usr/bin/env python3
"""Documents whose count of floats, page breaks, notes or table cells doubles, compiled by
`setmark-dev` binaries in turn in one series on `taskset -c 0,1`; medians of the rounds of the
time, the processor time (user and system, which a loaded machine disturbs less) and the peak
memory, and each size's time over the one half its size (2.0 when the cost grows with the document).

  growth_series.py SETMARK_DEV [SETMARK_DEV ...] [--rounds 5] [--only SHAPE[,SHAPE...]] [--cpus 0,1]
                   [--write DIR]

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


def paras(start, n, per=10, note=False):
    # n paragraphs of `per` words, each with a note when asked.
    return "\n\n".join(f"{words(start + i * per, per)}" + (f"#footnote[Note {start + i:06d}.]" if note else "")
                         for i in range(n))


def list_nested(n):
    # A bullet list of n items, each with a numbered list of two items.
    return PAGE + "".join(f"- {words(i * 30, 10)}\n  + {words(i * 30 + 10, 8)}\n  + {words(i * 30 + 20, 8)}\n"
                          for i in range(n))


def quote(n):
    return PAGE + "#quote(block: true)[\n" + paras(0, n) + "\n]\n"


def quote_in_list(n):
    # One item whose body is a quote of n paragraphs.
    return PAGE + "#list([#quote(block: true)[\n" + paras(0, n) + "\n]])\n"


def list_in_quote(n):
    return PAGE + "#quote(block: true)[\n" + "".join(f"- {words(i * 10, 10)}\n" for i in range(n)) + "]\n"


def rows(n, cols=3, note_every=0):
    cells = []
    for i in range(n):
        for c in range(cols):
            k = i * cols + c
            note = f"#footnote[Note {k:06d}.]" if note_every and k % note_every == 0 else ""
            cells.append(f"[{words(k * 3, 3)}{note}]")
    return ", ".join(cells)


def table_in_list(n):
    # One item whose body is a table of n rows.
    return PAGE + "#list([#table(columns: 3, " + rows(n) + ")])\n"


def table_in_quote(n):
    return PAGE + "#quote(block: true)[#table(columns: 3, " + rows(n) + ")]\n"


def table_header_footer(n):
    # A table of n rows over many pages, its header and footer repeated on each.
    return (PAGE + "#table(columns: 3, table.header([Head a], [Head b], [Head c]), " + rows(n)
            + ", table.footer([Foot a], [Foot b], [Foot c]))\n")


def table_rowspans(n):
    # n pairs of rows under a cell spanning both.
    cells = []
    for i in range(n):
        cells.append(f"table.cell(rowspan: 2)[{words(i * 9, 3)}]")
        cells += [f"[{words(i * 9 + 3, 3)}]", f"[{words(i * 9 + 6, 3)}]", f"[x{i:06d}]", f"[y{i:06d}]"]
    return PAGE + "#table(columns: 3, " + ", ".join(cells) + ")\n"


def notes_in_cells(n):
    return PAGE + "#table(columns: 3, " + rows(n, note_every=3) + ")\n"


def notes_in_list(n):
    return PAGE + "".join(f"- {words(i * 10, 10)}#footnote[Note {i:06d}.]\n" for i in range(n))


def notes_in_quote(n):
    return PAGE + "#quote(block: true)[\n" + paras(0, n, note=True) + "\n]\n"


def notes_in_block(n):
    # One breakable block of automatic width, a note in every paragraph.
    return PAGE + "#block[\n" + paras(0, n, note=True) + "\n]\n"


def notes_list_in_block(n):
    # A list of n items, each with a note, in one breakable block of automatic width.
    return PAGE + "#block[\n" + "".join(f"- {words(i * 10, 10)}#footnote[Note {i:06d}.]\n" for i in range(n)) + "]\n"


def notes_table_in_block(n):
    # A table of n rows with a note in every fourth row, in one breakable block of automatic width.
    return PAGE + "#block[#table(columns: 3, " + rows(n, note_every=12) + ")]\n"


def float_in_block(n):
    # One breakable block of n paragraphs with a float after every tenth.
    body = "\n\n".join(words(i * 10, 10) + (f"\n\n#place(top, float: true)[Float {i:06d}.]" if i % 10 == 0 else "")
                         for i in range(n))
    return PAGE + "#block(breakable: true)[\n" + body + "\n]\n"


def list_in_cell(n):
    # A table whose one breakable row holds a list of n items.
    return PAGE + "#table(columns: 2, [Side], [" + "".join(f"- {words(i * 10, 10)}\n" for i in range(n)) + "])\n"


def items(n, mark="-", per=10, note=True):
    # n items of `per` words, a note in every third (pages of differing room).
    return "".join(f"{mark} {words(i * per, per)}" + (f"#footnote[Note {i:06d}.]" if note and i % 3 == 0 else "") + "\n"
                   for i in range(n))


def noted_list_in_cell(n):
    # A table whose one breakable row holds a list of n items, a note in every third, on pages
    # of two columns: laid out whole, the row took its list to its end at every page.
    return (PAGE.replace("margin: 25pt", "margin: 25pt, columns: 2") + "#table(columns: 2, [Side], [\n" + items(n)
            + "])\n")


def enum_in_stack(n):
    # A numbered list of n items as one child of a stack.
    return PAGE + "#stack(dir: ttb, spacing: 4pt, [Top], [\n" + items(n, "+") + "])\n"


def stack_in_list(n):
    # One item whose body is a stack of n paragraphs.
    return (PAGE + "#list([#stack(dir: ttb, spacing: 4pt, "
            + ", ".join(f"[{words(i * 10, 10)}" + (f"#footnote[Note {i:06d}.]" if i % 3 == 0 else "") + "]" for i in range(n))
            + ")])\n")


def list_in_stack_in_list(n):
    # One item whose body is a stack holding a list of n items.
    return PAGE + "#list([#stack(dir: ttb, spacing: 4pt, [Top], [\n" + items(n) + "])])\n"


def list_in_pad_in_cell(n):
    # A table whose breakable row holds a padded block with a list of n items.
    return (PAGE + "#table(columns: 2, [Side], [#block(breakable: true, stroke: 0.5pt, inset: 6pt)[\n" + items(n)
            + "]])\n")


def enum_in_list_in_cell(n):
    # A table cell holding one bullet item whose body is a numbered list of n items.
    return PAGE + "#table(columns: 2, [Side], [#list([\n" + items(n, "+") + "])])\n"


def list_in_cell_of_list(n):
    # A bullet item whose body is a grid whose cell holds a list of n items.
    return PAGE + "#list([#grid(columns: (auto,), [\n" + items(n) + "])])\n"


def lists_in_long_item(n):
    # One item whose body holds n paragraphs, each followed by a numbered list of two items,
    # a note in the first: the item's rest is laid out again at each page, each list from its start.
    body = "".join(f"{words(i * 12, 10)}\n\n+ {words(i * 12 + 10, 1)}#footnote[Note {i:06d}.]\n+ {words(i * 12 + 11, 1)}\n\n"
                   for i in range(n))
    return PAGE + "#list([" + body + "])\n"


def noted_text_in_cell_of_list(n):
    # A bullet item whose body is a narrow grid whose one cell holds n noted paragraphs: the
    # grid's row spans the item's pages, so the item's row is laid out whole, and at each page
    # its notes change it goes on with the cell to its end.
    return (PAGE + "#list([#grid(columns: (60pt,), [" + "\n\n".join(f"{words(i * 6, 6)}#footnote[Note {i:06d}.]"
                                                                   for i in range(n)) + "])])\n")


def noted_header_in_long_cell(n):
    # A breakable row's cell holding n noted paragraphs and a table of n rows whose repeated
    # header and footer hold a note: the table's rest is laid out again at each page of the row.
    table = ("#table(columns: (auto, 1fr), table.header([Head#footnote[Head note.]], [Kind]), "
             + ", ".join(f"[r{i:06d}], [{words(i * 4, 4)}]" for i in range(n))
             + ", table.footer([Foot#footnote[Foot note.]], [End]))")
    return PAGE + "#table(columns: 2, [Side], [" + paras(100000, n // 4, note=True) + "\n\n" + table + "])\n"


def noted_rowspans_under_header(n):
    # n pairs of rows under a cell spanning both, a note in each pair, a repeated header.
    cells = []
    for i in range(n):
        cells.append(f"table.cell(rowspan: 2)[{words(i * 9, 3)}]")
        cells += [f"[{words(i * 9 + 3, 3)}#footnote[Note {i:06d}.]]", f"[{words(i * 9 + 6, 3)}]", f"[x{i:06d}]",
                  f"[y{i:06d}]"]
    return PAGE + "#table(columns: 3, table.header([Head a], [Head b], [Head c]), " + ", ".join(cells) + ")\n"


def noted_list_in_rowspan_cell(n):
    # A cell spanning n rows holds a padded list of n items, a note in every third, beside the rows.
    return (PAGE + f"#table(columns: 2, table.header([Head a], [Head b]), table.cell(rowspan: {n})[#pad(y: 3pt)[\n"
            + items(n) + "]], " + ", ".join(f"[r{i:06d}]" for i in range(n)) + ")\n")


def noted_two_column_table(n):
    # A table of n rows, a note in every third.
    return "#table(columns: 2, " + ", ".join(
        f"[r{i:06d} {words(i * 3, 3)}], [s{i:06d}" + (f"#footnote[Note {i:06d}.]" if i % 3 == 0 else "") + "]"
        for i in range(n)) + ")"


def noted_table_in_cell(n):
    # A table's one breakable row whose cell holds that table.
    return PAGE + "#table(columns: (auto, 1fr), [Side], [" + noted_two_column_table(n) + "])\n"


def noted_lists(n, depth):
    # Lists nested `depth` deep, bullets and numbers in turn, n items in all, each with a note;
    # each level's next one in its last item.
    per = n // depth
    count = [0]

    def level(d, indent):
        out = ""
        for i in range(per):
            count[0] += 1
            out += f"{indent}{'-+'[d % 2]} {words(count[0] * 20, 12)}#footnote[Note {count[0]:06d}.]\n"
            if d < depth - 1 and i == per - 1:
                out += level(d + 1, indent + "  ")
        return out

    return level(0, "")


def noted_lists_eight_deep(n):
    # Most of the stress documents over their budget under 100 pages are lists nested so.
    return PAGE + noted_lists(n, 8)


def noted_list_trees(n):
    # n items on a page of two columns, each with a note and a tree below it of two items a level,
    # three levels, numbers and bullets in turn, a note in each: the stress documents over their
    # budget under 50 pages are such trees.
    count = [0]

    def level(d, indent, k):
        out = ""
        for _ in range(k):
            count[0] += 1
            out += f"{indent}{'+-'[d % 2]} {words(count[0] * 12, 10)}#footnote[Note {count[0]:06d}.]\n"
            if d < 3:
                out += level(d + 1, indent + "  ", 2)
        return out

    return "#set page(paper: \"a4\", columns: 2)\n" + level(0, "", n)


def noted_lists_four_deep_counted(n):
    # Lists four deep and a note that tells the page count: its text differs between the first
    # two passes, which makes a third one, where the notes step their counter as before.
    return PAGE + noted_lists(n, 4) + "\n#context footnote[Of #counter(page).final().first() pages.]\n"


def noted_table_in_rowspan_cell(n):
    # The same table in a cell spanning two rows, under a noted repeated header. The header's
    # second cell is short: with a wider one, the rows' first cells take three lines instead of
    # two once the note markers reach three digits (295 rows and more), and pages hold fewer rows.
    return (PAGE + "#table(columns: (auto, 1fr), table.header([Head], [K#footnote[Head note.]]), "
            + "table.cell(rowspan: 2)[" + noted_two_column_table(n) + "], [a], [b])\n")


def header_table_in_nested_cell(n):
    # A table of n rows, a note in every third, under a repeated header with a note, in a cell of
    # a table in a cell: the inner table is laid out again over more pages at each layout of the
    # rows around it, and its header at every page it reaches.
    inner = ("#table(columns: (1fr, auto), table.header([Name#footnote[Of the header.]], [What]), "
             + ", ".join(f"[r{i:06d} {words(i * 3, 3)}], [s{i:06d}" + (f"#footnote[Note {i:06d}.]" if i % 3 == 0 else "")
                         + "]" for i in range(n)) + ")")
    return PAGE + "#table(columns: (1fr, 40pt), [#table(columns: (1fr, 40pt), [" + inner + "], [In])], [Out])\n"


def footer_table_in_nested_cell(n):
    # The same inner table under a repeated header and over a repeated footer, each with a note:
    # the footer is measured at each page's start and laid out at its finish, in every layout.
    inner = ("#table(columns: (1fr, auto), table.header([Name#footnote[Of the header.]], [What]), "
             + ", ".join(f"[r{i:06d} {words(i * 3, 3)}], [s{i:06d}" + (f"#footnote[Note {i:06d}.]" if i % 3 == 0 else "")
                         + "]" for i in range(n))
             + ", table.footer([Sum#footnote[Of the footer.]], [All]))")
    return PAGE + "#table(columns: (1fr, 40pt), [#table(columns: (1fr, 40pt), [" + inner + "], [In])], [Out])\n"


def noted_item_list_in_grid_cell(n):
    # `enum_in_list_in_cell`'s construct as 3110352 holds it: a grid's cell holding one numbered
    # item whose body is a bullet list of n items, a note in every third, on small pages of two
    # columns.
    small = "#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)\n"
    inner = ", ".join(f"[{words(i * 10, 10)}" + (f"#footnote[Note {i:06d}.]" if i % 3 == 0 else "") + "]"
                      for i in range(n))
    return small + "#grid(columns: (1fr,), gutter: 4pt, [Top], [#enum([#list(" + inner + ")])])\n"


SHAPES = {
    "floats": (floats, [4000, 8000, 16000]),
    "pagebreaks": (pagebreaks, [8000, 16000, 32000]),
    "notes_in_one_paragraph": (notes_in_one_paragraph, [2000, 4000, 8000]),
    "notes_over_pages": (notes_over_pages, [2000, 4000, 8000]),
    "table": (table, [10000, 20000, 40000]),
    "list_nested": (list_nested, [250, 500, 1000]),
    "quote": (quote, [1000, 2000, 4000]),
    "quote_in_list": (quote_in_list, [1000, 2000, 4000]),
    "list_in_quote": (list_in_quote, [1000, 2000, 4000]),
    "table_in_list": (table_in_list, [250, 500, 1000]),
    "table_in_quote": (table_in_quote, [500, 1000, 2000]),
    "table_header_footer": (table_header_footer, [500, 1000, 2000]),
    "table_rowspans": (table_rowspans, [125, 250, 500]),
    "notes_in_cells": (notes_in_cells, [250, 500, 1000]),
    "notes_in_list": (notes_in_list, [500, 1000, 2000]),
    "notes_in_quote": (notes_in_quote, [500, 1000, 2000]),
    "notes_in_block": (notes_in_block, [500, 1000, 2000]),
    "notes_list_in_block": (notes_list_in_block, [250, 500, 1000]),
    "notes_table_in_block": (notes_table_in_block, [250, 500, 1000]),
    "float_in_block": (float_in_block, [1000, 2000, 4000]),
    "list_in_cell": (list_in_cell, [500, 1000, 2000]),
    "noted_list_in_cell": (noted_list_in_cell, [200, 400, 800]),
    "noted_text_in_cell_of_list": (noted_text_in_cell_of_list, [200, 400, 800]),
    "enum_in_stack": (enum_in_stack, [100, 200, 400]),
    "stack_in_list": (stack_in_list, [100, 200, 400]),
    "list_in_stack_in_list": (list_in_stack_in_list, [100, 200, 400]),
    "list_in_pad_in_cell": (list_in_pad_in_cell, [100, 200, 400]),
    "enum_in_list_in_cell": (enum_in_list_in_cell, [100, 200, 400]),
    "list_in_cell_of_list": (list_in_cell_of_list, [100, 200, 400]),
    "lists_in_long_item": (lists_in_long_item, [50, 100, 200]),
    "noted_header_in_long_cell": (noted_header_in_long_cell, [50, 100, 200]),
    "noted_rowspans_under_header": (noted_rowspans_under_header, [125, 250, 500]),
    "noted_list_in_rowspan_cell": (noted_list_in_rowspan_cell, [100, 200, 400]),
    "noted_table_in_cell": (noted_table_in_cell, [200, 400, 800]),
    "noted_table_in_rowspan_cell": (noted_table_in_rowspan_cell, [200, 400, 800]),
    "noted_lists_eight_deep": (noted_lists_eight_deep, [64, 128, 256]),
    "noted_lists_four_deep_counted": (noted_lists_four_deep_counted, [64, 128, 256]),
    "noted_list_trees": (noted_list_trees, [16, 32, 64]),
    "header_table_in_nested_cell": (header_table_in_nested_cell, [50, 100, 200]),
    "footer_table_in_nested_cell": (footer_table_in_nested_cell, [50, 100, 200]),
    "noted_item_list_in_grid_cell": (noted_item_list_in_grid_cell, [100, 200, 400]),
}


def compile_once(dev, path, out, cpus="0,1"):
    """The time, the peak resident memory (MB) and the processor time of one compile."""
    return compile_usage(dev, path, out, cpus)


def compile_usage(dev, path, out, cpus="0,1"):
    """The time, the peak resident memory (MB) and the processor time (user and system) of one
    compile."""
    start = time.perf_counter()
    p = subprocess.Popen(["taskset", "-c", cpus, dev, "compile", path, out], stdout=subprocess.DEVNULL,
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
    ap.add_argument("--cpus", default="0,1", help="the two cores of the series (taskset -c)")
    a = ap.parse_args()
    shapes = {k: v for k, v in SHAPES.items() if not a.only or k in a.only.split(",")}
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
                    times.setdefault((dev, name, n), []).append(compile_once(dev, path, out, a.cpus))
        for name, (_, sizes) in shapes.items():
            for dev in a.devs:
                medians = [statistics.median(t for t, _, _ in times[(dev, name, n)]) for n in sizes]
                peaks = [statistics.median(m for _, m, _ in times[(dev, name, n)]) for n in sizes]
                cpus = [statistics.median(c for _, _, c in times[(dev, name, n)]) for n in sizes]
                steps = " ".join(f"x{b / a_:.2f}" for a_, b in zip(medians, medians[1:]))
                cpu_steps = " ".join(f"x{b / a_:.2f}" for a_, b in zip(cpus, cpus[1:]))
                cells = "  ".join(f"{n}: {m * 1000:.0f} ms ({c * 1000:.0f} cpu) {p:.0f} MB"
                                  for n, m, c, p in zip(sizes, medians, cpus, peaks))
                print(f"{name:24s} {dev:40s} {cells}  ({steps}; cpu {cpu_steps})", flush=True)


if __name__ == "__main__":
    main()
