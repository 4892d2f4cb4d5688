// The first manuscript editor of a page is slow to make: the script engine meets the editor's
// code for the first time. While the start screen shows, one is made out of sight, a step per
// idle turn, and thrown away, so that a project's first scene opens sooner; a sample scene goes
// through the scene files' converters too.
import { Editor } from "@tiptap/core";
import { htmlToMarkdown, markdownToHtml } from "../../services/project/markdown";
import { afterPaintTask } from "../../utils/nextTask";
import { replaceDocument } from "./editorDocument";
import { EDITOR_CORE_EXTENSIONS, createEditorExtensions } from "./editorExtensions";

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
    // The first number formatted in a page loads the locale's data: the app bar's word count.
    () => void (150000).toLocaleString(),
    // Made unmounted (by default it would mount into a loose element of its own, a view that
    // its destroy never takes down). The spelling layer would start its checker: left out.
    () =>
      void (editor = new Editor({
        element: null,
        enableCoreExtensions: EDITOR_CORE_EXTENSIONS,
        extensions: createEditorExtensions().filter((e) => e.name !== "spellCheckHighlight"),
        content: "",
      })),
    () => {
      host = document.createElement("div");
      host.setAttribute("aria-hidden", "true");
      host.style.cssText = "position:fixed;left:-10000px;top:0;width:600px;visibility:hidden;pointer-events:none";
      document.body.appendChild(host);
      editor!.mount(host);
    },
    // A scene opened the way the manuscript editor opens one: parsed, given fresh state, drawn.
    () => replaceDocument(editor!, SAMPLE),
    () => void editor!.getHTML(),
    // The scene files' converters, which the open and the first save meet for the first time.
    () => void markdownToHtml(htmlToMarkdown(SAMPLE)),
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
