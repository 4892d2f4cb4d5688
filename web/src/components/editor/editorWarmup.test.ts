import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../../stores/editorStore";
import { useProofreadStore } from "../../stores/proofreadStore";

afterEach(() => {
  vi.restoreAllMocks();
  vi.resetModules();
});

// Each test loads its own copy of the module: the warm-up runs once per page.
const load = async () => (await import("./editorWarmup")).warmUpEditor;
const storesStillWork = () => {
  // A listener left on a thrown-away editor throws on these.
  expect(() => useEditorStore.setState({ proofreadOpen: !useEditorStore.getState().proofreadOpen })).not.toThrow();
  expect(() => useProofreadStore.setState({ allIssues: [] })).not.toThrow();
};

describe("the editor warm-up", () => {
  // It opens a scene in it as the manuscript editor does: a replaced document leaves a listener
  // behind on an editor that was mounted twice.
  it("mounts an editor out of sight, opens a scene in it and takes it down, leaving no element or store listener", async () => {
    const mount = vi.spyOn(Editor.prototype, "mount");
    const destroy = vi.spyOn(Editor.prototype, "destroy");
    (await load())();
    await vi.waitFor(() => expect(destroy).toHaveBeenCalled(), { timeout: 15000 });
    expect(mount).toHaveBeenCalled();
    expect(document.querySelector(".ProseMirror")).toBeNull();
    storesStillWork();
  }, 20000);

  it("stops at once when asked, and runs only once per page", async () => {
    const mount = vi.spyOn(Editor.prototype, "mount");
    const warmUpEditor = await load();
    const stop = warmUpEditor();
    await vi.waitFor(() => expect(mount).toHaveBeenCalled(), { timeout: 15000 });
    stop();
    const mounts = mount.mock.calls.length;
    expect(document.querySelector(".ProseMirror")).toBeNull();
    warmUpEditor();
    await new Promise((r) => setTimeout(r, 300));
    expect(mount).toHaveBeenCalledTimes(mounts);
    storesStillWork();
  }, 20000);
});
