// What each of the manuscript editor's plug-ins costs a letter typed into the middle of a long
// scene (BENCH_BLOCKS paragraphs of about 310 characters, 15,500: 4.8 MB), in jsdom with the
// windowed views: per plug-in, its state's step, its appended transactions, its decorations and its
// view's update, in ms and calls a key and in KB a key allocated below it (V8's heap sampling, the
// objects already collected counted too), over BENCH_KEYS letters (200) after 50 unmeasured.
// BENCH_FOCUS=paragraph|sentence types in focus mode, BENCH_FIND=term with the find open on it,
// BENCH_SPELL=0 leaves the spelling layer out. A guide to what grows with the scene: jsdom's V8 is
// not the window's JavaScriptCore (`window/large_scene.mjs` with BENCH_PROFILE=1 times the same parts there).
import { Editor } from "@tiptap/core";
import { Session } from "node:inspector/promises";
import { it } from "vitest";
import { replaceDocument } from "../../web/src/components/editor/editorDocument";
import { createEditorExtensions } from "../../web/src/components/editor/editorExtensions";
import { searchHighlightKey } from "../../web/src/extensions/SearchHighlight";
import { useEditorStore } from "../../web/src/stores/editorStore";
import { useFindReplaceStore } from "../../web/src/stores/findReplaceStore";

const BLOCKS = Number(process.env.BENCH_BLOCKS ?? 15_500);
const KEYS = Number(process.env.BENCH_KEYS ?? 200);

interface ProfileNode {
  callFrame: { functionName: string };
  selfSize: number;
  children: ProfileNode[];
}
interface Part {
  n: number;
  ms: number;
  frame: string;
}

it("each plug-in's part of a letter in a long scene", async () => {
  useEditorStore.setState({ focusHighlight: process.env.BENCH_FOCUS ?? "off" } as never);
  const paragraph = (i: number) =>
    `<p>Paragraph ${i} of the long scene, with words of prose that run on for a while as a novel's do, and a word more, and more of the same words again to fill the line out to a paragraph's length, so that the scene is as long as the one of five megabytes the window's benchmark types into ${i}.</p>`;
  const element = document.createElement("div");
  document.body.appendChild(element);
  const spell = process.env.BENCH_SPELL !== "0";
  const editor = new Editor({ element, extensions: createEditorExtensions().filter((e) => spell || e.name !== "spellCheckHighlight"), content: "" });
  replaceDocument(editor, Array.from({ length: BLOCKS }, (_, i) => paragraph(i)).join(""));

  // Each part wrapped in a function of its own name, which the heap profile's stacks show.
  const parts = new Map<string, Part>();
  const wrap = <F extends (...a: never[]) => unknown>(name: string, fn: F): F => {
    const part: Part = { n: 0, ms: 0, frame: `W_${parts.size}` };
    parts.set(name, part);
    const make = new Function("fn", "part", `return function ${part.frame}(...a) { const t = performance.now(); try { return fn.apply(this, a); } finally { part.ms += performance.now() - t; part.n++; } }`);
    return make(fn, part) as F;
  };
  const label = (key: string) => key.replace(/\$\d*$/, "");
  const { view } = editor;
  for (const field of (editor.state as unknown as { config: { fields: { name: string; apply: (...a: never[]) => unknown }[] } }).config.fields) {
    field.apply = wrap(`state: ${label(field.name)}`, field.apply);
  }
  for (const plugin of editor.state.plugins) {
    const spec = plugin.spec as { appendTransaction?: (...a: never[]) => unknown };
    const key = label((plugin as unknown as { key: string }).key);
    if (spec.appendTransaction) spec.appendTransaction = wrap(`appendTransaction: ${key}`, spec.appendTransaction);
    const props = plugin.props as { decorations?: (...a: never[]) => unknown };
    if (props.decorations) props.decorations = wrap(`decorations: ${key}`, props.decorations);
  }
  (view as unknown as { pluginViews: { update?: (...a: never[]) => unknown; constructor: { name: string } }[] }).pluginViews.forEach((pv, i) => {
    if (pv.update) pv.update = wrap(`view update: ${i} ${pv.constructor.name}`, pv.update);
  });
  const whole = { apply: wrap("the state's step (all of it)", (tr: never) => view.state.applyTransaction(tr)), update: wrap("the view's update (all of it)", (s: never) => view.updateState(s)) };

  if (process.env.BENCH_FIND) {
    useFindReplaceStore.setState({ isOpen: true, searchTerm: process.env.BENCH_FIND });
    view.dispatch(view.state.tr.setMeta(searchHighlightKey, true));
  }
  editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2));
  const text = "the quick brown fox jumps over the lazy dog ";
  const type = (ch: string) => {
    const tr = view.state.tr.insertText(ch, view.state.selection.from).scrollIntoView();
    whole.update((whole.apply(tr as never) as { state: never }).state);
  };
  for (let k = 0; k < 50; k++) type(text[k % text.length]!);
  for (const part of parts.values()) (part.n = 0), (part.ms = 0);

  const session = new Session();
  session.connect();
  await session.post("HeapProfiler.enable");
  await session.post("HeapProfiler.startSampling", { samplingInterval: 1024, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true } as never);
  for (let k = 0; k < KEYS; k++) type(text[k % text.length]!);
  const { profile } = (await session.post("HeapProfiler.stopSampling")) as unknown as { profile: { head: ProfileNode } };
  session.disconnect();

  // The bytes below each part's frame, counted once per stack.
  const bytes = new Map<string, number>();
  let all = 0;
  const walk = (node: ProfileNode, open: Set<string>) => {
    const frame = node.callFrame.functionName;
    const opened = frame.startsWith("W_") && !open.has(frame);
    if (opened) open.add(frame);
    all += node.selfSize;
    for (const f of open) bytes.set(f, (bytes.get(f) ?? 0) + node.selfSize);
    for (const child of node.children) walk(child, open);
    if (opened) open.delete(frame);
  };
  walk(profile.head, new Set());
  const kb = (b: number) => (b / KEYS / 1024).toFixed(1);
  console.log(`${editor.state.doc.childCount} blocks, ${(editor.state.doc.content.size / 1e6).toFixed(1)} M positions; ${KEYS} letters, ${kb(all)} KB a key allocated in all`);
  console.log("   ms/key  calls/key  KB/key  part");
  for (const [name, part] of [...parts].sort((a, b) => b[1].ms - a[1].ms)) {
    if (part.n === 0 || part.ms / KEYS < 0.005) continue;
    console.log(`${(part.ms / KEYS).toFixed(3).padStart(9)} ${(part.n / KEYS).toFixed(1).padStart(10)} ${kb(bytes.get(part.frame) ?? 0).padStart(7)}  ${name}`);
  }
  editor.destroy();
}, 600_000);
