// The front matter of a printed book as a reader holds it: with Facing Pages on, the title page,
// the dedication and the epigraph open on right-hand pages, a blank left page before each where
// one is needed, the copyright page on the back of the title page; a blank page carries nothing.
// The book's ornaments (a fleuron under the chapter titles, a heart at the scene breaks) are
// drawn without the typesetter noting anything about the program's own markup in the dialog.
// Out through the export dialog's PDF button (a WebDriver element click), read back with poppler.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { exportedLine, importAsProject, launch, makeSandbox } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('book-front-matter');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const click = async (selector) => app.client.elementClick(elementId(await app.client.findElement('css selector', selector)));

const TITLE = 'Lantern Harbour';
const AUTHOR = 'Sam Writer';
const markdown = `# Chapter 1: The Quay

The boat came in at dawn and nobody was waiting on the quay.

\\* \\* \\*

Later the fog rolled in over the water and stayed there all night.

# Chapter 2: The Inn

She took the room above the kitchen, and the landlord said nothing.
`;
// Each front-matter section with the text that finds its page.
const FRONT = [
  { type: 'title-page', html: '', shows: 'by' },
  { type: 'copyright', html: '<p>Copyright 2026 Sam Writer. All rights reserved.</p>', shows: 'All rights reserved' },
  { type: 'dedication', html: '<p>For the keepers of the light.</p>', shows: 'keepers of the light' },
  { type: 'epigraph', html: '<p>The sea is the sea, and the lamp is the lamp.</p>', shows: 'the lamp is the lamp' },
];

const need = (command) =>
  assert.equal(spawnSync(command, ['-v'], { encoding: 'utf8' }).error?.code, undefined, `${command} (Debian package poppler-utils) is not installed`);
const pageCount = (pdf) => Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
const pageText = (pdf, n) => execFileSync('pdftotext', ['-f', String(n), '-l', String(n), pdf, '-'], { encoding: 'utf8' });
const squeeze = (t) => t.replace(/\s+/g, ' ').trim();
// Exports the book through the dialog's PDF button into `target`; gives the dialog's notes.
async function exportPdf(target) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await click('.export-option[data-format="pdf"]');
  const outcome = await app.waitFor(`
    const line = document.querySelector('.export-success');
    if (line && line.textContent.includes(${exportedLine('pdf')}) && !document.querySelector('.export-option[data-format="pdf"]').disabled) return { written: true };
    const alert = [...document.querySelectorAll('[role=alertdialog]')].map((d) => d.textContent).find((t) => /PDF export failed: /.test(t));
    return alert ? { written: false, failure: alert } : null;`, 180000);
  assert.ok(outcome.written, `the book is exported: ${outcome.failure}`);
  assert.ok(existsSync(target) && statSync(target).size > 0, `${path.basename(target)} is written`);
  return app.client.executeScript(`return document.querySelector('[data-testid="export-warnings"]')?.textContent ?? ''`, []);
}

let book;
let said;

before(async () => {
  need('pdftotext');
  need('pdfinfo');
  const md = path.join(sandbox.dir, 'lantern-harbour.md');
  writeFileSync(md, markdown);
  app = await launch('book-front-matter', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await importAsProject(app, md, TITLE, container);

  // The front matter in book order, an author, Facing Pages; a fleuron below each chapter title
  // and a heart at the scene break, both drawn shapes of the book's ornaments.
  const front = await app.client.executeScript(`const s = window.__proselane;
    s.editor.setState({ projectAuthor: ${JSON.stringify(AUTHOR)}, facingPages: true });
    for (const f of ${JSON.stringify(FRONT)}) {
      s.editor.getState().addSection('front', f.type);
      const id = s.editor.getState().frontMatter.at(-1).id;
      if (f.html) s.editor.getState().updateSectionContent(id, f.html, 8);
    }
    s.style.getState().setOverride('chapter_title', 'ornamentation', 'ornamentBelow', 'classic-fleuron');
    s.style.getState().setOverride('scene_break', 'ornamentation', 'ornament', 'romance-heart');
    return s.editor.getState().frontMatter.map((x) => x.type);`, []);
  assert.deepEqual(front.slice(-FRONT.length), FRONT.map((f) => f.type), 'the front matter is in the manuscript');

  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`, 15000);
  const pdf = path.join(out, 'lantern-harbour.pdf');
  said = await exportPdf(pdf);
  const count = pageCount(pdf);
  book = { pdf, count, texts: Array.from({ length: count }, (_, i) => pageText(pdf, i + 1)) };
  await app.screenshot('book-front-matter.png');
});

const pageOf = (shows) => book.texts.findIndex((t) => squeeze(t).includes(shows)) + 1;

test('with facing pages the title page, the dedication and the epigraph open on right-hand pages, the copyright page on the back of the title page', () => {
  const at = Object.fromEntries(FRONT.map((f) => [f.type, pageOf(f.shows)]));
  for (const f of FRONT) assert.ok(at[f.type] > 0, `the ${f.type} page is printed ("${f.shows}")`);
  assert.equal(squeeze(book.texts[0]), TITLE, 'the half-title page comes first');
  for (const type of ['title-page', 'dedication', 'epigraph']) assert.equal(at[type] % 2, 1, `the ${type} page is page ${at[type]}, a right-hand page`);
  assert.equal(at.copyright, at['title-page'] + 1, 'the copyright page is the back of the title page');
  assert.ok(at['title-page'] < at.copyright && at.copyright < at.dedication && at.dedication < at.epigraph, `in book order: ${JSON.stringify(at)}`);
  const chapter = pageOf('The boat came in at dawn');
  assert.ok(chapter > at.epigraph && chapter % 2 === 1, `the first chapter opens on page ${chapter}, a right-hand page after the epigraph`);
  // The pages as a printer lays them out: the half-title on page 1, its back blank; the title
  // page and its back, the copyright page; the dedication; a blank back, the epigraph; a blank
  // back, the first chapter.
  assert.deepEqual({ ...at, chapter }, { 'title-page': 3, copyright: 4, dedication: 5, epigraph: 7, chapter: 9 });
  const blank = book.texts.map((t, i) => [i + 1, t]).filter(([n, t]) => n < chapter && t.trim() === '').map(([n]) => n);
  assert.deepEqual(blank, [2, 6, 8], 'a blank left page before each right-hand opening that needs one, and no other');
});

test('a blank left page before a right-hand opening carries nothing: no running head, no folio', () => {
  const blanks = book.texts.map((t, i) => [i + 1, t]).filter(([n]) => n < pageOf('The boat came in at dawn') && ![1, ...FRONT.map((f) => pageOf(f.shows))].includes(n));
  assert.ok(blanks.length >= 3, `blank pages are put in: ${blanks.map(([n]) => n)}`);
  const printed = blanks.filter(([, t]) => t.trim() !== '').map(([n, t]) => `page ${n}: ${JSON.stringify(t.trim())}`);
  assert.deepEqual(printed, [], 'blank pages with text');
});

test('the dialog says nothing about the program\u2019s own markup: no deprecated function, no typesetter note', () => {
  assert.doesNotMatch(said, /deprecated|`path`|`curve`/, `the dialog's notes: ${JSON.stringify(said)}`);
  assert.doesNotMatch(said, /The typesetter noted/, `the dialog's notes: ${JSON.stringify(said)}`);
  // The ornaments are in the book all the same: the chapters and their words are printed.
  const all = squeeze(book.texts.join(' '));
  for (const piece of ['nobody was waiting on the quay', 'stayed there all night', 'the landlord said nothing']) assert.ok(all.includes(piece), `the PDF prints "${piece}"`);
});

test('a note on the author\u2019s own text is said in the author\u2019s words', async () => {
  // A number too long for any line, in the second chapter: it runs into the margin.
  const long = '1234567890'.repeat(12);
  await app.client.executeScript(`const e = window.__proselane.editor.getState();
    const inn = e.getScenesByChapter(e.chapters[1].id)[0];
    e.updateSceneContent(inn.id, inn.content + '<p>The ledger read ${long} in the landlord\u2019s hand.</p>', 20);
    return true;`, []);
  const notes = await exportPdf(path.join(out, 'lantern-harbour-ledger.pdf'));
  assert.match(notes, /A line of the text is wider than the page and runs into the margin: a very long word or web address that cannot be broken\./);
  assert.doesNotMatch(notes, /The typesetter noted|deprecated|hint:/, `the dialog's notes: ${JSON.stringify(notes)}`);
});
