import { beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../editorStore";
import { useStyleStore } from "../styleStore";
import { useWritingGoalsStore } from "../writingGoalsStore";
import { createFakeFs } from "../../services/project/fakeFs";
import { type ProjectHooks } from "../../services/project/persistence";
import { designStoreHooks } from "./registerDesignStores";
import { combineProjectHooks } from "../../services/project/persistence";
import { goalsStoreHooks } from "./registerGoalsStore";
import { hasUnsavedWork } from "../unsavedWork";
import { projectStoreHarness } from "../../test/projectStoreHarness";

const ROOT = "/books";
const P = `${ROOT}/winter`;
const dec = new TextDecoder();
type Fake = ReturnType<typeof createFakeFs>;

function harness(fake: Fake = createFakeFs(), hooks: ProjectHooks = goalsStoreHooks()) {
  const { store } = projectStoreHarness({ fake, hooks, root: ROOT });
  return { fake, store };
}

const manifest = (fake: Fake) =>
  JSON.parse(dec.decode(fake.files.get(`${P}/project.json`)!)) as { settings: Record<string, unknown> };
const goals = () => useWritingGoalsStore.getState();

beforeEach(() => {
  useEditorStore.getState().reset();
  goals().reset();
  useStyleStore.getState().clearTemplates();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("writing goals in project.json", () => {
  it("are saved under settings.writingGoals, emptied on close and loaded with a new session on reopen", async () => {
    const first = harness();
    await first.store.getState().createProject("Winter", P);
    expect(manifest(first.fake).settings.writingGoals).toBeUndefined();

    const sceneId = useEditorStore.getState().scenes[0]!.id;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>one two three</p>", 3);
    goals().setProjectGoal(80_000);
    goals().setDailyGoal(1_000);
    goals().startSession(0);
    goals().recordSession(3);
    expect(hasUnsavedWork()).toBe(true);
    await first.store.getState().saveProject();
    const saved = manifest(first.fake).settings.writingGoals as Record<string, unknown>;
    const today = new Date().toISOString().slice(0, 10);
    expect(saved).toEqual({
      projectGoal: 80_000,
      projectDeadline: null,
      dailyGoal: 1_000,
      history: { [today]: { wordsWritten: 3, goalMet: false } },
      currentStreak: 0,
      longestStreak: 0,
      sprintDuration: 25,
    });
    expect(goals().dirty).toBe(false);

    await first.store.getState().closeProject();
    expect([goals().projectGoal, goals().sessionDate]).toEqual([0, null]);

    const second = harness(first.fake);
    expect(await second.store.getState().reopenProject(P)).toBe(true);
    expect(goals().toJSON()).toEqual(saved);
    expect([goals().sessionDate, goals().sessionStartWordCount, goals().dirty]).toEqual([today, 3, false]);
  });

  it("today's words are saved with the text and counted again after a restart", async () => {
    const first = harness();
    await first.store.getState().createProject("Winter", P);
    goals().setDailyGoal(500);
    await first.store.getState().saveProject();
    goals().startSession(0);
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    // Only words typed: the goals themselves are unchanged since the last save.
    useEditorStore.getState().updateSceneContent(sceneId, "<p>one two three four</p>", 4);
    await first.store.getState().save("changes");
    await first.store.getState().closeProject();

    const second = harness(first.fake);
    expect(await second.store.getState().reopenProject(P)).toBe(true);
    expect(goals().getTodayWords(useEditorStore.getState().getTotalWordCount())).toBe(4);
    useEditorStore.getState().updateSceneContent(useEditorStore.getState().scenes[0]!.id, "<p>one two three four five six</p>", 6);
    expect(goals().getTodayWords(6)).toBe(6);
  });

  it("a change made while the manifest is being written stays dirty", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    goals().setDailyGoal(500);
    const hooks = goalsStoreHooks();
    hooks.manifestExtras!();
    goals().setDailyGoal(600);
    hooks.manifestWritten!();
    expect(goals().dirty).toBe(true);
  });

  it("removes writingGoals again once goals and history are gone", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    goals().setDailyGoal(500);
    await h.store.getState().saveProject();
    expect(manifest(h.fake).settings.writingGoals).toBeDefined();
    goals().setDailyGoal(0);
    await h.store.getState().saveProject();
    expect(manifest(h.fake).settings.writingGoals).toBeUndefined();
  });

  it("combined with the design stores' hooks, both stores' settings reach project.json", async () => {
    const h = harness(createFakeFs(), combineProjectHooks(designStoreHooks(), goalsStoreHooks()));
    await h.store.getState().createProject("Winter", P);
    goals().setDailyGoal(750);
    useStyleStore.getState().setActiveTemplate("classic");
    await h.store.getState().saveProject();
    const settings = manifest(h.fake).settings;
    expect((settings.writingGoals as { dailyGoal: number }).dailyGoal).toBe(750);
    expect(settings.activeTemplateId).toBe("classic");
    await h.store.getState().closeProject();
    expect(goals().dailyGoal).toBe(0);
  });
});

describe("a project created in this run", () => {
  it("counts the words typed in it toward the session at once", async () => {
    const { store } = harness();
    await store.getState().createProject("Winter", P);
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    useEditorStore.getState().updateSceneContent(sceneId, "<p>one two three</p>", 3);
    expect(goals().getSessionWords(useEditorStore.getState().getTotalWordCount())).toBe(3);
  });
});
