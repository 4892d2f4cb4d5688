import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerFlush } from "./unsavedWork";
import { type FakeHostkit, installFakeHostkit, uninstallFakeHostkit } from "../test/fakeHostkit";
import { handleCloseRequest, useCloseConfirmStore } from "./closeConfirmStore";
import { useCommentStore } from "./commentStore";
import { useEditorStore } from "./editorStore";
import { usePersistenceStore } from "./persistenceStore";

let host: FakeHostkit;
let order: string[];
const realSave = usePersistenceStore.getState().saveProject;
const destroys = () => host.calls.filter((c) => c.name === "plugin:window|destroy");
const unregister: (() => void)[] = [];

beforeEach(() => {
  host = installFakeHostkit();
  order = [];
  host.respond("plugin:window|destroy", () => void order.push("destroy"));
  useEditorStore.setState({ isDirty: false, navDirty: false });
  useCommentStore.getState().reset();
  useCloseConfirmStore.setState({ isOpen: false, failure: null, appWindow: null });
  usePersistenceStore.setState({
    projectHandle: "/books/winter",
    saveProject: vi.fn(async () => {
      order.push("save");
      useEditorStore.setState({ isDirty: false });
    }),
  });
});
afterEach(() => {
  while (unregister.length) unregister.pop()!();
  usePersistenceStore.setState({ projectHandle: null, saveProject: realSave });
  uninstallFakeHostkit();
});

/** A buffer of typed text that reaches the store only when flushed, like the editor's. */
function typedButNotFlushed() {
  unregister.push(
    registerFlush(() => {
      order.push("flush");
      useEditorStore.setState({ isDirty: true });
    }),
  );
}

describe("the close guard", () => {
  it("flushes the editor's buffers, asks, and on Quit saves before the window closes", async () => {
    typedButNotFlushed();
    await handleCloseRequest("main");
    expect(order).toEqual(["flush"]);
    expect(useCloseConfirmStore.getState()).toMatchObject({ isOpen: true, appWindow: "main" });
    expect(destroys()).toHaveLength(0);

    await useCloseConfirmStore.getState().confirm();
    expect(order).toEqual(["flush", "flush", "save", "destroy"]);
    expect(destroys()[0]!.args).toMatchObject({ label: "main" });
    expect(useCloseConfirmStore.getState().isOpen).toBe(false);
  });

  it("Cancel keeps the window and the unsaved state", async () => {
    useEditorStore.setState({ isDirty: true });
    await handleCloseRequest("main");
    useCloseConfirmStore.getState().hide();
    expect(useCloseConfirmStore.getState()).toMatchObject({ isOpen: false, appWindow: null });
    expect(destroys()).toHaveLength(0);
    expect(usePersistenceStore.getState().saveProject).not.toHaveBeenCalled();
    expect(useEditorStore.getState().isDirty).toBe(true);
  });

  it.each([
    ["no project is open", () => usePersistenceStore.setState({ projectHandle: null })],
    ["nothing is unsaved", () => {}],
    ["only the caret moved", () => useEditorStore.setState({ navDirty: true })],
  ])("closes at once when %s", async (_name, arrange) => {
    arrange();
    await handleCloseRequest("main");
    expect(useCloseConfirmStore.getState().isOpen).toBe(false);
    expect(destroys()).toHaveLength(1);
  });

  it("asks for a comment added just before closing", async () => {
    useCommentStore.getState().addComment("scene-1", "note");
    await handleCloseRequest("main");
    expect(useCloseConfirmStore.getState().isOpen).toBe(true);
  });

  it("a failing save keeps the window and asks: Keep Open keeps it, Quit Without Saving closes it", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    usePersistenceStore.setState({ saveProject: vi.fn(async () => Promise.reject(new Error("disk full"))) });
    useEditorStore.setState({ isDirty: true });
    await handleCloseRequest("main");
    await useCloseConfirmStore.getState().confirm();
    expect(error).toHaveBeenCalledWith("Failed to save before close:", expect.any(Error));
    expect(destroys()).toHaveLength(0);
    expect(useCloseConfirmStore.getState().isOpen).toBe(false);
    expect(useCloseConfirmStore.getState().failure).toMatch(/disk full/);
    // Another close request while the failure is shown asks nothing more.
    await handleCloseRequest("main");
    expect(useCloseConfirmStore.getState().isOpen).toBe(false);
    useCloseConfirmStore.getState().keepOpen();
    expect(useCloseConfirmStore.getState().failure).toBeNull();
    expect(destroys()).toHaveLength(0);
    await handleCloseRequest("main");
    await useCloseConfirmStore.getState().confirm();
    await useCloseConfirmStore.getState().discard();
    expect(destroys()).toHaveLength(1);
  });

});
