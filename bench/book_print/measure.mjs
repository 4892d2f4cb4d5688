// How evenly the 150,000-word corpus book (600 scenes in 120 chapters) is set on its pages: the
// project is written and opened as the window benchmarks do, Facing Pages switched on, and the
// book exported as PDF through the export dialog in the built-in design; then poppler reads the
// pages. Counted inside each chapter, leaving out its opening page and its last page:
// - spreads that end on different lines: a left (even) page and the right page facing it whose
//   last body baselines differ by more than 0.5 pt;
// - pages that end short: the last body baseline above the deepest one of any such page by more
//   than half the line pitch (the most common step between two baselines);
// each over all those pages and again over those of body paragraphs only (no scene break, no
// scene title).
// A count, not a time: no runs, no pinning to cores.
// BOOK_PRINT_PDF=FILE measures a PDF written before (no window); BENCH_KEEP=DIR keeps the export.
// usage: PROSELANE_BUILD=<build dir> xvfb-run -a dbus-run-session -- node bench/book_print/measure.mjs
import assert from 'node:assert/strict';
import { appendFileSync, copyFileSync, existsSync, mkdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { FACING_MARGINS, bodyRows, readPages } from './pages.mjs';

const CHAPTERS = 120;
const SCENES = 600;
// Two baselines closer than this are on one line.
const SAME_LINE = 0.5;

async function exportThroughDialog() {
  const { launch, makeSandbox } = await import('../../tests/e2e/lib/app.mjs');
  const { inPage, writeBenchProject } = await import('../window/lib.mjs');
  const sandbox = makeSandbox('bench-book-print');
  const container = path.join(sandbox.dir, 'books');
  const projectDir = path.join(container, 'bench-novel');
  const target = path.join(sandbox.dir, 'out', 'bench-novel.pdf');
  mkdirSync(path.dirname(target), { recursive: true });
  mkdirSync(container, { recursive: true });
  const app = await launch('bench-book-print', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  try {
    const words = await writeBenchProject(app, container, projectDir, { scenes: SCENES, chapters: CHAPTERS });
    await inPage(app, `async (s, path) => {
      if (!(await s.persistence.getState().reopenProject(path))) throw new Error('the project did not open');
      s.editor.getState().updateFacingPages(true);
    }`, projectDir);
    assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
    await app.waitFor(`return !!document.querySelector('.export-option[data-format="pdf"]')`, 60_000);
    appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
    const button = await app.client.findElement('css selector', '.export-option[data-format="pdf"]');
    await app.client.elementClick(button['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(button)[0]);
    const name = path.basename(target);
    const outcome = await app.waitFor(`
      const line = document.querySelector('.export-success');
      if (line && line.textContent.includes('Successfully exported "Bench Novel.pdf"')) return 'written';
      return [...document.querySelectorAll('[role=alertdialog] .ui-dialog-message')].map((d) => d.textContent).find((t) => t.startsWith('PDF export failed')) ?? null;`, 1_800_000);
    assert.equal(outcome, 'written', 'the PDF export');
    assert.ok(existsSync(target) && statSync(target).size > 0, `${name} is written`);
    if (process.env.BENCH_KEEP) copyFileSync(target, path.join(process.env.BENCH_KEEP, name));
    return { pdf: target, words };
  } finally {
    await app.close();
  }
}

const mode = (values) => {
  const counts = new Map();
  for (const v of values) counts.set(v, (counts.get(v) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0]?.[0];
};

/** The figures of one PDF of the corpus book (5.5 x 8.5 in, facing pages). */
function measure(pdf) {
  const pages = readPages(pdf, FACING_MARGINS['5.5x8.5']);
  const rows = pages.map((p) => bodyRows(p));
  const text = rows.map((r) => r.map((x) => x.text).join(' '));
  // Chapter k opens on the first page after chapter k - 1's whose body shows "Chapter k:".
  const opens = [];
  for (let k = 1, from = 0; k <= CHAPTERS; k++) {
    const at = text.findIndex((t, i) => i >= from && new RegExp(`\\bchapter\\s+${k}\\s*:`, 'i').test(t));
    assert.ok(at >= 0, `chapter ${k} opens on some page`);
    opens.push(at);
    from = at + 1;
  }
  const interior = new Map(); // page index -> chapter
  opens.forEach((open, k) => {
    let last = (k + 1 < opens.length ? opens[k + 1] : pages.length) - 1;
    while (last > open && rows[last].length === 0) last--;
    for (let i = open + 1; i < last; i++) interior.set(i, k + 1);
  });
  const lastBaseline = (i) => rows[i].at(-1).baseline;
  const inside = [...interior.keys()].filter((i) => rows[i].length > 0);
  const pitch = mode(inside.flatMap((i) => rows[i].slice(1).map((r, j) => Math.round((r.baseline - rows[i][j].baseline) * 100) / 100)));
  const full = Math.max(...inside.map(lastBaseline));
  // A page of body paragraphs only: its text starts where most pages' does, and each step from
  // one baseline to the next is at least the line pitch and less than one and a half of it (a
  // scene break, which has no text, leaves a wider gap; a scene title, a narrower step).
  const top = mode(inside.map((i) => rows[i][0].baseline));
  const broken = new Set(inside.filter((i) => Math.abs(rows[i][0].baseline - top) > SAME_LINE
    || rows[i].slice(1).some((r, j) => { const step = r.baseline - rows[i][j].baseline; return step < pitch - 0.05 || step > 1.5 * pitch; })));
  const figures = (set) => {
    const short = set.filter((i) => lastBaseline(i) < full - pitch / 2);
    // Spreads: page numbers n (even, left) and n + 1 (right), that is indices i and i + 1 with i odd.
    const spreads = set.filter((i) => i % 2 === 1 && interior.get(i + 1) === interior.get(i) && set.includes(i + 1));
    const uneven = spreads.filter((i) => Math.abs(lastBaseline(i) - lastBaseline(i + 1)) > SAME_LINE);
    const lineApart = spreads.filter((i) => Math.abs(lastBaseline(i) - lastBaseline(i + 1)) >= pitch / 2);
    const linesShort = short.map((i) => Math.round((full - lastBaseline(i)) / pitch));
    return {
      pages: set.length,
      spreads: spreads.length,
      uneven: uneven.length,
      lineApart: lineApart.length,
      unevenPages: uneven.map((i) => `${i + 1}/${i + 2}`),
      short: short.length,
      shortPages: short.map((i, k) => `${i + 1} (${linesShort[k]})`),
      linesShort: [...new Set(linesShort)].sort((a, b) => a - b).map((n) => `${n}: ${linesShort.filter((x) => x === n).length}`),
    };
  };
  return {
    pages: pages.length,
    blank: rows.filter((r) => r.length === 0).length,
    areaBottom: Math.round((pages[0].height - FACING_MARGINS['5.5x8.5'].bottom) * 100) / 100,
    pitch,
    full,
    all: figures(inside),
    plain: figures(inside.filter((i) => !broken.has(i))),
  };
}

const given = process.env.BOOK_PRINT_PDF;
const { pdf, words } = given ? { pdf: given, words: null } : await exportThroughDialog();
const m = measure(pdf);
const what = words ? `the ${words.toLocaleString('en')}-word corpus book (${CHAPTERS} chapters, ${SCENES} scenes)` : path.basename(pdf);
console.log(`${what}, built-in design, facing pages: ${m.pages} pages, ${m.blank} blank, ${m.all.pages} inside chapters (neither opening nor last page), ${m.plain.pages} of them body paragraphs only`);
console.log(`line pitch ${m.pitch} pt; deepest last baseline ${m.full} pt (line bottoms as poppler reads them; the text area ends at ${m.areaBottom} pt)`);
for (const [label, f] of [['inside chapters', m.all], ['inside chapters, pages of body paragraphs only', m.plain]]) {
  console.log(`${label}: spreads ending on different lines: ${f.uneven} of ${f.spreads} (last baselines more than ${SAME_LINE} pt apart; half a line or more apart: ${f.lineApart})`);
  console.log(`${label}: pages ending short (last baseline more than half a line above the deepest): ${f.short} of ${f.pages}; lines short (lines: pages) ${f.linesShort.join(', ') || 'none'}`);
  if (process.env.BENCH_VERBOSE) console.log(`${label}: uneven spreads: ${f.unevenPages.join(' ')}\n${label}: short pages (lines): ${f.shortPages.join(' ')}`);
}
