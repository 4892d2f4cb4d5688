// Spell checking of the generated 150,000-word novel through the store and the worker's handler
// (run on this thread): the first check of every paragraph, then the re-check after one
// paragraph changed, which sends that paragraph only. Prints the figures; asserts only results.
import aff from "dictionary-en/index.aff?raw";
import dic from "dictionary-en/index.dic?raw";
import { corpusParagraphs, novelRecords, WORDS } from "../novel";
import { setSpellWorkerFactory, type SpellWorkerLike } from "../../web/src/services/spelling/spellWorkerClient";
import { createSpellHandler, type SpellRequest } from "../../web/src/workers/spellProtocol";
import { type ParagraphToCheck, useSpellCheckStore } from "../../web/src/stores/spellCheckStore";

test("spelling: first check of the novel and the re-check of one edited paragraph", async () => {
  const sent: number[] = [];
  setSpellWorkerFactory(() => {
    const worker: SpellWorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage(request: SpellRequest) {
        if (request.type === "check") sent.push(request.paragraphs.length);
        queueMicrotask(() => void handle(request));
      },
      terminate() {},
    };
    const handle = createSpellHandler(() => ({ aff, dic }), (data) => worker.onmessage?.({ data }));
    return worker;
  });

  const started = performance.now();
  useSpellCheckStore.getState().initWorker();
  while (!useSpellCheckStore.getState().ready) await new Promise((r) => setTimeout(r, 5));
  const loadMs = performance.now() - started;

  const { scenes } = novelRecords(corpusParagraphs());
  let pos = 0;
  const paragraphs: ParagraphToCheck[] = [];
  for (const scene of scenes) {
    for (const html of (scene.content ?? "").split("</p>")) {
      const text = html.replace(/<[^>]+>/g, "");
      if (text.trim() === "") continue;
      paragraphs.push({ key: String(pos), text, startPos: pos + 1 });
      pos += text.length + 2;
    }
  }
  const words = paragraphs.reduce((n, p) => n + p.text.split(/\s+/).filter(Boolean).length, 0);

  let t = performance.now();
  await useSpellCheckStore.getState().checkParagraphs(paragraphs);
  const firstMs = performance.now() - t;

  const edited = paragraphs.map((p, i) => (i === 100 ? { ...p, text: `${p.text} Teh harbour slept.` } : p));
  t = performance.now();
  await useSpellCheckStore.getState().checkParagraphs(edited);
  const recheckMs = performance.now() - t;

  const findings = useSpellCheckStore.getState().misspelledWords;
  console.log(`dictionary load: ${loadMs.toFixed(0)} ms`);
  console.log(`first check: ${paragraphs.length} paragraphs, ${words} words (target ${WORDS}): ${firstMs.toFixed(0)} ms`);
  console.log(`re-check after a one-paragraph edit: ${sent.at(-1)} paragraph sent, ${recheckMs.toFixed(2)} ms`);
  expect(sent).toEqual([paragraphs.length, 1]);
  expect(findings.get(paragraphs[100]!.key)?.some((f) => f.word === "Teh")).toBe(true);
});
