import { it } from "vitest";
import { readFileSync } from "node:fs";
import { Editor } from "@tiptap/core";
import { markdownCodec } from "../../services/project/markdown";
import { createEditorExtensions } from "./editorExtensions";
it("prof", () => {
  for (const f of ["/tmp/pl-250k.md", "/tmp/pl-1mb.md"]) {
    const html = markdownCodec.markdownToHtml(readFileSync(f, "utf8"));
    let t = performance.now();
    const ed = new Editor({ extensions: createEditorExtensions({ withViews: false }), content: "" });
    console.log(f, "make", performance.now() - t); t = performance.now();
    ed.commands.setContent(html, { emitUpdate: false });
    console.log(f, "setContent", performance.now() - t); t = performance.now();
    ed.storage.characterCount?.words?.();
    console.log(f, "words", performance.now() - t); t = performance.now();
    ed.destroy();
  }
}, 600000);
