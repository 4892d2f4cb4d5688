// A book in Garamond with Greek, Cyrillic and Japanese in its titles and text, in the real window:
// the Preview draws every letter of an italic Greek or Cyrillic word as the PDF prints it, and the
// exported PDF sets each character in a face the export dialog names (the design family's
// stand-in for what its bold lacks, a face of the machine for Japanese), none an empty box.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, exportedLine, inPage, launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('book_faces');
const container = path.join(sandbox.dir, 'books');
const out = path.join(sandbox.dir, 'out');
mkdirSync(container, { recursive: true });
mkdirSync(out, { recursive: true });
const projectDir = path.join(container, 'sea');
const TITLE = 'KETTLE\u2019S \u0398\u0386\u039b\u0391\u03a3\u03a3\u0391';
const ITALIC = ['\u03b1\u03bb\u03ae\u03b8\u03b5\u03b9\u03b1', '\u0442\u043e\u0441\u043a\u0430', '\u0434\u043e\u043c'];
const JAPANESE = '\u6728\u6f0f\u308c\u65e5';
const hasJapaneseFace = spawnSync('fc-list', [':charset=6728', 'family'], { encoding: 'utf8' }).stdout.trim() !== '';
const editorText = () => app.client.executeScript(`return document.querySelector('[data-editor-scroll] .ProseMirror')?.innerHTML ?? ''`, []);

before(async () => {
  app = await launch('book_faces', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  assert.equal(await inPage(app, `async (s) => s.persistence.getState().createProject('Sea', ${JSON.stringify(projectDir)})`), true);
  await inPage(app, `async (s) => { s.onboarding.getState().dismissOnboarding(); }`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`, 20000);
  // The design: Garamond for the text, the bold chapter titles and the running heads.
  await inPage(app, `async (s) => {
    for (const target of ['paragraph', 'first_paragraph', 'chapter_title', 'running_header']) s.style.getState().setOverride(target, 'typography', 'fontFamily', 'Garamond');
    s.style.getState().setOverride('chapter_title', 'typography', 'fontWeight', 'bold');
    s.style.getState().setOverride('running_header', 'runningContent', 'leftPage', '%chapter_title%');
    s.style.getState().setOverride('running_header', 'runningContent', 'rightPage', '%chapter_title%');
    const e = s.editor.getState();
    e.updateChapter(e.chapters[0].id, { title: ${JSON.stringify(TITLE)} });
  }`);
  // The text, typed: the Greek and Cyrillic words in italics.
  const typed = (text) => `return document.querySelector('[data-editor-scroll] .ProseMirror')?.textContent.includes(${JSON.stringify(text)})`;
  await pointerClick(app, `document.querySelector('[data-editor-scroll] .ProseMirror')`);
  await app.waitFor(`return document.activeElement?.classList.contains('ProseMirror')`);
  typeKeys(app, 'Before ');
  await app.waitFor(typed('Before '));
  pressKeys(app, 'ctrl+i');
  // A character outside the keyboard's map is typed through a key mapped for it alone: one at a
  // time, each once the editor holds the one before, so no mapping overtakes a key still on its way.
  const typeEach = async (text, after) => {
    for (let i = 1; i <= text.length; i++) {
      typeKeys(app, text[i - 1]);
      await app.waitFor(typed(after + text.slice(0, i)));
    }
  };
  await typeEach(ITALIC.join(' '), 'Before ');
  pressKeys(app, 'ctrl+i');
  typeKeys(app, ' and ');
  await app.waitFor(typed(`${ITALIC.join(' ')} and `));
  await typeEach(JAPANESE, ' and ');
  typeKeys(app, ' and after.');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror')?.textContent.includes('and after.')`, 20000);
  assert.match(await editorText(), new RegExp(`<em>${ITALIC.join(' ')}</em>`), 'the words are italic');
  // A second chapter, so that running heads are printed.
  await inPage(app, `async (s) => {
    const e = s.editor.getState();
    await e.addChapter?.();
    const c = s.editor.getState().chapters.at(-1);
    s.editor.getState().updateChapter(c.id, { title: ${JSON.stringify(TITLE)} });
    const scene = s.editor.getState().getScenesByChapter(c.id)[0];
    s.editor.getState().updateSceneContent(scene.id, Array.from({ length: 60 }, () => '<p>Filler words to fill the pages of the book.</p>').join(''), 400);
    s.editor.getState().setActiveChapter(s.editor.getState().chapters[0].id);
  }`);
});

// The ink of a word of the Preview's text, as the window draws it: the spread of the grey
// levels in its box on a screenshot (an empty glyph leaves the box one colour, in either theme).
async function inkOf(word, n) {
  const box = await app.client.executeScript(`
    const root = document.querySelector('.manuscript-preview');
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const at = node.data.indexOf(arguments[0]);
      if (at < 0 || node.parentElement.closest('style')) continue;
      node.parentElement.scrollIntoView({ block: 'center' });
      const r = document.createRange(); r.setStart(node, at); r.setEnd(node, at + arguments[0].length);
      const b = r.getBoundingClientRect();
      return { x: b.left * devicePixelRatio, y: b.top * devicePixelRatio, w: b.width * devicePixelRatio, h: b.height * devicePixelRatio,
               font: getComputedStyle(node.parentElement).fontFamily, italic: getComputedStyle(node.parentElement).fontStyle };
    }
    return null;`, [word]);
  assert.ok(box && box.w > 4, `"${word}" is in the Preview`);
  const { out: shot } = await app.screenshot(`book-faces-${n}.png`);
  const crop = `${Math.round(box.w)}x${Math.round(box.h)}+${Math.round(box.x)}+${Math.round(box.y)}`;
  const spread = Number(execFileSync('convert', [shot, '-crop', crop, '+repage', '-colorspace', 'Gray', '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' }));
  return { ...box, spread };
}

test('the Preview draws the italic Greek and Cyrillic words whole, in the faces the PDF uses', async (t) => {
  pressKeys(app, 'ctrl+shift+p');
  await app.waitFor(`return window.__proselane.editor.getState().previewOpen === true`, 10000);
  await app.waitFor(`return [...document.querySelectorAll('.manuscript-preview em')].some((e) => e.textContent.includes(${JSON.stringify(ITALIC[0])}))
    && document.querySelector('.manuscript-preview').textContent.includes('and after.')`, 20000);
  let n = 0;
  const inks = {};
  for (const word of [...ITALIC, 'and']) {
    const ink = await inkOf(word, n++);
    inks[word] = ink.spread;
    if (word !== 'and') {
      assert.equal(ink.italic, 'italic');
      assert.match(ink.font, /EB Garamond 12/, `${word} is drawn in the text size of EB Garamond, as the PDF sets it`);
    }
  }
  // The same word in the family's small size, whose italic maps these letters to empty glyphs.
  await app.client.executeScript(`const probe = document.createElement('p'); probe.id = 'small-size-probe';
    probe.style.cssText = "font-family: 'EB Garamond'; font-style: italic; font-size: 18px"; probe.textContent = 'x ' + arguments[0] + ' x';
    document.querySelector('.manuscript-preview').appendChild(probe); return true;`, [ITALIC[0]]);
  const small = await inkOf(`${ITALIC[0]} x`, n++);
  await app.client.executeScript(`document.getElementById('small-size-probe').remove(); return true;`, []);
  t.diagnostic(`grey spread of the words: ${JSON.stringify(inks)}; in the small size: ${small.spread}`);
  // Each word shows about as much ink as a Latin word does.
  for (const word of ITALIC) assert.ok(inks[word] > inks.and * 0.5, `"${word}" is drawn (${JSON.stringify(inks)})`);
  pressKeys(app, 'ctrl+shift+p');
  await app.waitFor(`return window.__proselane.editor.getState().previewOpen === false`, 10000);
});

test('the PDF sets every character in a face the export dialog names', async () => {
  const pdf = path.join(out, 'sea.pdf');
  await menu(app, 'publish');
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`);
  const { appendFileSync } = await import('node:fs');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${pdf}\n`);
  await pointerClick(app, `document.querySelector('.export-option[data-format="pdf"]')`);
  await app.waitFor(`return [...document.querySelectorAll('*')].some((el) => { const t = el.textContent.trim(); return t.startsWith(${exportedLine('pdf')}) || /export failed: /i.test(t); })`, 120000);
  const said = await app.client.executeScript(`return document.querySelector('[data-testid="export-warnings"]')?.textContent ?? ''`, []);

  const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
  const flat = text.replace(/\s+/g, ' ');
  // The title in both chapter heads (over two lines) and in the running heads (title-cased).
  for (const word of TITLE.toLowerCase().split(' ')) assert.ok(flat.toLowerCase().split(word).length - 1 >= 3, `"${word}" is printed in every head:\n${text}`);
  assert.ok(flat.includes(`${ITALIC.join(' ')} and ${hasJapaneseFace ? JAPANESE : ''}`.trimEnd()), flat);
  const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' });
  assert.match(fonts, /EBGaramond12-Bold/);
  assert.match(fonts, /TeXGyreSchola-Bold/, 'the stand-in of Garamond\u2019s chain sets what its bold lacks');
  assert.doesNotMatch(fonts, /DejaVuSerif/, 'no face outside the chain for the titles');
  // The dialog names each face that sets what the chosen one lacks, and nothing is a box.
  assert.match(said, /The font \u201cGaramond\u201d is not on this computer: \u201cEB Garamond\u201d stands in for it/);
  assert.match(said, /The book\u2019s fonts have no \u201c[^\u201d]*\u2019[^\u201d]*\u201d: these characters are set in \u201cTeX Gyre Schola\u201d\./);
  assert.doesNotMatch(said, /No font on this computer has/);
  if (hasJapaneseFace) {
    assert.match(fonts, /DroidSansFallback/);
    assert.ok(said.includes(`The book\u2019s fonts have no \u201c${JAPANESE}\u201d: these characters are set in \u201cDroid Sans Fallback\u201d.`), said);
  }
  // Every face of the PDF is one the dialog names, or the one the design chose.
  const named = new Set(['EBGaramond', 'TeXGyreSchola', 'DroidSansFallback']);
  for (const line of fonts.split('\n').slice(2).filter((l) => l.trim())) {
    const face = line.split(/\s+/)[0].replace(/^[A-Z]{6}\+/, '').split('-')[0].replace(/\d+$/, '');
    assert.ok(named.has(face), `${line} is a face the dialog names`);
  }
  assert.ok(readFileSync(pdf).length > 0);
});
