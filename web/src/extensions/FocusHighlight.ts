// Dims everything but the block (paragraph mode) or the sentence (sentence mode) around the caret.
// The editor's class dims the blocks, so that a key costs the caret's block and not the scene's.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { type EditorState, Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { useEditorStore } from "../stores/editorStore";
import { setOfParts } from "./decorationLayer";

export type FocusHighlightMode = "off" | "paragraph" | "sentence";

/** The mode the marks were made for, and the marks. */
export interface FocusState {
  mode: FocusHighlightMode;
  set: DecorationSet;
}

export const focusHighlightKey = new PluginKey<FocusState>("focusHighlight");

const isOn = (mode: FocusHighlightMode) => mode === "paragraph" || mode === "sentence";
const OFF: FocusState = { mode: "off", set: DecorationSet.empty };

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

/** The class the editor takes in focus mode: it dims every top-level block but the one marked active. */
export const FOCUS_MODE_CLASS = "focus-dimming";

/**
 * The focus marks of a state: the block around the caret marked active (the page dims the others
 * through the editor's class) and, in sentence mode, the rest of its text dimmed. Reads the
 * caret's block only.
 */
export function buildFocusDecorations(state: EditorState, mode: FocusHighlightMode): DecorationSet {
  if (!isOn(mode)) return DecorationSet.empty;
  const { $from } = state.selection;
  if ($from.depth === 0) return DecorationSet.empty;
  const block = $from.node(1);
  const pos = $from.before(1);
  const caret = $from.pos;
  const active = Decoration.node(pos, pos + block.nodeSize, { class: "focus-active" });
  if (mode !== "sentence") return setOfParts([active], []);
  const { text, positions } = textWithPositions(block, pos);
  if (text === "") return setOfParts([active], []);
  let offset = positions.findIndex((p) => p >= caret);
  if (offset < 0) offset = text.length;
  const [start, end] = sentenceAround(text, offset);
  const contentEnd = pos + block.nodeSize - 1;
  const at = (k: number) => (k < positions.length ? positions[k]! : contentEnd);
  // The block's own marks, relative to its content.
  const dimmed: Decoration[] = [];
  if (start > 0) dimmed.push(Decoration.inline(0, at(start) - pos - 1, { class: "focus-dimmed-text" }));
  if (end < text.length) dimmed.push(Decoration.inline(at(end) - pos - 1, contentEnd - pos - 1, { class: "focus-dimmed-text" }));
  return setOfParts([active], dimmed.length === 0 ? [] : [pos, pos + block.nodeSize, DecorationSet.create(block, dimmed)]);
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
      new Plugin<FocusState>({
        key: focusHighlightKey,
        state: {
          init: (_config, state) => {
            const mode = getMode();
            return isOn(mode) ? { mode, set: buildFocusDecorations(state, mode) } : OFF;
          },
          apply(tr, previous, oldState, newState) {
            const mode = getMode();
            if (!isOn(mode)) return OFF;
            if (mode === previous.mode && !tr.docChanged && oldState.selection.eq(newState.selection) && !tr.getMeta(focusHighlightKey)) return previous;
            return { mode, set: buildFocusDecorations(newState, mode) };
          },
        },
        props: {
          decorations: (state) => focusHighlightKey.getState(state)?.set,
          attributes: (state): Record<string, string> => (isOn(focusHighlightKey.getState(state)?.mode ?? "off") ? { class: FOCUS_MODE_CLASS } : {}),
        },
      }),
    ];
  },
});
