import { describe, expect, it } from "vitest";

import { SAMPLE_PROJECT } from "../../data/sampleProject";
import { type SampleDeps, buildSampleImport, loadSampleProjectWith } from "./sampleProject";

describe("sample project", () => {
  it("gives three titled chapters of one titled scene each", () => {
    const r = buildSampleImport();
    expect(r.chapters.map((c) => c.title)).toEqual(["The Map Room", "The Crossing", "The Archive"]);
    expect(r.scenes.map((s) => s.title)).toEqual(["Opening", "Departure", "Discovery"]);
    expect(r.scenes.map((s) => s.chapterId)).toEqual(r.chapters.map((c) => c.id));
    expect(r.warnings).toEqual([]);
    const paragraphs = r.scenes.map((s) => s.content.match(/<p>/g)?.length);
    expect(paragraphs).toEqual([10, 13, 13]);
    const [a, b, c] = r.scenes.map((s) => s.wordCount);
    expect(a).toBeGreaterThan(250);
    expect(a).toBeLessThan(310);
    expect(b).toBeGreaterThan(290);
    expect(b).toBeLessThan(350);
    expect(c).toBeGreaterThan(390);
    expect(c).toBeLessThan(460);
  });

  function deps(overrides: Partial<SampleDeps> = {}) {
    const calls: { created: string[]; events: [string, Record<string, unknown>][]; onboarded: number } = { created: [], events: [], onboarded: 0 };
    const d: SampleDeps = {
      openContainerDirectory: async () => "/home/w/Books",
      directoryExists: async () => false,
      createProjectFromImport: async (_r, title, path) => (calls.created.push(`${title}@${path}`), true),
      lastError: () => null,
      trackEvent: (name, props) => calls.events.push([name, props]),
      completeOnboarding: () => (calls.onboarded += 1),
      ...overrides,
    };
    return { d, calls };
  }

  it("creates the project under the slug of its title and records the import", async () => {
    const { d, calls } = deps();
    expect(await loadSampleProjectWith(d)).toBe(true);
    expect(calls.created).toEqual([`${SAMPLE_PROJECT.title}@/home/w/Books/the-cartographers-compass`]);
    expect(calls.events).toHaveLength(1);
    expect(calls.events[0]![0]).toBe("manuscript_imported");
    expect(calls.events[0]![1]).toMatchObject({ file_type: "sample" });
    expect(calls.events[0]![1].word_count).toBeGreaterThan(900);
    expect(calls.onboarded).toBe(1);
  });

  it.each<[string, Partial<SampleDeps>]>([
    ["no folder chosen", { openContainerDirectory: async () => null }],
    ["the sample already there", { directoryExists: async () => true }],
    ["a failed creation", { createProjectFromImport: async () => false, lastError: () => "disk full" }],
  ])("writes and tracks nothing for %s", async (_name, overrides) => {
    const { d, calls } = deps(overrides);
    expect(await loadSampleProjectWith(d)).toBe(false);
    expect(calls.events).toEqual([]);
    expect(calls.onboarded).toBe(0);
    if (!overrides.createProjectFromImport) expect(calls.created).toEqual([]);
  });
});
