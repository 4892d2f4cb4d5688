import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useCommentStore } from "../commentStore";
import { useEditorStore } from "../editorStore";
import { commentAdapter } from "./registerEditorRecords";
import { projectStoreHarness } from "../../test/projectStoreHarness";

const P = "/books/winter";
const dec = new TextDecoder();
const COMMENTS = `${P}/reference/comments.json`;

function harness() {
  const { fake, store } = projectStoreHarness({ stores: { comments: commentAdapter(useCommentStore) } });
  const file = () => (fake.files.has(COMMENTS) ? (JSON.parse(dec.decode(fake.files.get(COMMENTS)!)) as unknown) : undefined);
  return { fake, store, file };
}

const comments = () => useCommentStore.getState();

beforeEach(() => {
  useEditorStore.getState().reset();
  comments().reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("the comments file", () => {
  it("is written in the order comments were added and read back when the project opens", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    expect(h.file()).toBeUndefined(); // never had a comment: no file
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    const first = comments().addComment(sceneId, "Check the date");
    const second = comments().addComment(sceneId);
    comments().updateComment(sceneId, second, { text: "Too long?" });
    comments().resolveComment(sceneId, first);
    expect(comments().getCommentCount(sceneId)).toBe(1);
    await h.store.getState().saveProject();

    const written = h.file() as { type: string; scenes: Record<string, Record<string, unknown>[]> };
    expect(written.type).toBe("comments");
    expect(Object.keys(written.scenes)).toEqual([sceneId]);
    expect(written.scenes[sceneId]!.map((c) => Object.keys(c))).toEqual([
      ["id", "text", "createdAt", "modifiedAt", "resolved"],
      ["id", "text", "createdAt", "modifiedAt", "resolved"],
    ]);
    expect(written.scenes[sceneId]!.map((c) => [c.id, c.text, c.resolved])).toEqual([
      [first, "Check the date", true],
      [second, "Too long?", false],
    ]);
    expect(comments().dirty).toBe(false);
    const before = comments().exportSceneComments(sceneId);

    await h.store.getState().closeProject();
    expect(comments().sceneComments).toEqual({});
    await h.store.getState().reopenProject(P);
    expect(comments().exportSceneComments(sceneId)).toEqual(before);
    expect(comments().dirty).toBe(false);
  });

  it("deleting the only comment writes an empty scenes object; reopening shows none", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    const id = comments().addComment(sceneId, "note");
    await h.store.getState().saveProject();
    comments().deleteComment(sceneId, id);
    await h.store.getState().saveProject();
    expect(h.file()).toEqual({ type: "comments", scenes: {} });
    await h.store.getState().closeProject();
    await h.store.getState().reopenProject(P);
    expect(comments().getCommentsForScene(sceneId)).toEqual([]);
  });

  it("a comment changed while the file is written stays dirty", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    const sceneId = useEditorStore.getState().scenes[0]!.id;
    const id = comments().addComment(sceneId, "first");
    let edited = false;
    h.fake.fault = (op, path) => {
      if (!edited && op === "writeFile" && path.includes("comments.json")) {
        edited = true;
        comments().updateComment(sceneId, id, { text: "second" });
      }
    };
    await h.store.getState().saveProject();
    expect(edited).toBe(true);
    expect(comments().dirty).toBe(true);
    await h.store.getState().saveProject();
    expect(comments().dirty).toBe(false);
    expect((h.file() as { scenes: Record<string, { text: string }[]> }).scenes[sceneId]![0]!.text).toBe("second");
  });

  it("an unreadable file leaves the store empty", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    await h.store.getState().closeProject();
    h.fake.files.set(COMMENTS, new TextEncoder().encode("{broken"));
    h.fake.dirs.add(`${P}/reference`);
    vi.spyOn(console, "error").mockImplementation(() => {});
    await h.store.getState().reopenProject(P);
    expect(comments().sceneComments).toEqual({});
  });
});
