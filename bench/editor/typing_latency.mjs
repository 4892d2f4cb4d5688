// Typing latency in the real window: keystroke to painted frame, in a 10,000-word scene and in
// a 150,000-word manuscript (600 scenes) with continuous scroll on, beside a one-paragraph scene
// that shows what a frame costs on this display alone. A keystroke is due CADENCE_MS after the
// previous one, or as soon as the previous one has painted when that takes longer; its latency
// runs from when it was due to the end of the frame that shows it, so work that blocks the page
// (the 200 ms store write among it) counts against the keystroke that waits for it. Prints the
// figures of each run and, over BENCH_RUNS runs, the median and spread of each percentile and of
// the manuscript's ratio to the one-paragraph scene; asserts only that the typed text reached the store.
import assert from 'node:assert/strict';
import { launch } from '../../tests/e2e/lib/app.mjs';
import { RUNS, afterPaintSource, corpusParagraphs as corpus, scenesOf, spread, stats } from '../window/lib.mjs';

const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES ?? 300);
const CADENCE_MS = 40; // a fast typist: 25 keys a second

// Puts the manuscript into the editor store and opens the scene at `openIndex`.
async function loadManuscript(app, scenes, chapters, openIndex, minText = 1000) {
  await app.run(
    `const [scenes, chapters, openIndex, done] = arguments;
     (async () => {
     window.__proselane.editor.getState().reset();
     await new Promise((r) => setTimeout(r, 100));
     const e = window.__proselane.editor.getState();
     const now = new Date().toISOString();
     const chapterRecords = Array.from({ length: chapters }, (_, i) => ({ id: 'c' + i, partId: null, title: 'Chapter ' + (i + 1), chapterType: 'chapter', synopsis: '', status: 'draft', pov: null, timelineDate: null,
       tensionPlot: [], continuityFlags: [], continuityFacts: [], tone: [], anomalies: [], characterTracking: {}, createdAt: now, modifiedAt: now, _dirname: null }));
     const perChapter = Math.ceil(scenes.length / chapters);
     const sceneRecords = scenes.map((s, i) => ({ id: 's' + i, chapterId: 'c' + Math.floor(i / perChapter), title: 'Scene ' + (i + 1), content: s.html, synopsis: '', wordCount: s.words,
       status: 'draft', pov: null, locationId: null, timelineDate: null, timelineLabel: null, characters: [], purpose: [], narrativeBeats: [], continuityFlags: [], continuityFacts: [],
       order: i % perChapter, createdAt: now, modifiedAt: now, _filename: null, lastCursorPos: null }));
     e.loadProject({ chapters: chapterRecords, scenes: sceneRecords, savedActiveChapterId: sceneRecords[openIndex].chapterId, savedActiveSceneId: 's' + openIndex, continuousScrollEnabled: true });
     done(true);
     })();`,
    scenes,
    chapters,
    openIndex,
  );
  await app.waitFor(`const d = document.querySelector('[data-editor-scroll] .ProseMirror'); return !!d && !!d.editor && d.textContent.length > ${minText}`);
}

// Types KEYSTROKES characters in the middle of the open scene and gives the latencies. The page
// types on its own and the result is fetched when it is there, so that no one driver request
// lasts as long as the typing (on a loaded machine that outlasts the driver's request timeout).
async function measure(app) {
  await app.client.executeScript(
    `const [count, cadence] = arguments;
     window.__typingSamples = null;
     const dom = document.querySelector('[data-editor-scroll] .ProseMirror');
     const editor = dom.editor;
     editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2));
     editor.commands.focus(null, { scrollIntoView: true });
     ${afterPaintSource}
     const until = (t) => new Promise((r) => setTimeout(r, Math.max(0, t - performance.now())));
     (async () => {
       await afterPaint();
       const samples = [];
       let due = performance.now() + 50;
       for (let k = 0; k < count; k++) {
         due = Math.max(due, performance.now());
         await until(due);
         document.execCommand('insertText', false, k % 6 === 5 ? ' ' : 'q');
         await afterPaint();
         samples.push(performance.now() - due);
         due += cadence;
       }
       window.__typingSamples = samples;
     })();`,
    [KEYSTROKES, CADENCE_MS],
  );
  // Asked once a second: a question is a task in the page too.
  for (;;) {
    await new Promise((r) => setTimeout(r, 1000));
    const samples = await app.client.executeScript('return window.__typingSamples', []);
    if (samples) return samples;
  }
}

async function typedReachedStore(app, sceneId) {
  await new Promise((r) => setTimeout(r, 400));
  return app.client.executeScript(
    `const s = window.__proselane.editor.getState().scenes.find((x) => x.id === arguments[0]); return (s.content.match(/q/g) || []).length`,
    [sceneId],
  );
}

const app = await launch('bench-editor');
try {
  await app.client.setWindowRect(null, null, 1600, 900).catch(() => {});
  // Spell checking is on, as for the author; BENCH_SPELL_CHECK=0 measures without it.
  const spelling = process.env.BENCH_SPELL_CHECK !== '0';
  await app.waitFor(`return !!window.__proselane.spellCheck`);
  await app.client.executeScript(`window.__proselane.spellCheck.getState().setEnabled(${spelling})`, []);
  console.log(`spell checking: ${spelling ? 'on' : 'off'}`);
  const paragraphs = corpus(150_000);
  const small = scenesOf(paragraphs, 60, 1);
  const one = scenesOf(paragraphs, 10_000, 1);
  const book = scenesOf(paragraphs, 150_000, 600);
  const middle = Math.floor(book.length / 2);
  const words = book.reduce((a, s) => a + s.words, 0);
  const labels = {
    small: "one-paragraph scene, the display's own cost",
    scene: '10,000-word scene',
    book: `${words.toLocaleString('en')}-word manuscript, ${book.length} scenes, continuous scroll`,
  };
  const figures = { small: [], scene: [], book: [] };

  for (let run = 1; run <= RUNS; run++) {
    await loadManuscript(app, small, 1, 0, 10);
    // The checker starts with the editor; measure once it answers.
    if (spelling && run === 1) await app.waitFor(`return window.__proselane.spellCheck.getState().ready`, 60000);
    figures.small.push(stats(await measure(app)));

    await loadManuscript(app, one, 1, 0);
    const before = await typedReachedStore(app, 's0');
    figures.scene.push(stats(await measure(app)));
    assert.ok((await typedReachedStore(app, 's0')) - before >= KEYSTROKES * (5 / 6) - 1, 'typed text reached the store');

    await loadManuscript(app, book, 120, middle);
    const beforeBook = await typedReachedStore(app, 's' + middle);
    figures.book.push(stats(await measure(app)));
    assert.ok((await typedReachedStore(app, 's' + middle)) - beforeBook >= KEYSTROKES * (5 / 6) - 1, 'typed text reached the store');

    for (const key of Object.keys(figures)) console.log(`run ${run}, typing latency, ${labels[key]} (ms): ${JSON.stringify(figures[key].at(-1))}`);
  }

  console.log(`typing latency over ${RUNS} runs:`);
  for (const key of Object.keys(figures)) {
    for (const q of ['p50', 'p95', 'p99']) console.log(`  ${labels[key]}, ${q}: ${spread(figures[key].map((f) => Number(f[q])))}`);
  }
  for (const q of ['p50', 'p95']) {
    const ratios = figures.book.map((f, i) => Number(f[q]) / Number(figures.small[i][q]));
    const sorted = [...ratios].sort((a, b) => a - b);
    console.log(`  manuscript / one-paragraph scene, ${q}: median ${sorted[Math.floor(sorted.length / 2)].toFixed(2)} (${sorted[0].toFixed(2)}–${sorted.at(-1).toFixed(2)})`);
  }
} finally {
  await app.close();
}
