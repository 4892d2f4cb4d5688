import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../stores/editorStore";
import { type AutosaveInputs, type SaveStepResult, createAutosave } from "./useAutosave";
import { projectStoreHarness } from "../test/projectStoreHarness";

/** Inputs the test changes by hand; `notify` plays a store change. */
function fakeInputs() {
  const state: AutosaveInputs = { enabled: true, interval: 30_000, projectOpen: true, unsaved: false, key: "clean" };
  const listeners = new Set<() => void>();
  return {
    state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set(patch: Partial<AutosaveInputs>) {
      Object.assign(state, patch);
      for (const l of listeners) l();
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

describe("autosave timing", () => {
  it("saves 2 s after the dirty state changes, not 2 s after the last keystroke", async () => {
    const inputs = fakeInputs();
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => {
      inputs.set({ unsaved: false, key: "clean" });
      return "done";
    });
    const autosave = createAutosave({ read: () => ({ ...inputs.state }), subscribe: inputs.subscribe, saveStep });
    await vi.advanceTimersByTimeAsync(5_000);
    inputs.set({ unsaved: true, key: "scene-1" });
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(600);
      inputs.set({}); // more typing in the same scene: no watched input changes
    }
    await vi.advanceTimersByTimeAsync(199);
    expect(saveStep).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(saveStep).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(saveStep).toHaveBeenCalledTimes(1);
    autosave.dispose();
  });

  it("saves at once when 30 s have passed since the last save step, then after 2 s again", async () => {
    const inputs = fakeInputs();
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => {
      inputs.set({ unsaved: false, key: "clean" });
      return "done";
    });
    const autosave = createAutosave({ read: () => ({ ...inputs.state }), subscribe: inputs.subscribe, saveStep });
    await vi.advanceTimersByTimeAsync(31_000);
    inputs.set({ unsaved: true, key: "a" });
    await vi.advanceTimersByTimeAsync(0);
    expect(saveStep).toHaveBeenCalledTimes(1);
    inputs.set({ unsaved: true, key: "b" });
    await vi.advanceTimersByTimeAsync(1_999);
    expect(saveStep).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(saveStep).toHaveBeenCalledTimes(2);
    autosave.dispose();
  });

  it("never runs two steps at once; a step due during one follows it", async () => {
    const inputs = fakeInputs();
    let active = 0;
    let most = 0;
    const releases: (() => void)[] = [];
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => {
      active++;
      most = Math.max(most, active);
      await new Promise<void>((r) => releases.push(r));
      active--;
      return "done";
    });
    const autosave = createAutosave({ read: () => ({ ...inputs.state }), subscribe: inputs.subscribe, saveStep });
    inputs.set({ unsaved: true, key: "a" });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(saveStep).toHaveBeenCalledTimes(1);
    inputs.set({ unsaved: true, key: "b" }); // due while the first step still writes
    await vi.advanceTimersByTimeAsync(5_000);
    expect(saveStep).toHaveBeenCalledTimes(1);
    releases.shift()!();
    await vi.advanceTimersByTimeAsync(0);
    expect(saveStep).toHaveBeenCalledTimes(2);
    inputs.set({ unsaved: false, key: "clean" });
    releases.shift()!();
    await autosave.idle();
    expect(most).toBe(1);
    autosave.dispose();
  });

  it("does nothing while disabled or without a project, and tries a failing disk again by itself", async () => {
    const inputs = fakeInputs();
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => "failed");
    const autosave = createAutosave({ read: () => ({ ...inputs.state }), subscribe: inputs.subscribe, saveStep });
    inputs.set({ unsaved: true, key: "a", enabled: false });
    await vi.advanceTimersByTimeAsync(40_000);
    inputs.set({ enabled: true, projectOpen: false, key: "b" });
    await vi.advanceTimersByTimeAsync(40_000);
    expect(saveStep).not.toHaveBeenCalled();
    inputs.set({ projectOpen: true, key: "c" });
    await vi.advanceTimersByTimeAsync(0);
    expect(saveStep).toHaveBeenCalledTimes(1);
    // No change at all: the retry comes 2 s after the failure.
    await vi.advanceTimersByTimeAsync(2_000);
    expect(saveStep).toHaveBeenCalledTimes(2);
    autosave.dispose();
  });

  it("retries a failing save with a growing pause, changes do not hurry it, and a success ends it", async () => {
    const inputs = fakeInputs();
    let failing = true;
    const at: number[] = [];
    const start = Date.now();
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => {
      at.push(Date.now() - start);
      if (failing) return "failed";
      inputs.set({ unsaved: false, key: "clean" });
      return "done";
    });
    const autosave = createAutosave({ read: () => ({ ...inputs.state }), subscribe: inputs.subscribe, saveStep });
    inputs.set({ unsaved: true, key: "a" });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(at).toEqual([2_000]);
    // A change while failing keeps the pause: the retry is still 2 s after the failure.
    await vi.advanceTimersByTimeAsync(500);
    inputs.set({ key: "b" });
    await vi.advanceTimersByTimeAsync(1_500);
    expect(at).toEqual([2_000, 4_000]);
    await vi.advanceTimersByTimeAsync(4_000 + 8_000 + 16_000 + 32_000 + 60_000 + 60_000);
    expect(at).toEqual([2_000, 4_000, 8_000, 16_000, 32_000, 64_000, 124_000, 184_000]);
    failing = false;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(at).toHaveLength(9);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(at).toHaveLength(9);
    // After a success the next change is saved 2 s later again.
    inputs.set({ unsaved: true, key: "c" });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(at).toHaveLength(10);
    autosave.dispose();
  });

  it("a step that throws is retried too", async () => {
    const inputs = fakeInputs();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => {
      if (saveStep.mock.calls.length === 1) throw new Error("No space left on device (os error 28)");
      inputs.set({ unsaved: false, key: "clean" });
      return "done";
    });
    const autosave = createAutosave({ read: () => ({ ...inputs.state }), subscribe: inputs.subscribe, saveStep });
    inputs.set({ unsaved: true, key: "a" });
    await vi.advanceTimersByTimeAsync(4_000);
    expect(saveStep).toHaveBeenCalledTimes(2);
    autosave.dispose();
  });
});

describe("autosave over the project store", () => {
  it("a scene typed into while its save writes stays dirty and is written by a later step", async () => {
    const { fake, store } = projectStoreHarness();
    useEditorStore.getState().reset();
    await store.getState().createProject("Winter", "/books/winter");
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    // The scene file's name follows its title, so it is found by its folder.
    const isSceneFile = (path: string) => /\/content\/body\/chapter\/\d{3}--[^/]*\.md/.test(path);
    const text = () =>
      [...fake.files].filter(([path]) => isSceneFile(path) && path.endsWith(".md")).map(([, data]) => new TextDecoder().decode(data)).join("\n");

    const read = (): AutosaveInputs => {
      const e = useEditorStore.getState();
      return {
        enabled: true,
        interval: 30_000,
        projectOpen: true,
        unsaved: e.isDirty || e.navDirty,
        key: [e.isDirty, e.navDirty, e.dirtySceneIds.size].join("|"),
      };
    };
    let typeDuringWrite = true;
    fake.fault = (op, path) => {
      if (typeDuringWrite && op === "writeFile" && isSceneFile(path)) {
        typeDuringWrite = false;
        useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell all night.</p>", 4);
      }
    };
    const saveStep = vi.fn(async (): Promise<SaveStepResult> => {
      await store.getState().saveDirty();
      return store.getState().saveError ? "failed" : "done";
    });
    const autosave = createAutosave({ read, subscribe: (l) => useEditorStore.subscribe(l), saveStep });

    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell.</p>", 2);
    await vi.advanceTimersByTimeAsync(2_000);
    await autosave.idle();
    expect(saveStep).toHaveBeenCalledTimes(1);
    expect(text()).toContain("Snow fell.");
    expect(useEditorStore.getState().dirtySceneIds.has(sceneId)).toBe(true);
    expect(useEditorStore.getState().isDirty).toBe(true);

    await vi.advanceTimersByTimeAsync(2_000);
    await autosave.idle();
    expect(saveStep).toHaveBeenCalledTimes(2);
    expect(text()).toContain("Snow fell all night.");
    expect(useEditorStore.getState().isDirty).toBe(false);
    autosave.dispose();
  });
});

describe("autosave over a disk that fills and frees", () => {
  it("writes the text by itself once there is room again, and says so", async () => {
    const { fake, store } = projectStoreHarness();
    useEditorStore.getState().reset();
    vi.spyOn(console, "error").mockImplementation(() => {});
    await store.getState().createProject("Winter", "/books/winter");
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    const sceneText = () =>
      [...fake.files].filter(([path]) => /\/content\/body\/chapter\/\d{3}--[^/]*\.md$/.test(path)).map(([, data]) => new TextDecoder().decode(data)).join("\n");
    let full = true;
    fake.fault = (op, path) => {
      if (full && /write|rename|mkdir/i.test(op)) throw new Error(`failed to write file at path: ${path} with error: No space left on device (os error 28)`);
    };
    const read = (): AutosaveInputs => {
      const e = useEditorStore.getState();
      return { enabled: true, interval: 30_000, projectOpen: true, unsaved: e.isDirty || e.navDirty, key: [e.isDirty, e.navDirty, e.dirtySceneIds.size].join("|") };
    };
    const autosave = createAutosave({ read, subscribe: (l) => useEditorStore.subscribe(l), saveStep: () => store.getState().save("changes") });

    useEditorStore.getState().updateSceneContent(sceneId, "<p>Snow fell on the full disk.</p>", 6);
    await vi.advanceTimersByTimeAsync(2_000);
    await autosave.idle();
    expect(store.getState().saveError).toMatch(/No space left/);
    expect(store.getState().saveFailureNotice?.message).toMatch(/tries again by itself/);
    expect(store.getState().saveFailureNotice?.message).not.toMatch(/with every change/);
    expect(sceneText()).not.toContain("full disk");
    full = false;
    // Nothing changes in the manuscript: the retries alone write it.
    for (let i = 0; i < 8 && useEditorStore.getState().isDirty; i++) {
      await vi.advanceTimersByTimeAsync(60_000);
      await autosave.idle();
    }
    expect(useEditorStore.getState().isDirty).toBe(false);
    expect(sceneText()).toContain("Snow fell on the full disk.");
    expect(store.getState().saveError).toBeNull();
    expect(store.getState().saveFailureNotice).toBeNull();
    expect(store.getState().saveRecoveredNotice?.title).toBe("Your changes are saved again");
    autosave.dispose();
  });
});
