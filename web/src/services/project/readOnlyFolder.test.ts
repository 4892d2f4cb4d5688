import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { useSeriesStore } from "../../stores/seriesStore";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import { describeSaveFailure, isUnwritableFolderError } from "./saveFailure";

const P = "/books/winter";
const editor = () => useEditorStore.getState();

beforeEach(() => {
  editor().reset();
  useSeriesStore.getState().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

/** A saved project whose folder then refuses every write, as a read-only folder does. */
async function readOnlyProject() {
  const h = projectStoreHarness({ root: "/books" });
  await h.store.getState().createProject("Winter", P);
  let readOnly = true;
  h.fake.fault = (op, path) => {
    if (readOnly && path.startsWith(P) && /write|rename|mkdir|create/i.test(op)) {
      throw new Error(`failed to write file at path: ${path} with error: Read-only file system (os error 30)`);
    }
  };
  return { h, writable: () => (readOnly = false) };
}

describe("a project folder that cannot be written", () => {
  it.each([
    ["failed to write file at path: /b/x with error: Read-only file system (os error 30)", true],
    ["failed to write file at path: /b/x with error: Permission denied (os error 13)", true],
    ["failed to write file at path: /b/x with error: No space left on device (os error 28)", false],
  ])("%s → unwritable: %s", (error, unwritable) => {
    expect(isUnwritableFolderError(error)).toBe(unwritable);
    const notice = describeSaveFailure(error, P);
    expect(notice.message).toContain(error);
    if (unwritable) expect(notice.message).toMatch(/cannot be written to .*nothing is being saved/);
    else expect(notice.message).toMatch(/not on disk yet/);
  });

  it.each([
    ["a chapter folder", `failed to write file at path: ${P}/content/body/arrival/001--dawn.md.pl-tmp-3-abc with error: Permission denied (os error 13)`, "content/body/arrival"],
    ["the front matter", `failed to create directory at path: ${P}/content/frontMatter/x with error: Operation not permitted (os error 1)`, "content/frontMatter"],
  ])("a refused write in %s names that folder, not the whole project", (_name, error, inner) => {
    const notice = describeSaveFailure(error, P);
    expect(notice.title).toBe("A folder of this project cannot be written");
    expect(notice.message).toContain(`The folder “${inner}” in “${P}” cannot be written to (${error}), so what is kept in it is not being saved.`);
  });

  it("a read-only file system or a refused write of the project folder itself names the project folder", () => {
    for (const error of [
      `failed to write file at path: ${P}/content/body/arrival/001--dawn.md with error: Read-only file system (os error 30)`,
      `failed to write file at path: ${P}/project.json.pl-tmp-1-a with error: Permission denied (os error 13)`,
    ]) expect(describeSaveFailure(error, P).title).toBe("This project's folder cannot be written");
  });

  it("says so once, at the first failed save, and again after a save has succeeded", async () => {
    const { h, writable } = await readOnlyProject();
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>Snow.</p>", 1);
    await h.store.getState().saveDirty();
    expect(h.store.getState().saveFailureNotice?.title).toBe("This project's folder cannot be written");
    h.store.getState().dismissNotice("saveFailureNotice");
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>Snow fell.</p>", 2);
    await h.store.getState().saveDirty();
    expect(h.store.getState().saveError).not.toBeNull();
    expect(h.store.getState().saveFailureNotice).toBeNull();
    writable();
    await h.store.getState().saveDirty();
    expect(h.store.getState().saveError).toBeNull();
  });

  it("closes without saving when the author discards, and keeps the project open otherwise", async () => {
    const { h } = await readOnlyProject();
    editor().updateSceneContent(editor().scenes[0]!.id, "<p>Snow.</p>", 1);
    await expect(h.store.getState().save("all")).rejects.toThrow(/Read-only/);
    expect(h.store.getState().projectHandle).toBe(P);
    await h.store.getState().closeProject({ discard: true });
    expect(h.store.getState().projectHandle).toBeNull();
    expect(editor().scenes).toHaveLength(0);
  });
});
