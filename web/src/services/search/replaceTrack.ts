// Keeps the places of a replace-all in the live document in step with later edits, so that
// taking it back touches only the replaced words and never an edit made afterwards.
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { ReplaceStep } from "@tiptap/pm/transform";
import type { TrackedRange } from "./editorSearch";

export interface ReplaceTrack {
  undoId: number;
  contentId: string;
  ranges: TrackedRange[];
  /** Depth of the editor's own undo history when the replace-all was made. */
  historyDepth: number;
}

export type ReplaceTrackMeta = { add: ReplaceTrack } | { remove: number };

export const replaceTrackKey = new PluginKey<ReplaceTrack[]>("searchReplaceTrack");

const MAX_TRACKS = 10;

/** True when the transaction swaps the whole document (another scene loaded). */
function replacesWholeDoc(tr: Transaction, before: PMNode): boolean {
  return tr.steps.some((s) => s instanceof ReplaceStep && (s as unknown as { from: number }).from === 0 && (s as unknown as { to: number }).to === before.content.size);
}

function mapRanges(tr: Transaction, ranges: TrackedRange[]): TrackedRange[] {
  const out: TrackedRange[] = [];
  for (const r of ranges) {
    if (r.from === r.to) {
      const m = tr.mapping.mapResult(r.from, 1);
      if (m.deletedAcross) continue;
      out.push({ ...r, from: m.pos, to: m.pos });
      continue;
    }
    const a = tr.mapping.mapResult(r.from, 1);
    const b = tr.mapping.mapResult(r.to, -1);
    if (a.deleted || b.deleted || b.pos - a.pos !== r.newText.length) continue;
    out.push({ ...r, from: a.pos, to: b.pos });
  }
  return out;
}

export function replaceTrackPlugin(): Plugin<ReplaceTrack[]> {
  return new Plugin<ReplaceTrack[]>({
    key: replaceTrackKey,
    state: {
      init: () => [],
      apply(tr, tracks, oldState) {
        let next = tracks;
        if (tr.docChanged && next.length > 0) {
          next = replacesWholeDoc(tr, oldState.doc) ? [] : next.map((t) => ({ ...t, ranges: mapRanges(tr, t.ranges) }));
        }
        const meta = tr.getMeta(replaceTrackKey) as ReplaceTrackMeta | undefined;
        if (meta && "add" in meta) next = [meta.add, ...next].slice(0, MAX_TRACKS);
        else if (meta && "remove" in meta) next = next.filter((t) => t.undoId !== meta.remove);
        return next;
      },
    },
  });
}
