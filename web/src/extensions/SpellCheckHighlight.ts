// The spelling marks' layer. Until the spell checker fills it, the layer holds no marks; it
// already answers refresh steps and position lookups.
import type { EditorState } from "@tiptap/pm/state";
import { PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";
import { decorationLayer } from "./decorationLayer";

export const spellCheckHighlightKey = new PluginKey<DecorationSet>("spellCheckHighlight");

export const SpellCheckHighlight = decorationLayer("spellCheckHighlight", spellCheckHighlightKey, () => DecorationSet.empty);

/** The spelling marks covering a document position. */
export function spellCheckMarksAt(state: EditorState, pos: number): { from: number; to: number }[] {
  const set = spellCheckHighlightKey.getState(state) ?? DecorationSet.empty;
  return set.find(pos, pos).map((d) => ({ from: d.from, to: d.to }));
}
