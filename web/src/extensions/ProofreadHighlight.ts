// The proofreading marks: an underline per issue of the merged list while the proofread panel is
// open, rebuilt whenever the list or the panel's state changes and mapped through typing.
import { type EditorState, PluginKey } from "@tiptap/pm/state";
import { Decoration, type EditorView } from "@tiptap/pm/view";
import { CATEGORY_LABELS } from "../services/proofread/taxonomy";
import { useEditorStore } from "../stores/editorStore";
import { useProofreadStore } from "../stores/proofreadStore";
import { decorationLayer, emptyLayer, type LayerState, placeByBlock } from "./decorationLayer";
import { issueRange, normalizeForComparison } from "./proofreadPositions";
import "./markers.css";

export const proofreadHighlightKey = new PluginKey<LayerState>("proofreadHighlight");

function buildMarks(state: EditorState, previous?: LayerState): LayerState {
  if (!useEditorStore.getState().proofreadOpen) return emptyLayer();
  const doc = state.doc;
  const taken = new Set<string>();
  const decorations: Decoration[] = [];
  for (const issue of useProofreadStore.getState().allIssues) {
    const range = issueRange(doc, issue);
    if (!range || range.from >= range.to || range.to > doc.content.size) continue;
    // The author changed the text since the analysis.
    if (!normalizeForComparison(doc.textBetween(range.from, range.to, "\n"), issue.span)) continue;
    const key = `${range.from}:${range.to}`;
    if (taken.has(key)) continue;
    taken.add(key);
    const severity = issue.severity || "suggestion";
    decorations.push(
      Decoration.inline(range.from, range.to, {
        class: `proofread-marker proofread-marker-${severity}`,
        "data-proofread-id": issue.id,
        title: `${CATEGORY_LABELS[issue.category] ?? issue.category}: ${issue.message}`,
      }),
    );
  }
  return placeByBlock(state, decorations, previous);
}

/** Rebuilds the marks when the merged list or the panel's state changes. */
class ProofreadRefresher {
  private readonly stops: (() => void)[];
  constructor(view: EditorView) {
    const refresh = () => {
      if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(proofreadHighlightKey, true).setMeta("addToHistory", false));
    };
    this.stops = [
      useProofreadStore.subscribe((s, p) => s.allIssues !== p.allIssues && refresh()),
      useEditorStore.subscribe((s, p) => s.proofreadOpen !== p.proofreadOpen && refresh()),
    ];
  }
  destroy() {
    for (const stop of this.stops) stop();
  }
}

export const ProofreadHighlight = decorationLayer("proofreadHighlight", proofreadHighlightKey, buildMarks, (view) => new ProofreadRefresher(view));
