import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { readChapterBundle } from ".";

let host: FakeHostkit;

beforeEach(() => {
  host = installFakeHostkit();
});

afterEach(() => {
  uninstallFakeHostkit();
});

describe("readChapterBundle", () => {
  it("renames meta_yaml and keeps scenes and errors", async () => {
    host.respond("read_chapter_bundle", () => ({
      meta_yaml: "title: One\n",
      scenes: [{ filename: "001--opening.md", content: "# Opening" }],
      errors: [{ filename: "x.md", error: "Is a directory" }],
    }));
    expect(await readChapterBundle("/p", "chapter-one")).toStrictEqual({
      metaYaml: "title: One\n",
      scenes: [{ filename: "001--opening.md", content: "# Opening" }],
      errors: [{ filename: "x.md", error: "Is a directory" }],
    });
  });

  it.each([
    ["null meta and lists that are not lists", { meta_yaml: null, scenes: "nope", errors: { a: 1 } }],
    ["missing fields", {}],
    ["a null answer", null],
  ])("defaults %s", async (_label, reply) => {
    host.respond("read_chapter_bundle", () => reply);
    expect(await readChapterBundle("/p", "c")).toStrictEqual({ metaYaml: null, scenes: [], errors: [] });
  });

  it("passes the failure object through unchanged", async () => {
    const failure = { detail: "chapter_dirname contains path separators or traversal: ../x", kind: "invalid_path" };
    host.respond("read_chapter_bundle", () => {
      throw failure;
    });
    await expect(readChapterBundle("/p", "../x")).rejects.toBe(failure);
  });
});
