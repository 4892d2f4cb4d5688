// The find's highlight key, apart from its extension so that the windowed document can read the
// current match without importing the layers built on its state.
import { PluginKey } from "@tiptap/pm/state";
import type { DecorationSet } from "@tiptap/pm/view";

export const searchHighlightKey = new PluginKey<DecorationSet>("searchHighlight");
