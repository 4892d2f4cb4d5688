// Imports that must end with a clear error in the real window, and a long one that must not
// freeze it: zip bombs as DOCX and EPUB (one that declares a huge part, one whose header lies),
// a Markdown file over the size cap, and a long Markdown manuscript parsed off the page's thread.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, closeSync, openSync, ftruncateSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';

let app;
const sandbox = makeSandbox('import-limits');
before(async () => {
  app = await launch('import-limits', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
});
after(async () => { await app?.close(); });

const MB = 1024 * 1024;

/** Little-endian fields [offset, width in bytes, value] in a buffer of `size` bytes. */
function fields(size, list) {
  const b = Buffer.alloc(size);
  for (const [at, width, value] of list) (width === 2 ? b.writeUInt16LE(value, at) : b.writeUInt32LE(value, at));
  return b;
}

/** A ZIP file of deflated entries; `declared` overrides the unpacked size the headers give. */
function zipFile(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, data, declared } of entries) {
    const raw = Buffer.isBuffer(data) ? data : Buffer.from(data);
    const packed = zlib.deflateRawSync(raw, { level: 1 });
    const crc = zlib.crc32(raw);
    const size = declared ?? raw.length;
    const nameBytes = Buffer.from(name);
    const local = fields(30, [[0, 4, 0x04034b50], [4, 2, 20], [8, 2, 8], [12, 2, 0x21], [14, 4, crc], [18, 4, packed.length], [22, 4, size], [26, 2, nameBytes.length]]);
    const head = fields(46, [[0, 4, 0x02014b50], [4, 2, 20], [6, 2, 20], [10, 2, 8], [14, 2, 0x21], [16, 4, crc], [20, 4, packed.length], [24, 4, size], [28, 2, nameBytes.length], [42, 4, offset]]);
    parts.push(local, nameBytes, packed);
    central.push(head, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const dir = Buffer.concat(central);
  const end = fields(22, [[0, 4, 0x06054b50], [8, 2, entries.length], [10, 2, entries.length], [12, 4, dir.length], [16, 4, offset]]);
  return Buffer.concat([...parts, dir, end]);
}

const docx = (document, declared) => zipFile([
  { name: '[Content_Types].xml', data: '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>' },
  { name: 'word/document.xml', data: document, declared },
]);
const epub = (page, declared) => zipFile([
  { name: 'mimetype', data: 'application/epub+zip' },
  { name: 'META-INF/container.xml', data: '<container><rootfiles><rootfile full-path="OEBPS/book.opf"/></rootfiles></container>' },
  { name: 'OEBPS/book.opf', data: '<package><manifest><item id="p1" href="one.xhtml"/></manifest><spine><itemref idref="p1"/></spine></package>' },
  { name: 'OEBPS/one.xhtml', data: page, declared },
]);

function write(name, bytes) {
  const file = path.join(sandbox.dir, name);
  writeFileSync(file, bytes);
  return file;
}

/** Starts an import of `file` through the import dialog. */
async function startImport(file) {
  await menu(app, 'import_manuscript');
  await app.waitFor(`return document.querySelectorAll('.import-mode-choice').length === 2`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await pointerClick(app, `document.querySelectorAll('.import-mode-choice')[1]`);
}

const failure = `document.querySelector('[role="alertdialog"][aria-label="The import did not finish"]')`;

/** Waits for the import's error notice, the page answering scripts all the while; closes the dialogs. */
async function importError(file) {
  await startImport(file);
  let answers = 0;
  const deadline = Date.now() + 30000;
  let text = null;
  while (Date.now() < deadline) {
    text = await app.client.executeScript(`return ${failure}?.textContent ?? null`, []);
    answers++;
    if (text) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(text, `no import error shown for ${path.basename(file)}`);
  assert.ok(answers > 0);
  await app.clickButton('OK');
  await app.waitFor(`return !${failure}`);
  await app.clickButton('Cancel');
  await app.waitFor(`return !document.querySelector('.import-mode-modal[open]')`);
  assert.equal(await app.client.executeScript('return 6 * 7', []), 42);
  return text;
}

test('zip-bomb DOCX and EPUB files end with a clear error', async () => {
  const zeros = Buffer.alloc(400 * MB);
  const cases = [
    [write('bomb.docx', docx(zeros)), /“bomb\.docx” cannot be read: its part “word\/document\.xml” unpacks to more than the 64 MB one part may be\./],
    [write('liar.docx', docx(Buffer.alloc(16 * MB), 1000)), /“liar\.docx” is damaged: its part “word\/document\.xml” holds more data than its header says/],
    [write('bomb.epub', epub(zeros)), /“bomb\.epub” cannot be read: its page “OEBPS\/one\.xhtml” unpacks to more than the 64 MB one page may be\./],
    [write('liar.epub', epub(Buffer.alloc(16 * MB), 1000)), /“liar\.epub” is damaged: its page “OEBPS\/one\.xhtml” holds more data than its header says/],
  ];
  for (const [file, expected] of cases) {
    const text = await importError(file);
    assert.match(text, /The import did not finish/);
    assert.match(text, expected);
    assert.doesNotMatch(text, /Bug :|uncompressed data size mismatch|Corrupted zip/);
  }
});

test('a 200 MB Markdown file is refused by the size cap', async () => {
  const file = path.join(sandbox.dir, 'huge.md');
  const fd = openSync(file, 'w');
  ftruncateSync(fd, 200 * MB);
  closeSync(fd);
  const text = await importError(file);
  assert.match(text, /huge\.md is larger than the 50 MB an import may be\./);
});

test('a long Markdown manuscript is parsed off the page: the window answers while it runs', async () => {
  const paragraph = 'The tide came in over the flats while the gulls argued about nothing at all. '.repeat(12);
  const chapters = [];
  for (let c = 1; c <= 150; c++) chapters.push(`# Chapter ${c}\n\n${Array.from({ length: 30 }, () => paragraph).join('\n\n')}`);
  const file = write('long.md', chapters.join('\n\n'));
  await startImport(file);
  // When each answer came while the import was busy, and when it was seen done.
  const busyAt = [];
  let doneAt = 0;
  const deadline = Date.now() + 300000;
  for (;;) {
    assert.ok(Date.now() < deadline, 'the import did not finish');
    const seen = await app.client.executeScript(
      `return { busy: document.body.classList.contains('cursor-wait'), done: !!window.__proselane.persistence.getState().importResult }`,
      [],
    );
    if (seen.done) {
      doneAt = Date.now();
      break;
    }
    if (seen.busy) busyAt.push(Date.now());
    await new Promise((r) => setTimeout(r, 100));
  }
  // A window held by the parsing answers before and after it only, so one gap between answers
  // takes most of the busy time; a window that answers throughout has no such gap, however fast
  // or slow the machine is.
  assert.ok(busyAt.length >= 3, `the page answered ${busyAt.length} times while the import was busy`);
  const stamps = [...busyAt, doneAt];
  const longestGap = Math.max(...stamps.slice(1).map((t, i) => t - stamps[i]));
  const busyTime = doneAt - busyAt[0];
  assert.ok(longestGap <= busyTime / 2, `the page did not answer for ${longestGap} ms of the import's ${busyTime} ms`);
  const chapters2 = await app.client.executeScript(`return window.__proselane.persistence.getState().importResult.chapters.length`, []);
  assert.equal(chapters2, 150);
});
