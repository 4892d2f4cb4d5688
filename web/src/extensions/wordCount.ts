// The editor's word count: the document's text with one space between blocks and one for each
// leaf node, split at the space character only.
import type { Node as PMNode } from "@tiptap/pm/model";

export const countEditorWords = (text: string): number => text.split(" ").filter((piece) => piece !== "").length;

export const editorDocumentText = (doc: PMNode): string => doc.textBetween(0, doc.content.size, " ", " ");

export const countDocumentWords = (doc: PMNode): number => countEditorWords(editorDocumentText(doc));
