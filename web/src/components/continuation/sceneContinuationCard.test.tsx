import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createChapterRecord, createSceneRecord, type SceneRecord } from "../../services/project/manuscript";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { buildContinuationContext, type ContinuationSources } from "./continuationContext";
import { usePassiveModeStore } from "../../stores/passiveModeStore";
import { SceneContinuationCard, resetContinuationDismissals } from "./SceneContinuationCard";

const chapters = [createChapterRecord({ id: "c1", title: "Arrival" }), createChapterRecord({ id: "c2", title: "" })];
const sc = (id: string, chapterId: string | null, order: number, fields: Partial<SceneRecord> = {}) =>
  createSceneRecord({ id, chapterId, order, wordCount: 100, ...fields });

/** c1: a b c; c2: d e f, then the empty scene "new" after f. */
function sources(overrides: Partial<Record<string, Partial<SceneRecord>>> = {}, extra: Partial<ContinuationSources> = {}): ContinuationSources {
  const base: [string, string | null, number][] = [
    ["a", "c1", 0], ["b", "c1", 1], ["c", "c1", 2], ["d", "c2", 0], ["e", "c2", 1], ["f", "c2", 2], ["new", "c2", 3], ["loose", null, 0],
  ];
  return {
    scenes: base.map(([id, ch, o]) => sc(id, ch, o, { title: id.toUpperCase(), ...(id === "new" ? { wordCount: 0 } : {}), ...overrides[id] })),
    chapters,
    characters: [{ id: "ann", name: "Ann" }],
    locations: [{ id: "dock", name: "The Dock" }],
    sceneMetadata: {},
    ...extra,
  };
}

describe("the context", () => {
  it("the first scene of the book and a scene outside any chapter have none", () => {
    expect(buildContinuationContext("a", sources())).toBeNull();
    expect(buildContinuationContext("loose", sources())).toBeNull();
  });

  it("after the third scene of the second chapter it picks up from Scene 3 of Chapter 2", () => {
    const ctx = buildContinuationContext("new", sources({ f: { timelineDate: null, inferredDate: "Monday", locationId: "dock" } }))!;
    expect(ctx.timelineContext).toEqual({
      previousSceneTitle: "F",
      previousSceneNumber: 3,
      previousChapterTitle: "Untitled Chapter",
      previousChapterNumber: 2,
      previousDate: "Monday",
      previousLocation: "The Dock",
    });
  });

  it.each([["e", 2], ["f", 1]] as const)("pov last held in %s: %d scene(s) back", (last, n) => {
    const ctx = buildContinuationContext("new", sources({ new: { pov: "ann" }, [last]: { pov: "ann", inferredLocation: "Harbour" } }, {
      sceneMetadata: { [last]: { emotionalTone: "tense" } },
    }))!;
    expect(ctx.povContext).toMatchObject({ characterName: "Ann", sceneTitle: last.toUpperCase(), chapterTitle: "Untitled Chapter", location: "Harbour", emotionalTone: "tense", scenesAgo: n });
  });

  it("threads stop at an empty prior scene", () => {
    const ctx = buildContinuationContext("new", sources({ f: { wordCount: 0, narrativeBeats: ["x"] }, e: { narrativeBeats: ["y"] } }))!;
    expect(ctx.activeBeats).toEqual([]);
  });

  it("at most six beats, but plot threads of the background analysis add more", () => {
    const beats = ["1", "2", "3", "4", "5", "6", "7"];
    expect(buildContinuationContext("new", sources({ f: { narrativeBeats: beats } }))!.activeBeats).toEqual(beats.slice(0, 6));
    const withThreads = buildContinuationContext("new", sources({ f: { narrativeBeats: [{ description: "1" }, 42, ...beats] } }, {
      sceneMetadata: { f: { plotThreads: ["t1", "t2", "t3", "t4", "t5", "t6", "t7"] } },
    }))!;
    expect(withThreads.activeBeats).toEqual(["t1", "t2", "t3", "t4", "t5", "t6", "t7"]);
  });

  it("continuity notes come from the last three scenes only, four at most", () => {
    const four = buildContinuationContext("new", sources({ c: { continuityFlags: ["old"] }, d: { continuityFlags: ["d1"] } }))!;
    expect(four.continuityFlags).toEqual([{ text: "d1", sceneTitle: "D" }]);
    const five = buildContinuationContext("new", sources({ f: { continuityFlags: ["1", "2", { description: "3" }, "4", "5"] } }))!;
    expect(five.continuityFlags.map((f) => f.text)).toEqual(["1", "2", "3", "4"]);
  });
});

describe("SceneContinuationCard", () => {
  beforeEach(() => {
    resetContinuationDismissals();
    const src = sources({ new: { pov: "ann" }, e: { pov: "ann" }, f: { continuityFlags: ["Ring lost"], narrativeBeats: ["The storm"] } });
    useEditorStore.getState().reset();
    useEditorStore.getState().loadProject({ chapters, scenes: src.scenes as SceneRecord[] });
    useCharacterStore.getState().loadCharacters([{ id: "ann", name: "Ann" }]);
    useLocationStore.setState({ locations: [] });
    usePassiveModeStore.getState().clearSceneMetadata();
  });
  afterEach(cleanup);

  const card = () => screen.queryByTestId("scene-continuation-card");

  it("shows the sections of an empty scene, one expanded at a time", () => {
    render(<SceneContinuationCard sceneId="new" />);
    expect(card()!.textContent).toContain("Scene Context (where you left off)");
    fireEvent.click(screen.getByText("Last seen: Ann"));
    expect(card()!.textContent).toContain("2 scenes ago");
    fireEvent.click(screen.getByText("Picking up from Scene 3 (F) of Chapter 2 (Untitled Chapter)"));
    expect(card()!.textContent).not.toContain("2 scenes ago");
    expect(screen.getByText("The storm")).toBeTruthy();
    fireEvent.click(screen.getByText("1 continuity note"));
    expect(card()!.textContent).toContain("Ring lost (F)");
  });

  it("never shows for a scene with words or the first scene", () => {
    render(<SceneContinuationCard sceneId="f" />);
    expect(card()).toBeNull();
    cleanup();
    useEditorStore.getState().updateSceneContent("a", "", 0);
    render(<SceneContinuationCard sceneId="a" />);
    expect(card()).toBeNull();
  });

  it("disappears once the first word reaches the store", () => {
    render(<SceneContinuationCard sceneId="new" />);
    expect(card()).not.toBeNull();
    act(() => useEditorStore.getState().updateSceneContent("new", "<p>Rain</p>", 1));
    expect(card()).toBeNull();
  });

  it("a dismissal holds for that scene only", () => {
    useEditorStore.getState().addScene("c2");
    const other = useEditorStore.getState().activeSceneId!;
    const { rerender } = render(<SceneContinuationCard sceneId="new" />);
    fireEvent.click(screen.getByTitle("Dismiss"));
    expect(card()).toBeNull();
    rerender(<SceneContinuationCard sceneId={other} />);
    expect(card()).not.toBeNull();
    rerender(<SceneContinuationCard sceneId="new" />);
    expect(card()).toBeNull();
  });

  it("without threads the picking-up section says how to get them", () => {
    useEditorStore.getState().updateSceneContent("f", "", 0);
    render(<SceneContinuationCard sceneId="new" />);
    fireEvent.click(screen.getByText(/^Picking up from Scene 3/));
    expect(screen.getByText("No narrative beats detected — run Analyze to populate")).toBeTruthy();
  });
});
