import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queuedEvents, resetEventsForTests, setUsageEventsEnabled } from "../analytics/events";
import { installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { fakeStores } from "../test/fakeStore";
import { startActivationTracking } from "../hooks/useActivationTracking";
import { useEditorStore } from "./editorStore";
import { INITIAL_ONBOARDING, useOnboardingStore } from "./onboardingStore";
import { createChapterRecord, createSceneRecord } from "../services/project/manuscript";

const flush = () => new Promise((r) => setTimeout(r, 0));
const names = () => queuedEvents().map((e) => [e.event_name, e.properties]);

let files: Record<string, Record<string, unknown>>;
beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  resetEventsForTests();
  // The author has opted in to usage events.
  setUsageEventsEnabled(true);
  files = fakeStores(installFakeHostkit()).files;
  useOnboardingStore.setState({ ...INITIAL_ONBOARDING, checkpoints: { manuscriptImported: false, analysisRun: false } });
  useEditorStore.setState({ projectId: null, chapters: [], scenes: [] });
});
afterEach(() => {
  resetEventsForTests();
  uninstallFakeHostkit();
});

describe("onboarding", () => {
  it("sends the step events, again after going back", () => {
    const s = useOnboardingStore.getState();
    s.startOnboarding();
    s.advanceStep();
    s.setStep(1);
    s.advanceStep();
    s.advanceStep();
    s.advanceStep();
    expect(names()).toEqual([
      ["onboarding_started", { step: "welcome" }],
      ["onboarding_started", { step: "step_2" }],
      ["onboarding_started", { step: "step_2" }],
      ["onboarding_started", { step: "step_3" }],
      ["onboarding_started", { step: "step_4" }],
    ]);
  });

  it("activation without Get Started reports a null time, once", async () => {
    useOnboardingStore.getState().completeCheckpoint("manuscriptImported");
    useOnboardingStore.getState().completeCheckpoint("manuscriptImported");
    expect(names()).toEqual([["activation_complete", { time_to_activation: null }]]);
    const state = useOnboardingStore.getState();
    expect([state.isActivated, state.onboardingDismissed, state.isFirstRun]).toEqual([true, true, false]);
    await flush();
    expect((files["proselane-settings.json"]?.onboarding as { isActivated: boolean }).isActivated).toBe(true);
  });

  it("the analysis checkpoint alone does not activate", () => {
    useOnboardingStore.getState().completeCheckpoint("analysisRun");
    expect(useOnboardingStore.getState().isActivated).toBe(false);
    expect(names()).toEqual([]);
  });

  it("an old activated state without the celebration flag never celebrates", async () => {
    files = fakeStores(installFakeHostkit(), { "proselane-settings.json": { onboarding: { isActivated: true, isFirstRun: false } } }).files;
    await useOnboardingStore.getState().initialize();
    expect(useOnboardingStore.getState()).toMatchObject({ isInitialized: true, isActivated: true, celebrationDismissed: true });
  });

  it("a step taken while the stored state is read is not undone by it", async () => {
    files = fakeStores(installFakeHostkit(), { "proselane-settings.json": { onboarding: { currentStep: 1, onboardingStartedAt: "2026-01-01T00:00:00Z" } } }).files;
    useOnboardingStore.setState({ currentStep: 1 });
    const reading = useOnboardingStore.getState().initialize();
    useOnboardingStore.getState().advanceStep();
    await reading;
    expect(useOnboardingStore.getState()).toMatchObject({ isInitialized: true, currentStep: 2, onboardingStartedAt: "2026-01-01T00:00:00Z" });
  });

  it("the watcher activates on a project with a chapter, not on an empty one, and not again", () => {
    const stop = startActivationTracking();
    useEditorStore.setState({ projectId: "empty" });
    expect(names()).toEqual([]);
    useEditorStore.setState({ projectId: "book", chapters: [createChapterRecord({ id: "c" })] });
    useEditorStore.setState({ scenes: [createSceneRecord({ id: "s", chapterId: "c", order: 0, title: "", wordCount: 1, lastAnalyzedAt: "2026-01-01T00:00:00Z" })] });
    stop();
    expect(names()).toEqual([
      ["manuscript_imported", { file_type: "project", word_count: null }],
      ["activation_complete", { time_to_activation: null }],
    ]);
    expect(useOnboardingStore.getState().checkpoints.analysisRun).toBe(false);
  });
});
