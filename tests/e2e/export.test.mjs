// Book export in the real window: a project with parts, chapters, scene breaks, a block quote
// with attribution, a title page and an image ornament goes out through the export dialog as
// EPUB, DOCX and the typeset PDF, checked with real readers; the PDF's first chapter page,
// with its scene-break diamonds and the image ornament, is compared with a checked rendering.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { importAsProject, launch, makeSandbox, outputDir, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('export');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });

const markdown = `# Part One: Arrival

# Chapter 1: The Harbour

The boat came in at dawn, and *nobody* was waiting on the quay.

\\* \\* \\*

By noon the rain had stopped.

# Part Two: Departure

# Chapter 2: The Inn

She took the room above the kitchen.
`;

// A 4 × 4 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR42mP4z8AARwzEcQCukw/xOF6MEQAAAABJRU5ErkJggg==', 'base64');

const ok = (command, args) => spawnSync(command, args, { encoding: 'utf8' }).status === 0;
const epubcheckJar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
// Debian's interpreter has python3-docx; another python3 may come first on the path.
const python = ['/usr/bin/python3', 'python3'].find((p) => ok(p, ['-c', 'import docx']));
// A reader that is missing fails the test and names what to install.
const need = (found, what) => assert.ok(found, `${what} is not installed; the export test needs it`);

// The checked rendering of the PDF page with the first scene break and the image ornament
// (pdftoppm at 60 dpi). PROSELANE_UPDATE_FIXTURES=1 writes it anew from this run.
const expectedPage = new URL('./fixtures/export-pdf-ornament-page.png', import.meta.url).pathname;

// A picture as rows of 8-bit samples, through ImageMagick: gray ("gray") or RGB ("rgb").
function samples(png, kind) {
  const info = execFileSync('identify', ['-format', '%w %h', png], { encoding: 'utf8' }).trim().split(' ').map(Number);
  const data = execFileSync('convert', [png, '-depth', '8', `${kind}:-`], { maxBuffer: 1 << 26 });
  return { width: info[0], height: info[1], data };
}

// The 1-based number of the first page whose text holds `piece`.
function pageWith(pdf, piece) {
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
  for (let p = 1; p <= pages; ++p) {
    const text = execFileSync('pdftotext', ['-f', String(p), '-l', String(p), pdf, '-'], { encoding: 'utf8' });
    if (text.replace(/\s+/g, ' ').toLowerCase().includes(piece)) return p;
  }
  return 0;
}

async function exportThrough(format, target) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await pointerClick(app, `document.querySelector('.export-option[data-format="${format}"]')`);
}

test('EPUB, DOCX and the typeset PDF leave through the export dialog', async () => {
  const md = path.join(sandbox.dir, 'harbour.md');
  const docx = path.join(sandbox.dir, 'harbour.docx');
  writeFileSync(md, markdown);
  execFileSync('pandoc', [md, '-f', 'markdown', '-o', docx]);

  app = await launch('export', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await importAsProject(app, docx, 'Harbour Days', container);

  // The image ornament's file in the project, the ornament itself above every chapter title
  // and in the text, a block quote with attribution, an author and a title page.
  const handle = await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle;`, []);
  mkdirSync(path.join(handle, 'assets', 'ornaments'), { recursive: true });
  writeFileSync(path.join(handle, 'assets', 'ornaments', 'img-e2e0001.png'), PNG);
  await app.client.executeScript(`
    const s = window.__proselane;
    s.ornaments.setState({ customOrnaments: [{ id: 'img-e2e0001', name: 'Leaf', type: 'image', value: 'assets/ornaments/img-e2e0001.png',
      previewText: '\\u2766', tags: [], defaultSize: 1, defaultSpacingAbove: '8pt', defaultSpacingBelow: '8pt' }] });
    s.style.getState().setOverride('chapter_title', 'ornamentation', 'ornamentAbove', 'img-e2e0001');
    const e = s.editor;
    e.setState({ projectAuthor: 'Sam Writer' });
    const first = e.getState().getScenesByChapter(e.getState().chapters[0].id)[0];
    e.getState().updateSceneContent(first.id, first.content +
      '<div class="ornament-block" data-ornament-id="img-e2e0001" data-ornament-size="1"></div>' +
      '<blockquote><p>All that is gold does not glitter.</p><p>\\u2014 J. R. R. Tolkien</p></blockquote>', 40);
    const tp = e.getState().addSection('front', 'title-page');
    e.getState().updateSectionContent(tp, '<p>HARBOUR DAYS</p><p>by Sam Writer</p><p>For my parents</p>', 6);
    return true;`, []);

  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`).catch(async () => {
    await app.screenshot('export-not-open.png');
    const shown = await app.client.executeScript(`return [...document.querySelectorAll('dialog[open] h2, [role=dialog] h2')].map((h) => h.textContent).join(' | ')`, []);
    throw new Error(`the export dialog did not open from the "publish" menu item (open dialogs: ${shown || 'none'}; is ExportModal mounted in App.tsx?)`);
  });
  await app.waitForText('Harbour Days (2 chapters)');
  // The page under the dialog is dimmed and blurred (a filter on the page itself, which a page
  // painted without compositing draws too); it is clear again once the dialog is closed.
  const underDialog = `const d = document.querySelector('dialog[open]');
    return [getComputedStyle(document.getElementById('root')).filter, d && getComputedStyle(d, '::backdrop').backgroundColor];`;
  assert.deepEqual(await app.client.executeScript(underDialog, []), ['blur(4px)', 'rgba(0, 0, 0, 0.5)']);

  // Saved under another name than the title: the success line still names the book's title.
  const epub = path.join(out, 'harbour.epub');
  await exportThrough('epub', epub);
  await app.waitForText('Successfully exported "Harbour Days.epub"');
  assert.ok(existsSync(epub));

  const word = path.join(out, 'harbour.docx');
  await exportThrough('docx', word);
  await app.waitForText('Successfully exported "Harbour Days.docx"');
  assert.ok(existsSync(word));

  const pdf = path.join(out, 'harbour.pdf');
  await exportThrough('pdf', pdf);
  await app.waitFor(`return [...document.querySelectorAll('*')].some((el) => { const t = el.textContent.trim(); return t.startsWith('Successfully exported "Harbour Days.pdf"') || t.startsWith('PDF export failed: '); })`, 60000);
  const refusal = await app.client.executeScript(`return [...document.querySelectorAll('*')].map((el) => el.textContent.trim()).find((t) => t.startsWith('PDF export failed: ')) ?? null`, []);
  assert.equal(refusal, null);
  assert.ok(existsSync(pdf));
  await app.screenshot('export-pdf.png');
  await pointerClick(app, `[...document.querySelectorAll('[data-testid="export-modal"] button')].find((b) => b.textContent === 'Done')`);
  await app.waitFor(`return !document.querySelector('[data-testid="export-modal"]') && getComputedStyle(document.getElementById('root')).filter === 'none'`);

  // Readers.
  execFileSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
  const pdfText = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ').toLowerCase();
  for (const piece of ['harbour days', 'by noon the rain had stopped']) assert.ok(pdfText.includes(piece), `PDF text holds "${piece}"`);
  assert.match(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }), /Title:\s+Harbour Days/);

  // The first chapter's opening page: the image ornament above the title and in the text,
  // and the Classic scene break's diamond. The red ornament is embedded there as an image.
  const page = pageWith(pdf, 'waiting on the quay');
  assert.ok(page > 0, 'a page opens the first chapter');
  const images = execFileSync('pdfimages', ['-f', String(page), '-l', String(page), '-list', pdf], { encoding: 'utf8' })
    .split('\n').slice(2).filter((l) => /^\s*\d+\s+\d+\s+image\s+4\s+4\s/.test(l));
  assert.ok(images.length >= 1, `the 4 x 4 ornament is an image on page ${page}`);
  const rendered = path.join(outputDir, 'export-pdf-ornament-page');
  execFileSync('pdftoppm', ['-png', '-r', '60', '-f', String(page), '-l', String(page), '-singlefile', pdf, rendered]);
  const got = `${rendered}.png`;
  // The ornament's red shows (the page has no other red).
  const rgb = samples(got, 'rgb');
  let red = 0;
  for (let i = 0; i + 2 < rgb.data.length; i += 3)
    if (rgb.data[i] > 200 && rgb.data[i + 1] < 80 && rgb.data[i + 2] < 80) ++red;
  assert.ok(red >= 20, `the image ornament's red shows on page ${page} (${red} red pixels)`);
  if (process.env.PROSELANE_UPDATE_FIXTURES === '1') copyFileSync(got, expectedPage);
  // Against the checked rendering, in gray levels: the mean absolute difference at most 1 of
  // 255, and at most 0.02% of the pixels (about 34) differ by more than 64; a missing
  // scene-break diamond is about 50 such pixels, the missing ornaments 0.6%.
  const want = samples(expectedPage, 'gray'), have = samples(got, 'gray');
  assert.deepEqual([have.width, have.height], [want.width, want.height], 'the page renders at the expected size');
  let sum = 0, far = 0;
  for (let i = 0; i < want.data.length; ++i) {
    const d = Math.abs(want.data[i] - have.data[i]);
    sum += d;
    if (d > 64) ++far;
  }
  const mean = sum / want.data.length, share = far / want.data.length;
  assert.ok(mean <= 1 && share <= 0.0002,
    `page ${page} matches ${path.basename(expectedPage)}: mean difference ${mean.toFixed(3)}, ${(share * 100).toFixed(3)}% of pixels far off (see ${got})`);
  const epubText = execFileSync('pandoc', ['-f', 'epub', '-t', 'plain', epub], { encoding: 'utf8' }).replace(/\s+/g, ' ').toLowerCase();
  for (const piece of ['harbour days', 'for my parents', 'the harbour', 'by noon the rain had stopped', '— j. r. r. tolkien', 'the inn']) {
    assert.ok(epubText.includes(piece), `EPUB text holds "${piece}"`);
  }
  need(python, 'python-docx for /usr/bin/python3 (Debian package python3-docx)');
  const listing = execFileSync(python, ['-c', 'import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); print("\\n".join(i.filename + " " + str(i.compress_type) for i in z.infolist()))', epub], { encoding: 'utf8' });
  assert.match(listing.split('\n')[0], /^mimetype 0$/);
  assert.match(listing, /OEBPS\/images\/img-e2e0001\.png/);
  need(epubcheckJar && ok('java', ['-version']), 'epubcheck (Debian packages epubcheck, default-jre-headless)');
  const check = spawnSync('java', ['-jar', epubcheckJar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);

  const docxText = execFileSync('pandoc', ['-f', 'docx', '-t', 'plain', word], { encoding: 'utf8' }).replace(/\s+/g, ' ').toLowerCase();
  for (const piece of ['harbour days', 'the harbour', 'by noon the rain had stopped', '— j. r. r. tolkien', 'the inn']) {
    assert.ok(docxText.includes(piece), `DOCX text holds "${piece}"`);
  }
  const media = execFileSync(python, ['-c', 'import zipfile,sys; print(" ".join(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith("word/media/")))', word], { encoding: 'utf8' });
  assert.match(media, /word\/media\/\S+/, 'the image ornament is embedded in the DOCX');
  // Parts and chapters are in Word's heading styles, so the navigation pane finds them.
  const headings = execFileSync(python, ['-c', 'import docx,sys,json; d=docx.Document(sys.argv[1]); assert len(d.paragraphs) > 10; print(json.dumps([[p.style.name, p.text] for p in d.paragraphs if p.style.name.startswith("Heading")]))', word], { encoding: 'utf8' });
  const styled = JSON.parse(headings).map(([style, text]) => `${style}: ${text.toLowerCase()}`);
  assert.ok(styled.some((h) => h.startsWith('Heading 1: part one')), `part heading in Heading 1 (${styled})`);
  assert.ok(styled.some((h) => h.startsWith('Heading 2: chapter 1')), `chapter heading in Heading 2 (${styled})`);
  const soffice = ['soffice', 'libreoffice'].find((c) => ok(c, ['--version']));
  need(soffice, 'LibreOffice (Debian package libreoffice-writer-nogui)');
  const pdfDir = path.join(out, 'pdf');
  // A profile of its own: another LibreOffice running under this user would refuse the conversion.
  const profile = `-env:UserInstallation=${pathToFileURL(path.join(out, 'lo-profile')).href}`;
  const run = spawnSync(soffice, [profile, '--headless', '--convert-to', 'pdf', '--outdir', pdfDir, word], { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, run.stderr);
  assert.ok(existsSync(path.join(pdfDir, 'harbour.pdf')));
});
