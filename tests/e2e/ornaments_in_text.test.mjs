// Ornaments in the real window: one placed in the text through its key and the picker, saved
// in the scene file and drawn again after a restart; a chapter's own title ornament chosen in
// the Details inspector, saved in the chapter's metadata and reset to the book's.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { chooseFolder, exportFromDialog, inPage, launch, makeSandbox, pointerClick, saveFromMenu } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('ornaments_in_text');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'lighthouse');

const page = (a, expr) => a.client.executeScript(`return (${expr});`, []);
const filesNamed = (suffix) =>
  readdirSync(path.join(projectDir, 'content/body'), { recursive: true })
    .map(String)
    .filter((f) => f.endsWith(suffix))
    .map((f) => readFileSync(path.join(projectDir, 'content/body', f), 'utf8'));
const popupReady = `!!document.querySelector('.ornament-picker-popup .ornament-picker-body') && !document.querySelector('.ornament-picker-popup .ornament-picker-body p')?.textContent.includes('Loading')`;

// The project's custom ornaments are kept in project.json, apart from the manuscript.
const save = (a) => saveFromMenu(a, `!window.__proselane.ornaments.getState().customOrnamentsDirty`);

// Searches the open picker and clicks the tile of `name`.
async function chooseInPicker(a, query, name) {
  await a.waitFor(`return ${popupReady}`, 15000);
  await pointerClick(a, `document.querySelector('.ornament-picker-popup input')`);
  typeKeys(a, query);
  await a.waitFor(`return document.querySelector('.ornament-picker-popup input')?.value === ${JSON.stringify(query)}`, 10000);
  await pointerClick(a, `document.querySelector('.ornament-picker-popup .ornament-tile[aria-label=${JSON.stringify(name)}]')`);
  await a.waitFor(`return !document.querySelector('.ornament-picker-popup')`, 10000);
}

// The program with the project open, for the tests after the first: one that failed midway
// (the program gone, or started again without the project) does not take the rest with it.
async function withProjectOpen() {
  const alive = app && (await app.client.executeScript('return !!window.__proselane', []).then((v) => v, () => false));
  if (!alive) {
    await app?.close();
    app = await launch('ornaments_in_text', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  }
  if ((await page(app, `window.__proselane.persistence.getState().projectHandle`)) !== projectDir) {
    await inPage(app, `async (s) => {
      if (!(await s.persistence.getState().reopenProject(${JSON.stringify(projectDir)}))) throw new Error(s.persistence.getState().openFailure ?? 'the project did not open');
    }`);
  }
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
}

const chapterOf = `window.__proselane.editor.getState().chapters.find((c) => c.id === window.__proselane.editor.getState().activeChapterId)`;

// The Details inspector, open at the open chapter's ornaments (its section opened once it shows).
async function showChapterOrnaments(a) {
  await a.waitFor(`return !!${chapterOf}`);
  if (!(await page(a, `window.__proselane.editor.getState().metaInspectorOpen`))) {
    await pointerClick(a, `document.querySelector('[data-editor-scroll] .ProseMirror')`);
    pressKeys(a, 'ctrl+shift+m');
  }
  const header = `[...document.querySelectorAll('.inspector-section-header')].find((b) => b.textContent.trim() === 'Chapter Ornaments')`;
  await a.waitFor(`return !!${header}`);
  if (!(await page(a, `!!document.querySelector('.chapter-ornament-overrides')`))) await pointerClick(a, header);
  await a.waitFor(`return !!document.querySelector('.chapter-ornament-overrides')`, 10000);
}

before(async () => {
  app = await launch('ornaments_in_text', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  assert.equal(await inPage(app, `async (s) => s.persistence.getState().createProject('Lighthouse', ${JSON.stringify(projectDir)})`), true);
  await inPage(app, `async (s) => s.onboarding.getState().dismissOnboarding()`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
});

test('an ornament placed with its key is written into the scene file and drawn again after a restart', async () => {
  await pointerClick(app, `document.querySelector('[data-editor-scroll] .ProseMirror')`);
  await app.waitFor(`return document.activeElement?.classList.contains('ProseMirror')`, 10000);
  typeKeys(app, 'The lamp was lit.');
  pressKeys(app, 'Return');
  pressKeys(app, 'ctrl+alt+o');
  await app.waitFor(`return !!document.querySelector('.ornament-insert-overlay')`, 10000);
  await chooseInPicker(app, 'diamond', 'Diamond');
  await app.waitFor(`return !!document.querySelector('.ProseMirror .ornament-block[data-ornament-id="util-diamond"]')`, 10000);
  // Drawn from its character, in the text's colour.
  assert.equal(await page(app, `document.querySelector('.ProseMirror .ornament-block .ornament-display').textContent`), '\u25C6');
  await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('ornament-block')`);

  await save(app);
  const scene = filesNamed('.md').find((text) => text.includes('The lamp was lit.'));
  assert.ok(scene, 'the scene file');
  // The empty element is kept whole, between blank lines.
  assert.match(scene, /\n\n<div class="ornament-block" data-ornament-id="util-diamond" data-ornament-size="1"><\/div>(\n\n|\n?$)/);

  await app.quit();
  app = await launch('ornaments_in_text', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Lighthouse', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror .ornament-block[data-ornament-id="util-diamond"]')`);
  assert.equal(await page(app, `document.querySelector('.ProseMirror').textContent.includes('The lamp was lit.')`), true);
});

test("a chapter's own title ornament is kept in its metadata, and reset to the book's", async () => {
  await withProjectOpen();
  await showChapterOrnaments(app);
  await app.waitForText('Using book defaults', '.ornament-status span');
  // The book's scene break shows through as the placeholder, and its size as 1.0x.
  const rows = await page(app, `[...document.querySelectorAll('.chapter-ornament-overrides .ornament-row')].map((r) => [r.querySelector('label').textContent, r.querySelector('.ornament-picker-trigger').textContent.trim()])`);
  assert.deepEqual(rows, [['Above', 'None'], ['Left', 'None'], ['Right', 'None'], ['Below', 'None'], ['Ornament', '\u25C6 Diamond (book)']]);
  assert.deepEqual(await page(app, `[...document.querySelectorAll('.chapter-ornament-overrides .ornament-size-row span')].map((s) => s.textContent)`), ['1.0x']);

  await pointerClick(app, `document.querySelector('.chapter-ornament-overrides .ornament-row .ornament-picker-trigger')`);
  await chooseInPicker(app, 'fleuron', 'Fleuron');
  await app.waitForText('Custom ornaments', '.ornament-status span');
  assert.deepEqual(await page(app, `${chapterOf}.ornamentOverrides`), { chapter_title: { ornamentAbove: 'classic-fleuron' } });
  // The overridden slot has its flips, its reset and now a size row of its own.
  assert.equal(await page(app, `document.querySelectorAll('.chapter-ornament-overrides .ornament-size-row').length`), 2);
  await save(app);
  assert.ok(filesNamed('_meta.yaml').some((text) => /ornamentOverrides:[\s\S]*ornamentAbove: classic-fleuron/.test(text)), 'the metadata holds the override');

  await pointerClick(app, `[...document.querySelectorAll('.chapter-ornament-overrides button')].find((b) => b.textContent.trim() === 'Reset to defaults')`);
  await app.waitForText('Using book defaults', '.ornament-status span');
  assert.equal(await page(app, `${chapterOf}.ornamentOverrides`), null);
  await save(app);
  assert.ok(filesNamed('_meta.yaml').every((text) => !text.includes('ornamentOverrides')), 'the key is left out once reset');
});

test('an image imported from the picker joins the project\'s ornaments, named as the author confirms', async () => {
  await withProjectOpen();
  await showChapterOrnaments(app);
  // A one-pixel PNG.
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
  const file = path.join(sandbox.dir, 'harbour-mark.png');
  writeFileSync(file, png);
  const trigger = `document.querySelector('.chapter-ornament-overrides .ornament-row .ornament-picker-trigger')`;
  const nameField = `document.querySelector('.ornament-picker-footer input')`;
  // The program started again after the first test, and takes its dialog answers from the
  // file's first line again.
  writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');

  // Escape while the name field has the focus closes the pop-up and imports nothing.
  await pointerClick(app, trigger);
  await app.waitFor(`return ${popupReady}`, 15000);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await app.clickButton('Import Ornament...');
  await app.waitFor(`const f = ${nameField}; return f && document.activeElement === f && f.value === 'harbour-mark'`, 10000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.ornament-picker-popup')`, 10000);
  assert.equal(await page(app, `!!document.querySelector('.chapter-ornament-overrides')`), true);

  // Confirmed with Enter: listed under "Custom", not chosen; the file is copied into the project.
  await pointerClick(app, trigger);
  await app.waitFor(`return ${popupReady}`, 15000);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await app.clickButton('Import Ornament...');
  await app.waitFor(`const f = ${nameField}; return f && document.activeElement === f && f.value === 'harbour-mark'`, 10000);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Harbour Mark');
  pressKeys(app, 'Return');
  await app.waitFor(`return [...document.querySelectorAll('.ornament-picker-popup .ornament-section-header')].some((h) => h.textContent.replace(/\\s+/g, ' ').trim() === 'Custom (1)')`, 15000);
  assert.equal(await page(app, `window.__proselane.editor.getState().chapters.find((c) => c.id === window.__proselane.editor.getState().activeChapterId).ornamentOverrides`), null);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.ornament-picker-popup')`, 10000);
  await save(app);
  const manifest = JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8'));
  const [entry, ...more] = manifest.settings.customOrnaments;
  assert.equal(more.length, 0, JSON.stringify(manifest.settings.customOrnaments));
  assert.match(entry.id, /^img-[A-Za-z0-9_-]{8}$/);
  assert.deepEqual(
    { name: entry.name, type: entry.type, value: entry.value, previewText: entry.previewText, tags: entry.tags, defaultSize: entry.defaultSize },
    { name: 'Harbour Mark', type: 'image', value: `assets/ornaments/${entry.id}.png`, previewText: '[Harbour Mark]', tags: ['custom'], defaultSize: 1 },
  );
  assert.ok(existsSync(path.join(projectDir, entry.value)));
  assert.deepEqual(readFileSync(path.join(projectDir, entry.value)), png);
});

test("the PDF sets a chapter's own ornaments: above its title and at its scene breaks", async () => {
  await withProjectOpen();
  await showChapterOrnaments(app);
  // A second scene, so the chapter has a scene break.
  await inPage(app, `async (s) => {
    const e = s.editor.getState();
    const first = e.activeSceneId;
    const second = e.addScene(e.activeChapterId, first);
    s.editor.getState().updateSceneContent(second, '<p>The keeper climbed the stair.</p>', 5);
    s.editor.getState().setActiveScene(first);
  }`);
  const rows = `[...document.querySelectorAll('.chapter-ornament-overrides .ornament-row')]`;
  // Text patterns of the library, which the PDF sets as text: a reader finds them.
  await pointerClick(app, `${rows}.find((r) => r.querySelector('label').textContent === 'Above').querySelector('.ornament-picker-trigger')`);
  await chooseInPicker(app, 'tri-dot', 'Tri-Dot');
  await pointerClick(app, `${rows}.find((r) => r.querySelector('label').textContent === 'Ornament').querySelector('.ornament-picker-trigger')`);
  await chooseInPicker(app, 'soft rule', 'Soft Rule');
  await app.waitFor(`const c = window.__proselane.editor.getState().chapters.find((c) => c.id === window.__proselane.editor.getState().activeChapterId);
    return c.ornamentOverrides?.chapter_title?.ornamentAbove === 'scifi-dots' && c.ornamentOverrides?.scene_break?.ornament === 'romance-rule'`, 10000);

  const pdf = path.join(sandbox.dir, 'lighthouse.pdf');
  await exportFromDialog(app, 'pdf', pdf);

  const text = execFileSync('pdftotext', ['-raw', pdf, '-'], { encoding: 'utf8' });
  const dots = text.indexOf('\u2022 \u2022 \u2022');
  const rule = text.indexOf('\u2014 \u2014 \u2014');
  assert.ok(dots >= 0, `the title's own ornament is in the PDF:\n${text}`);
  // The scene's opening words are in small capitals: compared without case.
  const lower = text.toLowerCase();
  assert.ok(rule > lower.indexOf('the lamp was lit.') && rule < lower.indexOf('the keeper climbed the stair.'), `the chapter's scene break stands between its scenes:\n${text}`);
});

test("the EPUB sets a chapter's scene-break picture under the very name the author gave it, signs and all", async () => {
  await withProjectOpen();
  await showChapterOrnaments(app);
  const before = await page(app, `window.__proselane.ornaments.getState().customOrnaments.length`);
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
  const file = path.join(sandbox.dir, 'gull.png');
  writeFileSync(file, png);
  // "$'" and "$$" mean something to a text replacement; in a name they are plain signs.
  const name = "Gull $' $$";
  const rows = `[...document.querySelectorAll('.chapter-ornament-overrides .ornament-row')]`;
  await pointerClick(app, `${rows}.find((r) => r.querySelector('label').textContent === 'Ornament').querySelector('.ornament-picker-trigger')`);
  await app.waitFor(`return ${popupReady}`, 15000);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await app.clickButton('Import Ornament...');
  const nameField = `document.querySelector('.ornament-picker-footer input')`;
  await app.waitFor(`const f = ${nameField}; return f && document.activeElement === f && f.value === 'gull'`, 10000);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, name);
  await app.waitFor(`return ${nameField}?.value === ${JSON.stringify(name)}`, 10000);
  pressKeys(app, 'Return');
  await app.waitFor(`return [...document.querySelectorAll('.ornament-picker-popup .ornament-section-header')].some((h) => h.textContent.replace(/\\s+/g, ' ').trim() === ${JSON.stringify(`Custom (${before + 1})`)})`, 15000);
  await pointerClick(app, `document.querySelector('.ornament-picker-popup input')`);
  typeKeys(app, 'gull');
  await app.waitFor(`return document.querySelector('.ornament-picker-popup input')?.value === 'gull'`, 10000);
  await pointerClick(app, `[...document.querySelectorAll('.ornament-picker-popup .ornament-tile')].find((t) => t.getAttribute('aria-label') === ${JSON.stringify(name)})`);
  await app.waitFor(`return !document.querySelector('.ornament-picker-popup')`, 10000);
  const id = await page(app, `window.__proselane.ornaments.getState().customOrnaments.find((o) => o.name === ${JSON.stringify(name)})?.id`);
  assert.ok(id, 'the imported ornament');
  await app.waitFor(`const c = window.__proselane.editor.getState().chapters.find((c) => c.id === window.__proselane.editor.getState().activeChapterId);
    return c.ornamentOverrides?.scene_break?.ornament === ${JSON.stringify(id)}`, 10000);

  const epub = path.join(sandbox.dir, 'lighthouse.epub');
  await exportFromDialog(app, 'epub', epub);

  const chapter = execFileSync('python3', ['-c', 'import zipfile,sys; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("OEBPS/chapter-1.xhtml").decode())', epub], { encoding: 'utf8' });
  const sceneBreak = /<div class="scene-break"[^>]*>([\s\S]*?)<\/div><\/div>/.exec(chapter)?.[1] ?? '';
  assert.equal(sceneBreak, `<div class="ornament"><img src="images/${id}.png" alt="${name}" style="height: 1.5em; width: auto; max-width: 100%"/>`, chapter);
  assert.equal(chapter.split('The keeper climbed the stair.').length, 2, `the second scene once:\n${chapter}`);
  const check = execFileSync('java', ['-jar', '/usr/bin/epubcheck', epub], { encoding: 'utf8' });
  assert.match(check, /No errors or warnings detected/);
});
