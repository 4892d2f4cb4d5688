import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { changeOf, lastStartAtOrBefore, noteChange, startsAfterChange, startsOf } from "./blockStarts";
import { decorationsByBlock, partsOf, replaceStretchMarks, setOfParts, setOutside } from "./decorationLayer";
import { activeMatchStarts, noteActiveMatch, searchHighlightKey } from "./searchHighlightKey";
import { replaceTrackPlugin } from "../services/search/replaceTrack";
import { forEachMatch, parseSearchTerm, PatternCache } from "../services/search/searchPattern";
import { useEditorStore } from "../stores/editorStore";
import type { DocRange } from "../services/search/editorSearch";
import { type MatchUnit, selectionRange, shouldUndoReplaceFromEditor, useFindReplaceStore } from "../stores/findReplaceStore";

export { searchHighlightKey };

/** The active match's number within the open unit, or -1 when it lies elsewhere. */
export function localActiveMatch(activeIndex: number, units: MatchUnit[], openId: string | null): number {
  if (activeIndex < 1 || units.length === 0) return -1;
  let rest = activeIndex;
  for (const unit of units) {
    if (rest <= unit.count) {
      if (unit.contentId !== openId) return -1;
      return rest <= (unit.contentCount ?? unit.count) ? rest : -1;
    }
    rest -= unit.count;
  }
  return -1;
}

/** A match's mark; the current match's has its own class. */
const matchMark = (from: number, to: number, active: boolean) =>
  Decoration.inline(from, to, { class: active ? "search-match-active" : "search-match" }, active ? { active: true } : undefined);

/**
 * The decorations of the matches in each text node between `from` and `to`, numbered on from `n`;
 * the active one gets its own class. With the blocks' `starts`, `from` and `to` are the ends of
 * top-level blocks, walked to by index (the document's own walk goes over every block before).
 */
function matchDecorations(doc: PMNode, re: RegExp, activeLocal: number, range: DocRange, from: number, to: number, n: number, into: Decoration[], starts?: Int32Array): number {
  const inText = (node: PMNode, pos: number) => {
    if (!node.isText || !node.text) return;
    forEachMatch(re, node.text, (index, m) => {
      const start = pos + index;
      if (range && (start < range.from || start + m[0].length > range.to)) return;
      n += 1;
      into.push(matchMark(start, start + m[0].length, n === activeLocal));
    });
  };
  if (!starts) doc.nodesBetween(from, to, inText);
  else {
    for (let i = lastStartAtOrBefore(starts, doc.childCount, from); i < doc.childCount && starts[i]! < to; i++) {
      const block = doc.child(i);
      block.nodesBetween(0, block.content.size, inText, starts[i]! + 1);
    }
  }
  return n;
}

/** Inline decorations for every match in each text node; the active one gets its own class. */
export function buildSearchDecorations(doc: PMNode, re: RegExp, activeLocal: number, range: DocRange = null, previous?: DecorationSet): DecorationSet {
  const decorations: Decoration[] = [];
  matchDecorations(doc, re, activeLocal, range, 0, doc.content.size, 0, decorations);
  return decorationsByBlock(doc, decorations, previous);
}

/** What a set was built for: the document, the pattern and the active match's number. */
export interface BuiltMatches {
  set: DecorationSet;
  doc: PMNode;
  re: RegExp;
  activeLocal: number;
}

/**
 * The set after an edit of `built.doc` into `doc`, with the matches of the top-level blocks the
 * edit changed found again and every other block's kept, moved by the change of size: what
 * `buildSearchDecorations` gives for the new document, a key costing its block instead of a
 * search of the scene or a map of its marks. `mapped` gives `built.set` mapped through the edit,
 * for the sets whose marks are not each inside a block; `active` holds the starts of the current
 * match's marks so mapped. Null where the current match's number falls in the blocks searched
 * again after the count of matches before it changed: those are built whole.
 */
export function searchDecorationsAfter(built: BuiltMatches, doc: PMNode, mapped: () => DecorationSet, re: RegExp, activeLocal: number, active: readonly number[]): DecorationSet | null {
  if (built.re !== re || built.activeLocal !== activeLocal) return null;
  const isActive = (spec: { active?: boolean }) => spec.active === true;
  const change = changeOf(built.doc, doc);
  if (!change) {
    const set = mapped();
    if (set !== DecorationSet.empty) noteActiveMatch(set, active.flatMap((pos) => set.find(pos, pos, isActive)).map((d) => d.from));
    return set;
  }
  const { from: start, newTo: end } = change;
  // The top-level blocks from the one holding the first change to the one holding the last.
  const starts = startsAfterChange(built.doc, doc, start, change.oldTo);
  const count = doc.childCount;
  const from = starts[lastStartAtOrBefore(starts, count, start)]!;
  const last = lastStartAtOrBefore(starts, count, end);
  const to = count === 0 || starts[last] === end ? end : starts[last + 1]!;
  const found: Decoration[] = [];
  // The region in the document before: the same start, the end moved by the change of size.
  const oldTo = to + built.doc.content.size - doc.content.size;
  const outside = setOutside(built.set, from, oldTo, to);
  const inStretch = built.set.find(from, oldTo).filter((d) => d.from >= from && d.to <= oldTo);
  // The current match's marks where they are after the edit; those in the stretch are found again.
  const before = outside ? activeMatchStarts(built.set).flatMap((pos) => built.set.find(pos, pos, isActive)) : [];
  const current: { from: number; to: number }[] = outside
    ? before.filter((d) => d.to <= from || d.from >= oldTo).map((d) => (d.from >= oldTo ? { from: d.from + to - oldTo, to: d.to + to - oldTo } : d))
    : active.flatMap((pos) => mapped().find(pos, pos, isActive));
  if (activeLocal >= 1 && current.some((d) => d.to <= from)) {
    // The current match lies before the change: every match from the change on is numbered after it.
    matchDecorations(doc, re, activeLocal, null, from, to, activeLocal, found, starts);
  } else if (activeLocal >= 1 && current.length > 0 && current.every((d) => d.from >= to)) {
    // After it: the matches keep their numbers while the change keeps their count, else the current
    // one is the match as many on or back from it as the change took away or added.
    const by = matchDecorations(doc, re, activeLocal, null, from, to, activeLocal, found, starts) - activeLocal - inStretch.length;
    if (by !== 0) {
      if (!outside || current.length !== 1) return null;
      const moved = moveCurrentMatch(doc, starts, outside, current[0]!.from, -by, to);
      if (!moved) return null;
      const set = replaceStretchMarks(doc, starts, moved.set, from, to, found);
      noteActiveMatch(set, moved.at);
      return set;
    }
  } else if (activeLocal >= 1) {
    // The matches before the change keep their numbers; those after it keep theirs while the change
    // keeps their count, and the current one is found in the stretch when its number falls there.
    const earlier = matchesBefore(outside ?? mapped(), from, before, inStretch, activeLocal);
    const count = matchDecorations(doc, re, activeLocal, null, from, to, earlier, found, starts) - earlier;
    if (activeLocal > earlier + count && count !== inStretch.length) return null;
  } else {
    matchDecorations(doc, re, activeLocal, null, from, to, 0, found, starts);
  }
  // The current match: one kept or one found again (read before `add`, which takes the list).
  const near = [...current.filter((d) => d.to <= from || d.from >= to), ...found.filter((d) => isActive(d.spec as { active?: boolean }))].map((d) => d.from);
  const set = replaceStretchMarks(doc, starts, outside ?? mapped(), from, to, found);
  if (set !== DecorationSet.empty) noteActiveMatch(set, near);
  return set;
}

/**
 * `set` (marks each inside a top-level block of `doc`, whose starts are `starts`) with the current
 * match, whose mark starts at `at`, moved `by` matches on (back when negative) and its new mark's
 * start; null when it would move to a mark before `after`. With `at` null the set has no current
 * match and the `by`th mark from the first becomes it. Costs the blocks passed over.
 */
function moveCurrentMatch(doc: PMNode, starts: Int32Array, set: DecorationSet, at: number | null, by: number, after: number): { set: DecorationSet; at: number[] } | null {
  const children = partsOf(set).children.slice();
  if (children.length === 0) return null;
  const marksOf = (i: number) => (children[i + 2] as DecorationSet).find();
  let i = at === null ? 0 : 3 * lastTripleAtOrBefore(children, at);
  let marks = marksOf(i);
  const own = at === null ? -1 : marks.findIndex((d) => d.from === at - (children[i] as number) - 1);
  if (own < 0 && at !== null) return null;
  let index = own + by;
  const from = i;
  while (index < 0) {
    i -= 3;
    if (i < 0 || (children[i] as number) < after) return null;
    marks = marksOf(i);
    index += marks.length;
  }
  while (index >= marks.length && i < children.length) {
    index -= marks.length;
    i += 3;
    marks = i < children.length ? marksOf(i) : [];
  }
  // The blocks drawn again: the old current match's and the new one's.
  if (at !== null) redrawMarks(doc, starts, children, from, -1);
  if (i >= children.length) return { set: setOfParts([], children), at: [] };
  redrawMarks(doc, starts, children, i, index);
  return { set: setOfParts([], children), at: [(children[i] as number) + 1 + marks[index]!.from] };
}

/** The marks of the block of the triple at `k` in `children` made anew, the `active`th of them the current match's. */
function redrawMarks(doc: PMNode, starts: Int32Array, children: (number | DecorationSet)[], k: number, active: number): void {
  const offset = children[k] as number;
  const block = doc.child(lastStartAtOrBefore(starts, doc.childCount, offset));
  const drawn = (children[k + 2] as DecorationSet).find().map((d, j) => matchMark(d.from, d.to, j === active));
  children[k + 2] = DecorationSet.create(block, drawn);
}

/**
 * `built`'s set with the match numbered `activeLocal` as its current one (none below 1), for the
 * same document and pattern: find next and previous move the mark over the blocks between the two
 * matches, or on from the first match where that is nearer, instead of searching the scene again.
 * Null where the set's marks are not each inside a block or its current match is not one mark.
 */
export function currentMatchMoved(built: BuiltMatches, activeLocal: number): DecorationSet | null {
  const active = activeMatchStarts(built.set);
  if (active.length > 1 || built.set === DecorationSet.empty || partsOf(built.set).local.length > 0) return null;
  const starts = startsOf(built.doc);
  const old = active.length === 1 ? active[0]! : null;
  let moved: { set: DecorationSet; at: number[] } | null;
  if (old !== null && activeLocal >= 1 && Math.abs(activeLocal - built.activeLocal) < activeLocal) moved = moveCurrentMatch(built.doc, starts, built.set, old, activeLocal - built.activeLocal, Number.NEGATIVE_INFINITY);
  else {
    // From the first match, the old current one's block drawn without it.
    let set = built.set;
    if (old !== null) {
      const { children } = partsOf(set);
      if (children.length === 0) return null;
      const copy = children.slice();
      redrawMarks(built.doc, starts, copy, 3 * lastTripleAtOrBefore(copy, old), -1);
      set = setOfParts([], copy);
    }
    moved = activeLocal >= 1 ? moveCurrentMatch(built.doc, starts, set, null, activeLocal, Number.NEGATIVE_INFINITY) : { set, at: [] };
  }
  if (!moved) return null;
  noteActiveMatch(moved.set, moved.at);
  return moved.set;
}

/** The index of the last of the (start, end, set) `triples` starting at or before `pos`. */
function lastTripleAtOrBefore(triples: (number | DecorationSet)[], pos: number): number {
  let low = 0;
  let high = triples.length / 3 - 1;
  while (low < high) {
    const mid = (low + high + 1) >>> 1;
    if ((triples[mid * 3] as number) <= pos) low = mid;
    else high = mid - 1;
  }
  return low;
}

/**
 * The number of matches before `from`: from the current one's number when its mark `active` lies in
 * the stretch edited (whose marks before the edit are `inStretch`), else by counting those of `set`.
 */
function matchesBefore(set: DecorationSet, from: number, active: readonly Decoration[], inStretch: readonly Decoration[], activeLocal: number): number {
  const mark = active.length === 1 ? active[0]! : null;
  if (mark && inStretch.some((d) => d.from === mark.from && d.to === mark.to)) return activeLocal - 1 - inStretch.filter((d) => d.from < mark.from).length;
  return set.find(0, from).filter((d) => d.to <= from).length;
}

/**
 * The sets built, with what each was built for (the empty set, shared by every state, in a slot of
 * its own), so that a throwaway state's step leaves the editor's record alone.
 */
class BuiltSets {
  private sets = new WeakMap<DecorationSet, BuiltMatches>();
  private empty: BuiltMatches | null = null;

  get(set: DecorationSet): BuiltMatches | null {
    return (set === DecorationSet.empty ? this.empty : this.sets.get(set)) ?? null;
  }

  set(built: BuiltMatches): void {
    if (built.set === DecorationSet.empty) this.empty = built;
    else this.sets.set(built.set, built);
  }
}

/**
 * The find's marks over `doc`; after an edit of a set built here (`edited`: that set and the edit),
 * only the changed blocks are searched again, and for a set built here over the same document
 * (`kept`) a new current match only moves its mark. `previous` gives the set before, mapped
 * through the edit.
 */
function currentDecorations(doc: PMNode, cache: PatternCache, previous: (() => DecorationSet) | undefined, built: BuiltSets, edited?: { set: DecorationSet; tr: Transaction }, kept?: DecorationSet): DecorationSet {
  const s = useFindReplaceStore.getState();
  if (!s.isOpen || s.searchTerm === "" || s.regexError) return DecorationSet.empty;
  const re = cache.get(parseSearchTerm(s.searchTerm).term, s);
  if (!re) return DecorationSet.empty;
  const ed = useEditorStore.getState();
  const openId = ed.activeSceneId ?? ed.activeSectionId;
  const activeLocal = localActiveMatch(s.activeMatchIndex, s.matchesPerContent, openId);
  const range = selectionRange(s);
  const same = kept && range === null ? built.get(kept) : null;
  if (same && same.doc === doc && same.re === re) {
    if (same.activeLocal === activeLocal) return kept!;
    const set = currentMatchMoved(same, activeLocal);
    if (set) {
      built.set({ set, doc, re, activeLocal });
      return set;
    }
  }
  const last = edited ? built.get(edited.set) : null;
  const active = edited ? activeMatchStarts(edited.set).map((pos) => edited.tr.mapping.map(pos, 1)) : [];
  const after = range === null && last && previous && last.doc === edited!.tr.before ? searchDecorationsAfter(last, doc, previous, re, activeLocal, active) : null;
  const set = after ?? buildSearchDecorations(doc, re, activeLocal, range, previous?.());
  if (range === null) built.set({ set, doc, re, activeLocal });
  return set;
}

export const SearchHighlight = Extension.create({
  name: "searchHighlight",
  // Before the undo history, so that Mod+Z right after a replace-all takes the whole of it back.
  priority: 200,
  addKeyboardShortcuts() {
    return {
      "Mod-z": ({ editor }) => {
        if (!shouldUndoReplaceFromEditor(editor)) return false;
        useFindReplaceStore.getState().undoLastReplace();
        return true;
      },
    };
  },
  addProseMirrorPlugins() {
    const cache = new PatternCache();
    const built = new BuiltSets();
    return [
      new Plugin<DecorationSet>({
        key: searchHighlightKey,
        state: {
          init: (_config, state) => currentDecorations(state.doc, cache, undefined, built),
          apply(tr, old, _oldState, newState) {
            // A closed panel leaves no marks behind, whatever the step.
            if (!useFindReplaceStore.getState().isOpen) return old === DecorationSet.empty ? old : DecorationSet.empty;
            if (!tr.docChanged && !tr.getMeta(searchHighlightKey)) return old;
            if (!tr.docChanged) return currentDecorations(newState.doc, cache, () => old, built, undefined, old);
            noteChange(tr);
            let mapped: DecorationSet | undefined;
            return currentDecorations(newState.doc, cache, () => (mapped ??= old.map(tr.mapping, tr.doc)), built, { set: old, tr });
          },
        },
        props: {
          decorations(state) {
            return searchHighlightKey.getState(state);
          },
        },
      }),
      replaceTrackPlugin(),
    ];
  },
});
