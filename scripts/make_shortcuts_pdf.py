#!/usr/bin/env python3
"""Writes "Proselane Keyboard Shortcuts.pdf": one page listing the menu shortcuts."""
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


def esc(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def content():
    lines = ["BT /F2 20 Tf 72 770 Td (Proselane Keyboard Shortcuts) Tj ET"]
    y = 730
    for label, keys in ROWS:
        if keys is None:
            y -= 10
            lines.append(f"BT /F2 13 Tf 72 {y} Td ({esc(label)}) Tj ET")
        else:
            lines.append(f"BT /F1 11 Tf 90 {y} Td ({esc(label)}) Tj ET")
            lines.append(f"BT /F1 11 Tf 330 {y} Td ({esc(keys)}) Tj ET")
        y -= 18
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
