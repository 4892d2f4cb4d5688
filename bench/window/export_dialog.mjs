// The export of the 150,000-word project (600 scenes in 120 chapters) through the export dialog,
// in the real window, as DOCX, EPUB or the typeset PDF, or as several of them in turn in one
// series (`docx,epub`: each run exports every format named, so that they meet the same machine,
// and the ratio of their medians is printed): for each export, the time from the click to
// the success line, the same from the save dialog's answer (the busy cursor gone), and the longest
// stretch in which the page could not answer input (the greatest gap between two turns of the
// event loop), over the whole export and once the save dialog has answered. The project is opened
// once; the exports follow one another in the same window, the first one the first of the
// program's life. For the PDF, each later export follows a one-scene edit. After each export the
// page is probed as long again at rest, so that stalls of a busy machine show beside the export's.
// Prints medians and the spread of the runs; asserts only that each file was written.
// BENCH_KEEP=DIR keeps the files written. BENCH_WORDS=62000 BENCH_CHAPTERS=50: a book of 62,000 words.
// usage: PROSELANE_BUILD=<build dir> xvfb-run -a dbus-run-session -- node bench/window/export_dialog.mjs [docx|epub|pdf|docx,epub]
import assert from 'node:assert/strict';
import { appendFileSync, copyFileSync, existsSync, mkdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox } from '../../tests/e2e/lib/app.mjs';
import { afterPaintSource, RUNS, inPage, spread, writeBenchProject } from './lib.mjs';

// BENCH_WORDS, BENCH_CHAPTERS and BENCH_SCENES give a book of another length (five scenes a chapter).
const WORDS = Number(process.env.BENCH_WORDS ?? 150_000);
const CHAPTERS = Number(process.env.BENCH_CHAPTERS ?? 120);
const SCENES = Number(process.env.BENCH_SCENES ?? CHAPTERS * 5);
const FORMATS = (process.argv[2] ?? 'docx').split(',');
for (const f of FORMATS) if (!['docx', 'epub', 'pdf'].includes(f)) throw new Error(`bench/window/export_dialog.mjs: no format "${f}" (docx, epub or pdf)`);
const FORMAT = FORMATS.join('-');
// The success line names the project's title.
const TITLE = 'Bench Novel';
// The start of the dialog's failure message of each format.
const FAILURE = { docx: 'DOCX export failed', epub: 'Export failed', pdf: 'PDF export failed' };

const sandbox = makeSandbox(`bench-${FORMAT}`);
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });
const projectDir = path.join(container, 'bench-novel');
const log = (text) => process.env.BENCH_VERBOSE && console.error(`${new Date().toISOString()} ${text}`);

// BENCH_BOOK=FILE keeps the book record the page sent with the first PDF export (the one
// bench_pdf_book typesets with PDF_BENCH_BOOK=FILE); BENCH_PDF_TIMINGS=FILE keeps the timing trace of
// the last export, as the engine's timing scopes record it.
const bookDump = path.join(sandbox.dir, 'book.json');
const app = await launch(`bench-${FORMAT}`, { PROSELANE_TEST_HOOKS: '1', ...(process.env.BENCH_BOOK ? { PROSELANE_BOOK_DUMP: bookDump } : {}), ...(process.env.BENCH_PDF_TIMINGS ? { PROSELANE_PDF_TIMINGS: process.env.BENCH_PDF_TIMINGS } : {}) }, { sandbox });
try {
  const words = await writeBenchProject(app, container, projectDir, { words: WORDS, scenes: SCENES, chapters: CHAPTERS });
  await inPage(
    app,
    `async (s, path) => {
       if (!(await s.persistence.getState().reopenProject(path))) throw new Error('the project did not open');
       // The page settles (its background work after the open done) before the exports.
       const tick = () => new Promise((r) => { const t = performance.now(); setTimeout(() => r(performance.now() - t), 20); });
       for (let calm = 0, waited = 0; calm < 10 && waited < 120000; ) { const ms = await tick(); waited += ms; calm = ms < 35 ? calm + 1 : 0; }
     }`,
    projectDir,
  );
  log('project written and opened');

  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
  await app.waitFor(`return !!document.querySelector('.export-option[data-format="${FORMATS[0]}"]')`, 60_000);

  const figures = Object.fromEntries(FORMATS.map((f) => [f, { whole: [], fromSave: [], blocked: [], rest: [], afterDialog: [] }]));
  for (let turn = 0; turn < RUNS * FORMATS.length; turn++) {
    const run = Math.floor(turn / FORMATS.length);
    const format = FORMATS[turn % FORMATS.length];
    const { whole, fromSave, blocked, rest, afterDialog } = figures[format];
    const name = `book-${run + 1}.${format}`;
    const target = path.join(out, name);
    appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
    if (format === 'pdf' && run > 0) {
      // A one-scene edit between two PDF exports, as an author makes one.
      await inPage(
        app,
        `async (s, run) => {
           const e = s.editor.getState();
           const scene = e.getScenesByChapter(e.chapters[7].id)[0];
           e.updateSceneContent(scene.id, scene.content + '<p>A line added in round ' + run + '.</p>', scene.wordCount + 5);
         }`,
        run,
      );
    }
    const r = await inPage(
      app,
      `async (s, name, format, label) => {
         ${afterPaintSource}
         await afterPaint();
         const button = document.querySelector('.export-option[data-format="' + format + '"]');
         // The success line names the project's title, the same for every export: the line of
         // an earlier export is marked, and only a line drawn since (or after it went) counts.
         const before = document.querySelector('.export-success');
         if (before) before.dataset.benchSeen = '1';
         let cleared = !before;
         const finished = () => {
           const line = document.querySelector('.export-success');
           if (!line) cleared = true;
           else if ((cleared || !line.dataset.benchSeen) && line.textContent.includes('"' + name + '"') && !button.disabled) return 'done';
           const alert = [...document.querySelectorAll('[role="alertdialog"], [role="dialog"]')].map((d) => d.textContent).find((t) => t.includes(label));
           return alert ? alert : null;
         };
         return await new Promise((resolve) => {
           let last = performance.now();
           let longest = 0;
           const start = last;
           const gaps = [];
           // The save dialog's busy cursor goes when the dialog has answered: the export proper.
           let dialog = 'asked';
           let answeredAt = null;
           let longestAfter = 0;
           const probe = () => {
             const t = performance.now();
             longest = Math.max(longest, t - last);
             if (t - last > 40) gaps.push([Math.round(last - start), Math.round(t - start)]);
             if (dialog === 'answered') longestAfter = Math.max(longestAfter, t - last);
             if (dialog === 'asked' && document.body.style.cursor === 'progress') dialog = 'open';
             else if (dialog === 'open' && document.body.style.cursor !== 'progress') (dialog = 'answered'), (answeredAt = t);
             last = t;
             const state = finished();
             if (state === null) setTimeout(probe, 4);
             else resolve({ state, ms: t - start, fromSave: t - (answeredAt ?? start), longest, longestAfter, gaps });
           };
           setTimeout(probe, 4);
           button.click();
         });
       }`,
      `${TITLE}.${format}`,
      format,
      FAILURE[format],
    );
    assert.equal(r.state, 'done', `the export finished: ${r.state}`);
    assert.ok(existsSync(target) && statSync(target).size > 0, `${name} was written`);
    whole.push(r.ms);
    fromSave.push(r.fromSave);
    blocked.push(r.longest);
    afterDialog.push(r.longestAfter);
    // The same probe with the page at rest for as long, so that the machine's own stalls show.
    const idle = await inPage(
      app,
      `async (s, ms) => {
         let last = performance.now();
         const start = last;
         let longest = 0;
         while (performance.now() - start < ms) {
           await new Promise((r) => setTimeout(r, 4));
           const t = performance.now();
           longest = Math.max(longest, t - last);
           last = t;
         }
         return longest;
       }`,
      r.ms,
    );
    rest.push(idle);
    if (process.env.BENCH_KEEP) copyFileSync(target, path.join(process.env.BENCH_KEEP, name));
    if (process.env.BENCH_BOOK && format === 'pdf' && run === 0) copyFileSync(bookDump, process.env.BENCH_BOOK);
    log(`${format} run ${run + 1}: ${r.ms.toFixed(1)} ms (${r.fromSave.toFixed(1)} ms from the save dialog's answer), longest gap ${r.longest.toFixed(1)} ms (${r.longestAfter.toFixed(1)} ms after the dialog, at rest ${idle.toFixed(1)} ms), ${statSync(target).size} bytes; gaps over 40 ms ${JSON.stringify(r.gaps)}`);
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
  for (const format of FORMATS) {
    const { whole, fromSave, blocked, rest, afterDialog } = figures[format];
    const what = `${format.toUpperCase()} export of the ${words.toLocaleString('en')}-word project`;
    if (format === 'pdf') {
      console.log(`${what} (${CHAPTERS} chapters, ${SCENES} scenes), the first after start-up, click to success: ${whole[0].toFixed(0)} ms`);
      console.log(`${what}, after a one-scene edit, click to success: ${spread(whole.slice(1))}`);
      console.log(`${what}, the first after start-up, from the save dialog's answer to success: ${fromSave[0].toFixed(0)} ms`);
      console.log(`${what}, after a one-scene edit, from the save dialog's answer to success: ${spread(fromSave.slice(1))}`);
    } else {
      console.log(`${what} (${CHAPTERS} chapters, ${SCENES} scenes), click to success: ${spread(whole)}`);
      console.log(`${what}, from the save dialog's answer to success: ${spread(fromSave)}`);
    }
    console.log(`${what}, longest time the page did not answer: ${spread(blocked)}`);
    console.log(`${what}, the same once the save dialog has answered: ${spread(afterDialog)}`);
    console.log(`the page at rest for as long, longest time it did not answer: ${spread(rest)}`);
  }
  for (const format of FORMATS.slice(1)) {
    const ratio = median(figures[FORMATS[0]].whole) / median(figures[format].whole);
    console.log(`${FORMATS[0].toUpperCase()} / ${format.toUpperCase()}, medians of click to success: ${ratio.toFixed(2)}`);
  }
} finally {
  await app.close();
}
