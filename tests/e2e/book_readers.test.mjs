// A novel out through the export dialog, each book read back by the readers an author's
// publisher uses: epubcheck, python-docx and LibreOffice. The chapter opening whose first
// paragraph is empty still gets its drop cap, the text whole in LibreOffice; the
// titles keep the author's case under the design's capitals; paragraphs spaced 0 are set solid;
// the pictures of the text travel in every format, and two that no book can use (a PNG claiming
// 100000 × 100000 pixels, an SVG reading /etc/passwd through an entity) are left out, each named
// once in the dialog.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { exportedLine, importAsProject, launch, makeSandbox } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('book-readers');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });

const markdown = `# Chapter 1: The Harbour

The boat came in at dawn and nobody was waiting on the quay.

The harbour master slept on.

# Chapter 2: The Quay

"Whole days went by," she said, and the tide came up to the steps.

The gulls did not care.
`;

// A 4 × 4 red PNG; a well-formed PNG whose header claims 100000 × 100000 pixels; an SVG that
// reads a file of the computer through an external entity; a drawing as drawing programs save it.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR42mP4z8AARwzEcQCukw/xOF6MEQAAAABJRU5ErkJggg==', 'base64');
const BOMB = Buffer.from('iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAIAAAAnMJyfAAAABklEQVR4AQAAAAGd4I9KAAAAAElFTkSuQmCC', 'base64');
const XXE = '<?xml version="1.0"?>\n<!DOCTYPE svg [\n  <!ENTITY xxe SYSTEM "file:///etc/passwd">\n]>\n'
  + '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40" viewBox="0 0 120 40"><text x="4" y="24">&xxe;</text></svg>\n';
const DRAWING = '<?xml version="1.0"?>\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [\n'
  + '  <!ENTITY ns_svg "http://www.w3.org/2000/svg">\n]>\n'
  + '<svg xmlns="&ns_svg;" width="40" height="40" viewBox="0 0 40 40"><circle cx="20" cy="20" r="16" fill="#336699"/></svg>\n';
const PICTURES = { 'quay.png': PNG, 'bomb.png': BOMB, 'passwd.svg': XXE, 'gull.svg': DRAWING };

const ok = (command, args) => spawnSync(command, args, { encoding: 'utf8' }).status === 0;
const epubcheckJar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
const python = ['/usr/bin/python3', 'python3'].find((p) => ok(p, ['-c', 'import docx']));
const soffice = ['soffice', 'libreoffice'].find((c) => ok(c, ['--version']));
const need = (found, what) => assert.ok(found, `${what} is not installed; the book readers test needs it`);
const words = (text) => text.replace(/\s+/g, ' ');

// Clicks what `selector` finds through WebDriver, as a person would.
async function click(selector) {
  const found = await app.client.findElement('css selector', selector);
  await app.client.elementClick(found['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(found)[0]);
}

// Exports through the dialog's button for `format` into `target`; the dialog's warnings.
async function exportThrough(format, target) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await click(`.export-option[data-format="${format}"]`);
  const name = path.basename(target);
  await app.waitFor(`return [...document.querySelectorAll('.export-success, [role=alertdialog], [role=dialog] p')].some((el) => {
    const t = el.textContent.trim(); return t.includes(${exportedLine(format)}) || /export failed: /i.test(t); })`, 180000);
  const refusal = await app.client.executeScript(`return [...document.querySelectorAll('*')].map((el) => el.textContent.trim()).find((t) => /^(PDF |DOCX )?export failed: /i.test(t)) ?? null`, []);
  assert.equal(refusal, null, `${format} export`);
  assert.ok(existsSync(target) && statSync(target).size > 0, `${name} is written`);
  return app.client.executeScript(`return [...document.querySelectorAll('[data-testid="export-warnings"] li')].map((li) => li.textContent.trim())`, []);
}

// The two pictures no book can use, each named once in the dialog, and no other warning about pictures.
function leftOut(said, format) {
  const pictures = said.filter((w) => /picture/i.test(w));
  assert.equal(pictures.length, 2, `${format}: ${JSON.stringify(said)}`);
  assert.match(pictures.find((w) => w.includes('bomb.png')) ?? '', /too large/, `${format}: ${JSON.stringify(said)}`);
  assert.match(pictures.find((w) => w.includes('passwd.svg')) ?? '', /other files on this computer/, `${format}: ${JSON.stringify(said)}`);
  for (const w of pictures) assert.doesNotMatch(w, / at line \d+|__content_image|#image/, 'no generated markup');
}

test('a novel read back by epubcheck, python-docx and LibreOffice: openings, titles, spacing, pictures', async () => {
  need(epubcheckJar && ok('java', ['-version']), 'epubcheck (Debian packages epubcheck, default-jre-headless)');
  need(python, 'python-docx for /usr/bin/python3 (Debian package python3-docx)');
  need(soffice, 'LibreOffice (Debian package libreoffice-writer-nogui)');
  need(ok('pdftotext', ['-v']), 'pdftotext (Debian package poppler-utils)');

  const md = path.join(sandbox.dir, 'novel.md');
  const source = path.join(sandbox.dir, 'novel.docx');
  writeFileSync(md, markdown);
  execFileSync('pandoc', [md, '-f', 'markdown', '-o', source]);

  app = await launch('book-readers', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await importAsProject(app, source, 'Tide Tables', container);

  // The pictures placed in the first chapter as the editor places them (asset addresses of
  // project files); the second chapter opens with an empty paragraph.
  const handle = await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle;`, []);
  mkdirSync(path.join(handle, 'assets', 'images'), { recursive: true });
  for (const [name, bytes] of Object.entries(PICTURES)) writeFileSync(path.join(handle, 'assets', 'images', name), bytes);
  const address = (name) => `asset://localhost${`${handle}/assets/images/${name}`.split('/').map(encodeURIComponent).join('/')}`;
  const figures = Object.keys(PICTURES).map((name) => `<p><img src="${address(name)}" alt="${name}"></p>`).join('');
  const chapters = await app.client.executeScript(`
    const s = window.__proselane;
    s.editor.setState({ projectAuthor: 'Sam Writer' });
    const e = s.editor.getState();
    const harbour = e.getScenesByChapter(e.chapters[0].id)[0];
    e.updateSceneContent(harbour.id, harbour.content + arguments[0], 12);
    const quay = e.getScenesByChapter(e.chapters[1].id)[0];
    e.updateSceneContent(quay.id, '<p></p>' + quay.content, 14);
    return e.chapters.length;`, [figures]);
  assert.equal(chapters, 2);

  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`, 15000);
  await app.waitForText('Tide Tables (2 chapters)');

  // ---- EPUB --------------------------------------------------------------------------------
  const epub = path.join(out, 'tide.epub');
  leftOut(await exportThrough('epub', epub), 'EPUB');
  const check = spawnSync('java', ['-jar', epubcheckJar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  assert.doesNotMatch(check.stdout + check.stderr, /ERROR\(|FATAL/);
  const zip = (file, name) => execFileSync(python, ['-c', 'import zipfile,sys; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))', file, name], { encoding: 'utf8' });
  const names = execFileSync(python, ['-c', 'import zipfile,sys; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', epub], { encoding: 'utf8' }).split('\n');
  // The drop cap's class on the first paragraph with text, not on the empty one.
  const quay = zip(epub, 'OEBPS/chapter-2.xhtml');
  assert.match(quay, /<p\/?>(<\/p>)?<p class="opening-paragraph">\u201cWhole days went by/, quay);
  // Paragraphs spaced 0 are set solid: the paragraph rule gives no gap of the reading system's.
  const css = zip(epub, 'OEBPS/styles.css');
  const pRule = /\np \{[^}]*\}/.exec(css)?.[0] ?? '';
  assert.match(pRule, /margin-top: 0;/, pRule);
  assert.match(pRule, /margin-bottom: 0pt;/, pRule);
  assert.match(pRule, /text-indent: 18pt;/, pRule);
  // The usable pictures travel in the package (the drawing without its document type); the others not.
  const images = names.filter((n) => n.startsWith('OEBPS/images/content-'));
  assert.deepEqual(images.map((n) => path.extname(n)).sort(), ['.png', '.svg'], names.join(' '));
  const gull = zip(epub, images.find((n) => n.endsWith('.svg')));
  assert.doesNotMatch(gull, /<!DOCTYPE|ENTITY|passwd/);
  const harbour = zip(epub, 'OEBPS/chapter-1.xhtml');
  assert.doesNotMatch(harbour, /bomb|passwd|asset:/);

  // ---- DOCX --------------------------------------------------------------------------------
  const word = path.join(out, 'Tide-Tables.docx');
  leftOut(await exportThrough('docx', word), 'DOCX');
  const docx = JSON.parse(execFileSync(python, ['-c', `import docx, sys, json
d = docx.Document(sys.argv[1])
heads = [p for p in d.paragraphs if p.style.name.startswith('Heading')]
print(json.dumps({
  'texts': [p.text for p in d.paragraphs],
  'heads': [[p.text, all(r.font.all_caps for r in p.runs)] for p in heads],
  'pictures': [[s.width.emu // 9525, s.height.emu // 9525] for s in d.inline_shapes],
  'media': sorted(str(p.partname) for p in d.part.package.parts if str(p.partname).startswith('/word/media/')),
}))`, word], { encoding: 'utf8' }));
  // Each drop cap is a frame paragraph of its letter, the rest of the word after it.
  const after = (letter) => docx.texts[docx.texts.indexOf(letter) + 1];
  assert.equal(after('\u201cW'), 'hole days went by,\u201d she said, and the tide came up to the steps.', JSON.stringify(docx.texts));
  assert.match(after('T') ?? '', /^he boat came in at dawn/, JSON.stringify(docx.texts));
  assert.deepEqual(docx.heads.filter(([t]) => t.startsWith('Chapter')), [['Chapter 1: The Harbour', true], ['Chapter 2: The Quay', true]]);
  // The quay's 4 × 4 picture and the drawing (as PNG, 40 × 40), in their places.
  assert.deepEqual(docx.pictures, [[4, 4], [40, 40]]);
  assert.equal(docx.media.length, 2, docx.media.join(' '));

  // LibreOffice: the text whole, the titles as the author wrote them, printed in capitals.
  const profile = `-env:UserInstallation=${pathToFileURL(path.join(sandbox.dir, 'lo-profile')).href}`;
  const lo = path.join(out, 'lo');
  for (const [to, filter] of [['txt', 'txt:Text'], ['pdf', 'pdf']]) {
    const run = spawnSync(soffice, [profile, '--headless', '--convert-to', filter, '--outdir', lo, word], { encoding: 'utf8', timeout: 300000 });
    assert.equal(run.status, 0, run.stderr);
    assert.ok(readdirSync(lo).includes(`Tide-Tables.${to}`), readdirSync(lo).join(' '));
  }
  const loText = words(readFileSync(path.join(lo, 'Tide-Tables.txt'), 'utf8'));
  assert.ok(loText.includes('\u201cWhole days went by,\u201d she said'), loText);
  assert.ok(loText.includes('Chapter 1: The Harbour'), loText);
  const printed = words(execFileSync('pdftotext', [path.join(lo, 'Tide-Tables.pdf'), '-'], { encoding: 'utf8' }));
  assert.ok(printed.includes('CHAPTER 1: THE HARBOUR'), printed);
  assert.ok(printed.includes('hole days went by'), printed);
  assert.doesNotMatch(printed, /W\s*\u201c?W\s*hole|Whole days went by,\u201d she said[\s\S]*Whole days/, 'the letter is drawn once');
  // The two pictures (each with its transparency mask where it has one).
  const loImages = execFileSync('pdfimages', ['-list', path.join(lo, 'Tide-Tables.pdf')], { encoding: 'utf8' }).trim().split('\n').slice(2);
  assert.deepEqual(loImages.filter((l) => / image +\d+ +\d+ /.test(l)).map((l) => l.trim().split(/\s+/).slice(3, 5).join('x')), ['4x4', '40x40'], loImages.join('\n'));

  // ---- PDF ---------------------------------------------------------------------------------
  const pdf = path.join(out, 'tide.pdf');
  leftOut(await exportThrough('pdf', pdf), 'PDF');
  const pdfText = words(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }));
  // (The drop caps are lines of their own in the text layer.)
  for (const piece of ['he boat came in at dawn', 'hole days went by', 'The gulls did not care.']) assert.ok(pdfText.includes(piece), pdfText);
  // The quay's picture is in the book (the drawing is set as vector art).
  const pdfImages = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).trim().split('\n').slice(2);
  assert.equal(pdfImages.filter((l) => / 4 +4 /.test(l)).length, 1, pdfImages.join('\n'));
  await app.screenshot('book-readers-warnings.png');
});
