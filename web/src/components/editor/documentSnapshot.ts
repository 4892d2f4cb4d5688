// The HTML and word count of an editor document, read block by block: document nodes are
// immutable and an edit keeps every top-level block it does not touch, so each block's HTML and
// words are kept against the node itself and only new blocks are read again. The result is the
// same as `editor.getHTML()` and the character-count extension's `words()`: the document's HTML
// is its top-level blocks' HTML in a row, and the blocks' texts are joined by a space, which the
// word count splits at.
import { createDocument, isNodeEmpty } from "@tiptap/core";
import type { Node as PMNode, Schema } from "@tiptap/pm/model";
import { DOMSerializer, Fragment } from "@tiptap/pm/model";
import { countEditorWords } from "../../extensions/wordCount";
import { noteTopLevelBlocks } from "../../services/project/markdown";
import type { Splice, TextEdit } from "../../utils/textSplice";

interface BlockReading {
  html: string;
  words: number;
}

const readings = new WeakMap<PMNode, BlockReading>();
let scratch: Document | null = null;

/** How many blocks were serialized since the page started (tests read it). */
export let blocksRead = 0;

function readBlock(block: PMNode, serializer: DOMSerializer): BlockReading {
  const known = readings.get(block);
  if (known) return known;
  scratch ??= document.implementation.createHTMLDocument();
  const container = scratch.createElement("div");
  container.appendChild(serializer.serializeFragment(Fragment.from(block), { document: scratch }));
  const reading = { html: container.innerHTML, words: countEditorWords(block.textBetween(0, block.content.size, " ", " ")) };
  readings.set(block, reading);
  blocksRead += 1;
  return reading;
}

// The last document read, with its blocks' HTML in order, its HTML and its words: the next read
// of a document an edit made from it reads only the blocks between the two documents' unchanged
// first and last blocks. Its HTML is cut from `base`, a text joined whole at some earlier read:
// the blocks before `head` and the last `tail` blocks are as they were in it (both cover every
// block when nothing differs), and only those between are joined anew, so that a long text is
// neither joined again from all its blocks nor copied whole (a cut of a text itself made of cuts
// copies it) at each write.
interface LastRead {
  doc: PMNode;
  schema: Schema;
  blocks: readonly string[];
  html: string;
  wordCount: number;
  read: number;
  base: string;
  head: number;
  tail: number;
}
let lastRead: LastRead | null = null;
let reads = 0;

/** How many reads joined the whole text from its blocks (tests read it). */
export let wholeJoins = 0;

/**
 * The document's HTML and words; blocks read before are not read again. The Markdown writer is
 * told the blocks the HTML is made of, so that it converts only the groups of blocks that changed.
 */
export function readDocument(doc: PMNode, schema: Schema): { html: string; wordCount: number } {
  const { html, wordCount } = readWithEdit(doc, schema);
  return { html, wordCount };
}

/** `readDocument`, with which read this is and, when it was made from the read before, the splice between them. */
function readWithEdit(doc: PMNode, schema: Schema): { html: string; wordCount: number; edit: TextEdit } {
  const serializer = DOMSerializer.fromSchema(schema);
  const prev = lastRead?.schema === schema ? lastRead : null;
  let result: Omit<LastRead, "doc" | "schema" | "read"> & { splice?: Splice };
  let edit: TextEdit;
  if (prev?.doc === doc) {
    result = prev;
    edit = { read: prev.read };
  } else if (prev) {
    result = readChanged(doc, prev, serializer);
    edit = { read: ++reads, from: prev.read, splice: result.splice };
  } else {
    const { blocks, wordCount } = readBlocks(doc, serializer);
    const whole = readWhole(doc, schema, blocks, wordCount);
    return { html: whole.html, wordCount, edit: { read: whole.read } };
  }
  lastRead = { ...result, doc, schema, read: edit.read };
  noteTopLevelBlocks(result.html, result.blocks);
  return { html: result.html, wordCount: result.wordCount, edit };
}

/** The read of `doc` whose HTML is its blocks' joined whole, as the last read. */
function readWhole(doc: PMNode, schema: Schema, blocks: string[], wordCount: number): LastRead {
  const html = blocks.join("");
  wholeJoins += 1;
  lastRead = { doc, schema, blocks, html, wordCount, read: ++reads, base: html, head: blocks.length, tail: blocks.length };
  noteTopLevelBlocks(html, blocks);
  return lastRead;
}

function readBlocks(doc: PMNode, serializer: DOMSerializer): { blocks: string[]; wordCount: number } {
  const blocks: string[] = [];
  let wordCount = 0;
  doc.forEach((block) => {
    const reading = readBlock(block, serializer);
    blocks.push(reading.html);
    wordCount += reading.words;
  });
  return { blocks, wordCount };
}

/** The document's HTML as `readContent` gives it, without becoming the last read. */
export function documentHtml(doc: PMNode, schema: Schema): string {
  return isEmptyDocument(doc) ? "" : readBlocks(doc, DOMSerializer.fromSchema(schema)).blocks.join("");
}

/** The HTML the editor writes of a document opened from `html`, as `replaceDocument` opens it. */
export const editorHtmlOf = (html: string, schema: Schema): string => documentHtml(createDocument(html, schema), schema);

const lengthOf = (blocks: readonly string[], from: number, to: number) => {
  let n = 0;
  for (let i = from; i < to; i++) n += blocks[i]!.length;
  return n;
};

/** `doc` read against the last document read: its blocks before and after the changed ones are the same nodes. */
function readChanged(doc: PMNode, prev: LastRead, serializer: DOMSerializer) {
  const was = prev.doc;
  const n = doc.childCount;
  const m = was.childCount;
  let head = 0;
  while (head < n && head < m && doc.child(head) === was.child(head)) head++;
  let tail = 0;
  while (tail < n - head && tail < m - head && doc.child(n - 1 - tail) === was.child(m - 1 - tail)) tail++;
  const middle: string[] = [];
  let wordCount = prev.wordCount;
  for (let i = head; i < m - tail; i++) wordCount -= readBlock(was.child(i), serializer).words;
  for (let i = head; i < n - tail; i++) {
    const reading = readBlock(doc.child(i), serializer);
    middle.push(reading.html);
    wordCount += reading.words;
  }
  // A letter typed keeps the blocks' count: one copy of the list, the changed entries put in place.
  let blocks: string[];
  if (middle.length === m - tail - head) {
    blocks = prev.blocks.slice();
    for (let i = 0; i < middle.length; i++) blocks[head + i] = middle[i]!;
  } else blocks = prev.blocks.slice(0, head).concat(middle, prev.blocks.slice(m - tail));
  const before = lengthOf(prev.blocks, 0, head);
  const after = lengthOf(prev.blocks, m - tail, m);
  const text = middle.join("");
  const splice = { at: before, removed: prev.html.length - before - after, text };
  // The blocks that differ from the base's, and what the base keeps on either side of them.
  const baseHead = Math.min(prev.head, head);
  const baseTail = Math.min(prev.tail, tail);
  const kept = lengthOf(blocks, 0, baseHead);
  const keptEnd = lengthOf(blocks, n - baseTail, n);
  const length = prev.html.length - splice.removed + text.length;
  // Joined whole again once what differs from the base is over a quarter of the text.
  if ((length - kept - keptEnd) * 4 > length) {
    const whole = blocks.join("");
    wholeJoins += 1;
    return { html: whole, blocks, wordCount, splice, base: whole, head: n, tail: n };
  }
  const changed = blocks.slice(baseHead, n - baseTail).join("");
  const joined = prev.base.slice(0, kept) + changed + prev.base.slice(prev.base.length - keptEnd);
  return { html: joined, blocks, wordCount, splice, base: prev.base, head: baseHead, tail: baseTail };
}

/**
 * Reads the document's blocks ahead in slices of `sliceMs`, each in a task of its own, so that the
 * first write of a long document after its open reads only what the author changed. Blocks that
 * an edit keeps are the same nodes in the new document, so an edit meanwhile loses nothing read.
 * Answers a cancel.
 */
export function readAhead(doc: PMNode, schema: Schema, sliceMs = 6, done?: () => void): () => void {
  let cancelled = false;
  void readInSlices(doc, schema, sliceMs, () => cancelled).then(() => {
    if (!cancelled) done?.();
  });
  return () => {
    cancelled = true;
  };
}

/** Whether the next read of `doc` goes on from the last read: the same document, or one that keeps its first or last block. */
function goesOnFromLastRead(doc: PMNode, schema: Schema): boolean {
  const was = lastRead?.schema === schema ? lastRead.doc : null;
  return !!was && (was === doc || (doc.childCount > 0 && (was.firstChild === doc.firstChild || was.lastChild === doc.lastChild)));
}

/**
 * Reads the blocks of the document not read yet, in slices of `sliceMs` with the page's turns
 * between. When the next read of it would join its whole text (nothing read of it yet), that
 * read is made here, in a turn of its own, so that the next write joins only what it changed.
 */
export async function readInSlices(doc: PMNode, schema: Schema, sliceMs = 6, cancelled: () => boolean = () => false): Promise<void> {
  const serializer = DOMSerializer.fromSchema(schema);
  const blocks: string[] = [];
  let wordCount = 0;
  let index = 0;
  while (index < doc.childCount) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (cancelled()) return;
    const start = performance.now();
    do {
      const reading = readBlock(doc.child(index++), serializer);
      blocks.push(reading.html);
      wordCount += reading.words;
    } while (index < doc.childCount && performance.now() - start < sliceMs);
  }
  if (isEmptyDocument(doc) || goesOnFromLastRead(doc, schema)) return;
  await new Promise((resolve) => setTimeout(resolve, 0));
  if (!cancelled() && !goesOnFromLastRead(doc, schema)) readWhole(doc, schema, blocks, wordCount);
}

/** `editor.isEmpty`, answered at the first block with text (a long scene's first) instead of after every block. */
export function documentEmpty(doc: PMNode): boolean {
  for (let i = 0; i < doc.childCount; i++) if (!isNodeEmpty(doc.child(i))) return false;
  return true;
}

/** Whether the document holds nothing: one empty paragraph, as the editor makes for an empty text. */
export function isEmptyDocument(doc: PMNode): boolean {
  if (doc.childCount !== 1) return false;
  const only = doc.firstChild!;
  return only.type.name === "paragraph" && only.content.size === 0;
}

/**
 * What the editor writes back: an empty document is the empty text of a record that holds
 * nothing, so a scene that was only opened or clicked into keeps no blank paragraph.
 */
export function readContent(doc: PMNode, schema: Schema): { html: string; wordCount: number } {
  return isEmptyDocument(doc) ? { html: "", wordCount: 0 } : readDocument(doc, schema);
}

/**
 * The text of `doc`, a document just opened, while the editor holds `now`: as a read the next
 * write goes on from, if that write has not come (the editor holds it still, or it is the last
 * read), so that the write joins only what changed and the journal, which takes this text as its
 * base, gets the change without comparing the two texts; else its HTML alone. No read's number
 * for an empty document.
 */
export function readOpened(doc: PMNode, schema: Schema, now: PMNode): { html: string; read?: number } {
  if (now !== doc && lastRead?.doc !== doc) return { html: documentHtml(doc, schema) };
  const { html, edit } = readContentEdit(doc, schema);
  return { html, read: edit?.read };
}

/** `readContent` with the read's edit (see `readWithEdit`), for the journal to send only what changed. */
export function readContentEdit(doc: PMNode, schema: Schema): { html: string; wordCount: number; edit?: TextEdit } {
  return isEmptyDocument(doc) ? { html: "", wordCount: 0 } : readWithEdit(doc, schema);
}
