// The printed book as a reader holds it: a manuscript imported, Facing Pages switched on in the
// project settings, the body in Garamond with drop caps, out through the export dialog as PDF and
// read back page by page with poppler: punctuation after italic, bold and linked words, a chapter
// whose first paragraph is one word, a running head with an apostrophe, blank left pages before
// right-hand chapter openings, the baselines of full pages at the line pitch and one paragraph step, each chapter's first word
// whole under its drop cap. BOOK_PRINT_KEEP=DIR keeps the PDFs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { exportedLine, importAsProject, launch, makeSandbox } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';
import { FACING_MARGINS, bodyRows, readPages } from '../../bench/book_print/pages.mjs';

// Each check is named for the fault it guards against.
const check = (_name, title, body) => test(title, body);

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('book-print');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const find = async (selector, using = 'css selector') => elementId(await app.client.findElement(using, selector));
const click = async (selector, using) => app.client.elementClick(await find(selector, using));

// Plain sentences for the body; none holds a chapter's first word, a marker below or a number.
const SENTENCES = [
  'The tide turned before the bells had finished ringing across the water.',
  'Nobody on the quay looked up from the nets they were mending.',
  'A gull stood on the bollard and watched the boats come in one after another.',
  'The lamps along the harbour wall were lit one by one as the light went.',
  'Somewhere a door banged twice and then was still.',
  'She counted the steps down to the water and lost count somewhere past forty.',
  'The wind came round to the east and brought the smell of rain with it.',
  'He had not written in a month, and she had stopped looking for the post.',
  'There were more boats in the bay than anyone could remember seeing at this time of year.',
  'The fishmonger swore at the cat and then gave it the head of a mackerel.',
  'By the chapel the road narrowed to a track and the track to a path.',
  'It was colder than it had any right to be so late in the spring.',
];
const SHAPES = [3, 1, 5, 2, 4, 6, 2, 3, 1, 4];
// `count` paragraphs of the sentences above, of one to six sentences each, from `seed` on.
function paragraphs(count, seed) {
  const list = [];
  for (let i = 0, at = seed; i < count; i++) {
    const n = SHAPES[(i + seed) % SHAPES.length];
    const p = [];
    for (let k = 0; k < n; k++) p.push(SENTENCES[at++ % SENTENCES.length]);
    list.push(p.join(' '));
  }
  return list;
}

// Punctuation right after marked words: the printed text each must give.
const MARKED = [
  { mark: ';', source: 'She had read *Persuasion*; he had read **nothing**; they had both read [the notice](https://example.com/notice); the tide did not care.', printed: ['Persuasion;', 'nothing;', 'the notice;'] },
  { mark: ',.:', source: 'The list ran *salt*, **rope**, [tar](https://example.com/tar): *oakum*. Then **pitch**. And [twine](https://example.com/twine), last of all.', printed: ['salt,', 'rope,', 'tar:', 'oakum.', 'pitch.', 'twine,'] },
  { mark: '?!)', source: 'Then (as she could, *quietly*) she asked: *why*? He said **now**! (She read [the tides](https://example.com/tides)) and went.', printed: ['quietly)', 'why?', 'now!', 'tides)'] },
];
// Markers of the text round the scene break and of the block quote: pages holding them are not
// full body pages.
const BEFORE_BREAK = 'The kettle sang on the stove until the coals went grey.';
const AFTER_BREAK = 'Morning found the yard white with frost.';
const QUOTE = ['Of all the lanterns of the drowned,', 'the last goes out at dawn.'];

const TITLE = 'Harbour Lights';
const CHAPTERS = [
  { title: 'The Harbour', first: 'Evening', body: ['Evening came down over the harbour like a held breath, and the boats lay still at their moorings.', ...MARKED.map((m) => m.source), ...paragraphs(18, 0), `> ${QUOTE[0]}\n> ${QUOTE[1]}`, ...paragraphs(12, 5)] },
  { title: 'The Cellar', first: 'Darkness', body: ['Darkness.', 'Then a match flared, and the cellar steps came up out of the black one at a time.', 'She went down them slowly, counting.'] },
  { title: "Ketter's Cross", first: 'Whole', body: ['Whole days went by before the carrier came over the hill with the news from the town.', ...paragraphs(30, 3), BEFORE_BREAK, '* * *', AFTER_BREAK, ...paragraphs(20, 7)] },
  { title: 'The Lantern', first: 'Quietly', body: ['Quietly, without a word to the others, he took the lantern down from its hook.', 'The wick was dry.'] },
  { title: 'The Inn', first: 'Upstairs', body: ['Upstairs the floorboards creaked under somebody who did not want to be heard.', ...paragraphs(24, 2)] },
];
const markdown = CHAPTERS.map((c, i) => `# Chapter ${i + 1}: ${c.title}\n\n${c.body.join('\n\n')}\n`).join('\n');
// The chapter left out of the first export, so that the other checks do not wait on its fault.
const ONE_WORD = CHAPTERS.findIndex((c) => c.body[0] === 'Darkness.');

const words = (t) => t.replace(/-\n/g, '').replace(/\s+/g, ' ').trim();
const apostrophes = (t) => t.replace(/\u2019/g, "'");
const pageCount = (pdf) => Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
const pageText = (pdf, n) => execFileSync('pdftotext', ['-f', String(n), '-l', String(n), pdf, '-'], { encoding: 'utf8' });
const need = (command, args, what) =>
  assert.equal(spawnSync(command, args, { encoding: 'utf8' }).error?.code, undefined, `${what} is not installed; the book print test needs it`);

// One exported book as the readers see it: its pages' text (pdftotext -f N -l N), their lines
// with boxes (pdftotext -bbox-layout), and where each of its chapters opens and ends.
function readBook(pdf, chapters) {
  need('pdftotext', ['-v'], 'pdftotext (Debian package poppler-utils)');
  need('pdfinfo', ['-v'], 'pdfinfo (Debian package poppler-utils)');
  need('pdffonts', ['-v'], 'pdffonts (Debian package poppler-utils)');
  const count = pageCount(pdf);
  const texts = Array.from({ length: count }, (_, i) => pageText(pdf, i + 1));
  const pages = readPages(pdf, FACING_MARGINS['5.5x8.5']);
  assert.equal(pages.length, count, 'poppler reads every page');
  const headingOf = (c) => new RegExp(`chapter ${c.number}:\\s+${apostrophes(c.title).replace(/'/g, "'?").replace(/ /g, '\\s+')}`, 'i');
  const opens = chapters.map((c) => {
    const at = pages.findIndex((p) => headingOf(c).test(apostrophes(p.body.map((l) => l.text).join(' '))));
    assert.ok(at >= 0, `the heading of chapter ${c.number} ("${c.title}") is printed`);
    return at + 1;
  });
  // A chapter runs from its opening page to the last page with body text before the next opening.
  const spans = chapters.map((c, i) => {
    const next = i + 1 < chapters.length ? opens[i + 1] : count + 1;
    let last = next - 1;
    while (last > opens[i] && pages[last - 1].body.length === 0) last--;
    return { ...c, open: opens[i], last };
  });
  return { pdf, count, texts, pages, chapters: spans };
}

// Exports the book through the dialog's PDF button into `target`; gives the written file, or the
// dialog's failure text.
async function exportPdf(target) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await click('.export-option[data-format="pdf"]');
  const name = path.basename(target);
  const outcome = await app.waitFor(`
    const line = document.querySelector('.export-success');
    if (line && line.textContent.includes(${exportedLine('pdf')}) && !document.querySelector('.export-option[data-format="pdf"]').disabled) return { written: true };
    const alert = [...document.querySelectorAll('[role=alertdialog] .ui-dialog-message')].map((d) => d.textContent).find((t) => t.startsWith('PDF export failed: '));
    return alert ? { written: false, failure: alert } : null;`, 180000);
  if (!outcome.written) {
    await click("//button[normalize-space()='OK']", 'xpath');
    await app.waitFor(`return ![...document.querySelectorAll('[role=alertdialog]')].some((d) => /PDF export failed/.test(d.textContent))`);
    return { failure: outcome.failure };
  }
  assert.ok(existsSync(target) && statSync(target).size > 0, `${name} is written`);
  return { pdf: target };
}

const numbered = CHAPTERS.map((c, i) => ({ ...c, number: i + 1 }));
// Book A leaves out the chapter with the one-word opening; book B is the whole manuscript.
let bookA;
let bookB;
let failureB;

before(async () => {
  const md = path.join(sandbox.dir, 'harbour-lights.md');
  writeFileSync(md, markdown);
  app = await launch('book-print', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await importAsProject(app, md, TITLE, container);
  const shape = await app.client.executeScript(`const e = window.__proselane.editor.getState();
    return { chapters: e.chapters.map((c) => c.title), scenes: e.chapters.map((c) => e.getScenesByChapter(c.id).length),
      links: e.scenes.filter((s) => /<a [^>]*href=/.test(s.content)).length, quotes: e.scenes.filter((s) => /<blockquote>/.test(s.content)).length };`, []);
  assert.equal(shape.chapters.length, CHAPTERS.length, `the import made the chapters: ${JSON.stringify(shape.chapters)}`);
  assert.deepEqual(shape.scenes, CHAPTERS.map((c) => (c.body.includes('* * *') ? 2 : 1)), 'the import made a scene break in "Ketter\'s Cross"');
  assert.equal(shape.quotes, 1, 'the import kept the block quote');
  assert.ok(shape.links > 0, 'the import kept the links');

  // Facing Pages in the project settings (opened with the window's shortcut); the body in
  // Garamond, drop caps on in the design.
  pressKeys(app, 'ctrl+comma');
  await app.waitForText('Settings', 'h2');
  await click("//div[@role='tablist']/button[normalize-space()='Project']", 'xpath');
  await click("//label[contains(@class,'settings-check')][.//*[normalize-space()='Facing Pages']]", 'xpath');
  await app.waitFor(`return window.__proselane.editor.getState().facingPages === true`, 10000);
  await click("//dialog[contains(@class,'settings-modal')]//div[@class='dialog-footer']/button[normalize-space()='Done']", 'xpath');
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);
  await app.client.executeScript(`const s = window.__proselane.style.getState();
    for (const target of ['paragraph', 'first_paragraph']) s.setOverride(target, 'typography', 'fontFamily', 'Garamond');
    s.setOverride('first_paragraph', 'openingScene', 'dropCapEnabled', true);
    return true;`, []);

  pressKeys(app, 'ctrl+shift+e');
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`, 15000);
  await app.waitForText(`${TITLE} (${CHAPTERS.length} chapters)`);
  // Book A: the one-word chapter unticked in the content picker.
  await click('.export-picker-toggle');
  await click(`//label[contains(@class,'export-item')][contains(normalize-space(), ${JSON.stringify(CHAPTERS[ONE_WORD].title)})]`, 'xpath');
  await app.waitForText(`${TITLE} (${CHAPTERS.length - 1} of ${CHAPTERS.length} items)`);
  const a = await exportPdf(path.join(out, 'harbour-lights-a.pdf'));
  assert.ok(a.pdf, `the book without the one-word opening is exported: ${a.failure}`);
  bookA = readBook(a.pdf, numbered.filter((c) => c.number !== ONE_WORD + 1));
  // Book B: everything.
  await click("//div[contains(@class,'export-picker')]//button[normalize-space()='Select All']", 'xpath');
  await app.waitForText(`${TITLE} (${CHAPTERS.length} chapters)`);
  const b = await exportPdf(path.join(out, 'harbour-lights-b.pdf'));
  if (b.pdf) bookB = readBook(b.pdf, numbered);
  else failureB = b.failure;
  if (process.env.BOOK_PRINT_KEEP) for (const x of [a.pdf, b.pdf].filter(Boolean)) execFileSync('cp', [x, process.env.BOOK_PRINT_KEEP]);
});

const books = () => [bookA, bookB].filter(Boolean);
const where = (book) => path.basename(book.pdf);

test('the book goes out through the dialog, each chapter opening on a right-hand page, a blank left page before it where needed', () => {
  for (const book of books()) {
    for (const c of book.chapters) assert.equal(c.open % 2, 1, `${where(book)}: chapter ${c.number} opens on page ${c.open}, a right-hand page`);
    // The short chapters end on their opening page: a blank left page follows each.
    const blanks = book.pages.filter((p) => p.body.length === 0).map((p) => p.number);
    for (const c of book.chapters.filter((x) => x.body.length <= 3 && x !== book.chapters.at(-1))) {
      assert.equal(c.last, c.open, `${where(book)}: chapter ${c.number} fits on its opening page`);
      assert.ok(blanks.includes(c.open + 1), `${where(book)}: page ${c.open + 1} after chapter ${c.number} is left blank (blank: ${blanks})`);
    }
    const faces = execFileSync('pdffonts', [book.pdf], { encoding: 'utf8' });
    assert.match(faces, /\+EBGaramond\S*-Regular/, `${where(book)}: the body is set in EB Garamond, Garamond's stand-in`);
    const ketter = book.chapters.find((c) => c.title === "Ketter's Cross");
    assert.ok(ketter.last - ketter.open >= 2, `${where(book)}: "Ketter's Cross" runs over three pages or more (${ketter.open}-${ketter.last})`);
  }
});

check('one-word-drop-cap', 'a one-word first paragraph under a drop cap is exported', () => {
  assert.equal(failureB, undefined, 'the whole book is exported');
  const cellar = bookB.chapters[ONE_WORD];
  // The word as the drop cap leaves it in the text layer today ("D arkness."): whether it reads
  // whole is the drop-cap check's.
  assert.match(words(bookB.texts[cellar.open - 1]), /\bD\s*arkness\./i, `page ${cellar.open} prints "Darkness."`);
});

// Every piece of punctuation after a marked word, as printed on the pages (lines rejoined).
function punctuationKept(marks) {
  for (const book of books()) {
    const text = book.texts.map(words).join(' ');
    const lost = MARKED.filter((x) => marks.test(x.mark)).flatMap((m) => m.printed.filter((piece) => !text.includes(piece))
      .map((piece) => `"${piece}" in ${JSON.stringify(text.match(new RegExp(`${piece.replace(/[^\w ]+$/, '')}\\S*[^.]{0,40}`))?.[0] ?? null)}`));
    assert.deepEqual(lost, [], `${where(book)}: punctuation after marked words not printed`);
  }
}
check('semicolon-after-mark', 'a semicolon after an italic, bold or linked word is kept', () => punctuationKept(/;/));
test('commas, colons, stops, question and exclamation marks and parentheses after marked words are kept', () => punctuationKept(/[^;]/));

check('running-head-apostrophe', "the running head keeps the apostrophe of \u201cKetter's Cross\u201d", () => {
  for (const book of books()) {
    const c = book.chapters.find((x) => x.title === "Ketter's Cross");
    const rights = book.pages.filter((p) => p.number > c.open && p.number <= c.last && p.number % 2 === 1);
    assert.ok(rights.length > 0, `${where(book)}: a right-hand page inside the chapter`);
    const wrong = rights.map((p) => [p.number, p.head.map((l) => l.text).join(' ')])
      .filter(([, head]) => !/Ketter's Cross/i.test(apostrophes(head))).map(([n, head]) => `page ${n}: ${JSON.stringify(head)}`);
    assert.deepEqual(wrong, [], `${where(book)}: right-hand running heads of the chapter without "Ketter’s Cross"`);
  }
});

check('blank-page-furniture', 'a blank page has no text at all: no running head, no folio', () => {
  for (const book of books()) {
    const blanks = book.pages.filter((p) => p.body.length === 0);
    assert.ok(blanks.length >= 2, `${where(book)}: blank pages are put in (${blanks.map((p) => p.number)})`);
    const printed = blanks.filter((p) => book.texts[p.number - 1].trim() !== '').map((p) => `page ${p.number}: ${JSON.stringify(book.texts[p.number - 1].trim())}`);
    assert.deepEqual(printed, [], `${where(book)}: blank pages with text`);
  }
});

check('opening-running-head', 'no chapter-opening page has a running head', () => {
  for (const book of books()) {
    const headed = book.chapters.filter((c) => book.pages[c.open - 1].head.length > 0).map((c) => `page ${c.open}: ${JSON.stringify(book.pages[c.open - 1].head.map((l) => l.text).join(' '))}`);
    assert.deepEqual(headed, [], `${where(book)}: chapter openings with a running head`);
  }
});

// A full body page: strictly inside one chapter (after its opening page, before its last page),
// its body all ordinary paragraphs: none of the text next to the scene break, none of the block
// quote. On each, the distance from one baseline to the next is one value across paragraph
// boundaries, and the same on every such page.
function fullBodyPages(book) {
  // Compared without case or spaces: a lead-in in small capitals reads "M ORNING FOUND".
  const squeeze = (t) => t.replace(/-\n/g, '').replace(/\s+/g, '').toLowerCase();
  const markers = [BEFORE_BREAK, AFTER_BREAK, ...QUOTE].map((m) => squeeze(m.split(' ').slice(0, 4).join(' ')));
  return book.chapters.flatMap((c) => book.pages.slice(c.open, c.last - 1))
    .filter((p) => !markers.some((m) => squeeze(book.texts[p.number - 1]).includes(m)));
}
check('paragraphs-spaced', 'the baselines of every full body page follow at the line pitch inside a paragraph, and at one wider step across paragraph boundaries', () => {
  for (const book of books()) {
    const full = fullBodyPages(book);
    assert.ok(full.length >= 6, `${where(book)}: full body pages to measure (${full.map((p) => p.number)})`);
    const steps = new Map();
    for (const p of full) {
      const rows = bodyRows(p);
      assert.ok(rows.length >= 20, `${where(book)}: page ${p.number} is full (${rows.length} lines)`);
      steps.set(p.number, rows.slice(1).map((r, i) => Math.round((r.baseline - rows[i].baseline) * 100) / 100));
    }
    const all = [...steps.values()].flat().sort((x, y) => x - y);
    const pitch = all[Math.floor(all.length / 2)];
    // A line's faces move its baseline a little; a paragraph's end adds the paragraph spacing.
    const wider = all.filter((d) => d > pitch + 1);
    const gap = wider.length ? wider[Math.floor(wider.length / 2)] : pitch;
    const off = [...steps].map(([n, s]) => [n, s.filter((d) => Math.abs(d - pitch) > 0.5 && Math.abs(d - gap) > 0.5)]).filter(([, s]) => s.length)
      .map(([n, s]) => `page ${n}: ${s.join(', ')}`);
    assert.deepEqual(off, [], `${where(book)}: steps between baselines other than the line pitch ${pitch} pt and the paragraph step ${gap} pt`);
  }
});

check('drop-cap-word-whole', "each chapter's first word is whole in the text under its drop cap", () => {
  for (const book of books()) {
    const split = book.chapters.filter((c) => !new RegExp(`(^|\\s)${c.first}\\b`, 'i').test(book.texts[c.open - 1]))
      .map((c) => `page ${c.open}: "${c.first}" reads ${JSON.stringify(words(book.texts[c.open - 1]).match(new RegExp(`\\b${c.first[0]}\\s*${c.first.slice(1)}\\S*`, 'i'))?.[0] ?? null)}`);
    assert.deepEqual(split, [], `${where(book)}: first words not whole`);
  }
});
