// The search model of the editor: term, options, the matches of a scope of the manuscript,
// stepping, replacing, taking back replace-all, history and saved searches. In memory only.
import type { Editor } from "@tiptap/core";
import { undoDepth } from "@tiptap/pm/history";
import { create } from "zustand";
import { EXTERNAL_EDIT, getLiveEditor } from "./liveEditor";
import { type DocRange, docMatches, docText, withinRange, intactRanges, rangesFromText, replaceMatchesInTr, revertRangesInTr, type TrackedRange } from "../services/search/editorSearch";
import { countInHtml, type FormattingFilter, replaceInHtml, revertInHtml, wordCountOfHtml } from "../services/search/htmlSearch";
import { replaceTrackKey, type ReplaceTrack, type ReplaceTrackMeta } from "../services/search/replaceTrack";
import type { MatchUnit } from "../services/search/results";
import { buildSearchPattern, countMatches, parseSearchTerm, PatternCache, type TextEdit, validatePattern } from "../services/search/searchPattern";
import { useEditorStore, type SceneRecord } from "./editorStore";
import { useCharacterStore } from "./characterStore";
import { useLocationStore } from "./locationStore";
import { useToastStore } from "./toastStore";
import { shortcutLabel } from "../utils/shortcuts";

export type FindScope = "scene" | "chapter" | "all";
export type { FormattingFilter, MatchUnit };

export const MAX_SEARCH_HISTORY = 20;
export const MAX_SAVED_SEARCHES = 50;
export const MAX_UNDO_STACK = 10;

export interface ReplaceSnapshotEntry {
  contentId: string;
  contentType: "scene" | "section";
  /** HTML and word count before the replacement. */
  html: string;
  wordCount: number;
  /** HTML right after the replacement, and its text (text nodes joined) with the edits in it. */
  producedHtml: string;
  producedText: string;
  edits: TextEdit[];
}

export interface ReplaceUndoEntry {
  id: number;
  snapshot: ReplaceSnapshotEntry[];
  description: string;
}

export interface SavedSearch {
  id: string;
  name: string;
  searchTerm: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  useRegex: boolean;
  scope: FindScope;
  includeMetadata: boolean;
  formattingFilter: FormattingFilter;
  createdAt: string;
}

export interface FindReplaceState {
  isOpen: boolean;
  showReplace: boolean;
  searchTerm: string;
  replaceTerm: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  useRegex: boolean;
  preserveCase: boolean;
  findInSelection: boolean;
  scope: FindScope;
  includeMetadata: boolean;
  formattingFilter: FormattingFilter;
  searchHistory: string[];
  _historyIndex: number;
  totalMatches: number;
  contentMatches: number;
  metadataMatches: number;
  activeMatchIndex: number;
  matchesPerContent: MatchUnit[];
  regexError: string | null;
  _undoStack: ReplaceUndoEntry[];
  canUndoReplace: boolean;
  savedSearches: SavedSearch[];
  _editor: Editor | null;
  _selectionRange: { from: number; to: number } | null;
  _focusRequestId: number;
  /** Same as `_focusRequestId`; the frame reads this name. */
  focusRequest: number;

  open(showReplace?: boolean): void;
  close(): void;
  setEditor(editor: Editor | null): void;
  setSearchTerm(term: string): void;
  setReplaceTerm(term: string): void;
  toggleCaseSensitive(): void;
  toggleWholeWord(): void;
  toggleUseRegex(): void;
  togglePreserveCase(): void;
  setFormattingFilter(filter: FormattingFilter): void;
  toggleIncludeMetadata(): void;
  setScope(scope: FindScope): void;
  toggleFindInSelection(): void;
  historyPrev(): void;
  historyNext(): void;
  _validateAndRecompute(): void;
  recomputeMatches(): void;
  /** Recount keeping the active match where it still exists (after edits or a change of scene). */
  recountKeepingActive(): void;
  _resolveMatchIndex(n: number): { unit: MatchUnit; local: number } | null;
  _navigateToContent(unit: MatchUnit): void;
  findNext(): void;
  findPrev(): void;
  replaceCurrentMatch(): void;
  replaceAllInScope(): void;
  undoLastReplace(): void;
  saveCurrentSearch(name?: string): void;
  loadSavedSearch(id: string): void;
  deleteSavedSearch(id: string): void;
  renameSavedSearch(id: string, newName: string): void;
}

const patternCache = new PatternCache();
let nextUndoId = 1;

const notify = (message: string) => useToastStore.getState().addToast(message);

/** The pattern of the current term and options, or null (empty or invalid). */
export function currentSearchPattern(s: Pick<FindReplaceState, "searchTerm" | "useRegex" | "wholeWord" | "caseSensitive">): RegExp | null {
  return patternCache.get(parseSearchTerm(s.searchTerm).term, s);
}

/** The editor showing the open unit: the one the panel registered, else the mounted one. */
function liveEditor(s: FindReplaceState): Editor | null {
  const e = s._editor ?? getLiveEditor();
  return e && !e.isDestroyed ? e : null;
}

/** The range searched in the open document while find in selection is on. */
export function selectionRange(s: Pick<FindReplaceState, "findInSelection" | "_selectionRange">): DocRange {
  return s.findInSelection ? s._selectionRange : null;
}

function openUnitId(): string | null {
  const ed = useEditorStore.getState();
  return ed.activeSceneId ?? ed.activeSectionId;
}

const sortByOrder = <T extends { order: number }>(list: readonly T[]): T[] => [...list].sort((a, b) => a.order - b.order);

interface CountContext {
  re: RegExp;
  operator: string | null;
  includeMetadata: boolean;
  filter: FormattingFilter;
  editor: Editor | null;
  openId: string | null;
  /** Find in selection: the range of the open document that is searched. */
  range: DocRange;
}

function contentCountOf(id: string, stored: string, ctx: CountContext, filter: FormattingFilter): number {
  if (ctx.editor && id === ctx.openId) {
    if (filter) return countInHtml(ctx.editor.getHTML(), ctx.re, filter);
    return withinRange(docMatches(ctx.editor.state.doc, ctx.re), ctx.range).length;
  }
  return countInHtml(stored, ctx.re, filter);
}

function sceneMetadataCount(scene: SceneRecord, re: RegExp): number {
  const chars = useCharacterStore.getState().characters;
  const locs = useLocationStore.getState().locations;
  const fields = [
    scene.title,
    scene.synopsis,
    scene.timelineDate,
    scene.timelineLabel,
    scene.locationId ? locs.find((l) => l.id === scene.locationId)?.name : null,
    scene.pov ? chars.find((c) => c.id === scene.pov)?.name : null,
    ...(scene.purpose ?? []),
  ];
  return fields.reduce((n, f) => n + (f ? countMatches(re, f) : 0), 0);
}

function unit(
  contentType: MatchUnit["contentType"],
  contentId: string,
  chapterId: string | null,
  category: MatchUnit["category"],
  contentCount: number,
  metadataCount: number,
): MatchUnit | null {
  const count = contentCount + metadataCount;
  return count > 0 ? { contentId, contentType, chapterId, category, count, contentCount, metadataCount } : null;
}

function sceneUnit(scene: SceneRecord, ctx: CountContext): MatchUnit | null {
  const op = ctx.operator;
  if (op === "chapter" || op === "character" || op === "location") return null;
  if (op === "tag") {
    const tags = (scene.purpose ?? []).filter((t) => countMatches(ctx.re, t) > 0).length;
    return unit("scene", scene.id, scene.chapterId, null, 0, tags);
  }
  const content = contentCountOf(scene.id, scene.content, ctx, ctx.filter);
  const meta = op === "scene" ? countMatches(ctx.re, scene.title ?? "") : ctx.includeMetadata ? sceneMetadataCount(scene, ctx.re) : 0;
  return unit("scene", scene.id, scene.chapterId, null, content, meta);
}

const chapterMetaCount = (c: { title: string; synopsis: string }, re: RegExp) =>
  countMatches(re, c.title ?? "") + countMatches(re, c.synopsis ?? "");

/** The units of the scope with at least one match, in scope order. */
function buildUnits(s: FindReplaceState, re: RegExp, operator: string | null): MatchUnit[] {
  const ed = useEditorStore.getState();
  const ctx: CountContext = {
    re,
    operator,
    includeMetadata: s.includeMetadata,
    filter: s.formattingFilter,
    editor: liveEditor(s),
    openId: openUnitId(),
    range: selectionRange(s),
  };
  const out: MatchUnit[] = [];
  const push = (u: MatchUnit | null) => u && out.push(u);
  const scenesOf = (chapterId: string) => sortByOrder(ed.scenes.filter((x) => x.chapterId === chapterId));

  if (s.scope === "scene") {
    if (ed.activeSceneId) {
      const scene = ed.scenes.find((x) => x.id === ed.activeSceneId);
      if (scene) push(sceneUnit(scene, ctx));
    } else if (ed.activeSectionId) {
      const section = ed.getSectionById(ed.activeSectionId);
      if (section) {
        const category = ed.activeSectionCategory ?? section.category;
        push(unit("section", section.id, null, category, contentCountOf(section.id, section.content, ctx, null), 0));
      }
    }
    return out;
  }

  if (s.scope === "chapter") {
    const chapter = ed.chapters.find((c) => c.id === ed.activeChapterId);
    if (!chapter) return out;
    if (s.includeMetadata) push(unit("chapter", chapter.id, chapter.id, null, 0, chapterMetaCount(chapter, re)));
    for (const scene of scenesOf(chapter.id)) push(sceneUnit(scene, ctx));
    return out;
  }

  if (operator === "character" || operator === "location") {
    const people =
      operator === "character"
        ? useCharacterStore.getState().characters.filter((c) => countMatches(re, c.name ?? "") > 0 || countMatches(re, typeof c.role === "string" ? c.role : "") > 0)
        : useLocationStore.getState().locations.filter((l) => countMatches(re, l.name ?? "") > 0);
    for (const who of people) {
      for (const scene of ed.scenes) {
        const linked = operator === "character" ? scene.pov === who.id : scene.locationId === who.id;
        if (linked) push(unit("scene", scene.id, scene.chapterId, null, 0, 1));
      }
    }
    return out;
  }

  const groups = ed.getChaptersByPart();
  const manyParts = ed.parts.length > 1;
  for (const group of groups) {
    if (!operator && s.includeMetadata && manyParts && group.part) {
      push(unit("part", group.part.id, null, null, 0, countMatches(re, group.part.title ?? "")));
    }
    for (const chapter of group.chapters) {
      if (operator === "chapter") {
        push(unit("chapter", chapter.id, chapter.id, null, 0, countMatches(re, chapter.title ?? "")));
        continue;
      }
      if (!operator && s.includeMetadata) push(unit("chapter", chapter.id, chapter.id, null, 0, chapterMetaCount(chapter, re)));
      for (const scene of scenesOf(chapter.id)) push(sceneUnit(scene, ctx));
    }
  }
  if (!operator) {
    for (const [list, category] of [[ed.frontMatter, "front"], [ed.backMatter, "back"]] as const) {
      for (const section of sortByOrder(list)) {
        push(unit("section", section.id, null, category, contentCountOf(section.id, section.content, ctx, s.formattingFilter), 0));
      }
    }
  }
  return out;
}

const NO_MATCHES = { totalMatches: 0, contentMatches: 0, metadataMatches: 0, activeMatchIndex: -1, matchesPerContent: [] as MatchUnit[] };

function withHistory(history: string[], term: string): string[] {
  if (term.trim() === "") return history;
  return [term, ...history.filter((h) => h !== term)].slice(0, MAX_SEARCH_HISTORY);
}

const savedSearchId = () =>
  Date.now().toString(36) +
  Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join("");

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

function recordTrack(editor: Editor, track: ReplaceTrack): void {
  const meta: ReplaceTrackMeta = { add: track };
  editor.view.dispatch(editor.state.tr.setMeta(replaceTrackKey, meta).setMeta("addToHistory", false));
}

/** Text offsets, in the joined text of `doc`, of ranges given as document positions. */
function editsOfRanges(editor: Editor, ranges: TrackedRange[]): { text: string; edits: TextEdit[] } {
  const { text, nodes } = docText(editor.state.doc);
  const edits: TextEdit[] = [];
  let k = 0;
  for (const r of ranges) {
    while (k + 1 < nodes.length && nodes[k + 1]!.pos <= r.from) k++;
    const node = nodes[k];
    const at = node ? node.offset + Math.max(0, Math.min(r.from - node.pos, node.length)) : 0;
    edits.push({ at, oldText: r.oldText, newText: r.newText });
  }
  return { text, edits };
}

export const useFindReplaceStore = create<FindReplaceState>()((set, get) => ({
  isOpen: false,
  showReplace: false,
  searchTerm: "",
  replaceTerm: "",
  caseSensitive: false,
  wholeWord: false,
  useRegex: false,
  preserveCase: false,
  findInSelection: false,
  scope: "scene",
  includeMetadata: false,
  formattingFilter: null,
  searchHistory: [],
  _historyIndex: -1,
  ...NO_MATCHES,
  regexError: null,
  _undoStack: [],
  canUndoReplace: false,
  savedSearches: [],
  _editor: null,
  _selectionRange: null,
  _focusRequestId: 0,
  focusRequest: 0,

  open(showReplace = false) {
    const n = get()._focusRequestId + 1;
    if (get().isOpen) set({ showReplace, _focusRequestId: n, focusRequest: n });
    else set({ isOpen: true, showReplace, activeMatchIndex: -1, _focusRequestId: n, focusRequest: n });
  },
  close() {
    set({
      isOpen: false,
      searchTerm: "",
      replaceTerm: "",
      ...NO_MATCHES,
      regexError: null,
      findInSelection: false,
      _selectionRange: null,
      _historyIndex: -1,
    });
  },
  setEditor: (editor) => set({ _editor: editor }),
  setSearchTerm(searchTerm) {
    set({ searchTerm, _historyIndex: -1 });
    get()._validateAndRecompute();
  },
  setReplaceTerm: (replaceTerm) => set({ replaceTerm }),
  toggleCaseSensitive() {
    set({ caseSensitive: !get().caseSensitive });
    get()._validateAndRecompute();
  },
  toggleWholeWord() {
    set({ wholeWord: !get().wholeWord });
    get()._validateAndRecompute();
  },
  toggleUseRegex() {
    set({ useRegex: !get().useRegex });
    get()._validateAndRecompute();
  },
  togglePreserveCase: () => set({ preserveCase: !get().preserveCase }),
  setFormattingFilter(formattingFilter) {
    set({ formattingFilter });
    get().recomputeMatches();
  },
  toggleIncludeMetadata() {
    set({ includeMetadata: !get().includeMetadata });
    get().recomputeMatches();
  },
  setScope(scope) {
    set({ scope });
    get().recomputeMatches();
  },
  toggleFindInSelection() {
    const s = get();
    const editor = liveEditor(s);
    if (!s.findInSelection && editor) {
      const { from, to, empty } = editor.state.selection;
      if (empty) return;
      set({ findInSelection: true, _selectionRange: { from, to } });
    } else {
      set({ findInSelection: false, _selectionRange: null });
    }
    get().recomputeMatches();
  },
  historyPrev() {
    const { searchHistory, _historyIndex } = get();
    if (searchHistory.length === 0) return;
    const index = Math.min(_historyIndex + 1, searchHistory.length - 1);
    set({ _historyIndex: index, searchTerm: searchHistory[index] ?? "" });
    get()._validateAndRecompute();
  },
  historyNext() {
    const { searchHistory, _historyIndex } = get();
    if (_historyIndex <= 0) set({ _historyIndex: -1, searchTerm: "" });
    else set({ _historyIndex: _historyIndex - 1, searchTerm: searchHistory[_historyIndex - 1] ?? "" });
    get()._validateAndRecompute();
  },
  _validateAndRecompute() {
    const s = get();
    const { term } = parseSearchTerm(s.searchTerm);
    if (s.useRegex && term !== "") {
      const error = validatePattern(term);
      if (error !== null) {
        set({ regexError: error, ...NO_MATCHES });
        return;
      }
    }
    set({ regexError: null });
    get().recomputeMatches();
  },
  recomputeMatches() {
    const s = get();
    const { operator, term } = parseSearchTerm(s.searchTerm);
    const re = s.regexError ? null : buildSearchPattern(term, s);
    if (!re) {
      set(NO_MATCHES);
      return;
    }
    const units = buildUnits(s, re, operator);
    let content = 0;
    let meta = 0;
    for (const u of units) {
      content += u.contentCount;
      meta += u.metadataCount;
    }
    const total = content + meta;
    set({
      matchesPerContent: units,
      totalMatches: total,
      contentMatches: content,
      metadataMatches: meta,
      activeMatchIndex: total > 0 ? 1 : -1,
    });
  },
  recountKeepingActive() {
    const before = get().activeMatchIndex;
    get().recomputeMatches();
    const total = get().totalMatches;
    set({ activeMatchIndex: total === 0 ? -1 : before >= 1 && before <= total ? before : 1 });
  },
  _resolveMatchIndex(n) {
    let rest = n;
    for (const u of get().matchesPerContent) {
      if (u.count >= rest) return rest >= 1 ? { unit: u, local: rest } : null;
      rest -= u.count;
    }
    return null;
  },
  _navigateToContent(target) {
    const ed = useEditorStore.getState();
    const openScene = (sceneId: string, chapterId: string | null) => {
      if (chapterId !== ed.activeChapterId) {
        useEditorStore.setState({
          activeChapterId: chapterId,
          activeSceneId: sceneId,
          activeView: "write",
          activeSectionId: null,
          activeSectionCategory: null,
        });
      } else {
        useEditorStore.setState({ activeSceneId: sceneId });
      }
    };
    const firstScene = (chapterId: string) => sortByOrder(ed.scenes.filter((x) => x.chapterId === chapterId))[0];
    switch (target.contentType) {
      case "scene": {
        const scene = ed.scenes.find((x) => x.id === target.contentId);
        openScene(target.contentId, scene?.chapterId ?? target.chapterId);
        return;
      }
      case "chapter": {
        const scene = firstScene(target.contentId);
        if (scene) openScene(scene.id, target.contentId);
        return;
      }
      case "part": {
        const chapter = ed.chapters.find((c) => c.partId === target.contentId);
        const scene = chapter ? firstScene(chapter.id) : undefined;
        if (chapter && scene) openScene(scene.id, chapter.id);
        return;
      }
      case "section":
        useEditorStore.setState({
          activeSectionId: target.contentId,
          activeSectionCategory: target.category ?? ed.getSectionById(target.contentId)?.category ?? null,
          activeChapterId: null,
          activeSceneId: null,
        });
    }
  },
  findNext() {
    const s = get();
    if (s.totalMatches <= 0) return;
    const next = s.activeMatchIndex >= 1 && s.activeMatchIndex < s.totalMatches ? s.activeMatchIndex + 1 : 1;
    step(next);
  },
  findPrev() {
    const s = get();
    if (s.totalMatches <= 0) return;
    const prev = s.activeMatchIndex > 1 ? s.activeMatchIndex - 1 : s.totalMatches;
    step(prev);
  },
  replaceCurrentMatch() {
    const s = get();
    const editor = liveEditor(s);
    if (s.activeMatchIndex < 1 || s.totalMatches === 0 || !editor) return;
    const at = s._resolveMatchIndex(s.activeMatchIndex);
    if (!at) return;
    if (at.local > at.unit.contentCount) {
      s.findNext();
      return;
    }
    if (at.unit.contentId !== openUnitId()) return;
    const re = currentSearchPattern(s);
    if (!re) return;
    const match = withinRange(docMatches(editor.state.doc, re), selectionRange(s))[at.local - 1];
    if (!match) return;
    const tr = editor.state.tr;
    replaceMatchesInTr(tr, [match], s.replaceTerm, s.preserveCase);
    editor.view.dispatch(tr);
    get().recountKeepingActive();
  },
  replaceAllInScope() {
    const s = get();
    const { term } = parseSearchTerm(s.searchTerm);
    const re = currentSearchPattern(s);
    if (!re || s.matchesPerContent.length === 0) return;
    const ed = useEditorStore.getState();
    const editor = liveEditor(s);
    const openId = openUnitId();
    const undoId = nextUndoId++;
    const snapshot: ReplaceSnapshotEntry[] = [];
    let replaced = 0;
    // Units (scenes and sections) that took at least one replacement.
    const touched = new Set<string>();
    const historyDepth = editor ? undoDepth(editor.state) : 0;
    let editorRanges: TrackedRange[] = [];

    for (const u of s.matchesPerContent) {
      if (u.contentCount === 0 || (u.contentType !== "scene" && u.contentType !== "section")) continue;
      const kind = u.contentType;
      const scene = kind === "scene" ? ed.scenes.find((x) => x.id === u.contentId) : undefined;
      const section = kind === "section" ? ed.getSectionById(u.contentId) : null;
      if (editor && u.contentId === openId) {
        const before = editor.getHTML();
        const matches = withinRange(docMatches(editor.state.doc, re), selectionRange(s));
        if (matches.length === 0) continue;
        const tr = editor.state.tr;
        const ranges = replaceMatchesInTr(tr, matches, s.replaceTerm, s.preserveCase);
        // Kept out of the editor's own history: only this store takes a replace-all back.
        tr.setMeta("addToHistory", false);
        tr.setMeta(EXTERNAL_EDIT, true);
        editor.view.dispatch(tr);
        editorRanges = ranges;
        const { text, edits } = editsOfRanges(editor, ranges);
        snapshot.push({
          contentId: u.contentId,
          contentType: kind,
          html: before,
          wordCount: scene?.wordCount ?? section?.wordCount ?? 0,
          producedHtml: editor.getHTML(),
          producedText: text,
          edits,
        });
        replaced += matches.length;
        touched.add(`${u.contentType}:${u.contentId}`);
        continue;
      }
      const content = scene?.content ?? section?.content ?? "";
      const wordCount = scene?.wordCount ?? section?.wordCount ?? 0;
      if (content === "") continue;
      const r = replaceInHtml(content, re, s.replaceTerm, { preserveCase: s.preserveCase });
      if (r.count === 0) continue;
      snapshot.push({ contentId: u.contentId, contentType: kind, html: content, wordCount, producedHtml: r.html, producedText: r.text, edits: r.edits });
      const words = wordCountOfHtml(r.html);
      if (kind === "scene") ed.updateSceneContent(u.contentId, r.html, words);
      else ed.updateSectionContent(u.contentId, r.html, words);
      replaced += r.count;
      touched.add(`${u.contentType}:${u.contentId}`);
    }
    const affected = touched.size;

    if (replaced > 0 && editor && openId) recordTrack(editor, { undoId, contentId: openId, ranges: editorRanges, historyDepth });
    if (replaced > 0) {
      const description = `Replace "${term}" → "${s.replaceTerm}" (${replaced} in ${affected} sections)`;
      const stack = [{ id: undoId, snapshot, description }, ...s._undoStack].slice(0, MAX_UNDO_STACK);
      set({ _undoStack: stack, canUndoReplace: true });
    }
    get().recomputeMatches();
    if (replaced > 0) notify(`Replaced ${plural(replaced, "occurrence")} across ${affected} ${affected === 1 ? "section" : "sections"} — ${shortcutLabel("Mod+Z")} to undo`);
    else notify("No occurrences found");
  },
  undoLastReplace() {
    const s = get();
    const entry = s._undoStack[0];
    if (!entry) return;
    const ed = useEditorStore.getState();
    const editor = liveEditor(s);
    const openId = openUnitId();
    const tracks = editor ? (replaceTrackKey.getState(editor.state) ?? []) : [];
    for (const snap of entry.snapshot) {
      if (editor && snap.contentId === openId) {
        const track = tracks.find((t) => t.undoId === entry.id && t.contentId === snap.contentId);
        const doc = editor.state.doc;
        const ranges = track ? intactRanges(doc, track.ranges) : rangesFromText(doc, snap.producedText, snap.edits);
        const tr = editor.state.tr;
        revertRangesInTr(tr, ranges);
        tr.setMeta("addToHistory", false);
        tr.setMeta(replaceTrackKey, { remove: entry.id } satisfies ReplaceTrackMeta);
        tr.setMeta(EXTERNAL_EDIT, true);
        editor.view.dispatch(tr);
        continue;
      }
      const record = snap.contentType === "scene" ? ed.scenes.find((x) => x.id === snap.contentId) : ed.getSectionById(snap.contentId);
      if (!record) continue;
      let html: string;
      let words: number;
      if (record.content === snap.producedHtml) {
        html = snap.html;
        words = snap.wordCount;
      } else {
        // Edited since: put back only the replaced words that are still in place.
        const r = revertInHtml(record.content, snap.producedText, snap.edits);
        if (!r) continue;
        html = r.html;
        words = wordCountOfHtml(html);
      }
      if (snap.contentType === "scene") ed.updateSceneContent(snap.contentId, html, words);
      else ed.updateSectionContent(snap.contentId, html, words);
    }
    const rest = s._undoStack.slice(1);
    set({ _undoStack: rest, canUndoReplace: rest.length > 0 });
    get().recomputeMatches();
    notify(`Undid: ${entry.description}`);
  },
  saveCurrentSearch(name) {
    const s = get();
    if (s.searchTerm.trim() === "") return;
    const saved: SavedSearch = {
      id: savedSearchId(),
      name: name ?? s.searchTerm,
      searchTerm: s.searchTerm,
      caseSensitive: s.caseSensitive,
      wholeWord: s.wholeWord,
      useRegex: s.useRegex,
      scope: s.scope,
      includeMetadata: s.includeMetadata,
      formattingFilter: s.formattingFilter,
      createdAt: new Date().toISOString(),
    };
    set({ savedSearches: [saved, ...s.savedSearches].slice(0, MAX_SAVED_SEARCHES) });
    notify(`Search saved: "${saved.name}"`);
  },
  loadSavedSearch(id) {
    const saved = get().savedSearches.find((x) => x.id === id);
    if (!saved) return;
    set({
      searchTerm: saved.searchTerm,
      caseSensitive: saved.caseSensitive,
      wholeWord: saved.wholeWord,
      useRegex: saved.useRegex,
      scope: saved.scope,
      includeMetadata: saved.includeMetadata,
      formattingFilter: saved.formattingFilter ?? null,
      _historyIndex: -1,
    });
    get()._validateAndRecompute();
  },
  deleteSavedSearch(id) {
    const list = get().savedSearches;
    if (list.some((x) => x.id === id)) set({ savedSearches: list.filter((x) => x.id !== id) });
  },
  renameSavedSearch(id, newName) {
    const list = get().savedSearches;
    if (list.some((x) => x.id === id)) set({ savedSearches: list.map((x) => (x.id === id ? { ...x, name: newName } : x)) });
  },
}));

/** The entry of the results list a unit falls in: its chapter's group, or an entry of its own. */

/** Makes match n current, records the term in the history and opens the unit that holds it. */
function step(n: number): void {
  const store = useFindReplaceStore;
  const s = store.getState();
  store.setState({ activeMatchIndex: n, searchHistory: withHistory(s.searchHistory, s.searchTerm) });
  const at = s._resolveMatchIndex(n);
  if (at && at.unit.contentId !== openUnitId()) s._navigateToContent(at.unit);
}

/**
 * Whether Mod+Z in the editor should take back the newest replace-all: it was made in this
 * document and every later edit of the editor's own history has been undone.
 */
export function shouldUndoReplaceFromEditor(editor: Editor): boolean {
  const top = useFindReplaceStore.getState()._undoStack[0];
  if (!top) return false;
  const track = (replaceTrackKey.getState(editor.state) ?? []).find((t) => t.undoId === top.id);
  return !!track && undoDepth(editor.state) <= track.historyDepth;
}
