// An import result written as a project folder by the project store's writer.
import { describe, expect, it } from "vitest";

import { createFakeFs } from "../project/fakeFs";
import { createFileSystem } from "../project/fileSystem";
import { markdownCodec } from "../project/markdown";
import { writeProjectFromRecords } from "../project/persistence";
import { importIngestedFile } from "./importService";
import { mergeImportResults } from "./merge";

const dec = new TextDecoder();

async function write(content: string) {
  const fake = createFakeFs();
  const fs = createFileSystem(fake);
  await fs.createProjectDirectory("/b/novel");
  const result = mergeImportResults([importIngestedFile({ path: "/m.md", filename: "m.md", extension: "md", content, warnings: [] })]);
  const written = await writeProjectFromRecords(fs, markdownCodec, "/b/novel", "Novel", result);
  const files = [...fake.files.keys()].filter((p) => p.startsWith("/b/novel/")).map((p) => p.slice(9)).sort();
  const read = (rel: string) => dec.decode(fake.files.get(`/b/novel/${rel}`));
  return { written, files, read };
}

describe("projects made from imports", () => {
  it("puts chapters headed only by their numbers into distinct folders", async () => {
    const { files, read } = await write("# Chapter 1\nOne.\n# Chapter 2\nTwo.\n# Chapter 3\nThree.");
    expect(files.filter((f) => f.endsWith(".md"))).toEqual([
      "content/body/chapter-2/001--untitled.md",
      "content/body/chapter-3/001--untitled.md",
      "content/body/chapter/001--untitled.md",
    ]);
    expect(read("content/body/chapter-3/001--untitled.md")).toContain("Three.");
  });

  it("makes one location of a place that opens several scenes", async () => {
    const { written, files } = await write("# Chapter 1\n## Harbor Town\nHarbor Town - 1952\nShe came.\n\n---\n\nHarbor Town - 1953\nHe left.");
    expect(files.filter((f) => f.startsWith("reference/"))).toEqual(["reference/locations/harbor-town.json"]);
    const id = written.locations[0]!.id;
    expect(written.scenes.map((s) => [s.title, s.locationId, s.timelineDate])).toEqual([
      ["", id, "1952"],
      ["", id, "1953"],
    ]);
  });

  it("keeps a leading prologue outside the parts", async () => {
    const { written } = await write("# Prologue\nStart.\n# Part One\n# Chapter 1\nA.\n# Part Two\n# Chapter 2\nB.");
    expect(written.manifest.structure.body.map((e) => e.type)).toEqual(["chapter", "part", "part"]);
  });
});
