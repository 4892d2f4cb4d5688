// A press in the editor's area outside the text itself (below the last line, in the margins
// beside it, above it) puts the caret in the text, as a page would: the browser alone would
// leave the focus where it was, and the keys typed next would go nowhere.
import { Selection } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";

// What takes its own presses inside the area.
const OWN_CONTROLS = "button, a, input, textarea, select, label, [contenteditable], [role=dialog], .continuation-card";

/** The caret for a press at (x, y) on `target`; null when the press is the text's or a control's own. */
export function caretForPress(view: EditorView, target: Element, x: number, y: number): Selection | null {
  if (view.dom.contains(target) || target.closest(OWN_CONTROLS)) return null;
  const { doc } = view.state;
  const box = view.dom.getBoundingClientRect();
  if (y >= box.bottom) return Selection.atEnd(doc);
  if (y < box.top) return Selection.atStart(doc);
  const left = Math.min(Math.max(x, box.left + 1), box.right - 1);
  const at = view.posAtCoords({ left, top: y });
  return at ? Selection.near(doc.resolve(at.pos)) : Selection.atEnd(doc);
}
