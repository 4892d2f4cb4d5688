import { beforeEach, describe, expect, it } from "vitest";
import { useNotebookStore } from "./notebookStore";

const nb = () => useNotebookStore.getState();
const orderOf = (folderId: string | null) =>
  nb().items.filter((i) => i.folderId === folderId).sort((a, b) => a.order - b.order).map((i) => i.title);

beforeEach(() => nb().clearNotebook());

describe("the notebook store", () => {
  it("moves an item to the end of another folder, even its own", () => {
    const a = nb().addFolder(null, "A");
    const b = nb().addFolder(null, "B");
    const one = nb().addItem(a);
    nb().updateItem(one, { title: "one" });
    nb().updateItem(nb().addItem(b), { title: "two" });
    nb().markItemClean(one);
    nb().moveItem(one, b);
    expect(orderOf(b)).toEqual(["two", "one"]);
    expect(nb().dirtyItemIds.has(one)).toBe(true);
    nb().moveItem(nb().items.find((i) => i.title === "two")!.id, b);
    expect(orderOf(b)).toEqual(["one", "two"]);
  });

  it("reorders only within one folder", () => {
    const f = nb().addFolder();
    const ids = ["x", "y", "z"].map((t) => {
      const id = nb().addItem(f);
      nb().updateItem(id, { title: t });
      return id;
    });
    const other = nb().addItem(null);
    nb().reorderItems(ids[2]!, ids[0]!);
    expect(orderOf(f)).toEqual(["z", "x", "y"]);
    nb().reorderItems(ids[0]!, other);
    expect(orderOf(f)).toEqual(["z", "x", "y"]);
  });

  it("deleting a folder leaves its items under All Notes, marked dirty", () => {
    const f = nb().addFolder();
    const ids = [nb().addItem(f), nb().addItem(f), nb().addItem(f)];
    for (const id of ids) nb().markItemClean(id);
    nb().deleteFolder(f);
    expect(nb().folders).toEqual([]);
    expect(nb().activeFolderId).toBeNull();
    expect(nb().items.map((i) => i.folderId)).toEqual([null, null, null]);
    expect([...nb().dirtyItemIds].sort()).toEqual([...ids].sort());
    expect(nb().foldersDirty).toBe(true);
  });

  it("a new task note is dirty, not active, at the end of its folder", () => {
    const first = nb().addItem(null);
    const id = nb().addItemWithTask(null, "Research", "Check tides");
    expect(nb().activeItemId).toBe(first);
    expect(nb().items.find((i) => i.id === id)!.order).toBe(1);
    expect(nb().dirtyItemIds.has(id)).toBe(true);
    nb().appendTaskToItem("missing", "x");
    expect(nb().items).toHaveLength(2);
  });

  it("an attachment item is titled by its file and becomes active", () => {
    const id = nb().addAttachmentItem(null, { filename: "1-a.pdf", originalName: "a.pdf", mimeType: "application/pdf", size: 10 });
    const item = nb().items.find((i) => i.id === id)!;
    expect([item.title, item.itemType, item.attachment?.filename, nb().activeItemId]).toEqual(["a.pdf", "attachment", "1-a.pdf", id]);
  });
});
