import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeFs } from "../../services/project/fakeFs";
import { createFileSystem } from "../../services/project/fileSystem";
import { useNotebookStore } from "../../stores/notebookStore";
import { projectDirectories, usePersistenceStore } from "../../stores/persistenceStore";
import { Editor } from "@tiptap/core";
import { attachResearchFile, insertDroppedImage } from "./notebookFiles";
import { createNotebookExtensions } from "./notebookExtensions";

const enc = new TextEncoder();

beforeEach(() => useNotebookStore.getState().clearNotebook());
afterEach(() => {
  vi.restoreAllMocks();
  usePersistenceStore.setState({ projectHandle: null });
});

describe("attaching a research file", () => {
  it("copies it to assets/research/<ms>-<name> and adds an attachment item to the active folder", async () => {
    const fake = createFakeFs();
    fake.dirs.add("/books/p");
    fake.dirs.add("/home/me");
    fake.files.set("/home/me/Notes.MD", enc.encode("# Tides"));
    usePersistenceStore.setState({ projectHandle: "/books/p" });
    vi.spyOn(projectDirectories, "openResearchFile").mockResolvedValue("/home/me/Notes.MD");
    const folder = useNotebookStore.getState().addFolder(null, "Sea");
    const id = await attachResearchFile(createFileSystem(fake), () => 1700000000000);
    const item = useNotebookStore.getState().items.find((i) => i.id === id)!;
    expect([item.title, item.folderId, item.itemType, useNotebookStore.getState().activeItemId]).toEqual(["Notes.MD", folder, "attachment", id]);
    expect(item.attachment).toMatchObject({ filename: "1700000000000-Notes.MD", originalName: "Notes.MD", mimeType: "text/markdown", size: 7 });
    expect(new TextDecoder().decode(fake.files.get("/books/p/assets/research/1700000000000-Notes.MD")!)).toBe("# Tides");
  });

  it("a file that cannot be read adds nothing", async () => {
    const fake = createFakeFs();
    usePersistenceStore.setState({ projectHandle: "/books/p" });
    vi.spyOn(projectDirectories, "openResearchFile").mockResolvedValue("/home/me/missing.pdf");
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await attachResearchFile(createFileSystem(fake))).toBeNull();
    expect(useNotebookStore.getState().items).toEqual([]);
    expect(log.mock.calls[0]![0]).toBe("Failed to attach file:");
  });
});

describe("dropping images on a note", () => {
  it("two images of the same name from different folders keep both files (a Windows path too)", async () => {
    const fake = createFakeFs();
    fake.dirs.add("/books/p");
    fake.files.set("/a/map.png", new Uint8Array([1]));
    fake.files.set("/b/map.png", new Uint8Array([2]));
    usePersistenceStore.setState({ projectHandle: "/books/p" });
    const editor = new Editor({ extensions: createNotebookExtensions(), content: "<p>x</p>" });
    const fs = createFileSystem(fake);
    await insertDroppedImage(editor, "/a/map.png", 0, fs);
    await insertDroppedImage(editor, "\\b\\map.png", 0, fs);
    expect([...fake.files.get("/books/p/assets/images/map.png")!, ...fake.files.get("/books/p/assets/images/map-2.png")!]).toEqual([1, 2]);
    const srcs = [...editor.getHTML().matchAll(/src="([^"]+)"/g)].map((m) => m[1]!.split("/").pop());
    expect(srcs.sort()).toEqual(["map-2.png", "map.png"]);
    editor.destroy();
  });
});
