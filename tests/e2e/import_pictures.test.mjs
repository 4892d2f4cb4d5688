// Pictures of an imported manuscript, in the real window: a Markdown file with its picture in a
// folder beside it, and a Word document holding a picture (made by python-docx), each chosen in
// the import dialog. The pictures land in the project's assets/images, the editor shows them,
// and the EPUB (epubcheck), the Word document (python-docx) and the PDF (pdfimages) carry them.
// A picture the manuscript names that is not there is named in the summary and in the export
// dialog.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, renameSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { exportedLine, launch, makeSandbox, pointerClick, waitForSavedProject } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('import-pictures');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
const manuscripts = path.join(sandbox.dir, 'manuscripts');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });
mkdirSync(path.join(manuscripts, 'coast', 'images'), { recursive: true });

// A 6 × 3 PNG (the map) and a 5 × 2 PNG (the Word document's picture), sizes no other picture has.
const png = (w, h) => {
  const script = `import struct, zlib, sys
w, h = ${w}, ${h}
raw = b''.join(b'\\x00' + b'\\x20\\x60\\xa0' * w for _ in range(h))
chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))`;
  return execFileSync('python3', ['-c', script]);
};
const MAP = png(6, 3);
const HOLD = png(5, 2);

const ok = (command, args) => spawnSync(command, args, { encoding: 'utf8' }).status === 0;
const epubcheckJar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
const python = ['/usr/bin/python3', 'python3'].find((p) => ok(p, ['-c', 'import docx']));
const need = (found, what) => assert.ok(found, `${what} is not installed; the import pictures test needs it`);

// Presses a chord once the window is shown (right after start it may not be mapped yet; the
// press is made only once a window takes the focus).
async function press(chord) {
  const deadline = Date.now() + 20000;
  for (;;) {
    try {
      return pressKeys(app, chord);
    } catch (e) {
      if (!/no visible window/.test(e.message) || Date.now() > deadline) throw e;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}

async function click(selector) {
  const found = await app.client.findElement('css selector', selector);
  await app.client.elementClick(found['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(found)[0]);
}

// Chooses `file` in the import dialog ("Select Files"), reads the summary, creates the project.
async function importFile(file, name) {
  await press('ctrl+shift+i');
  await app.waitForText('Import Manuscript', 'h2');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await pointerClick(app, `document.querySelectorAll('.import-mode-choice')[1]`);
  await app.waitForText('Import Summary', 'h2');
  const warnings = await app.client.executeScript(`return [...document.querySelectorAll('.import-warnings li')].map((li) => li.textContent.trim())`, []);
  const field = await app.client.findElement('css selector', '#import-project-name');
  const id = field['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(field)[0];
  await app.client.elementClear(id);
  await app.client.elementSendKeys(id, name);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await app.clickButton('Create Project');
  await waitForSavedProject(app, `!!p.projectHandle && !!p.lastSavedAt && !p.isCreatingProject && p.projectHandle.endsWith(${JSON.stringify(`/${name.toLowerCase().replace(/\s+/g, '-')}`)})`);
  const handle = await app.client.executeScript('return window.__proselane.persistence.getState().projectHandle', []);
  return { warnings, handle };
}

// Waits until the editor shows `count` pictures, each drawn (loaded through the shell); their sizes.
async function shownPictures(count) {
  await app.waitFor(`const imgs = [...document.querySelectorAll('.ProseMirror img')];
    return imgs.length === ${count} && imgs.every((i) => i.complete && i.naturalWidth > 0)`, 20000);
  return app.client.executeScript(`return [...document.querySelectorAll('.ProseMirror img')].map((i) => i.naturalWidth + 'x' + i.naturalHeight)`, []);
}

async function exportThrough(format, target) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await click(`.export-option[data-format="${format}"]`);
  await app.waitFor(`return [...document.querySelectorAll('.export-success, [role=alertdialog], [role=dialog] p')].some((el) => {
    const t = el.textContent.trim(); return t.includes(${exportedLine(format)}) || /export failed: /i.test(t); })`, 180000);
  const refusal = await app.client.executeScript(`return [...document.querySelectorAll('*')].map((el) => el.textContent.trim()).find((t) => /^(PDF |DOCX )?export failed: /i.test(t)) ?? null`, []);
  assert.equal(refusal, null, `${format} export`);
  assert.ok(existsSync(target) && statSync(target).size > 0, `${path.basename(target)} is written`);
  return app.client.executeScript(`return [...document.querySelectorAll('[data-testid="export-warnings"] li')].map((li) => li.textContent.trim())`, []);
}

async function openExportDialog(title) {
  await press('ctrl+shift+e');
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`, 15000);
  await app.waitForText(title);
}

// Escape closes the dialog, as the author closes it.
async function closeExportDialog() {
  await press('Escape');
  await app.waitFor(`return !document.querySelector('[data-testid="export-modal"]')`, 10000);
}

const pdfImageSizes = (pdf) => execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).trim().split('\n').slice(2)
  .map((l) => l.trim().split(/\s+/)).filter((c) => c[2] === 'image').map((c) => `${c[3]}x${c[4]}`);

test('the pictures of a Markdown manuscript and of a Word document are imported, shown and exported', async () => {
  need(epubcheckJar && ok('java', ['-version']), 'epubcheck (Debian packages epubcheck, default-jre-headless)');
  need(python, 'python-docx for /usr/bin/python3 (Debian package python3-docx)');
  need(ok('pdfimages', ['-v']), 'pdfimages (Debian package poppler-utils)');

  // ---- a Markdown manuscript with its picture beside it, and one it names that is not there -----
  const md = path.join(manuscripts, 'coast', 'coast.md');
  writeFileSync(path.join(manuscripts, 'coast', 'images', 'map.png'), MAP);
  writeFileSync(md, `# Chapter 1: The Coast

The road ran down to the sea.

![The map of the coast](images/map.png)

She folded it away.

![](images/tide-table.png)

# Chapter 2: The Quay

The gulls did not care.
`);

  app = await launch('import-pictures', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  const coast = await importFile(md, 'Coast Road');
  assert.deepEqual(coast.warnings.filter((w) => w.includes('picture')), [
    'The picture \u201cimages/tide-table.png\u201d in \u201ccoast.md\u201d is not in the project: it was not found.',
  ]);

  // On disk: the picture in the project's assets, the scene pointing at it.
  assert.deepEqual(readdirSync(path.join(coast.handle, 'assets', 'images')), ['map.png']);
  assert.ok(readFileSync(path.join(coast.handle, 'assets', 'images', 'map.png')).equals(MAP));
  const chapterDir = path.join(coast.handle, 'content', 'body', 'the-coast');
  const scene = readFileSync(path.join(chapterDir, readdirSync(chapterDir).find((f) => f.endsWith('.md'))), 'utf8');
  // Named relative to the project folder, so that a moved project still shows it.
  assert.ok(scene.includes('![The map of the coast](assets/images/map.png)'), scene);
  assert.ok(scene.includes('![](images/tide-table.png)'), scene);
  // The editor shows the map (the missing picture cannot be drawn).
  await app.waitFor(`return document.querySelectorAll('.ProseMirror img').length === 2`, 20000);
  await app.waitFor(`return [...document.querySelectorAll('.ProseMirror img')].some((i) => i.complete && i.naturalWidth === 6 && i.naturalHeight === 3)`, 20000);

  await openExportDialog('Coast Road (2 chapters)');
  const missing = (format) => `The picture \u201ctide-table.png\u201d is not in the ${format}: its file was not found.`;

  // ---- EPUB: valid, the map in the container ---------------------------------------------------
  const epub = path.join(out, 'coast.epub');
  const epubSaid = await exportThrough('epub', epub);
  assert.deepEqual(epubSaid.filter((w) => /picture/i.test(w)), [missing('EPUB')]);
  const check = spawnSync('java', ['-jar', epubcheckJar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  const zipped = (file, name) => execFileSync(python, ['-c', 'import zipfile,sys; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))', file, name]);
  const names = execFileSync(python, ['-c', 'import zipfile,sys; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', epub], { encoding: 'utf8' }).trim().split('\n');
  const images = names.filter((n) => n.startsWith('OEBPS/images/content-'));
  assert.equal(images.length, 1, names.join(' '));
  assert.ok(zipped(epub, images[0]).equals(MAP));
  assert.match(zipped(epub, 'OEBPS/chapter-1.xhtml').toString('utf8'), new RegExp(`<img src="${images[0].slice('OEBPS/'.length)}" alt="The map of the coast"/>`));

  // ---- DOCX: python-docx finds the map ----------------------------------------------------------
  const word = path.join(out, 'coast.docx');
  const wordSaid = await exportThrough('docx', word);
  assert.deepEqual(wordSaid.filter((w) => /picture/i.test(w)), [missing('Word document')]);
  const docx = JSON.parse(execFileSync(python, ['-c', `import docx, sys, json
d = docx.Document(sys.argv[1])
print(json.dumps({
  'pictures': [[s.width.emu // 9525, s.height.emu // 9525] for s in d.inline_shapes],
  'media': [p.blob.hex() for p in d.part.package.parts if str(p.partname).startswith('/word/media/')],
}))`, word], { encoding: 'utf8' }));
  assert.deepEqual(docx.pictures, [[6, 3]]);
  assert.deepEqual(docx.media, [MAP.toString('hex')]);

  // ---- PDF: the map printed, the missing picture named -----------------------------------------
  const pdf = path.join(out, 'coast.pdf');
  const pdfSaid = await exportThrough('pdf', pdf);
  assert.deepEqual(pdfSaid.filter((w) => /picture/i.test(w)), ['The picture \u201cimages/tide-table.png\u201d is not in the book: the file was not found.']);
  assert.deepEqual(pdfImageSizes(pdf), ['6x3']);
  await closeExportDialog();

  // ---- a Word document holding a picture -------------------------------------------------------
  const held = path.join(sandbox.dir, 'held.png');
  writeFileSync(held, HOLD);
  const source = path.join(manuscripts, 'harbour.docx');
  execFileSync(python, ['-c', `import docx, sys
d = docx.Document()
d.add_heading('Chapter 1: The Harbour', 1)
d.add_paragraph('The boat came in at dawn.')
d.add_picture(sys.argv[1])
d.add_paragraph('Nobody was waiting on the quay.')
d.save(sys.argv[2])`, held, source]);
  const harbour = await importFile(source, 'Harbour Days');
  assert.deepEqual(harbour.warnings.filter((w) => w.includes('picture')), []);
  const stored = readdirSync(path.join(harbour.handle, 'assets', 'images'));
  assert.equal(stored.length, 1, stored.join(' '));
  assert.match(stored[0], /^[a-z0-9-]+\.png$/);
  assert.ok(readFileSync(path.join(harbour.handle, 'assets', 'images', stored[0])).equals(HOLD));
  assert.deepEqual(await shownPictures(1), ['5x2']);

  await openExportDialog('Harbour Days (1 chapter)');
  const harbourPdf = path.join(out, 'harbour.pdf');
  assert.deepEqual((await exportThrough('pdf', harbourPdf)).filter((w) => /picture/i.test(w)), []);
  assert.deepEqual(pdfImageSizes(harbourPdf), ['5x2']);
  const harbourText = execFileSync('pdftotext', [harbourPdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  for (const piece of ['he boat came in at dawn.', 'Nobody was waiting on the quay.']) assert.ok(harbourText.includes(piece), harbourText);
  await closeExportDialog();

  // ---- the first project opened again from its folder: the map is still shown ------------------
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${coast.handle}\n`);
  await press('ctrl+o');
  await waitForSavedProject(app, `p.projectHandle === ${JSON.stringify(coast.handle)}`);
  await app.waitFor(`return [...document.querySelectorAll('.ProseMirror img')].some((i) => i.complete && i.naturalWidth === 6 && i.naturalHeight === 3)`, 20000);

  // ---- moved by another program while closed: opened where it went, the map is still shown ---
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${harbour.handle}\n`);
  await press('ctrl+o');
  await waitForSavedProject(app, `p.projectHandle === ${JSON.stringify(harbour.handle)}`);
  const moved = `${coast.handle}-moved`;
  renameSync(coast.handle, moved);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${moved}\n`);
  await press('ctrl+o');
  await waitForSavedProject(app, `p.projectHandle === ${JSON.stringify(moved)}`);
  await app.waitFor(`return [...document.querySelectorAll('.ProseMirror img')].some((i) => i.complete && i.naturalWidth === 6 && i.naturalHeight === 3 && i.src.includes('-moved/'))`, 20000);

  // The page's pictures come only from where its file reads reach: a picture beside the
  // sandbox, in no folder the author chose, is not served.
  const stray = path.join(sandbox.dir, 'stray.png');
  writeFileSync(stray, MAP);
  const loads = (file) => app.run(`const done = arguments[arguments.length - 1];
    const i = new Image(); i.onload = () => done(true); i.onerror = () => done(false);
    i.src = 'asset://localhost' + arguments[0].split('/').map(encodeURIComponent).join('/');`, file);
  assert.equal(await loads(path.join(moved, 'assets', 'images', 'map.png')), true);
  assert.equal(await loads(stray), false);
});
