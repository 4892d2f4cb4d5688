// What the page allocates while an author types into a scene of 15,000 paragraphs (about 2 MB),
// the whole page mounted in jsdom with a stand-in program: BENCH_KEYS keys (50), one every
// BENCH_CADENCE_MS (200), with the autosave, the journal and the index builds after each save,
// sampled by V8's heap profiler with the objects already collected counted too. Prints the bytes
// per key and the functions of the page that allocated most, with what they called (the view's
// watcher reads computed styles, which in jsdom cost what WebKit's do not; it is listed apart).
// A guide to what grows with the scene: jsdom is not WebKit, whose own figures `window/large_scene.mjs`
// gives with BENCH_PROFILE=1 BENCH_GC=1.
import { act, render } from "@testing-library/react";
import { writeFileSync } from "node:fs";
import { Session } from "node:inspector/promises";
import { expect, it } from "vitest";
import { WrappedApp } from "../../web/src/App";
import { createChapterRecord, createSceneRecord } from "../../web/src/services/project/manuscript";
import { useEditorStore } from "../../web/src/stores/editorStore";
import { usePersistenceStore } from "../../web/src/stores/persistenceStore";
import { installFakeHostkit } from "../../web/src/test/fakeHostkit";
import { fakeStores } from "../../web/src/test/fakeStore";

(globalThis as { CSS?: { escape(s: string): string } }).CSS ??= { escape: (s: string) => s.replace(/["\\\]\[]/g, "\\$&") };
const KEYS = Number(process.env.BENCH_KEYS ?? 50);
const CADENCE_MS = Number(process.env.BENCH_CADENCE_MS ?? 200);
const PARAGRAPHS = 15_000;
const turn = (ms: number) => act(() => new Promise<void>((r) => setTimeout(r, ms)));

interface ProfileNode {
  callFrame: { functionName: string; url: string; lineNumber: number };
  selfSize: number;
  children: ProfileNode[];
}

it("allocation while typing in a long scene", async () => {
  const html = Array.from({ length: PARAGRAPHS }, (_, i) => `<p>Paragraph ${i} of the long scene, with words of prose that run on for a while as a novel's do, and a word more ${i}.</p>`).join("");
  const host = installFakeHostkit();
  fakeStores(host);
  useEditorStore.getState().loadProject({
    chapters: [createChapterRecord({ id: "c1", title: "One" })],
    scenes: [createSceneRecord({ id: "s1", chapterId: "c1", order: 0, content: html })],
    savedActiveChapterId: "c1",
    savedActiveSceneId: "s1",
  });
  usePersistenceStore.setState({ projectHandle: "/books/long" });
  useEditorStore.setState({ activeView: "write", activeChapterId: "c1", activeSceneId: "s1" });
  render(<WrappedApp />);
  const editorOf = () => (document.querySelector("[data-editor-scroll] .ProseMirror") as { editor?: import("@tiptap/core").Editor } | null)?.editor;
  // The scene is in once the editor holds all its paragraphs.
  for (let t = 0; t < 4000 && editorOf()?.state.doc.childCount !== PARAGRAPHS; t++) await turn(5);
  const editor = editorOf()!;
  expect(editor.state.doc.childCount).toBe(PARAGRAPHS);
  const type = (ch: string) => act(() => void editor.view.dispatch(editor.view.state.tr.insertText(ch, editor.view.state.selection.from).scrollIntoView()));
  act(() => void editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2)));
  // The work after the open (its first save, the first index build) done before the sampling.
  const saved = usePersistenceStore.getState().lastSavedAt;
  type("x");
  for (let t = 0; t < 600 && usePersistenceStore.getState().lastSavedAt === saved; t++) await turn(100);
  expect(usePersistenceStore.getState().lastSavedAt).not.toBe(saved);
  await turn(5000);

  const session = new Session();
  session.connect();
  await session.post("HeapProfiler.enable");
  await session.post("HeapProfiler.startSampling", { samplingInterval: 4096, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true } as never);
  const text = "the quick brown fox jumps over the lazy dog ";
  for (let k = 0; k < KEYS; k++) {
    type(text[k % text.length]!);
    await turn(CADENCE_MS);
  }
  await turn(1500);
  const { profile } = (await session.post("HeapProfiler.stopSampling")) as unknown as { profile: { head: ProfileNode } };
  session.disconnect();
  // BENCH_PROFILE_OUT=file: the sampled profile written out as a .heapprofile (DevTools reads it).
  if (process.env.BENCH_PROFILE_OUT) writeFileSync(process.env.BENCH_PROFILE_OUT, JSON.stringify(profile));

  const name = (n: ProfileNode) => `${n.callFrame.functionName || "(anonymous)"} ${n.callFrame.url.replace(/.*\/(web\/src|node_modules)\//, "")}:${n.callFrame.lineNumber + 1}`;
  const own = new Map<string, number>();
  let all = 0;
  let watcher = 0;
  // Each function of the page with the bytes allocated below it (counted once per stack).
  const walk = (n: ProfileNode, stack: Set<string>, inWatcher: boolean): number => {
    const k = name(n);
    const isWatcher = inWatcher || (n.callFrame.functionName === "scrollParent" && n.callFrame.url.includes("windowedViews"));
    let sub = n.selfSize;
    const added = !stack.has(k);
    if (added) stack.add(k);
    for (const c of n.children) sub += walk(c, stack, isWatcher);
    if (added) {
      stack.delete(k);
      if (!n.callFrame.url.includes("node_modules") && n.callFrame.url.includes("/src/")) own.set(k, (own.get(k) ?? 0) + sub);
    }
    all += n.selfSize;
    if (isWatcher) watcher += n.selfSize;
    return sub;
  };
  walk(profile.head, new Set(), false);
  const mb = (b: number) => (b / 1e6).toFixed(2);
  console.log(`allocated while typing ${KEYS} keys, one every ${CADENCE_MS} ms: ${mb(all)} MB (${mb(all / KEYS)} MB a key); of it jsdom's computed styles for the view's watcher ${mb(watcher)} MB`);
  console.log("the page's functions by what they and their callees allocated (MB):");
  for (const [k, v] of [...own].sort((a, b) => b[1] - a[1]).slice(0, 30)) console.log(`  ${mb(v)} ${k}`);
}, 600000);
