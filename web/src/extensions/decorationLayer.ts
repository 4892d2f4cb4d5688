// A decoration layer whose set is rebuilt by `build` on steps that carry its key as metadata
// and mapped through other document changes.
import { Extension } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { Plugin, type PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";

export function decorationLayer(name: string, key: PluginKey<DecorationSet>, build: (state: EditorState) => DecorationSet) {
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
        }),
      ];
    },
  });
}

