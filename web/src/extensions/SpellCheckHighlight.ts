// The spelling marks: wavy underlines over the words the spell checker refused. The layer also
// feeds the checker: it starts the worker, sends the text blocks 400 ms after the last change
// (only new or changed ones reach the worker), starts afresh on a scene switch and rebuilds its marks
// whenever the findings change.
import type { Node as PMNode } from "@tiptap/pm/model";
import { type EditorState, PluginKey, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { useEditorStore } from "../stores/editorStore";
import { isShownIn, windowedDocumentKey } from "../components/editor/windowedDocument";
import { blockIndexAt, changedStretches, changeOf, lastStartAtOrBefore, startsAfterChange, startsOf } from "./blockStarts";
import { asideFilled, decorationLayer, emptyLayer, type LayerState, placeByBlock, replaceBlockMarks, textBetweenInBlock } from "./decorationLayer";
import "./markers.css";
import { type ParagraphToCheck, type SpellFinding, useSpellCheckStore } from "../stores/spellCheckStore";
import { nextTask } from "../utils/nextTask";
import { typingGap } from "../utils/typingGap";

export const spellCheckHighlightKey = new PluginKey<LayerState>("spellCheckHighlight");

export const SPELL_CHECK_DEBOUNCE_MS = 400;
export const SCENE_SWITCH_RECHECK_MS = 100;
/**
 * A check of more paragraphs than this (a long scene's first) goes to the checker a slice at a
 * time, each in a gap of the typing, so that the checker's thread is not on the cores while a key
 * is typed and drawn.
 */
export const SPELL_CHECK_SLICE = 1000;
/**
 * Until the author's first edit after a whole check began, each slice after the first waits this
 * long after the last one's answer (or for the edit, then a gap of the typing): the first key
 * after a long scene opens does not meet a slice on the cores, and a scene only read is still
 * checked to its end.
 */
export const SPELL_CHECK_FIRST_KEY_PAUSE_MS = 1000;

/** Every finding's mark; the blocks whose marks stay as in `previous` keep its sets. */
function buildMarks(state: EditorState, previous?: LayerState): LayerState {
  const { enabled, ready, misspelledWords } = useSpellCheckStore.getState();
  if (!enabled || !ready) return emptyLayer();
  const decorations: Decoration[] = [];
  for (const findings of misspelledWords.values()) marksOf(state, findings, decorations);
  return placeByBlock(state, decorations, previous);
}

/** The marks of findings that still stand over their word. */
function marksOf(state: EditorState, findings: readonly SpellFinding[], into: Decoration[]): void {
  const { ignoredWords } = useSpellCheckStore.getState();
  const size = state.doc.content.size;
  for (const { word, from, to } of findings) {
    const lower = word.toLowerCase();
    if (ignoredWords.has(lower) || from < 0 || to > size || from >= to) continue;
    let text: string;
    try {
      text = textBetweenInBlock(state.doc, from, to);
    } catch {
      continue;
    }
    if (text.toLowerCase() !== lower) continue;
    into.push(Decoration.inline(from, to, { class: "spelling-marker", "data-spelling-word": word }, { word }));
  }
}

/**
 * The mapped marks without those an edit went inside: a mark covers its word exactly, and one
 * whose length or text changed (text typed, pasted or deleted within it, the word replaced by
 * another) would underline what was not checked, up to whole pasted paragraphs. The block's next
 * check marks it again.
 */
function dropMarksEditedWithin(mapped: DecorationSet, tr: Transaction): DecorationSet {
  let stale: Decoration[] = [];
  for (const [from, to] of changedStretches(tr)) {
    const found = mapped.find(from, to, (spec: { word?: string }) => spec.word !== undefined);
    for (const d of found) {
      const { word } = d.spec as { word: string };
      if (d.to - d.from !== word.length || textBetweenInBlock(tr.doc, d.from, d.to).toLowerCase() !== word.toLowerCase()) stale.push(d);
    }
  }
  if (stale.length === 0) return mapped;
  stale = [...new Set(stale)];
  return mapped.remove(stale);
}

/**
 * The marks after a check: only the top-level blocks holding the text blocks it checked get theirs
 * anew (in the set when drawn, aside otherwise), so that a check costs what it checked. A drawn
 * text block that no longer holds the text checked keeps its marks; it is sent again, changed.
 * A placeholder's block is not read unless it has findings or marks aside: a check of the whole
 * scene (the first after the open) costs its findings and the drawn blocks.
 */
function updateMarks(state: EditorState, previous: LayerState, change: object): LayerState {
  const { enabled, ready, misspelledWords } = useSpellCheckStore.getState();
  if (!enabled || !ready) return emptyLayer();
  const { paragraphs, byKey } = change as CheckedParagraphs;
  const window = windowedDocumentKey.getState(state);
  if (byKey && window?.active && !asideFilled(previous.aside) && byKey.size > misspelledWords.size + window.shown.size)
    return marksByFindings(state, previous, byKey, misspelledWords, window.shown);
  const { doc } = state;
  const starts = startsOf(doc);
  const drawn = drawnStarts(state);
  const indices = new Set<number>();
  for (const { text, startPos } of paragraphs) {
    if (startPos < 1 || startPos > doc.content.size) continue;
    const index = blockIndexAt(doc, startPos - 1);
    // A placeholder's block is not read: its marks are each checked against their word.
    if (drawn && !drawn.has(starts[index]!)) {
      indices.add(index);
      continue;
    }
    const top = doc.child(index);
    if (!isShownIn(state, top)) {
      indices.add(index);
      continue;
    }
    const block = starts[index] === startPos - 1 ? top : top.nodeAt(startPos - 2 - starts[index]!);
    if (block?.isTextblock && block.textContent === text) indices.add(index);
  }
  const marks: Decoration[] = [];
  if (misspelledWords.size < indices.size) {
    // Fewer paragraphs with findings than blocks checked: the findings are looked through, those
    // of each text block that starts where its key says.
    for (const [key, findings] of misspelledWords) {
      const pos = Number(key);
      const index = blockIndexAt(doc, pos);
      if (!indices.has(index)) continue;
      const start = starts[index]!;
      if (pos === start ? doc.child(index).isTextblock : !!doc.child(index).nodeAt(pos - start - 1)?.isTextblock) marksOf(state, findings, marks);
    }
  } else {
    for (const index of indices) {
      const top = doc.child(index);
      const start = starts[index]!;
      if (top.isTextblock) marksOf(state, misspelledWords.get(String(start)) ?? [], marks);
      else top.descendants((node, pos) => {
        if (node.isTextblock) marksOf(state, misspelledWords.get(String(start + 1 + pos)) ?? [], marks);
        return !node.isTextblock;
      });
    }
  }
  return replaceBlockMarks(state, previous, indices, marks);
}

/** A check's paragraphs, in document order, and the same by key (as the store hands them on). */
interface CheckedParagraphs {
  paragraphs: readonly ParagraphToCheck[];
  byKey?: ReadonlyMap<string, ParagraphToCheck>;
}

/**
 * `updateMarks` for a check of more paragraphs than there are findings and drawn blocks together
 * (the first check of a long windowed scene): the drawn blocks are read, the findings looked
 * through and the check's paragraphs looked up by key, never gone over one by one. Only while
 * nothing was put aside: a hidden block the check left without findings then has no marks to
 * forget, so that only the hidden blocks with findings are the check's.
 */
function marksByFindings(state: EditorState, previous: LayerState, byKey: ReadonlyMap<string, ParagraphToCheck>, findings: ReadonlyMap<string, readonly SpellFinding[]>, shown: ReadonlyMap<PMNode, number>): LayerState {
  const { doc } = state;
  const starts = startsOf(doc);
  const size = doc.content.size;
  // The paragraph the check sent from text block position `pos`, if any.
  const checkedAt = (pos: number) => {
    const paragraph = byKey.get(String(pos));
    return paragraph && paragraph.startPos === pos + 1 && paragraph.startPos <= size ? paragraph : undefined;
  };
  const targets = new Set<number>();
  // The drawn blocks, each the check's when it holds a paragraph checked as it reads now.
  const drawn = new Set<number>();
  for (const [node, start] of shown) {
    const index = blockIndexAt(doc, start);
    if (starts[index] !== start || doc.child(index) !== node) continue;
    drawn.add(index);
    textblocksIn(node, start, (block, pos) => {
      if (checkedAt(pos)?.text === block.textContent) targets.add(index);
    });
  }
  // A hidden block is the check's when a paragraph of it was checked: its findings' own, else
  // (a quote or a list) one of its other text blocks.
  const hidden = new Map<number, boolean>();
  const hiddenChecked = (index: number, pos: number): boolean => {
    let checked = hidden.get(index);
    if (checked === undefined) {
      const top = doc.child(index);
      checked = !!checkedAt(pos);
      if (!checked && !top.isTextblock) textblocksIn(top, starts[index]!, (_block, at) => void (checked ||= !!checkedAt(at)));
      hidden.set(index, checked);
    }
    return checked;
  };
  const marks: Decoration[] = [];
  for (const [key, list] of findings) {
    const pos = Number(key);
    if (!(pos >= 0 && pos < size)) continue;
    const index = blockIndexAt(doc, pos);
    const start = starts[index]!;
    const top = doc.child(index);
    if (!(pos === start ? top.isTextblock : !!top.nodeAt(pos - start - 1)?.isTextblock)) continue;
    if (drawn.has(index) ? !targets.has(index) : !hiddenChecked(index, pos)) continue;
    targets.add(index);
    marksOf(state, list, marks);
  }
  return replaceBlockMarks(state, previous, targets, marks);
}

/** The text blocks of top-level block `top` at `start` (itself, if it is one) with their positions. */
function textblocksIn(top: PMNode, start: number, f: (block: PMNode, pos: number) => void): void {
  if (top.isTextblock) f(top, start);
  else
    top.descendants((node, pos) => {
      if (node.isTextblock) f(node, start + 1 + pos);
      return !node.isTextblock;
    });
}

/** The starts of the top-level blocks drawn with their text; null where every block is. */
function drawnStarts(state: EditorState): Set<number> | null {
  const window = windowedDocumentKey.getState(state);
  return window?.active ? new Set(window.shown.values()) : null;
}

/**
 * The text blocks to send to the checker: those not sent before (a block an edit changed is a new
 * node), while the blocks sent before that an edit only moved keep their findings under their new
 * place. `sent` holds each block sent with the key it has now. A long scene's typing so sends the
 * blocks it changed, not every block below the caret, whose places all moved.
 */
export function blocksToCheck(doc: PMNode, sent: WeakMap<PMNode, string>): { check: ParagraphToCheck[]; kept: [string, string][] } {
  const check: ParagraphToCheck[] = [];
  const kept: [string, string][] = [];
  const seen = new Set<PMNode>();
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    const key = String(pos);
    const before = seen.has(node) ? undefined : sent.get(node);
    seen.add(node);
    if (before !== undefined) {
      kept.push([before, key]);
      sent.set(node, key);
    } else {
      const text = node.textContent;
      if (text.trim() !== "") {
        check.push({ key, text, startPos: pos + 1 });
        sent.set(node, key);
      }
    }
    return false;
  });
  return { check, kept };
}

/**
 * `blocksToCheck` for `doc`, an edit of `before`, the document last sent, whose blocks were all
 * sent: only the top-level blocks holding what the edits between them changed are walked. The
 * paragraphs kept are given as spans of keys with their shift (`keepStretches`): those before the
 * change as they are, those after it moved by the change of size, and those the changed blocks
 * still hold one by one. A paragraph moved out of order there is sent again.
 */
export function blocksToCheckAfter(before: PMNode, doc: PMNode): { check: ParagraphToCheck[]; spans: Float64Array } {
  const change = changeOf(before, doc);
  if (!change) return { check: [], spans: Float64Array.of(Number.NEGATIVE_INFINITY, Number.POSITIVE_INFINITY, 0) };
  const { from: start, oldTo: a } = change;
  const oldStarts = startsOf(before);
  const newStarts = startsAfterChange(before, doc, start, a);
  const first = lastStartAtOrBefore(oldStarts, before.childCount, start);
  const oldEnd = Math.min(before.childCount, lastStartAtOrBefore(oldStarts, before.childCount, Math.max(start, a - 1)) + 1);
  const newEnd = oldEnd + doc.childCount - before.childCount;
  const from = oldStarts[first]!;
  const oldTo = oldStarts[oldEnd]!;
  const newTo = newStarts[newEnd]!;
  // The paragraphs the changed blocks held before, by node.
  const was = new Map<PMNode, number>();
  textblocksOf(before, oldStarts, first, oldEnd, (node, pos) => {
    if (!was.has(node) && node.textContent.trim() !== "") was.set(node, pos);
  });
  const check: ParagraphToCheck[] = [];
  const moves: number[] = [];
  const seen = new Set<PMNode>();
  textblocksOf(doc, newStarts, first, newEnd, (node, pos) => {
    const old = seen.has(node) ? undefined : was.get(node);
    seen.add(node);
    const last = moves.length > 0 ? moves[moves.length - 2]! : Number.NEGATIVE_INFINITY;
    const lastTo = moves.length > 0 ? moves[moves.length - 1]! : Number.NEGATIVE_INFINITY;
    if (old !== undefined && old > last && pos > lastTo) moves.push(old, pos);
    else paragraphToCheck(check, node, pos);
  });
  const spans = [Number.NEGATIVE_INFINITY, from, 0];
  for (let k = 0; k < moves.length; k += 2) spans.push(moves[k]!, moves[k]! + 1, moves[k + 1]! - moves[k]!);
  spans.push(oldTo, Number.POSITIVE_INFINITY, newTo - oldTo);
  return { check, spans: Float64Array.from(spans) };
}

/** The text block at `pos`, into `check` unless it holds only white space. */
function paragraphToCheck(check: ParagraphToCheck[], node: PMNode, pos: number): void {
  const text = node.textContent;
  if (text.trim() !== "") check.push({ key: String(pos), text, startPos: pos + 1 });
}

/** The text blocks of top-level blocks `first` to before `end` of `doc` (whose blocks start at `starts`), in order. */
function textblocksOf(doc: PMNode, starts: Int32Array, first: number, end: number, f: (node: PMNode, pos: number) => void): void {
  for (let i = first; i < end; i++) {
    const block = doc.child(i);
    const start = starts[i]!;
    if (block.isTextblock) f(block, start);
    else block.descendants((node, pos) => {
      if (node.isTextblock) f(node, start + 1 + pos);
      return !node.isTextblock;
    });
  }
}

/**
 * `blocksToCheck(doc, new WeakMap()).check`, the top-level blocks walked `SPELL_CHECK_SLICE` at a
 * time, each step in a task of its own: a long scene checked afresh (a word added to the
 * dictionary) is not read whole in one task. The document is not changed by edits meanwhile.
 */
export async function blocksToCheckInSteps(doc: PMNode): Promise<ParagraphToCheck[]> {
  const starts = startsOf(doc);
  const check: ParagraphToCheck[] = [];
  for (let first = 0; first < doc.childCount; first += SPELL_CHECK_SLICE) {
    if (first > 0) await nextTask();
    textblocksOf(doc, starts, first, Math.min(doc.childCount, first + SPELL_CHECK_SLICE), (node, pos) => paragraphToCheck(check, node, pos));
  }
  return check;
}

/** The paragraphs of `list` that `spans` (`blocksToCheckAfter`'s) keep, at their new places. */
function movedBySpans(list: readonly ParagraphToCheck[], spans: Float64Array): ParagraphToCheck[] {
  const out: ParagraphToCheck[] = [];
  for (const paragraph of list) {
    const key = Number(paragraph.key);
    for (let k = 0; k < spans.length; k += 3) {
      if (key < spans[k]! || key >= spans[k + 1]!) continue;
      const by = spans[k + 2]!;
      out.push(by === 0 ? paragraph : { key: String(key + by), text: paragraph.text, startPos: paragraph.startPos + by });
      break;
    }
  }
  return out;
}

/** Sends the document's blocks to the checker on its own clock and refreshes the marks. */
class SpellCheckFeeder {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly unsubscribe: (() => void)[];
  // The document last sent to the checker (every block of it sent, or in `unsent`); a check is never started while one runs.
  private sent: PMNode | null = null;
  // Paragraphs of `sent` an edit changed while a check in slices ran, for the next check.
  private unsent: ParagraphToCheck[] = [];
  private checking: Promise<void> | null = null;
  // Moves on when the checked texts are dropped (a scene switch, the dictionary changed): a check
  // in slices stops there, and the next check is whole.
  private round = 0;
  // Whether the document changed since the last whole check began, and the wait for that change.
  private edited = true;
  private onEdit: (() => void) | null = null;
  // The layer's view is made anew when the editor's state is (a document replaced): this one stops.
  private destroyed = false;

  constructor(private readonly view: EditorView) {
    useSpellCheckStore.getState().initWorker();
    this.unsubscribe = [
      useSpellCheckStore.subscribe((state, previous) => {
        if (state._checkedHashes.size === 0 && previous._checkedHashes.size > 0) this.round++;
        if (state._version !== previous._version || state.enabled !== previous.enabled || state.ready !== previous.ready) {
          if (state.ready && !previous.ready) this.schedule(0);
          const check = state._lastCheck;
          const onlyChecked = check !== null && check.version === state._version && state._version === previous._version + 1 && state.enabled === previous.enabled && state.ready === previous.ready;
          this.refresh(onlyChecked ? { paragraphs: check.paragraphs, byKey: check.byKey } : true);
        }
      }),
      useEditorStore.subscribe((state, previous) => {
        if (state.activeSceneId === previous.activeSceneId) return;
        // A check under way, its walk of the blocks too, is of the scene left.
        this.round++;
        useSpellCheckStore.getState().clearAll();
        this.schedule(SCENE_SWITCH_RECHECK_MS);
      }),
    ];
    this.schedule(SCENE_SWITCH_RECHECK_MS);
  }

  update(view: EditorView, previous: EditorState) {
    if (view.state.doc === previous.doc) return;
    this.edited = true;
    this.onEdit?.();
    this.schedule(SPELL_CHECK_DEBOUNCE_MS);
  }

  destroy() {
    this.destroyed = true;
    if (this.timer !== null) clearTimeout(this.timer);
    for (const stop of this.unsubscribe) stop();
  }

  private schedule(ms: number) {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.view.isDestroyed || this.destroyed) return;
      if (this.checking) {
        void this.checking.then(() => this.schedule(0));
        return;
      }
      const store = useSpellCheckStore.getState();
      if (!store.ready || !store.enabled) return;
      // Everything is checked afresh once the checked texts were dropped (a scene switch, a word added to the dictionary).
      const { doc } = this.view.state;
      const round = this.round;
      let check: ParagraphToCheck[] | Promise<ParagraphToCheck[]>;
      if (this.sent && store._checkedHashes.size > 0) {
        const changed = blocksToCheckAfter(this.sent, doc);
        store.keepStretches(changed.spans);
        check = [...movedBySpans(this.unsent, changed.spans), ...changed.check];
      } else {
        store.keepParagraphs([]);
        check = blocksToCheckInSteps(doc);
        this.edited = false;
      }
      this.unsent = [];
      this.sent = doc;
      const run = (async () => this.checkInSlices(await check, round))().finally(() => {
        if (this.checking === run) this.checking = null;
      });
      this.checking = run;
    }, ms);
  }

  /**
   * Checks `check`, a slice at a time after the first in a gap of the typing, while the scene and
   * the checker stay (the round it was taken in). After edits between the slices, what was checked moves with them and what is
   * left is taken from the document as it is (`followEdits`).
   */
  private async checkInSlices(check: ParagraphToCheck[], round: number): Promise<void> {
    let rest = check;
    while (rest.length > 0) {
      if (rest !== check) await this.sliceGap();
      const store = useSpellCheckStore.getState();
      if (this.view.isDestroyed || this.destroyed) return;
      if (round !== this.round || !store.ready || !store.enabled) {
        // What was not sent is checked afresh with the rest, without waiting for an edit.
        this.sent = null;
        if (store.ready && store.enabled) this.schedule(SCENE_SWITCH_RECHECK_MS);
        return;
      }
      const slice = rest === check && rest.length <= SPELL_CHECK_SLICE ? rest : rest.slice(0, SPELL_CHECK_SLICE);
      rest = rest.slice(slice.length);
      await store.checkParagraphs(slice);
      if (this.view.isDestroyed || round !== this.round) continue;
      rest = this.followEdits(slice, rest);
    }
  }

  /**
   * After edits since the document last sent: the findings move with them (those of changed blocks
   * dropped), the marks of `answered` are put where its paragraphs are now, and `rest`, still to be
   * sent, is given back at its new places. The changed blocks wait for the check the edits set off.
   */
  private followEdits(answered: ParagraphToCheck[], rest: ParagraphToCheck[]): ParagraphToCheck[] {
    const { doc } = this.view.state;
    if (!this.sent || doc === this.sent) return rest;
    const { check: changed, spans } = blocksToCheckAfter(this.sent, doc);
    this.sent = doc;
    useSpellCheckStore.getState().keepStretches(spans);
    this.unsent = [...movedBySpans(this.unsent, spans), ...changed];
    const moved = movedBySpans(answered, spans);
    if (moved.length > 0) this.refresh({ paragraphs: moved, byKey: new Map(moved.map((p) => [p.key, p])) });
    return movedBySpans(rest, spans);
  }

  /** A gap of the typing, after the first edit or `SPELL_CHECK_FIRST_KEY_PAUSE_MS` while there is none. */
  private async sliceGap(): Promise<void> {
    if (!this.edited) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      await new Promise<void>((resolve) => {
        this.onEdit = resolve;
        timer = setTimeout(resolve, SPELL_CHECK_FIRST_KEY_PAUSE_MS);
      });
      clearTimeout(timer);
      this.onEdit = null;
    }
    await typingGap();
  }

  private refresh(change: true | CheckedParagraphs) {
    if (!this.view.isDestroyed) this.view.dispatch(this.view.state.tr.setMeta(spellCheckHighlightKey, change).setMeta("addToHistory", false));
  }
}

export const SpellCheckHighlight = decorationLayer("spellCheckHighlight", spellCheckHighlightKey, buildMarks, (view) => new SpellCheckFeeder(view), updateMarks, dropMarksEditedWithin);

/** The spelling marks covering a document position. */
export function spellCheckMarksAt(state: EditorState, pos: number): { from: number; to: number; word: string }[] {
  const set = spellCheckHighlightKey.getState(state)?.set ?? DecorationSet.empty;
  return set.find(pos, pos).map((d) => ({ from: d.from, to: d.to, word: String((d.spec as { word?: string }).word ?? "") }));
}
