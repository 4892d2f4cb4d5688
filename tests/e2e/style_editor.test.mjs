// The style editor and its ornament picker in the real window, driven through the pointer and
// the keyboard: the template bar, the heading panel, quick presets and the picker's sections,
// search, "Show all" link and Escape; and the EPUB of chapter headings the panel turned blank.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';
import { chooseFolder, exportFromDialog, inPage, launch, makeSandbox, menu, pointerClick, pointerClickButton } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('style_editor');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'lantern');


const page = (a, expr) => a.client.executeScript(`return (${expr});`, []);
const sectionHeader = (title) =>
  `[...document.querySelectorAll('.style-section-header')].find((b) => b.textContent.trim() === ${JSON.stringify(title)})`;
const pickerOf = (position) => `document.querySelector('.ornament-position[data-position="${position}"] .ornament-picker-trigger')`;
// The choices of one of the page's selects, opened and closed again through the pointer.
async function selectChoices(a, label) {
  const button = `document.querySelector('button.ui-select[aria-label="${label}"]')`;
  await pointerClick(a, button);
  // Rarely the first click of the run, as the view comes in, opens nothing; a person clicks again.
  const open = `return document.querySelectorAll('.ui-select-list [role=option]').length > 0`;
  if (!(await a.waitFor(open, 5000).catch(() => false))) await pointerClick(a, button);
  await a.waitFor(open, 10000);
  const labels = await page(a, `[...document.querySelectorAll('.ui-select-list [role=option]')].map((o) => o.textContent.trim())`);
  await pointerClick(a, button);
  await a.waitFor(`return !document.querySelector('.ui-select-list')`, 10000);
  return labels;
}
const popupOpen = `!!document.querySelector('.ornament-picker-popup .ornament-picker-body') && !document.querySelector('.ornament-picker-popup .ornament-picker-body p')?.textContent.includes('Loading')`;

before(async () => {
  app = await launch('style_editor', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  assert.equal(await inPage(app, `async (s) => s.persistence.getState().createProject('Lantern', ${JSON.stringify(projectDir)})`), true);
  await inPage(app, `async (s) => { s.onboarding.getState().dismissOnboarding(); localStorage.removeItem('proselane-style-active-target'); }`);
  // Once the workspace has come in whole (the sidebar filled), as a person would.
  await app.clickButton('Style');
  await app.waitForText('Chapter Title', '.style-property-heading h2');
});

test('the template bar names the built-in template and the clone dialog prefills its copy name', async () => {
  assert.deepEqual(await selectChoices(app, 'Template'), ['Classic (Built-in)']);
  assert.equal(await page(app, `document.querySelector('.style-template-description').textContent`), 'Traditional book typography with serif fonts and standard spacing.');
  await pointerClickButton(app, 'Clone template');
  await app.waitForText('Clone Template', 'h2');
  const field = `document.querySelector('#style-clone-name')`;
  assert.equal(await page(app, `${field}.value`), 'Classic (Copy)');
  assert.equal(await page(app, `document.activeElement === ${field}`), true);
  // Emptied, the name disables "Clone".
  pressKeys(app, 'ctrl+a', 'BackSpace');
  await app.waitFor(`return [...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent.trim() === 'Clone')?.disabled === true`, 10000);
  await pointerClickButton(app, 'Cancel');
  await app.waitFor(`return !document.querySelector('#style-clone-name')`, 10000);
  assert.equal(await page(app, `window.__proselane.style.getState().templates.length`), 1);
});

test('the heading panel names the template numbering as its default and leaves it out of the list', async () => {
  await pointerClick(app, sectionHeader('Heading'));
  await app.waitFor(`return !!document.querySelector('button.ui-select[aria-label="Numbering"]')`, 10000);
  assert.deepEqual(await selectChoices(app, 'Numbering'), ['1, 2, 3 (default)', 'I, II, III', 'i, ii, iii', 'One, Two, Three', 'First, Second, Third', 'None']);
  // The label is shown, so the number's prefix and suffix are off.
  assert.equal(await page(app, `document.querySelector('input[aria-label="Number Prefix"]').disabled`), true);
});

test('a quick preset sets the title ornaments, and the picker opens on the section of the chosen ornament', async () => {
  await pointerClick(app, sectionHeader('Ornamentation'));
  await app.waitFor(`return !!document.querySelector('.ornamentation-panel')`, 10000);
  await pointerClickButton(app, 'Classic');
  await app.waitFor(`return window.__proselane.style.getState().resolveValue('chapter_title', 'ornamentation', 'ornamentAbove') === 'classic-fleuron'`, 10000);
  await app.waitFor(`return ${pickerOf('Above')}?.textContent.includes('Fleuron')`, 10000);

  await pointerClick(app, pickerOf('Above'));
  await app.waitFor(`return ${popupOpen}`, 15000);
  // The section of the ornament's first category is the one open.
  const open = await app.waitFor(`return [...document.querySelectorAll('.ornament-picker-popup .ornament-section')].filter((s) => s.querySelector('.ornament-grid, .ornament-custom-list')).map((s) => s.dataset.section).join(',') || null`, 10000);
  assert.equal(open, 'classic');
  assert.equal(await page(app, `document.activeElement === document.querySelector('.ornament-picker-popup input')`), true);

  // Escape closes the pop-up only; the style editor stays.
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.ornament-picker-popup')`, 10000);
  assert.equal(await page(app, `!!document.querySelector('.ornamentation-panel')`), true);
});

test('a large section shows a hundred tiles and a link to the rest; a search gives one flat grid', async () => {
  await pointerClick(app, pickerOf('Below'));
  await app.waitFor(`return ${popupOpen}`, 15000);
  await pointerClick(app, `[...document.querySelectorAll('.ornament-picker-popup .ornament-section-header')].find((b) => b.textContent.includes('Animals'))`);
  await app.waitFor(`return document.querySelectorAll('.ornament-section[data-section="animals"] .ornament-tile').length === 100`, 15000);
  const link = await page(app, `[...document.querySelectorAll('.ornament-section[data-section="animals"] button')].map((b) => b.textContent.trim()).find((t) => t.startsWith('Show all'))`);
  assert.equal(link, 'Show all 860 ornaments');
  // Only one section is open at a time.
  assert.equal(await page(app, `document.querySelectorAll('.ornament-picker-popup .ornament-grid').length`), 1);

  await pointerClick(app, `document.querySelector('.ornament-picker-popup input')`);
  typeKeys(app, 'moon');
  await app.waitFor(`return document.querySelector('.ornament-picker-popup input').value === 'moon' && !document.querySelector('.ornament-picker-popup .ornament-section')`, 10000);
  const tiles = await page(app, `document.querySelectorAll('.ornament-picker-popup .ornament-tile').length`);
  assert.ok(tiles > 0 && tiles <= 100, `tiles ${tiles}`);
  // Choosing a tile sets the slot and closes the pop-up.
  await pointerClick(app, `document.querySelector('.ornament-picker-popup .ornament-tile[aria-label="Crescent Moon"]')`);
  await app.waitFor(`return !document.querySelector('.ornament-picker-popup') && window.__proselane.style.getState().resolveValue('chapter_title', 'ornamentation', 'ornamentBelow') === 'fantasy-moon'`, 10000);
  // The clear control clears without opening the pop-up.
  await pointerClick(app, `${pickerOf('Below')}.querySelector('.ornament-picker-clear')`);
  await app.waitFor(`return window.__proselane.style.getState().getUserOverride('chapter_title', 'ornamentation', 'ornamentBelow') === undefined`, 10000);
  assert.equal(await page(app, `!!document.querySelector('.ornament-picker-popup')`), false);
});

test('a clone is made with Enter, renamed in place and deleted back to Classic', async () => {
  await pointerClickButton(app, 'Clone template');
  await app.waitFor(`return document.activeElement === document.querySelector('#style-clone-name')`, 10000);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Harbour Lights');
  pressKeys(app, 'Return');
  await app.waitFor(`const s = window.__proselane.style.getState(); return s.getActiveTemplate().name === 'Harbour Lights' && !s.getActiveTemplate().builtIn`, 10000);
  // The dialog has closed and stays closed: Enter made one clone.
  await app.waitFor(`return !document.querySelector('#style-clone-name')`, 10000);
  assert.equal(await page(app, `window.__proselane.style.getState().templates.length`), 2);
  assert.equal(await page(app, `document.querySelector('.style-template-description').textContent`), 'Traditional book typography with serif fonts and standard spacing.');

  // Renaming: the field holds the name, selected; Escape abandons, Enter commits the trimmed text.
  await pointerClickButton(app, 'Rename template');
  const field = `document.querySelector('input[aria-label="Template name"]')`;
  await app.waitFor(`const f = ${field}; return f && document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === f.value.length && f.value === 'Harbour Lights'`, 10000);
  typeKeys(app, 'Gone');
  pressKeys(app, 'Escape');
  await app.waitFor(`return !${field}`, 10000);
  assert.equal(await page(app, `window.__proselane.style.getState().getActiveTemplate().name`), 'Harbour Lights');
  await pointerClickButton(app, 'Rename template');
  await app.waitFor(`return document.activeElement === ${field}`, 10000);
  typeKeys(app, '  Tide Tables  ');
  pressKeys(app, 'Return');
  await app.waitFor(`return window.__proselane.style.getState().getActiveTemplate().name === 'Tide Tables'`, 10000);
  assert.deepEqual(await selectChoices(app, 'Template'), ['Classic (Built-in)', 'Tide Tables']);

  await pointerClickButton(app, 'Delete template');
  await app.waitForText('Delete Template', 'h2');
  const message = await page(app, `[...document.querySelectorAll('dialog[open] p')].map((p) => p.textContent.trim()).join(' ')`);
  assert.equal(message, 'Are you sure you want to delete "Tide Tables"? This cannot be undone. The project will revert to the Classic template.');
  await pointerClick(app, `[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent.trim() === 'Delete')`);
  await app.waitFor(`const s = window.__proselane.style.getState(); return s.activeTemplateId === 'builtin-classic' && s.templates.length === 1`, 10000);
  assert.deepEqual(await selectChoices(app, 'Template'), ['Classic (Built-in)']);
});

test('a slider moved by its keys stores the value with its unit, marks the target and resets', async () => {
  await pointerClick(app, `[...document.querySelectorAll('.style-target')].find((b) => b.textContent.trim() === 'Chapter Title')`);
  await pointerClick(app, sectionHeader('Spacing'));
  const slider = `document.querySelector('.style-section[data-open] input[type=range][aria-label="Margin Top"]')`;
  await app.waitFor(`return !!${slider}`, 10000);
  const shown = (label) => page(app, `[...document.querySelectorAll('.style-section[data-open] .style-row')].find((r) => r.querySelector('label')?.textContent === ${JSON.stringify(label)})?.querySelector('.style-slider-value')?.textContent`);
  // The template's 144pt, without an override.
  assert.equal(await shown('Margin Top'), '144');
  // Its label gives the slider the focus without moving it; one step up is 150pt.
  await pointerClick(app, `[...document.querySelectorAll('.style-section[data-open] label')].find((l) => l.textContent === 'Margin Top')`);
  await app.waitFor(`return document.activeElement === ${slider}`, 10000);
  pressKeys(app, 'Right');
  await app.waitFor(`return window.__proselane.style.getState().getUserOverride('chapter_title', 'spacing', 'marginTop') === '150pt'`, 10000);
  assert.equal(await shown('Margin Top'), '150');
  await app.waitFor(`return !!document.querySelector('.style-target[aria-current] .style-dot[title="Has project overrides"]') && [...document.querySelectorAll('.style-property-heading button')].some((b) => b.textContent.trim() === 'Reset overrides')`, 10000);

  // The line height goes in steps of 0.05 without a unit; letter spacing below zero in em.
  await pointerClick(app, sectionHeader('Typography'));
  const focusSlider = async (label) => {
    await pointerClick(app, `[...document.querySelectorAll('.style-section[data-open] label')].find((l) => l.textContent === ${JSON.stringify(label)})`);
    await app.waitFor(`return document.activeElement?.getAttribute('aria-label') === ${JSON.stringify(label)}`, 10000);
  };
  await focusSlider('Line Height');
  pressKeys(app, 'Right');
  // No template value: the slider stood at the middle of its range, 1.9.
  await app.waitFor(`return window.__proselane.style.getState().getUserOverride('chapter_title', 'typography', 'lineHeight') === '1.95'`, 10000);
  await focusSlider('Letter Spacing');
  for (let i = 0; i < 10; i++) pressKeys(app, 'Left');
  await app.waitFor(`return window.__proselane.style.getState().getUserOverride('chapter_title', 'typography', 'letterSpacing') === '-0.05em'`, 10000);

  // "Reset overrides" clears the target; the dot goes.
  await pointerClickButton(app, 'Reset overrides');
  await app.waitFor(`return window.__proselane.style.getState().getOverrideForTarget('chapter_title') === null && !document.querySelector('.style-target[aria-current] .style-dot')`, 10000);
  assert.equal(await shown('Letter Spacing'), '0.05');
});

test('the preview follows the chosen target and export target, and hides and shows', async () => {
  const target = (label) => pointerClick(app, `[...document.querySelectorAll('.style-target')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`);
  const marker = `[...document.querySelectorAll('.style-preview-content span')].some((s) => s.textContent === 'page break')`;
  await target('Title Page');
  await app.waitFor(`return ${marker}`, 10000);
  // Running heads show only the sample chapter, with no page-break marker above it. Their
  // group starts collapsed.
  const layoutGroup = `[...document.querySelectorAll('.style-group-header')].find((b) => b.textContent.trim() === 'PAGE LAYOUT')`;
  if ((await page(app, `${layoutGroup}.getAttribute('aria-expanded')`)) !== 'true') await pointerClick(app, layoutGroup);
  await target('Running Header');
  await app.waitFor(`return !(${marker}) && !!document.querySelector('.style-preview-content')`, 10000);

  const content = `document.querySelector('.style-preview-content')`;
  assert.equal(await page(app, `${content}.dataset.exportTarget`), 'print');
  await pointerClickButton(app, 'Ebook preview');
  await app.waitFor(`return ${content}.dataset.exportTarget === 'ebook'`, 10000);
  await pointerClickButton(app, 'Print preview');
  await app.waitFor(`return ${content}.dataset.exportTarget === 'print'`, 10000);

  await pointerClickButton(app, 'Hide preview');
  await app.waitFor(`return !document.querySelector('.style-preview-pane') && [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Show preview')`, 10000);
  await pointerClickButton(app, 'Show preview');
  await app.waitFor(`return !!document.querySelector('.style-preview-pane .style-preview-content')`, 10000);
});

test('a custom template is kept as its own file in the project and its file goes with it', async () => {
  const save = async () => {
    await menu(app, 'save');
    await app.waitFor(`const p = window.__proselane.persistence.getState(); const s = window.__proselane.style.getState(); return !p.isSaving && !s.isDirty()`);
  };
  await pointerClickButton(app, 'Clone template');
  await app.waitFor(`return document.activeElement === document.querySelector('#style-clone-name')`, 10000);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Salt Air');
  await pointerClick(app, `[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent.trim() === 'Clone')`);
  const id = await app.waitFor(`const t = window.__proselane.style.getState().getActiveTemplate(); return t.name === 'Salt Air' ? t.id : null`, 10000);
  await save();
  const file = path.join(projectDir, 'styles', `${id}.json`);
  const text = readFileSync(file, 'utf8');
  const stored = JSON.parse(text);
  assert.equal(stored.name, 'Salt Air');
  assert.equal(stored.parentId, 'builtin-classic');
  assert.equal(stored.builtIn, false);
  assert.equal(stored.definitions.length, 41);
  assert.equal('_filename' in stored, false);
  assert.match(text, /^\{\n  "id": /);
  assert.equal(JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8')).settings.activeTemplateId, id);

  await pointerClickButton(app, 'Delete template');
  await app.waitForText('Delete Template', 'h2');
  await pointerClick(app, `[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent.trim() === 'Delete')`);
  await app.waitFor(`return !${JSON.stringify(id)} || window.__proselane.style.getState().activeTemplateId === 'builtin-classic'`, 10000);
  await app.waitFor(`return window.__proselane.style.getState().templates.length === 1`, 10000);
  await save();
  assert.equal(existsSync(file), false, 'the template file is removed');
  assert.equal(JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8')).settings.activeTemplateId, 'builtin-classic');
});

test('chapters whose headings the panel turns blank are named by their place in the EPUB', async () => {
  await inPage(app, `async (s) => {
    const e = s.editor.getState();
    const first = e.chapters[0].id;
    e.updateSceneContent(e.getScenesByChapter(first)[0].id, '<p>The tide went out.</p>', 4);
    s.editor.getState().addChapter();
    const again = s.editor.getState();
    const second = again.chapters.find((c) => c.id !== first);
    again.updateSceneContent(again.getScenesByChapter(second.id)[0].id, '<p>The tide came back.</p>', 4);
  }`);
  assert.equal(await page(app, `window.__proselane.editor.getState().chapters.length`), 2);
  await app.clickButton('Style');
  await pointerClick(app, `[...document.querySelectorAll('.style-target')].find((b) => b.textContent.trim() === 'Chapter Title')`);
  await app.waitForText('Chapter Title', '.style-property-heading h2');
  if (!(await page(app, `!!document.querySelector('input[type=checkbox][aria-label="Show Label"]')`))) await pointerClick(app, sectionHeader('Heading'));
  // Label, number and title unticked with the pointer: the chapter headings show nothing.
  for (const box of ['Show Label', 'Show Number', 'Show Title']) {
    const input = `document.querySelector('input[type=checkbox][aria-label="${box}"]')`;
    await app.waitFor(`return ${input}?.checked === true`, 10000);
    await pointerClick(app, input);
    await app.waitFor(`return ${input}.checked === false`, 10000);
  }
  await app.waitFor(`const s = window.__proselane.style.getState();
    return ['showLabel', 'showNumber', 'showTitle'].every((f) => s.resolveValue('chapter_title', 'chapterHeading', f) === false)`, 10000);

  const epub = path.join(sandbox.dir, 'lantern.epub');
  await exportFromDialog(app, 'epub', epub);

  const readZip = (name) => execFileSync('python3', ['-c', 'import zipfile,sys; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())', epub, name], { encoding: 'utf8' });
  const nav = readZip('OEBPS/nav.xhtml');
  assert.deepEqual([...nav.matchAll(/<a href="chapter-\d\.xhtml">([^<]*)<\/a>/g)].map((m) => m[1]), ['Chapter 1', 'Chapter 2'], nav);
  for (const [n, words] of [[1, 'The tide went out.'], [2, 'The tide came back.']]) {
    const chapter = readZip(`OEBPS/chapter-${n}.xhtml`);
    assert.ok(chapter.includes(`<title>Chapter ${n}</title>`) && chapter.includes(words), chapter);
  }
  const jar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
  assert.ok(jar, 'epubcheck (Debian packages epubcheck, default-jre-headless) is not installed; the test needs it');
  const check = spawnSync('java', ['-jar', jar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
});

test("the manuscript preview sets the chapter by the book's sheet, scoped to it", async () => {
  await inPage(app, `async (s) => {
    const e = s.editor.getState();
    e.updateSceneContent(e.activeSceneId, '<p>The tide came back.</p><p>It always did.</p>', 7);
  }`);
  await app.clickButton('Manuscript');
  await app.waitFor(`return window.__proselane.editor.getState().activeView === 'write' && !!document.querySelector('[data-editor-scroll] .ProseMirror')`, 10000);
  await pointerClick(app, `document.querySelector('[data-editor-scroll] .ProseMirror')`);
  await app.waitFor(`return document.activeElement?.classList.contains('ProseMirror')`, 10000);
  pressKeys(app, 'ctrl+shift+p');
  const paragraphs = `[...document.querySelectorAll('.manuscript-preview .ProseMirror p')].filter((p) => p.textContent.startsWith('The tide') || p.textContent.startsWith('It always'))`;
  await app.waitFor(`return ${paragraphs}.length === 2`, 10000);
  const sheet = await page(app, `document.querySelector('.manuscript-preview style').textContent`);
  // Every rule under the preview's scope; no page rules, no page breaks, no contents rules.
  // The body's generic family is drawn in the faces the book's PDF sets it in, then the family.
  assert.match(sheet, /^\.manuscript-preview \.ProseMirror \{\n  font-family: 'Georgia', 'TeX Gyre Schola', [^;\n]*, serif;/, sheet.slice(0, 200));
  assert.doesNotMatch(sheet, /@page|page-break-|(^|\s)nav[\s,{]/);
  for (const block of sheet.split('\n\n')) assert.ok(block.startsWith('.manuscript-preview .ProseMirror'), block);
  // The chapter's opening paragraph is set flush, the next indented by the paragraph's 18pt.
  const indents = await page(app, `${paragraphs}.map((p) => getComputedStyle(p).textIndent)`);
  assert.deepEqual(indents, ['0px', '24px']);
  pressKeys(app, 'ctrl+shift+p');
  await app.waitFor(`return !document.querySelector('.manuscript-preview')`, 10000);
});
