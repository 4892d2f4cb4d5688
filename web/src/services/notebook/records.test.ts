import { describe, expect, it } from "vitest";
import { appendTaskHtml, filterItems, type NotebookItem } from "./records";
import { formatFileSize, mimeTypeOf, previewCategory } from "./attachments";

const item = (id: string, fields: Partial<NotebookItem> = {}): NotebookItem => ({
  id, title: "", content: "", tags: [], linkedSceneIds: [], folderId: null, order: 0, createdAt: "", modifiedAt: "", _filename: null, _dir: null, ...fields,
});

describe("appending a task", () => {
  const task = '<li data-type="taskItem" data-checked="false"><p>Check</p></li>';
  it.each([
    ["an empty note", "", `<ul data-type="taskList">${task}</ul>`],
    ["a blank note", "  \n", `<ul data-type="taskList">${task}</ul>`],
    ["a note ending with a bullet list", "<p>a</p><ul><li><p>x</p></li></ul>\n", `<p>a</p><ul><li><p>x</p></li>${task}</ul>\n`],
    ["a note ending with a paragraph", "<p>a</p>", `<p>a</p><ul data-type="taskList">${task}</ul>`],
  ])("to %s", (_name, content, expected) => {
    expect(appendTaskHtml(content, "Check")).toBe(expected);
  });
});

describe("the item filter", () => {
  const items = [
    item("b", { order: 2, folderId: "f1", title: "Boats", tags: ["sea", "plot"] }),
    item("a", { order: 1, folderId: "f1", content: "<p>The <strong>tide</strong> tables</p>", tags: ["sea"] }),
    item("c", { order: 0, folderId: null, title: "Castle" }),
  ];
  it.each([
    ["All Notes, sorted by order", { activeFolderId: null, searchQuery: "", filterTags: [] }, ["c", "a", "b"]],
    ["one folder", { activeFolderId: "f1", searchQuery: "", filterTags: [] }, ["a", "b"]],
    ["title, letter case ignored", { activeFolderId: null, searchQuery: " boATS ", filterTags: [] }, ["b"]],
    ["the note's text", { activeFolderId: null, searchQuery: "tide tables", filterTags: [] }, ["a"]],
    ["not the markup", { activeFolderId: null, searchQuery: "strong", filterTags: [] }, []],
    ["every selected tag", { activeFolderId: null, searchQuery: "", filterTags: ["sea", "plot"] }, ["b"]],
  ])("%s", (_name, filter, ids) => {
    expect(filterItems(items, filter).map((i) => i.id)).toEqual(ids);
  });
});

describe("attachments", () => {
  it.each([
    ["notes.MD", "text/markdown", "text"],
    ["scan.pdf", "application/pdf", "pdf"],
    ["map.JPEG", "image/jpeg", "image"],
    ["page.mhtml", "message/rfc822", "web"],
    ["page.htm", "text/html", "web"],
    ["data.bin", "application/octet-stream", "other"],
  ])("%s is %s, previewed as %s", (name, mime, category) => {
    expect(mimeTypeOf(name)).toBe(mime);
    expect(previewCategory(mime)).toBe(category);
  });
  it.each([
    [0, ""], [512, "512 B"], [1536, "1.5 KB"], [3145728, "3.0 MB"],
  ])("%i bytes read %s", (size, text) => expect(formatFileSize(size)).toBe(text));
});
