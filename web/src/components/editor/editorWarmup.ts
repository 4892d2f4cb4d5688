// The first manuscript editor of a page is slow to make: the script engine meets the editor's
// code for the first time. While the start screen shows, one is made out of sight, a step per
// idle turn, and thrown away, so that a project's first scene opens sooner.
import { Editor, createDocument } from "@tiptap/core";
import { EditorState } from "@tiptap/pm/state";
import { afterPaintTask } from "../../utils/nextTask";
import { createEditorExtensions } from "./editorExtensions";

const SAMPLE = Array.from(
  { length: 12 },
  (_, i) =>
    `<p style="text-align: left;">The ${i + 1}th morning came <em>grey and slow</em>, and “nobody” said a word; the <strong>kettle</strong> sang — once.</p>`,
).join("");

let started = false;

/** Starts the warm-up once per page; answers a stop, which ends it at once (before its next step). */
export function warmUpEditor(): () => void {
  if (started || typeof document === "undefined") return () => {};
  started = true;
  let editor: Editor | null = null;
  let host: HTMLElement | null = null;
  const steps: (() => void)[] = [
    // The spelling layer would start its checker: left out.
    () => void (editor = new Editor({ extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"), content: "" })),
    () => {
      host = document.createElement("div");
      host.setAttribute("aria-hidden", "true");
      host.style.cssText = "position:fixed;left:-10000px;top:0;width:600px;visibility:hidden;pointer-events:none";
      document.body.appendChild(host);
      editor!.mount(host);
    },
    // The document is parsed and given its state, but never shown: a change of the shown
    // document would make the editor's plug-in views anew, and not all of those are taken down
    // with the editor.
    () => {
      const doc = createDocument(SAMPLE, editor!.schema, editor!.options.parseOptions);
      EditorState.create({ doc, plugins: editor!.state.plugins });
    },
    () => void editor!.getHTML(),
  ];
  let at = 0;
  const finish = () => {
    cancel();
    at = steps.length;
    try {
      if (editor && !editor.isDestroyed) editor.destroy();
    } catch {
      // An editor stopped before it was mounted has nothing to take down.
    }
    host?.remove();
    editor = null;
    host = null;
  };
  const next = () => {
    try {
      steps[at++]!();
    } catch {
      at = steps.length;
    }
    if (at < steps.length) cancel = afterPaintTask(next);
    else finish();
  };
  let cancel = afterPaintTask(next, 500);
  return finish;
}
