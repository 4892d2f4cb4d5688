// Drop caps as a novelist meets them: a new book typed in the real window, one chapter opening
// with a one-word paragraph ("Rain.") before a long one, another with a long first word, out
// through the export dialog in all three formats. The PDF (pdftotext, pdffonts) sets the next
// paragraph beside the cap, not below it; the EPUB passes epubcheck and floats the letter; the
// DOCX holds a Word drop-cap frame of the letter alone, and LibreOffice prints every chapter's
// first word whole.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { exportFromDialog, launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';
import { mouseClickAt, pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('drop-cap');
const books = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(books, { recursive: true });
mkdirSync(out, { recursive: true });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

// The chapters as typed: each opening paragraph, then the paragraph after it.
const CHAPTERS = [
  { first: 'Rain.', next: 'Thunder rolled in from the sea that evening and the boats came back early, one after another, their lamps lit and their crews quiet, while the water rose up the harbour steps and nobody went home.' },
  { first: 'Notwithstanding the weather, the ferry left on time and the passengers stood at the rail to watch the town go.', next: 'Later the wind dropped and the gulls followed them out past the light.' },
];

const ok = (command, args) => spawnSync(command, args, { encoding: 'utf8' }).status === 0;
const epubcheckJar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
const python = ['/usr/bin/python3', 'python3'].find((p) => ok(p, ['-c', 'import docx']));
const soffice = ['soffice', 'libreoffice'].find((c) => ok(c, ['--version']));
const need = (found, what) => assert.ok(found, `${what} is not installed; the drop-cap test needs it`);
// The text with line-end hyphens rejoined and white space made single spaces.
const words = (text) => text.replace(/-\n/g, '').replace(/\s+/g, ' ').trim();
const firstWord = (text) => text.split(' ')[0];

// The words of a PDF's pages with their boxes, as drawn: the replacement texts of the text
// layer (which read a drop cap's word whole) set aside.
function drawnWords(pdf) {
  const plain = `${pdf}.qdf.pdf`;
  execFileSync('qpdf', ['--qdf', '--object-streams=disable', pdf, plain]);
  writeFileSync(plain, readFileSync(plain).toString('latin1').replaceAll('/ActualText', '/ActualTexX'), 'latin1');
  const pages = execFileSync('pdftotext', ['-bbox', plain, '-'], { encoding: 'utf8' }).split('<page ').slice(1);
  return pages.map((page) => [...page.matchAll(/<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)<\/word>/g)]
    .map((m) => ({ x0: Number(m[1]), y0: Number(m[2]), x1: Number(m[3]), y1: Number(m[4]), text: m[5] })));
}

// Types one paragraph's text, then Enter for the next.
function typeParagraphs(texts) {
  texts.forEach((text, i) => {
    typeKeys(app, text);
    if (i < texts.length - 1) pressKeys(app, 'Return');
  });
}

const activeScene = (a) => a.client.executeScript(`const e = window.__proselane.editor.getState(); return e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? ''`, []);

test('a chapter opening with "Rain." and one with a long word: the drop cap in PDF, EPUB and DOCX', async () => {
  need(epubcheckJar && ok('java', ['-version']), 'epubcheck (Debian packages epubcheck, default-jre-headless)');
  need(python, 'python-docx for /usr/bin/python3 (Debian package python3-docx)');
  need(soffice, 'LibreOffice (Debian package libreoffice-writer-nogui)');
  need(ok('pdftotext', ['-v']) && ok('pdffonts', ['-v']), 'pdftotext and pdffonts (Debian package poppler-utils)');
  need(ok('qpdf', ['--version']), 'qpdf (Debian package qpdf)');

  app = await launch('drop-cap', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(elementId(field), 'Rain Harbour');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${books}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !!p.projectHandle && !!p.lastSavedAt`);

  // Each chapter typed into its empty scene, reached by the pointer on its placeholder.
  for (const [i, chapter] of CHAPTERS.entries()) {
    if (i > 0) {
      const count = await app.client.executeScript(`return window.__proselane.editor.getState().chapters.length`, []);
      await pointerClick(app, `[...document.querySelectorAll('button, [role=button]')].find((b) => b.textContent.trim() === 'Add Chapter')`);
      await app.waitFor(`return window.__proselane.editor.getState().chapters.length === ${count + 1}`);
    }
    await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty')`);
    const [x, y] = await app.client.executeScript(`const r = document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty').getBoundingClientRect(); return [r.left + 30, r.top + r.height / 2]`, []);
    await mouseClickAt(app, x, y);
    typeParagraphs([chapter.first, chapter.next]);
    await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes(${JSON.stringify(chapter.next.slice(-20))})`, 60000);
    const html = await activeScene(app);
    assert.ok(html.includes(`>${chapter.first}</p>`), html);
  }

  const pdf = path.join(out, 'rain.pdf');
  const epub = path.join(out, 'rain.epub');
  const word = path.join(out, 'rain.docx');
  await exportFromDialog(app, 'pdf', pdf, 180000);
  await exportFromDialog(app, 'epub', epub, 180000);
  await exportFromDialog(app, 'docx', word, 180000);

  // ---- PDF: every word, the fonts embedded, the paragraph after "Rain." beside its cap --------
  const text = words(execFileSync('pdftotext', ['-raw', pdf, '-'], { encoding: 'utf8' }));
  for (const c of CHAPTERS) assert.ok(text.includes(`${c.first} ${c.next}`), `the PDF reads "${firstWord(c.first)}" whole, its paragraphs in order: ${text}`);
  const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' }).trim().split('\n').slice(2);
  assert.ok(fonts.length > 0, 'the PDF names its fonts');
  // (name, type, encoding, then emb, sub, uni, object, generation)
  for (const line of fonts) assert.equal(line.trim().split(/\s+/).at(-5), 'yes', `embedded: ${line}`);
  const pages = drawnWords(pdf);
  for (const c of CHAPTERS) {
    const rest = firstWord(c.first).slice(1);
    const page = pages.find((ws) => ws.some((w) => w.text === rest && ws.some((v) => v.y1 - v.y0 > 30)));
    assert.ok(page, `a page holds the cap of "${c.first}" and the rest of its word`);
    const cap = page.find((w) => w.y1 - w.y0 > 30);
    assert.equal(cap.text, c.first[0], 'the cap is the first letter');
    const next = page.find((w) => w.text === firstWord(c.next));
    assert.ok(next, `"${firstWord(c.next)}" is on the cap's page`);
    if (c.first === 'Rain.') {
      // The next paragraph starts beside the cap, on one of its lines, not below it.
      assert.ok(next.x0 > cap.x1 && next.y0 < cap.y1, `"${next.text}" at ${next.x0}, ${next.y0}; the cap to ${cap.x1}, ${cap.y1}`);
    }
  }

  // ---- EPUB: valid, the letter floated, the next paragraph right after the opening one -------
  const check = spawnSync('java', ['-jar', epubcheckJar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  assert.doesNotMatch(check.stdout + check.stderr, /ERROR\(|FATAL/);
  const zip = (name) => execFileSync(python, ['-c', 'import zipfile,sys; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))', epub, name], { encoding: 'utf8' });
  const css = zip('OEBPS/styles.css');
  const capRule = /\.opening-paragraph::first-letter \{[^}]*\}/.exec(css)?.[0] ?? '';
  assert.match(capRule, /float: left;/, capRule);
  assert.doesNotMatch(css, /clear:/);
  for (const [i, c] of CHAPTERS.entries()) {
    const chapter = zip(`OEBPS/chapter-${i + 1}.xhtml`);
    assert.match(chapter, new RegExp(`<p[^>]* class="opening-paragraph">${c.first}</p><p[^>]*>${c.next}</p>`), chapter);
  }

  // ---- DOCX: a drop-cap frame of the letter alone, the rest of the word after it -------------
  const docx = JSON.parse(execFileSync(python, ['-c', `import docx, sys, json
d = docx.Document(sys.argv[1])
ps = d.paragraphs
caps = []
for i, p in enumerate(ps):
  for f in p._p.xpath('./w:pPr/w:framePr'):
    q = lambda n: f.get('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}' + n)
    caps.append({'letter': p.text, 'next': ps[i + 1].text, 'dropCap': q('dropCap'), 'lines': q('lines'), 'wrap': q('wrap'),
                 'hAnchor': q('hAnchor'), 'vAnchor': q('vAnchor'), 'hSpace': q('hSpace')})
print(json.dumps(caps))`, word], { encoding: 'utf8' }));
  assert.deepEqual(docx.map((c) => [c.letter, c.next.split(' ')[0]]), CHAPTERS.map((c) => [c.first[0], firstWord(c.first).slice(1)]));
  for (const c of docx) assert.deepEqual([c.dropCap, c.lines, c.wrap, c.hAnchor, c.vAnchor, c.hSpace], ['drop', '3', 'around', 'text', 'text', '22']);

  // LibreOffice: the text whole, and each chapter's first word whole in the printed pages.
  const profile = `-env:UserInstallation=${pathToFileURL(path.join(sandbox.dir, 'lo-profile')).href}`;
  const lo = path.join(out, 'lo');
  for (const [to, filter] of [['txt', 'txt:Text'], ['pdf', 'pdf']]) {
    const run = spawnSync(soffice, [profile, '--headless', '--convert-to', filter, '--outdir', lo, word], { encoding: 'utf8', timeout: 300000 });
    assert.equal(run.status, 0, run.stderr);
    assert.ok(readdirSync(lo).includes(`rain.${to}`), readdirSync(lo).join(' '));
  }
  const loText = words(readFileSync(path.join(lo, 'rain.txt'), 'utf8'));
  for (const c of CHAPTERS) assert.ok(loText.includes(`${c.first} ${c.next}`), `LibreOffice reads "${c.first}": ${loText}`);
  // (In reading order: LibreOffice draws a drop cap after its paragraph's lines.)
  const printed = words(execFileSync('pdftotext', [path.join(lo, 'rain.pdf'), '-'], { encoding: 'utf8' }));
  for (const c of CHAPTERS) {
    // The cap is drawn apart from the rest of its word: the letter, then the rest, nothing between.
    const [letter, rest] = [c.first[0], firstWord(c.first).slice(1)];
    assert.match(printed, new RegExp(`(^| )${letter} ?${rest.replace('.', '\\.')} `), `LibreOffice prints "${firstWord(c.first)}" whole: ${printed}`);
    assert.ok(printed.includes(c.next), `LibreOffice prints the paragraph after "${c.first}"`);
  }
  await app.screenshot('drop-cap-exported.png');
});
