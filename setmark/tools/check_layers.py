#!/usr/bin/env python3
"""Fails when an engine source includes a header of a target that its own target does
not link (directly or through its links). Reads the table that CMake writes: one line
per engine target, "name<TAB>source dir<TAB>sources<TAB>links<TAB>public links" (lists split by ";").
A target may include what it links and, through those, what they link publicly."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(table_path, root):
    targets = {}
    for line in open(table_path, encoding="utf-8"):
        name, src_dir, sources, links, public = (line.rstrip("\n").split("\t") + [""] * 4)[:5]
        targets[name] = {
            "dir": os.path.realpath(src_dir),
            "sources": [s for s in sources.split(";") if s],
            "links": [l for l in links.split(";") if l],
            "public": [l for l in public.split(";") if l],
        }
    # Which target owns a file: its own sources, else the header beside a source of the
    # target, else the only target of the folder.
    owner = {}
    by_dir = {}
    for name, t in targets.items():
        by_dir.setdefault(t["dir"], []).append(name)
        for s in t["sources"]:
            path = os.path.realpath(s if os.path.isabs(s) else os.path.join(t["dir"], s))
            owner[path] = name
            stem = os.path.splitext(path)[0]
            for ext in (".hpp", ".h", ".inc"):
                owner.setdefault(stem + ext, name)

    def owner_of(path):
        path = os.path.realpath(path)
        if path in owner:
            return owner[path]
        names = by_dir.get(os.path.dirname(path), [])
        return names[0] if len(names) == 1 else None

    def closure(name):
        seen, todo = set(), [l for l in targets[name]["links"] if l in targets]
        while todo:
            l = todo.pop()
            if l not in seen:
                seen.add(l)
                todo += [p for p in targets[l]["public"] if p in targets]
        return seen

    allowed = {name: closure(name) | {name} for name in targets}
    faults = []
    for path, name in sorted(owner.items()):
        if not os.path.isfile(path) or os.sep + "tests" + os.sep in path:
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        for inc in INCLUDE.findall(text):
            target_file = os.path.join(root, inc)
            if not os.path.isfile(target_file):
                continue
            dep = owner_of(target_file)
            if dep is None or dep in allowed[name]:
                continue
            line = text[: text.find(inc)].count("\n") + 1
            faults.append(f"{os.path.relpath(path, root)}:{line}: {name} includes {inc} of {dep}, which it does not link")
    for f in faults:
        print(f)
    print(f"{len(targets)} targets, {len(owner)} files checked, {len(faults)} upward includes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
