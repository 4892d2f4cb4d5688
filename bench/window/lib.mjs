// Shared parts of the real-window benchmarks: the corpus as scene HTML and the figures' summary.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chooseFolder } from '../../tests/e2e/lib/app.mjs';

export const RUNS = Number(process.env.BENCH_RUNS ?? 5);

/**
 * Page-side source of `afterPaint()`, which resolves once the page has painted (a frame, then a
 * message). Each channel is closed once used: an open port with a listener lives on, and
 * thousands of them slowed every later frame of the page by up to 10 ms.
 */
export const afterPaintSource =
  'const afterPaint = () => new Promise((r) => requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => { ch.port1.close(); r(); }; ch.port2.postMessage(0); }));';

// The corpus writer in the shared folder beside the checkout (or beside the folder of worktrees).
function corpusScript() {
  for (let dir = path.resolve(import.meta.dirname, '../..'); dir !== path.dirname(dir); dir = path.dirname(dir)) {
    const script = path.join(path.dirname(dir), 'shared/bench/corpus.py');
    if (existsSync(script)) return script;
  }
  throw new Error('bench/window: shared/bench/corpus.py is missing beside the checkout');
}

/** The shared corpus of `words` words as its paragraphs (headings and scene breaks left out). */
export function corpusParagraphs(words) {
  const out = path.join(mkdtempSync(path.join(os.tmpdir(), 'proselane-bench-window-')), 'corpus.md');
  execFileSync('python3', [corpusScript(), String(words), out]);
  return readFileSync(out, 'utf8').split(/\n\s*\n/).map((p) => p.trim()).filter((p) => p && !p.startsWith('#') && p !== '***' && p !== '* * *');
}

const escape = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const paragraphHtml = (p) => `<p style="text-align: left;">${escape(p).replace(/\*([^*]+)\*/g, '<em>$1</em>')}</p>`;

/** `scenes` scenes of whole paragraphs, together about `words` words: {html, words}. */
export function scenesOf(paragraphs, words, scenes) {
  const taken = [];
  let total = 0;
  for (const p of paragraphs) {
    if (total >= words) break;
    taken.push(p);
    total += p.split(/\s+/).length;
  }
  const out = [];
  for (let i = 0; i < scenes; i++) {
    const group = taken.slice(Math.floor((i * taken.length) / scenes), Math.floor(((i + 1) * taken.length) / scenes));
    if (group.length === 0) continue;
    out.push({ html: group.map(paragraphHtml).join(''), words: group.reduce((n, p) => n + p.split(/\s+/).length, 0) });
  }
  return out;
}

/** Median and spread (least, greatest) of the runs' figures, in ms. */
export function spread(values) {
  if (values.length === 0) return 'no runs';
  const s = [...values].sort((a, b) => a - b);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  return `median ${median.toFixed(1)} ms (${s[0].toFixed(1)}–${s[s.length - 1].toFixed(1)}, ${s.length} runs)`;
}

/** Mean and percentiles of one run's samples, in ms. */
export function stats(samples) {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const mean = s.reduce((a, b) => a + b, 0) / s.length;
  return { n: s.length, mean: mean.toFixed(2), p50: at(0.5).toFixed(2), p95: at(0.95).toFixed(2), p99: at(0.99).toFixed(2), max: s[s.length - 1].toFixed(2) };
}

/** Runs `body` (an async function of the page's stores) in the page and gives back its value. */
export async function inPage(app, body, ...args) {
  const r = await app.run(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     (${body})(window.__proselane, ...args).then((value) => done({ value }), (e) => done({ failure: String((e && e.stack) || e) }));`,
    ...args,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

/**
 * Makes the new window ready (its size, a long script timeout, the welcome screen, `container` as
 * the projects' folder) and writes the shared corpus of `words` words as the project "Bench Novel"
 * in `projectDir` through the program's own project store, in `scenes` scenes of `chapters`
 * chapters, and closes it. Gives the number of words written.
 */
export async function writeBenchProject(app, container, projectDir, { words = 150_000, scenes = 600, chapters = 120 } = {}) {
  await app.client.setWindowRect(null, null, 1600, 900).catch(() => {});
  await app.client.setTimeouts(undefined, undefined, 600_000);
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  const book = scenesOf(corpusParagraphs(words), words, scenes);
  await inPage(
    app,
    `async (s, scenes, chapters, path) => {
       const now = new Date().toISOString();
       const perChapter = Math.ceil(scenes.length / chapters);
       const chapterRecords = Array.from({ length: chapters }, (_, i) => ({ id: 'c' + i, partId: null, title: 'Chapter ' + (i + 1), chapterType: 'chapter', synopsis: '',
         status: 'draft', pov: null, timelineDate: null, tensionPlot: [], continuityFlags: [], continuityFacts: [], tone: [], anomalies: [], characterTracking: {},
         createdAt: now, modifiedAt: now, _dirname: null }));
       const sceneRecords = scenes.map((x, i) => ({ id: 's' + i, chapterId: 'c' + Math.floor(i / perChapter), title: 'Scene ' + (i + 1), content: x.html, synopsis: '',
         wordCount: x.words, status: 'draft', pov: null, locationId: null, timelineDate: null, timelineLabel: null, characters: [], purpose: [], narrativeBeats: [],
         continuityFlags: [], continuityFacts: [], order: i % perChapter, createdAt: now, modifiedAt: now, _filename: null, lastCursorPos: null }));
       s.onboarding.getState().dismissOnboarding?.();
       const ok = await s.persistence.getState().createProjectFromImport(
         { parts: [], chapters: chapterRecords, scenes: sceneRecords, frontMatter: [], backMatter: [], warnings: [] }, 'Bench Novel', path);
       if (!ok) throw new Error('the project was not created: ' + s.persistence.getState().saveError);
       await s.persistence.getState().closeProject();
     }`,
    book,
    chapters,
    projectDir,
  );
  return book.reduce((n, scene) => n + scene.words, 0);
}
