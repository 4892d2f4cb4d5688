// The editor's word count: the document's text with one space between blocks and one for each
// leaf node, split at the space character only (the program's one rule, utils/wordCount).
import type { Node as PMNode } from "@tiptap/pm/model";
import { countWords } from "../utils/wordCount";

export const countEditorWords = countWords;

export const editorDocumentText = (doc: PMNode): string => doc.textBetween(0, doc.content.size, " ", " ");

export const countDocumentWords = (doc: PMNode): number => countEditorWords(editorDocumentText(doc));
