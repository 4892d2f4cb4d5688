// The find's highlight key, apart from its extension so that the windowed document can read the
// current match without importing the layers built on its state.
import { PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";

export const searchHighlightKey = new PluginKey<DecorationSet>("searchHighlight");

const isActive = (spec: { active?: boolean }) => spec.active === true;

// The starts of each set's current match, noted where the set was made, so that a key does not
// look through every match of the scene for it.
const activeStarts = new WeakMap<DecorationSet, readonly number[]>();

/** The starts of the current match's marks in `set`. */
export function activeMatchStarts(set: DecorationSet | undefined): readonly number[] {
  if (!set || set === DecorationSet.empty) return [];
  let starts = activeStarts.get(set);
  if (!starts) {
    starts = set.find(undefined, undefined, isActive).map((d) => d.from);
    activeStarts.set(set, starts);
  }
  return starts;
}

/** Notes the current match of `set`, which is among the marks found around `near`. */
export function noteActiveMatch(set: DecorationSet, near: readonly number[]): void {
  const starts = new Set<number>();
  for (const pos of near) for (const d of set.find(pos, pos, isActive)) starts.add(d.from);
  activeStarts.set(set, [...starts].sort((a, b) => a - b));
}
