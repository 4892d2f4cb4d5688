import { describe, expect, it, vi } from "vitest";

import { chapterFolderName, createId, isStaleTempFile, orderPrefix, sceneFileName, serializeProjectJson, slugify } from "./format";

describe("naming", () => {
  it.each([
    ["Chapter Two: Café!", "chapter-two-caf"],
    ["  A  -- b__c ", "a-b__c"],
    ["???", ""],
    ["-Edge-", "edge"],
  ])("slugify(%j) = %j", (title, slug) => expect(slugify(title)).toBe(slug));

  it.each([
    [0, "001"],
    [998, "999"],
    [999, "1000"],
  ])("orderPrefix(%i) = %s", (index, prefix) => expect(orderPrefix(index)).toBe(prefix));

  it("names scene files with untitled for an empty slug", () => {
    expect(sceneFileName(0, "???")).toBe("001--untitled.md");
    expect(sceneFileName(1, "Chapter Two: Café!")).toBe("002--chapter-two-caf.md");
  });

  it("makes chapter folders unique and falls back to type, then chapter", () => {
    expect(chapterFolderName("Interlude", null, new Set(["interlude"]))).toBe("interlude-2");
    expect(chapterFolderName("Interlude", null, new Set(["interlude", "interlude-2"]))).toBe("interlude-3");
    expect(chapterFolderName("", "prologue", new Set())).toBe("prologue");
    expect(chapterFolderName("…", null, new Set())).toBe("chapter");
  });

  it.each([
    ["001--untitled.md.pl-tmp-7-k3j9qz", true],
    ["project.json.pl-tmp", true],
    ["001--untitled.md", false],
    ["a.pl-tmp-7-", false],
    ["a.pl-tmp-x-abc", false],
  ])("isStaleTempFile(%j) = %j", (name, stale) => expect(isStaleTempFile(name)).toBe(stale));

  it("creates 21-character URL-safe identifiers", () => {
    const ids = new Set(Array.from({ length: 50 }, createId));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^[A-Za-z0-9_-]{21}$/);
  });
});

describe("serializeProjectJson", () => {
  it("indents by two, drops functions and has no trailing newline", () => {
    const text = serializeProjectJson({ id: "p", f: () => 1, a: [1] });
    expect(text).toBe('{\n  "id": "p",\n  "a": [\n    1\n  ]\n}');
  });

  it("drops a cycle with a warning but keeps a shared object", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const shared = { n: 1 };
    const root: Record<string, unknown> = { a: shared, b: shared };
    root.self = root;
    expect(JSON.parse(serializeProjectJson(root))).toStrictEqual({ a: { n: 1 }, b: { n: 1 } });
    expect(warn).toHaveBeenCalledWith("writeProjectJson: circular reference at key:", "self");
    warn.mockRestore();
  });
});
