// The proofreading marks' layer. Until the proofreader fills it, the layer holds no marks; it
// already answers refresh steps.
import { PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";
import { decorationLayer } from "./decorationLayer";

export const proofreadHighlightKey = new PluginKey<DecorationSet>("proofreadHighlight");

export const ProofreadHighlight = decorationLayer("proofreadHighlight", proofreadHighlightKey, () => DecorationSet.empty);
