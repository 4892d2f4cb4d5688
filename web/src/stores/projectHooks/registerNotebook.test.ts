import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useEditorStore } from "../editorStore";
import { useNotebookStore } from "../notebookStore";
import { notebookAdapter, notebookProjectHooks } from "./registerNotebook";
import { projectStoreHarness } from "../../test/projectStoreHarness";
import { attachmentPath } from "../../services/notebook/attachments";

const P = "/books/winter";
const dec = new TextDecoder();
const enc = new TextEncoder();
const nb = () => useNotebookStore.getState();

function harness() {
  const h = projectStoreHarness({ stores: { notebook: notebookAdapter() }, hooks: notebookProjectHooks() });
  const read = (rel: string) => JSON.parse(dec.decode(h.fake.files.get(`${P}/${rel}`)!)) as Record<string, unknown>;
  const names = (dir: string) => [...h.fake.files.keys()].filter((k) => k.startsWith(`${P}/${dir}/`)).map((k) => k.slice(P.length + dir.length + 2));
  return { ...h, read, names };
}

beforeEach(() => {
  useEditorStore.getState().reset();
  nb().clearNotebook();
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("notebook item files", () => {
  it("an untitled note saves as item-<6 id chars>.json in knowledge/notebook and keeps that name after a title", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    const id = nb().addItem();
    await h.store.getState().save("changes");
    const name = `item-${id.slice(0, 6)}.json`;
    expect(h.names("knowledge/notebook")).toEqual([name]);
    expect(Object.keys(h.read(`knowledge/notebook/${name}`))).toEqual([
      "id", "title", "content", "tags", "linkedSceneIds", "folderId", "order", "createdAt", "modifiedAt",
    ]);
    expect(nb().getDirtyCount()).toBe(0);

    nb().updateItem(id, { title: "Harbour research" });
    await h.store.getState().save("changes");
    expect(h.names("knowledge/notebook")).toEqual([name]);
    expect(h.read(`knowledge/notebook/${name}`).title).toBe("Harbour research");
  });

  it("a task text holding a tag is stored escaped", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    const id = nb().addItemWithTask(null, "Research", 'Check <b>"tide" & moon</b>');
    await h.store.getState().save("changes");
    const file = h.read(`knowledge/notebook/research-${id.slice(0, 6)}.json`);
    expect(file.content).toBe(
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Check &lt;b&gt;&quot;tide&quot; &amp; moon&lt;/b&gt;</p></li></ul>',
    );
  });

  it("items of another knowledge subfolder are written back there; chat is not a notebook folder", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    await h.store.getState().closeProject();
    const item = { id: "abcdefghijklmnopqrstu", title: "Old", content: "", tags: [], linkedSceneIds: [], folderId: null, order: 0, createdAt: "x", modifiedAt: "x" };
    h.fake.files.set(`${P}/knowledge/research/old.json`, enc.encode(JSON.stringify(item)));
    for (const d of ["knowledge", "knowledge/research", "knowledge/chat"]) h.fake.dirs.add(`${P}/${d}`);
    h.fake.files.set(`${P}/knowledge/chat/chat-1.json`, enc.encode(JSON.stringify({ ...item, id: "chat" })));
    await h.store.getState().reopenProject(P);
    expect(nb().items.map((i) => [i.id, i._dir, i._filename])).toEqual([["abcdefghijklmnopqrstu", "knowledge/research", "old.json"]]);
    nb().updateItem("abcdefghijklmnopqrstu", { title: "Renamed" });
    await h.store.getState().save("changes");
    expect(h.read("knowledge/research/old.json").title).toBe("Renamed");
    expect(h.names("knowledge/notebook")).toEqual([]);
  });

  it("deleting an item removes its file at the next save", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    const id = nb().addItem();
    await h.store.getState().save("changes");
    nb().deleteItem(id);
    expect(nb().getDeletedCount()).toBe(1);
    await h.store.getState().save("changes");
    expect(h.names("knowledge/notebook")).toEqual([]);
    expect(nb().getDeletedCount()).toBe(0);
  });

  it("folders travel in project.json; broken orders are renumbered by name and saved", async () => {
    const h = harness();
    await h.store.getState().createProject("Winter", P);
    expect((h.read("project.json").settings as Record<string, unknown>).notebookFolders).toBeUndefined();
    const a = nb().addFolder(null, "Places");
    await h.store.getState().save("changes");
    expect(nb().foldersDirty).toBe(false);
    const saved = (h.read("project.json").settings as { notebookFolders: { id: string; name: string }[] }).notebookFolders;
    expect(saved.map((f) => [f.id, f.name])).toEqual([[a, "Places"]]);

    await h.store.getState().closeProject();
    const json = h.read("project.json") as { settings: Record<string, unknown> };
    json.settings.notebookFolders = [
      { id: "z", name: "Zebra", parentId: null, order: 0, createdAt: "" },
      { id: "b", name: "Boats", parentId: null, order: 0, createdAt: "" },
      { id: "m", name: "Maps", parentId: null, order: 1, createdAt: "" },
    ];
    h.fake.files.set(`${P}/project.json`, enc.encode(JSON.stringify(json)));
    await h.store.getState().reopenProject(P);
    expect(nb().folders.map((f) => [f.name, f.order])).toEqual([["Boats", 0], ["Maps", 1], ["Zebra", 2]]);
    expect(nb().foldersDirty).toBe(true);
    await h.store.getState().save("changes");
    const repaired = (h.read("project.json").settings as { notebookFolders: { name: string; order: number }[] }).notebookFolders;
    expect(repaired.map((f) => [f.name, f.order])).toEqual([["Boats", 0], ["Maps", 1], ["Zebra", 2]]);
    expect(nb().foldersDirty).toBe(false);
  });

  it("an attachment file name with a folder part is kept as read but never made a path", () => {
    nb().loadItems(
      [
        { id: "a1", itemType: "attachment", attachment: { filename: "../../secret.txt", originalName: "x", mimeType: "text/plain", size: 1 } },
        { id: "a2", itemType: "attachment", attachment: { filename: "123-notes.md", originalName: "notes.md", mimeType: "text/markdown", size: 3 } },
      ],
      [],
    );
    expect(nb().items.map((i) => i.attachment?.filename)).toEqual(["../../secret.txt", "123-notes.md"]);
    expect(nb().items.map((i) => attachmentPath(i.attachment?.filename))).toEqual([null, "assets/research/123-notes.md"]);
  });
});
