// A decoration layer whose set is rebuilt by `build` on steps that carry its key as metadata
// and mapped through other document changes; `view` may attach a plug-in view (what feeds it).
import { Extension } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { Plugin, type PluginKey, type PluginView } from "@tiptap/pm/state";
import type { DecorationSet, EditorView } from "@tiptap/pm/view";

export function decorationLayer(
  name: string,
  key: PluginKey<DecorationSet>,
  build: (state: EditorState) => DecorationSet,
  view?: (view: EditorView) => PluginView,
) {
  return Extension.create({
    name,
    addProseMirrorPlugins() {
      return [
        new Plugin<DecorationSet>({
          key,
          state: {
            init: (_config, state) => build(state),
            apply: (tr, previous, _old, state) => (tr.getMeta(key) ? build(state) : tr.docChanged ? previous.map(tr.mapping, tr.doc) : previous),
          },
          props: { decorations: (state) => key.getState(state) },
          ...(view ? { view } : {}),
        }),
      ];
    },
  });
}

