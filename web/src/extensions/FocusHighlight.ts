// Dims everything but the block (paragraph mode) or the sentence (sentence mode) around the caret.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { type EditorState, Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { useEditorStore } from "../stores/editorStore";

export type FocusHighlightMode = "off" | "paragraph" | "sentence";

export const focusHighlightKey = new PluginKey<DecorationSet>("focusHighlight");

const isSpace = (ch: string) => /\s/.test(ch);
// What may follow a sentence mark and still belong to the sentence: spaces, quotes, closing brackets.
const isTrailing = (ch: string) => isSpace(ch) || "'\"\u201D\u2019)}]".includes(ch);

/** Offsets just after each sentence end ("." "!" "?" with the quotes and brackets that close it). */
export function sentenceEnds(text: string): number[] {
  const ends: number[] = [];
  for (let i = 0; i < text.length; i++) {
    if (!".!?".includes(text[i]!)) continue;
    let run = i + 1;
    while (run < text.length && isTrailing(text[run]!)) run++;
    for (let k = run; k > i; k--) {
      if (k === text.length || isSpace(text[k]!)) {
        ends.push(k);
        break;
      }
    }
  }
  return ends;
}

/** The sentence around a text offset as [start, end). */
export function sentenceAround(text: string, offset: number): [number, number] {
  let start = 0;
  for (const end of sentenceEnds(text)) {
    if (end <= offset) start = end;
    else return [start, end];
  }
  return [start, text.length];
}

// A block's text with the document position of each character; inline leaves count as one character.
function textWithPositions(block: PMNode, blockPos: number): { text: string; positions: number[] } {
  let text = "";
  const positions: number[] = [];
  block.descendants((node, pos) => {
    const at = blockPos + 1 + pos;
    if (node.isText) {
      const t = node.text!;
      for (let i = 0; i < t.length; i++) positions.push(at + i);
      text += t;
    } else if (node.isInline && node.isLeaf) {
      positions.push(at);
      text += "\uFFFC";
    } else if (node.isBlock && text !== "" && !isSpace(text[text.length - 1]!)) {
      positions.push(at);
      text += "\n";
    }
    return true;
  });
  return { text, positions };
}

export function buildFocusDecorations(state: EditorState, mode: FocusHighlightMode): DecorationSet {
  if (mode !== "paragraph" && mode !== "sentence") return DecorationSet.empty;
  const { doc } = state;
  const caret = state.selection.from;
  const decorations: Decoration[] = [];
  doc.forEach((block, pos) => {
    const active = caret > pos && caret < pos + block.nodeSize;
    if (!active) {
      decorations.push(Decoration.node(pos, pos + block.nodeSize, { class: "focus-dimmed" }));
      return;
    }
    if (mode !== "sentence") return;
    const { text, positions } = textWithPositions(block, pos);
    if (text === "") return;
    let offset = positions.findIndex((p) => p >= caret);
    if (offset < 0) offset = text.length;
    const [start, end] = sentenceAround(text, offset);
    const contentEnd = pos + block.nodeSize - 1;
    const at = (k: number) => (k < positions.length ? positions[k]! : contentEnd);
    if (start > 0) decorations.push(Decoration.inline(pos + 1, at(start), { class: "focus-dimmed-text" }));
    if (end < text.length) decorations.push(Decoration.inline(at(end), contentEnd, { class: "focus-dimmed-text" }));
  });
  return DecorationSet.create(doc, decorations);
}

export interface FocusHighlightOptions {
  getMode: () => FocusHighlightMode;
}

export const FocusHighlight = Extension.create<FocusHighlightOptions>({
  name: "focusHighlight",

  addOptions() {
    return { getMode: () => useEditorStore.getState().focusHighlight as FocusHighlightMode };
  },

  addProseMirrorPlugins() {
    const getMode = this.options.getMode;
    return [
      new Plugin<DecorationSet>({
        key: focusHighlightKey,
        state: {
          init: (_config, state) => buildFocusDecorations(state, getMode()),
          apply(tr, previous, oldState, newState) {
            const mode = getMode();
            if (mode !== "paragraph" && mode !== "sentence") return DecorationSet.empty;
            if (tr.docChanged || !oldState.selection.eq(newState.selection) || tr.getMeta(focusHighlightKey)) {
              return buildFocusDecorations(newState, mode);
            }
            return previous;
          },
        },
        props: {
          decorations: (state) => focusHighlightKey.getState(state),
        },
      }),
    ];
  },
});
