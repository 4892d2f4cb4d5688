import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { decorationsByBlock } from "./decorationLayer";
import { replaceTrackPlugin } from "../services/search/replaceTrack";
import { forEachMatch, parseSearchTerm, PatternCache } from "../services/search/searchPattern";
import { useEditorStore } from "../stores/editorStore";
import type { DocRange } from "../services/search/editorSearch";
import { type MatchUnit, selectionRange, shouldUndoReplaceFromEditor, useFindReplaceStore } from "../stores/findReplaceStore";

export const searchHighlightKey = new PluginKey<DecorationSet>("searchHighlight");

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

/** Inline decorations for every match in each text node; the active one gets its own class. */
export function buildSearchDecorations(doc: PMNode, re: RegExp, activeLocal: number, range: DocRange = null, previous?: DecorationSet): DecorationSet {
  const decorations: Decoration[] = [];
  let n = 0;
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    forEachMatch(re, node.text, (index, m) => {
      const from = pos + index;
      if (range && (from < range.from || from + m[0].length > range.to)) return;
      n += 1;
      decorations.push(
        Decoration.inline(from, from + m[0].length, { class: n === activeLocal ? "search-match-active" : "search-match" }, n === activeLocal ? { active: true } : undefined),
      );
    });
  });
  return decorationsByBlock(doc, decorations, previous);
}

function currentDecorations(doc: PMNode, cache: PatternCache, previous?: DecorationSet): DecorationSet {
  const s = useFindReplaceStore.getState();
  if (!s.isOpen || s.searchTerm === "" || s.regexError) return DecorationSet.empty;
  const re = cache.get(parseSearchTerm(s.searchTerm).term, s);
  if (!re) return DecorationSet.empty;
  const ed = useEditorStore.getState();
  const openId = ed.activeSceneId ?? ed.activeSectionId;
  return buildSearchDecorations(doc, re, localActiveMatch(s.activeMatchIndex, s.matchesPerContent, openId), selectionRange(s), previous);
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
    return [
      new Plugin<DecorationSet>({
        key: searchHighlightKey,
        state: {
          init: (_config, state) => currentDecorations(state.doc, cache),
          apply(tr, old, _oldState, newState) {
            // A closed panel leaves no marks behind, whatever the step.
            if (!useFindReplaceStore.getState().isOpen) return old === DecorationSet.empty ? old : DecorationSet.empty;
            if (!tr.docChanged && !tr.getMeta(searchHighlightKey)) return old;
            return currentDecorations(newState.doc, cache, tr.docChanged ? old.map(tr.mapping, tr.doc) : old);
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
