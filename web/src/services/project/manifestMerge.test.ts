import { describe, expect, it } from "vitest";

import { type OpenManifest, mergeOutsideManifest } from "./manifestMerge";

const base = {
  id: "p",
  title: "Winter",
  subtitle: null,
  author: "Ann",
  genre: null,
  modified: "2026-12-28T10:00:00.000Z",
  version: "2.0",
  settings: { ai: { mode: "passive" } },
  structure: {
    frontMatter: [],
    body: [
      {
        type: "part",
        id: "part1",
        title: "One",
        children: [{ type: "chapter", id: "ch1", dir: "dawn", children: [{ type: "scene", id: "s1", file: "001--a.md" }] }],
      },
    ],
    backMatter: [],
  },
};

const open = (fields: Partial<OpenManifest["fields"]> = {}): OpenManifest => ({
  fields: { title: "Winter", subtitle: null, author: "Ann", genre: null, ...fields },
  partIds: new Set(["part1"]),
  chapterIds: new Set(["ch1"]),
  sceneIds: new Set(["s1"]),
});

type Change = (m: any) => void;
const theirs = (change: Change) => {
  const m = JSON.parse(JSON.stringify(base));
  m.modified = "2026-12-28T11:00:00.000Z";
  change(m);
  return m;
};

describe("merging project.json that another program changed", () => {
  it.each<[string, Change, Partial<OpenManifest["fields"]>, { adopt: object; complete: boolean; body?: number; inPart?: number; scenes?: number }]>([
    ["a new title the open project did not change", (m) => (m.title = "Spring"), {}, { adopt: { title: "Spring" }, complete: true }],
    ["a title both changed, each its own way", (m) => (m.title = "Spring"), { title: "Autumn" }, { adopt: {}, complete: false }],
    ["a title both changed the same way", (m) => (m.title = "Spring"), { title: "Spring" }, { adopt: {}, complete: true }],
    ["a chapter added to the part", (m) => m.structure.body[0].children.push({ type: "chapter", id: "ch9", dir: "far", children: [] }), {}, { adopt: {}, complete: true, inPart: 1 }],
    ["a chapter added at the top", (m) => m.structure.body.push({ type: "chapter", id: "ch9", dir: "far", children: [] }), {}, { adopt: {}, complete: true, body: 1 }],
    ["a scene added to a chapter", (m) => m.structure.body[0].children[0].children.push({ type: "scene", id: "s9", file: "002--b.md" }), {}, { adopt: {}, complete: true, scenes: 1 }],
    ["a chapter removed", (m) => (m.structure.body[0].children = []), {}, { adopt: {}, complete: false }],
    ["a setting changed", (m) => (m.settings.trimSize = "6x9"), {}, { adopt: {}, complete: false }],
    ["only the time of the write", () => {}, {}, { adopt: {}, complete: true }],
  ])("%s", (_, change, fields, want) => {
    const merge = mergeOutsideManifest(base, theirs(change), open(fields));
    expect(merge.adopt).toEqual(want.adopt);
    expect(merge.complete).toBe(want.complete);
    expect(merge.body).toHaveLength(want.body ?? 0);
    expect([...merge.partChildren.values()].flat()).toHaveLength(want.inPart ?? 0);
    expect([...merge.scenes.values()].flat()).toHaveLength(want.scenes ?? 0);
  });

  it("a chapter the open project already has (added here too) is not added twice", () => {
    const merge = mergeOutsideManifest(base, theirs((m) => m.structure.body[0].children.push({ type: "chapter", id: "ch2", dir: "x", children: [] })), {
      ...open(),
      chapterIds: new Set(["ch1", "ch2"]),
    });
    expect(merge.partChildren.size).toBe(0);
  });

  it("without the manifest as it was read, or with one that is not a manifest, nothing is taken", () => {
    for (const [was, now] of [[null, base], [base, "not json"], [base, [1]]] as const) {
      const merge = mergeOutsideManifest(was, now, open());
      expect(merge).toMatchObject({ adopt: {}, complete: false, body: [] });
    }
  });
});
