import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const selection = { selectionText: null as string | null, selectionRange: null, wordCount: 0, sceneId: null as string | null };
vi.mock("../../contexts/EditorContext", () => ({ useEditorContext: () => ({ activeSelection: selection }) }));
const generate = vi.fn(async () => new Blob([new Uint8Array([1])], { type: "audio/mpeg" }));
vi.mock("../../services/narration/narrationService", () => ({ generateNarration: (...a: unknown[]) => generate(...(a as [])) }));
const ai = { mode: "byok", openaiKey: "" };
vi.mock("../../services/aiSettings", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../services/aiSettings")>()),
  resolveEffectiveBillingMode: () => ai.mode,
  getAIApiKeyForProvider: (id: string) => (id === "openai" ? ai.openaiKey : ""),
}));

import { createChapterRecord, createSceneRecord } from "../../services/project/manuscript";
import * as settings from "../../services/narrationSettings";
import { useEditorStore } from "../../stores/editorStore";
import { useAIStore } from "../../stores/aiStore";
import { useNarrationStore } from "../../stores/narrationStore";
import { useCostConfirmStore } from "../../stores/costConfirmStore";
import { registerFlush } from "../../stores/unsavedWork";
import { formatTime, NarrationPanel, nextSpeed } from "./NarrationPanel";

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  Object.assign(selection, { selectionText: null, wordCount: 0, sceneId: null });
  Object.assign(ai, { mode: "byok", openaiKey: "" });
  settings.saveNarrationProvider("elevenlabs");
  settings.saveElevenLabsApiKey("");
  settings.saveNarrationSpeed(1);
  useNarrationStore.getState().clear();
  useEditorStore.getState().loadProject({
    chapters: [createChapterRecord({ id: "ch1", title: "One" })],
    scenes: [createSceneRecord({ id: "s1", chapterId: "ch1", order: 0, content: "<p>Snow fell.</p>" })],
    savedActiveChapterId: "ch1",
    savedActiveSceneId: "s1",
  });
  // The confirmation is asked once per project; these cases have it turned off.
  useEditorStore.setState({ skipAnalysisCostConfirm: true });
  useCostConfirmStore.getState().cancelCostConfirm();
});
afterEach(cleanup);

describe("the narration panel", () => {
  it.each([
    ["no keys", { mode: "platform", openaiKey: "" }, "", "Nova · Platform"],
    ["an OpenAI key in own-key mode", { mode: "byok", openaiKey: "sk" }, "", "Nova · OpenAI"],
    ["an ElevenLabs key", { mode: "byok", openaiKey: "sk" }, "xi", "Adam · ElevenLabs"],
  ])("names the voice and route with %s (the ElevenLabs voice setting only counts for ElevenLabs)", (_n, aiState, elevenKey, label) => {
    Object.assign(ai, aiState);
    settings.saveElevenLabsApiKey(elevenKey);
    settings.saveNarrationVoiceId("pNInz6obpgDQGcFmaJgB");
    render(<NarrationPanel />);
    expect(screen.getByText(label)).toBeTruthy();
  });

  it("generates, goes stale on an edit or a voice change, and narrates a selection", async () => {
    render(<NarrationPanel />);
    expect(screen.getByText("Select text in the editor to narrate a passage instead of the full scene.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Generate Narration")));
    expect(generate).toHaveBeenCalledWith("<p>Snow fell.</p>", expect.any(AbortSignal));
    expect(screen.getByTitle("Play")).toBeTruthy();
    expect(screen.getByText("Regenerate")).toBeTruthy();

    act(() => useEditorStore.getState().updateSceneContent("s1", "<p>Snow fell softly.</p>", 3));
    expect(screen.getByText("The scene has changed since this audio was generated.")).toBeTruthy();
    expect(screen.queryByTitle("Play")).toBeNull();
    act(() => useEditorStore.getState().updateSceneContent("s1", "<p>Snow fell.</p>", 2));
    expect(screen.getByTitle("Play")).toBeTruthy();

    cleanup();
    settings.saveNarrationVoiceId("onyx");
    ai.mode = "platform";
    render(<NarrationPanel />);
    expect(screen.getByText("The voice has changed since this audio was generated.")).toBeTruthy();

    cleanup();
    Object.assign(selection, { selectionText: "Snow", wordCount: 1, sceneId: "s1" });
    render(<NarrationPanel />);
    expect(screen.getByText("1 word selected — will narrate selection only.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Narrate Selection")));
    expect(generate).toHaveBeenLastCalledWith("Snow", expect.any(AbortSignal));
    expect(screen.getByTitle("Play")).toBeTruthy();
  });

  it.each(["batchRunning", "chapterBatchRunning", "characterBatchRunning"] as const)("waits while the whole-manuscript analysis runs (%s), saying why", (flag) => {
    useAIStore.setState({ [flag]: true });
    try {
      render(<NarrationPanel />);
      const button = screen.getByText("Generate Narration").closest("button")!;
      expect(button.disabled).toBe(true);
      expect(button.getAttribute("title")).toBe("Manuscript analysis is in progress — wait for it to finish before running another AI action.");
    } finally {
      useAIStore.setState({ [flag]: false });
    }
  });

  it("asks before the audio is made, with the button's words as the title, also in hosted mode without an account", async () => {
    generate.mockClear();
    useEditorStore.setState({ skipAnalysisCostConfirm: false });
    Object.assign(ai, { mode: "platform", openaiKey: "" });
    render(<NarrationPanel />);
    await act(async () => fireEvent.click(screen.getByText("Generate Narration")));
    expect(generate).not.toHaveBeenCalled();
    expect(useCostConfirmStore.getState()).toMatchObject({ costConfirmOpen: true, costLabel: "Generate Narration" });
    await act(async () => useCostConfirmStore.getState().confirmCostAndProceed(false));
    expect(generate).toHaveBeenCalledWith("<p>Snow fell.</p>", expect.any(AbortSignal));
  });

  it("narrates the words the editor still holds: pending typing is flushed into the scene first", async () => {
    generate.mockClear();
    const unregister = registerFlush(() => useEditorStore.getState().updateSceneContent("s1", "<p>Snow fell all night.</p>", 4));
    try {
      render(<NarrationPanel />);
      await act(async () => fireEvent.click(screen.getByText("Generate Narration")));
      expect(generate).toHaveBeenCalledWith("<p>Snow fell all night.</p>", expect.any(AbortSignal));
      // The audio is of the scene as it now stands, so it is not taken for stale.
      expect(screen.queryByText("The scene has changed since this audio was generated.")).toBeNull();
      expect(screen.getByTitle("Play")).toBeTruthy();
    } finally {
      unregister();
    }
  });

  it("cycles the speed, saves it and applies it to the player", async () => {
    settings.saveNarrationSpeed(1.5);
    render(<NarrationPanel />);
    await act(async () => fireEvent.click(screen.getByText("Generate Narration")));
    const button = screen.getByTitle("Cycle playback speed");
    expect(button.textContent).toBe("1.5×");
    fireEvent.click(button);
    expect(button.textContent).toBe("0.75×");
    expect(settings.getNarrationSpeed()).toBe(0.75);
    expect((document.querySelector("audio") as HTMLAudioElement).playbackRate).toBe(0.75);
    expect([0.75, 1, 1.25, 1.5, 2].map(nextSpeed)).toEqual([1, 1.25, 1.5, 0.75, 0.75]);
    expect([0, 61.9, -1, Number.NaN].map(formatTime)).toEqual(["0:00", "1:01", "0:00", "0:00"]);
  });

  it("shows a failure and has nothing to narrate without an active scene", async () => {
    generate.mockRejectedValueOnce(new Error("The scene has no text content to narrate."));
    render(<NarrationPanel />);
    await act(async () => fireEvent.click(screen.getByText("Generate Narration")));
    expect(screen.getByText("The scene has no text content to narrate.")).toBeTruthy();
    act(() => useEditorStore.setState({ activeSceneId: null }));
    expect((screen.getByText("Generate Narration").closest("button") as HTMLButtonElement).disabled).toBe(true);
  });
});
