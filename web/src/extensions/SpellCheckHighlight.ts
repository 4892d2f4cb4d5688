// The spelling marks: wavy underlines over the words the spell checker refused. The layer also
// feeds the checker: it starts the worker, sends the text blocks 400 ms after the last change
// (only changed ones reach the worker), starts afresh on a scene switch and rebuilds its marks
// whenever the findings change.
import type { Node as PMNode } from "@tiptap/pm/model";
import { type EditorState, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import { useEditorStore } from "../stores/editorStore";
import { decorationLayer } from "./decorationLayer";
import "./markers.css";
import { type ParagraphToCheck, useSpellCheckStore } from "../stores/spellCheckStore";

export const spellCheckHighlightKey = new PluginKey<DecorationSet>("spellCheckHighlight");

export const SPELL_CHECK_DEBOUNCE_MS = 400;
export const SCENE_SWITCH_RECHECK_MS = 100;

/** Every non-empty text block, keyed by its document position. */
export function paragraphsOf(doc: PMNode): ParagraphToCheck[] {
  const out: ParagraphToCheck[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    const text = node.textContent;
    if (text.trim() !== "") out.push({ key: String(pos), text, startPos: pos + 1 });
    return false;
  });
  return out;
}

function buildMarks(state: EditorState): DecorationSet {
  const { enabled, ready, misspelledWords, ignoredWords } = useSpellCheckStore.getState();
  if (!enabled || !ready) return DecorationSet.empty;
  const size = state.doc.content.size;
  const decorations: Decoration[] = [];
  for (const findings of misspelledWords.values()) {
    for (const { word, from, to } of findings) {
      const lower = word.toLowerCase();
      if (ignoredWords.has(lower) || from < 0 || to > size || from >= to) continue;
      let text: string;
      try {
        text = state.doc.textBetween(from, to);
      } catch {
        continue;
      }
      if (text.toLowerCase() !== lower) continue;
      decorations.push(Decoration.inline(from, to, { class: "spelling-marker", "data-spelling-word": word }, { word }));
    }
  }
  return DecorationSet.create(state.doc, decorations);
}

/** Sends the document's blocks to the checker on its own clock and refreshes the marks. */
class SpellCheckFeeder {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly unsubscribe: (() => void)[];

  constructor(private readonly view: EditorView) {
    useSpellCheckStore.getState().initWorker();
    this.unsubscribe = [
      useSpellCheckStore.subscribe((state, previous) => {
        if (state._version !== previous._version || state.enabled !== previous.enabled || state.ready !== previous.ready) {
          if (state.ready && !previous.ready) this.schedule(0);
          this.refresh();
        }
      }),
      useEditorStore.subscribe((state, previous) => {
        if (state.activeSceneId === previous.activeSceneId) return;
        useSpellCheckStore.getState().clearAll();
        this.schedule(SCENE_SWITCH_RECHECK_MS);
      }),
    ];
    this.schedule(SCENE_SWITCH_RECHECK_MS);
  }

  update(view: EditorView, previous: EditorState) {
    if (view.state.doc !== previous.doc) this.schedule(SPELL_CHECK_DEBOUNCE_MS);
  }

  destroy() {
    if (this.timer !== null) clearTimeout(this.timer);
    for (const stop of this.unsubscribe) stop();
  }

  private schedule(ms: number) {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.view.isDestroyed) return;
      void useSpellCheckStore.getState().checkParagraphs(paragraphsOf(this.view.state.doc));
    }, ms);
  }

  private refresh() {
    if (!this.view.isDestroyed) this.view.dispatch(this.view.state.tr.setMeta(spellCheckHighlightKey, true).setMeta("addToHistory", false));
  }
}

export const SpellCheckHighlight = decorationLayer("spellCheckHighlight", spellCheckHighlightKey, buildMarks, (view) => new SpellCheckFeeder(view));

/** The spelling marks covering a document position. */
export function spellCheckMarksAt(state: EditorState, pos: number): { from: number; to: number; word: string }[] {
  const set = spellCheckHighlightKey.getState(state) ?? DecorationSet.empty;
  return set.find(pos, pos).map((d) => ({ from: d.from, to: d.to, word: String((d.spec as { word?: string }).word ?? "") }));
}
