import { describe, expect, it } from "vitest";
import { buildM3UserPrompt } from "./chapterAnalysis";
import { buildM4UserPrompt } from "./characterAnalysis";
import { buildConsistencyCheckUserPrompt } from "./consistencyCheck";
import { buildContinuityVerificationUserPrompt } from "./continuityVerification";
import { buildFollowUpUserPrompt, cutText } from "./insightsSummary";
import { type SceneContextEnvelope, formatEnvelopeForPrompt } from "./passiveMode";
import { buildM2UserPrompt, getM2SystemPrompt } from "./sceneAnalysis";

describe("analysis prompts", () => {
  it("scene prompt: a blank line after the fifth system line, context lines only when given", () => {
    expect(getM2SystemPrompt().split("\n")[5]).toBe("");
    const prompt = buildM2UserPrompt("Text.", { title: "Dawn", synopsis: "" }, { knownCharacters: ["Mara", "Cap"], knownLocations: [] });
    expect(prompt.startsWith('Known characters in this project: Mara, Cap\nScene title: "Dawn"\n\n--- SCENE TEXT ---\nText.\n--- END SCENE TEXT ---')).toBe(true);
    expect(prompt).toContain('  "tension_level": number (1-10),\n');
    expect(prompt.endsWith("Respond with the JSON object only.")).toBe(true);
  });

  it("chapter prompt always names the scene count", () => {
    expect(buildM3UserPrompt("x", { sceneCount: 2 })).toMatch(/^Number of scenes in this chapter: 2\n/);
  });

  it("character prompt cuts long scene texts, and only there", () => {
    const prompt = buildM4UserPrompt("Mara", [], "", [{ chapterTitle: "One", sceneTitle: "Untitled", text: "a".repeat(3001) }], { knownCharacters: ["Mara", "Cap"] });
    expect(prompt).toContain(`--- SCENE: "One / Untitled" ---\n${"a".repeat(3000)}\n[...truncated]\n--- END SCENE ---`);
    expect(prompt).toContain("Other characters in this project: Cap\n");
    expect(prompt).toContain('Do NOT include the character\'s primary name ("Mara"). Do NOT include names already in the known aliases list.');
  });

  it("continuity prompt: numbered by list position, facts deduplicated, chapterless facts left out", () => {
    const fact = (detail: string, evidence = "") => ({ detail, category: "character", evidence });
    const chapters = [
      { id: "c1", title: "One", lastAnalyzedAt: "t", continuityFacts: [fact("Eyes blue", "blue eyes")] },
      { id: "c2", title: "Two", continuityFacts: [fact("x")] },
      { id: "c3", title: "", lastAnalyzedAt: "t", continuityFacts: [] },
    ];
    const scenes = [{ chapterId: "c1", continuityFacts: [fact(" eyes BLUE ")] }, { chapterId: "c3", continuityFacts: [{ detail: "Door red" }] }, { chapterId: null, continuityFacts: [fact("lost")] }];
    const prompt = buildContinuityVerificationUserPrompt(chapters, scenes);
    expect(prompt).toContain('Chapter 1: "One"\n  - [character] Eyes blue (evidence: "blue eyes")\n\nChapter 3: "Untitled"\n  - [plot] Door red\n\n--- END FACTS ---');
    expect(buildContinuityVerificationUserPrompt([], [{ chapterId: null, continuityFacts: [fact("lost")] }])).toBe("No continuity facts available for verification.");
  });

  it("consistency prompt and text cuts", () => {
    expect(buildConsistencyCheckUserPrompt("A", "manuscript")).toBe("Check the following manuscript-scope text for consistency and continuity issues.\n\n--- MANUSCRIPT TEXT ---\nA\n--- END MANUSCRIPT TEXT ---");
    expect(cutText("x".repeat(121), 120)).toBe(`${"x".repeat(119)}…`);
    const prompt = buildFollowUpUserPrompt("tensionPlot", "Sum.", [], [{ id: "c1", title: "", pacing: null }], [], null, "Why?");
    expect(prompt).toContain('--- DOMAIN: Tension Plot ---\n\nGenre: Not specified\n\n--- YOUR PREVIOUS SUMMARY ---\nSum.\n\n--- GUIDANCE CARDS ---\nNo guidance cards.');
    expect(prompt).toContain('Chapter 1: "Untitled"\n  Words: 0, Scenes: 0, Dialogue: unknown\n  Pacing: unknown\n\n--- AUTHOR');
  });

  it("background prompt from the scene envelope", () => {
    const envelope: SceneContextEnvelope = {
      sceneId: "s1",
      sceneTitle: "Dawn",
      sceneText: "Text here.",
      scenePosition: { chapterIndex: 0, sceneIndexInChapter: 1, globalSceneIndex: 1, totalScenesInChapter: 2 },
      adjacentSceneTitles: { previous: "Night", next: null },
      chapterTitle: null,
      existingMetadata: { pov: null, locationId: null, characters: [], purpose: [], tensionLevel: 0, narrativeBeats: [], continuityFlags: [], inferredLocation: null, inferredDate: null, timelineDate: null, timelineLabel: null },
    };
    expect(formatEnvelopeForPrompt(envelope)).toBe(
      'Scene ID: s1\n\nScene Title: "Dawn"\n\nScene Position: Chapter 1, Scene 2 of 2 (global position: 2)\n\nAdjacent Scene Titles:\nPrevious scene: "Night"\n\nExisting Scene Metadata:\nTension level: 0\n\n--- SCENE TEXT ---\nText here.\n--- END SCENE TEXT ---',
    );
  });
});
