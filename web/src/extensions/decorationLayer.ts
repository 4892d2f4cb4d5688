// A decoration layer whose set is rebuilt by `build` on steps that carry its key as metadata
// and mapped through other document changes; `view` may attach a plug-in view (what feeds it).
// A step whose metadata is an object instead of `true` hands it to `update`, which changes the
// set in part (the marks of a few blocks), when the layer has one.
import { Extension } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { Plugin, type PluginKey, type PluginView } from "@tiptap/pm/state";
import type { DecorationSet, EditorView } from "@tiptap/pm/view";

export function decorationLayer(
  name: string,
  key: PluginKey<DecorationSet>,
  build: (state: EditorState) => DecorationSet,
  view?: (view: EditorView) => PluginView,
  update?: (state: EditorState, previous: DecorationSet, change: object) => DecorationSet,
) {
  return Extension.create({
    name,
    addProseMirrorPlugins() {
      return [
        new Plugin<DecorationSet>({
          key,
          state: {
            init: (_config, state) => build(state),
            apply: (tr, previous, _old, state) => {
              const meta: unknown = tr.getMeta(key);
              if (meta && typeof meta === "object" && update) return update(state, tr.docChanged ? previous.map(tr.mapping, tr.doc) : previous, meta);
              if (meta) return build(state);
              return tr.docChanged ? previous.map(tr.mapping, tr.doc) : previous;
            },
          },
          props: { decorations: (state) => key.getState(state) },
          ...(view ? { view } : {}),
        }),
      ];
    },
  });
}

