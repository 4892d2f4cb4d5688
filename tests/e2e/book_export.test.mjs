// A book as a novelist makes it, out through the export dialog: italics and bold in the first
// paragraphs of chapters and of scenes, an ornament chosen in the picker for the scene break, a
// picture in the text, facing pages on; EPUB, DOCX and PDF are written and read back with real
// readers, and a design value the typesetter cannot use is reported in the dialog in words.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { exportedLine, importAsProject, launch, makeSandbox, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('book-export');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });

// An ornament of the picker's catalogue (artwork fetched from the program's assets).
const PICKER_ORNAMENT = 'Christmas-002';

const markdown = `# Chapter 1: The Harbour

The boat came in at *dawn* and **nobody** was waiting on the quay.

The harbour master slept on.

\\* \\* \\*

*Later* the rain stopped and the **fog** rolled in over the water and stayed there all night. By morning the quay was gone.

# Chapter 2: The Inn

**She** took the room above the *kitchen*, and the landlord said nothing.

# Chapter 3: The Quay

"Whole days went by," she said, and the tide came up to the steps.
`;

// A 4 × 4 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR42mP4z8AARwzEcQCukw/xOF6MEQAAAABJRU5ErkJggg==', 'base64');

const ok = (command, args) => spawnSync(command, args, { encoding: 'utf8' }).status === 0;
const epubcheckJar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
const python = ['/usr/bin/python3', 'python3'].find((p) => ok(p, ['-c', 'import docx']));
const need = (found, what) => assert.ok(found, `${what} is not installed; the book export test needs it`);
const words = (text) => text.replace(/\s+/g, ' ').toLowerCase();

async function exportThrough(format, target) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await pointerClick(app, `document.querySelector('.export-option[data-format="${format}"]')`);
  const name = path.basename(target);
  await app.waitFor(`return [...document.querySelectorAll('.export-success, [role=alertdialog], [role=dialog] p')].some((el) => {
    const t = el.textContent.trim(); return t.includes(${exportedLine(format)}) || /export failed: /i.test(t); })`, 120000);
  const refusal = await app.client.executeScript(`return [...document.querySelectorAll('*')].map((el) => el.textContent.trim()).find((t) => /^(PDF |DOCX )?export failed: /i.test(t)) ?? null`, []);
  assert.equal(refusal, null, `${format} export`);
  assert.ok(existsSync(target) && statSync(target).size > 0, `${name} is written`);
}

const faces = (file) => execFileSync('pdffonts', [file], { encoding: 'utf8' }).split('\n').slice(2).filter((l) => l.trim());
// The manuscript's words, in order, among the PDF's (line-end hyphens rejoined, and each drop cap,
// a line of its own in the text layer, joined to its word).
const manuscriptWords = markdown.split('\n').filter((l) => l && !l.startsWith('#') && !l.startsWith('\\*'))
  .join(' ').replace(/[*"]/g, '').split(/\s+/).filter(Boolean).map((w) => w.toLowerCase());
function inOrder(file) {
  const pages = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }).split('\f')
    .map((p) => p.replace(/-\n/g, '').replace(/(^|\n)([\u201c"]?[A-Z])\n+/g, '$1$2'));
  const printed = pages.join(' ').replace(/[\u201c\u201d"]/g, '').split(/\s+/).map((w) => w.toLowerCase());
  let at = 0;
  for (const w of printed) if (at < manuscriptWords.length && w === manuscriptWords[at]) ++at;
  assert.equal(at, manuscriptWords.length, `${path.basename(file)} prints the manuscript in order; it stops matching at "${manuscriptWords[at]}"`);
  return { pages, printed, manuscriptWords };
}
// Each emphasised word of the openings is set in the italic or the bold face (poppler's XML
// gives every text piece its font).
function emphasisKept(file) {
  const xml = execFileSync('pdftohtml', ['-xml', '-i', '-stdout', '-q', '-fontfullname', file, 'x'], { encoding: 'utf8' });
  const family = new Map([...xml.matchAll(/<fontspec id="(\d+)"[^>]* family="([^"]+)"/g)].map((m) => [m[1], m[2]]));
  const pieces = [...xml.matchAll(/<text [^>]*font="(\d+)">(.*?)<\/text>/g)].map((m) => [family.get(m[1]), m[2].replace(/<[^>]+>/g, '')]);
  // "Later" and "fog" open a lead-in in small capitals ("L", "ATER"); "he" follows the drop cap.
  for (const [word, face] of [['dawn', /Italic/], ['ATER', /Italic/], ['kitchen', /Italic/], ['nobody', /Bold/], ['FOG', /Bold/], ['he', /Bold/]]) {
    const set = pieces.filter(([, text]) => text.trim() === word).map(([f]) => f);
    assert.ok(set.length > 0 && set.every((f) => face.test(f)), `"${word}" is set in ${face.source}: ${JSON.stringify(set)}`);
  }
}
const dialogWarnings = () => app.client.executeScript(`return document.querySelector('[data-testid="export-warnings"]')?.textContent ?? null`, []);

test('a book with emphasis in its openings and a picker ornament leaves as EPUB, DOCX and PDF', async () => {
  const md = path.join(sandbox.dir, 'harbour.md');
  const source = path.join(sandbox.dir, 'harbour.docx');
  writeFileSync(md, markdown);
  execFileSync('pandoc', [md, '-f', 'markdown', '-o', source]);

  app = await launch('book-export', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await importAsProject(app, source, 'Harbour Nights', container);

  // The picker's ornament as the scene break, an author, facing pages, and a picture placed in
  // the second chapter's text as the editor places it (the project file by its asset address).
  const handle = await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle;`, []);
  mkdirSync(path.join(handle, 'assets', 'images'), { recursive: true });
  writeFileSync(path.join(handle, 'assets', 'images', 'quay at dawn.png'), PNG);
  const picture = `asset://localhost${`${handle}/assets/images/quay at dawn.png`.split('/').map(encodeURIComponent).join('/')}`;
  const scenes = await app.client.executeScript(`
    const s = window.__proselane;
    s.style.getState().setOverride('scene_break', 'ornamentation', 'ornament', '${PICKER_ORNAMENT}');
    s.editor.setState({ projectAuthor: 'Sam Writer', facingPages: true });
    const e = s.editor.getState();
    const inn = e.getScenesByChapter(e.chapters[1].id)[0];
    e.updateSceneContent(inn.id, inn.content + '<p><img src="${picture}" alt="The quay at dawn"></p>', 12);
    const quay = e.getScenesByChapter(e.chapters[2].id)[0];
    e.updateSceneContent(quay.id, '<p></p>' + quay.content, 14);
    return e.chapters.map((c) => e.getScenesByChapter(c.id).length);`, []);
  assert.deepEqual(scenes, [2, 1, 1], 'the import made a scene break in the first chapter');

  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`, 15000);
  await app.waitForText('Harbour Nights (3 chapters)');

  const epub = path.join(out, 'harbour.epub');
  await exportThrough('epub', epub);
  const word = path.join(out, 'harbour.docx');
  await exportThrough('docx', word);
  const pdf = path.join(out, 'harbour.pdf');
  await exportThrough('pdf', pdf);

  // EPUB: valid, the picker's artwork drawn at the scene break, the emphasis of both openings kept.
  need(epubcheckJar && ok('java', ['-version']), 'epubcheck (Debian packages epubcheck, default-jre-headless)');
  const check = spawnSync('java', ['-jar', epubcheckJar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  assert.doesNotMatch(check.stdout + check.stderr, /ERROR\(/);
  need(python, 'python-docx for /usr/bin/python3 (Debian package python3-docx)');
  const readZip = (file, name) => execFileSync(python, ['-c', 'import zipfile,sys; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())', file, name], { encoding: 'utf8' });
  const chapter = readZip(epub, 'OEBPS/chapter-1.xhtml');
  const sceneBreak = /<div class="scene-break"[\s\S]*?<\/div><\/div>/.exec(chapter)?.[0] ?? '';
  assert.match(sceneBreak, /<svg\b/, 'the scene break carries the picker ornament\'s artwork');
  assert.match(chapter, /<p class="opening-paragraph">[\s\S]*?<em>dawn<\/em>[\s\S]*?<strong>nobody<\/strong>/);
  assert.match(chapter, /<p class="scene-opening"><span class="opening-transform"><em>Later<\/em> the rain stopped/);
  // The picture travels in the package, listed in the manifest (epubcheck above checks the rest).
  assert.match(readZip(epub, 'OEBPS/chapter-2.xhtml'), /<img src="images\/content-1\.png" alt="The quay at dawn"\/>/);
  assert.match(readZip(epub, 'OEBPS/content.opf'), /<item id="content-img-1" href="images\/content-1\.png" media-type="image\/png"\/>/);
  const epubText = words(execFileSync('pandoc', ['-f', 'epub', '-t', 'plain', epub], { encoding: 'utf8' }));
  for (const piece of ['the boat came in at dawn and nobody was waiting on the quay.', 'later the rain stopped', 'she took the room above the kitchen', 'whole days went by']) {
    assert.ok(epubText.includes(piece), `EPUB text holds "${piece}"`);
  }

  // DOCX: the words, the emphasis of the openings, mirrored margins for facing pages.
  const runs = JSON.parse(execFileSync(python, ['-c', `import docx,sys,json
d = docx.Document(sys.argv[1])
print(json.dumps([[r.text, bool(r.italic), bool(r.bold)] for p in d.paragraphs for r in p.runs if r.text.strip()]))`, word], { encoding: 'utf8' }));
  const run = (text) => runs.find(([t]) => t.trim().toLowerCase().startsWith(text));
  for (const [text, italic, bold] of [['dawn', true, false], ['nobody', false, true], ['fog', false, true], ['kitchen', true, false]]) {
    const found = run(text);
    assert.ok(found, `a DOCX run "${text}" (${JSON.stringify(runs)})`);
    assert.deepEqual([found[1], found[2]], [italic, bold], `"${text}" keeps its emphasis`);
  }
  const settings = readZip(word, 'word/settings.xml');
  assert.match(settings, /<w:mirrorMargins\/>/, 'facing pages mirror the margins');
  assert.match(readZip(word, 'word/document.xml'), /w:gutter="360"/);

  // PDF: written, readable, the manuscript's words there.
  execFileSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
  const pdfText = words(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }));
  for (const piece of ['harbour nights', 'was waiting on the quay', 'rolled in over the water', 'took the room above the']) {
    assert.ok(pdfText.includes(piece), `PDF text holds "${piece}"`);
  }
  // Every word of the manuscript once, in order; the openings are not set twice, the empty first
  // paragraph of chapter 3 costs nothing, its opening quote stays.
  const { pages, printed } = inOrder(pdf);
  for (const w of ['dawn', 'nobody', 'later', 'kitchen', 'whole']) {
    assert.equal(printed.filter((x) => x.replace(/[^a-z]/g, '') === w).length, 1, `"${w}" is printed once`);
  }
  // The emphasis of the openings in its own faces; the lead-in after the scene break, whose
  // sentence has no comma, stops at the sentence's end.
  emphasisKept(pdf);
  assert.ok(pages.join(' ').replace(/\s+/g, ' ').includes('ALL NIGHT. By morning'), 'the lead-in stops at the end of the first sentence');
  // Facing pages: the half-title page and every chapter opening on a right-hand (odd) page.
  const pageOf = (text) => pages.findIndex((p) => words(p).includes(text)) + 1;
  for (const text of ['the boat came in at', 'took the room above', 'whole days went by']) {
    const n = pageOf(text);
    assert.ok(n > 0 && n % 2 === 1, `"${text}" opens a chapter on page ${n}, a right-hand page`);
  }
  const titlePage = pages.findIndex((p) => words(p).trim() === 'harbour nights') + 1;
  assert.equal(titlePage, 1, 'the half-title page comes first');
  // An italic face is embedded: the openings' emphasis is set in it.
  assert.ok(faces(pdf).some((l) => /Italic/.test(l)), faces(pdf).join('\n'));

  // The same book exported again differs in nothing but its dates.
  const twice = path.join(out, 'harbour-again.pdf');
  await exportThrough('pdf', twice);
  const undated = (file) => execFileSync('cat', [file]).toString('latin1')
    .replace(/\/(CreationDate|ModDate) ?\(D:[^)]*\)/g, '/$1 ()')
    .replace(/<(xmp:CreateDate|xmp:ModifyDate|xmp:MetadataDate)>[^<]*</g, '<$1><')
    .replace(/\/ID ?\[<[0-9A-Fa-f]+> ?<[0-9A-Fa-f]+>\]/g, '/ID []');
  assert.ok(undated(pdf) === undated(twice), 'two exports of the same book differ only in their dates');

  // The built-in design names Georgia: set in its installed stand-in, embedded, never DejaVu.
  const georgia = faces(pdf);
  assert.ok(georgia.some((l) => /\+TeXGyreSchola-/.test(l)), georgia.join('\n'));
  for (const line of georgia) {
    assert.doesNotMatch(line, /DejaVu/, 'no screen face in the book');
    assert.match(line, / yes (yes|no) (yes|no) /, `embedded: ${line}`);
  }

  // A paragraph size the typesetter cannot read goes to it as it stands: the export answers the
  // compile's error, and no file is written.
  await app.client.executeScript(`window.__proselane.style.getState().setOverride('paragraph', 'typography', 'fontSize', 'abc'); return true;`, []);
  const refused = path.join(out, 'harbour-abc.pdf');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${refused}\n`);
  await pointerClick(app, `document.querySelector('.export-option[data-format="pdf"]')`);
  await app.waitFor(`return [...document.querySelectorAll('*')].some((el) => /^PDF export failed: Setmark compilation error: /.test(el.textContent.trim()))`, 120000);
  assert.ok(!existsSync(refused), 'no file for a book that does not compile');
  await pointerClick(app, `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'OK')`);
  await app.client.executeScript(`window.__proselane.style.getState().setOverride('paragraph', 'typography', 'fontSize', undefined); return true;`, []);
  await app.client.executeScript(`window.__proselane.style.getState().setOverride('paragraph', 'typography', 'fontFamily', 'Palatino'); return true;`, []);
  const again = path.join(out, 'harbour-palatino.pdf');
  await exportThrough('pdf', again);
  await app.waitFor(`return !!document.querySelector('[data-testid="export-warnings"]')`, 15000);
  const said = await dialogWarnings();
  assert.doesNotMatch(said, / at line \d+:\d+/, 'no places in the generated source');
  // The body in Palatino: TeX Gyre Pagella sets it, and the dialog says which font stood in and
  // where; the built-in design's drop cap names Georgia, its own stand-in is said for it alone.
  assert.match(said, /The font \u201cPalatino\u201d is not on this computer: \u201cTeX Gyre Pagella\u201d stands in for it in the body text\./);
  assert.match(said, /The font \u201cGeorgia\u201d is not on this computer: \u201cTeX Gyre Schola\u201d stands in for it in the drop cap\./);
  const palatino = faces(again);
  assert.ok(palatino.some((l) => /\+TeXGyrePagella-/.test(l)), palatino.join('\n'));
  for (const line of palatino) assert.match(line, / yes (yes|no) (yes|no) /, `embedded: ${line}`);

  // Facing pages off: the same words in order, and no blank page put in before a chapter.
  await app.client.executeScript(`window.__proselane.editor.setState({ facingPages: false }); return true;`, []);
  const single = path.join(out, 'harbour-single.pdf');
  await exportThrough('pdf', single);
  const one = inOrder(single);
  emphasisKept(single);
  one.pages.slice(1).filter((p) => p.trim()).forEach((p, i) => {
    assert.ok(one.manuscriptWords.some((w) => w.length > 3 && words(p).includes(w)), `page ${i + 2} is not blank: ${JSON.stringify(p)}`);
  });
  await app.screenshot('book-export-warnings.png');

  // The warnings belong to that export: an EPUB afterwards shows none.
  await exportThrough('epub', path.join(out, 'harbour-2.epub'));
  assert.equal(await dialogWarnings(), null);
});
