#!/usr/bin/env python3
"""Writes "Proselane Keyboard Shortcuts.pdf": one page listing the menu shortcuts and the page's
own keys, read from the window's keys table (web/src/utils/keymap.ts)."""
import os
import re
import sys

ROWS = [
    ("File", None),
    ("New Project", "Ctrl+N"), ("Open Project", "Ctrl+O"), ("Restore from Archive", "Ctrl+Shift+O"),
    ("Duplicate Project", "Ctrl+D"), ("Import Manuscript", "Ctrl+Shift+I"), ("Save", "Ctrl+S"),
    ("Export Book", "Ctrl+Shift+E"), ("Close Project", "Ctrl+W"), ("Exit", "Ctrl+Q"),
    ("Edit", None),
    ("Undo", "Ctrl+Z"), ("Redo", "Ctrl+Shift+Z"), ("Cut", "Ctrl+X"), ("Copy", "Ctrl+C"), ("Paste", "Ctrl+V"),
    ("Select All", "Ctrl+A"), ("Find", "Ctrl+F"), ("Find and Replace", "Ctrl+H"), ("Go to", "Ctrl+P"),
    ("View", None),
    ("Go Back", "Ctrl+["), ("Go Forward", "Ctrl+]"), ("Full Screen", "F11"),
    ("Proselane", None),
    ("Preferences", "Ctrl+,"),
]


KEYMAP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "src", "utils", "keymap.ts")

# The page's keys by place, in the table's order, with what each does.
PLACES = [("window", "Anywhere"), ("editor", "Writing"), ("notebook", "Notebook")]
LABELS = {
    "toggleSidebar": "Show or Hide the Sidebar", "toggleRibbon": "Show or Collapse the Toolbar",
    "findInProject": "Find in All Chapters", "togglePreview": "Show or Hide the Preview",
    "toggleSnapshots": "Scene Snapshots", "toggleSplitPane": "Split Editor",
    "toggleSplitOrientation": "Turn the Split Editor", "toggleDetails": "Show or Hide Details",
    "toggleGoals": "Writing Goals", "toggleRewrite": "Rewrite Panel", "lineEdit": "Line Edit",
    "sendFeedback": "Send Feedback", "nextScene": "Next Scene", "previousScene": "Previous Scene",
    "undoReplaceAll": "Undo Replace All", "bold": "Bold", "italic": "Italic", "underline": "Underline",
    "strike": "Strikethrough", "ornamentPicker": "Ornament (Block)", "redo": "Redo", "newNote": "New Note",
}


def page_keys():
    """(action, chord, place) of each key of the table that the menu does not own."""
    text = open(KEYMAP, encoding="utf-8").read()
    out = []
    for name, keys, place in re.findall(r'^\s*(\w+): bind\("((?:[^"\\]|\\.)*)", "(\w+)"\)', text, re.M):
        if place != "menu":
            out.append((name, keys.replace("\\\\", "\\").replace("Mod+", "Ctrl+"), place))
    return out


def all_rows():
    rows = list(ROWS)
    keys = page_keys()
    for place, title in PLACES:
        rows.append((title, None))
        for name, chord, where in keys:
            if where == place:
                rows.append((LABELS[name], chord))
    return rows


def esc(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def content():
    # Two columns: the menus on the left, the page's keys on the right.
    lines = ["BT /F2 20 Tf 56 790 Td (Proselane Keyboard Shortcuts) Tj ET"]
    rows = all_rows()
    split = len(ROWS)
    for column, part in enumerate((rows[:split], rows[split:])):
        x, y = 56 + column * 270, 755
        for label, keys in part:
            if keys is None:
                y -= 8
                lines.append(f"BT /F2 12 Tf {x} {y} Td ({esc(label)}) Tj ET")
            else:
                lines.append(f"BT /F1 10 Tf {x + 12} {y} Td ({esc(label)}) Tj ET")
                lines.append(f"BT /F1 10 Tf {x + 160} {y} Td ({esc(keys)}) Tj ET")
            y -= 16
    return "\n".join(lines).encode()


def main(out):
    stream = content()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
    ]
    pdf = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        pdf += b"%010d 00000 n \n" % off
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(out, "wb") as f:
        f.write(pdf)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Proselane Keyboard Shortcuts.pdf")
