// What a new user meets in the real window: Ctrl+I is italic in the editor and the import has a
// key of its own, the ribbon's Undo and Redo follow the editor's history, a create that fails
// keeps the open project, a folder that is not a project is explained and not remembered, and
// a new comment left with Escape or Close stores nothing and stays, empty, on its text.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('new-user');
const books = path.join(sandbox.dir, 'books');
mkdirSync(books, { recursive: true });
const projectDir = path.join(books, 'first-light');

const answer = (value) => appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${value}\n`);
const editorHtml = (a) => a.client.executeScript(`return document.querySelector('[data-editor-scroll] .ProseMirror')?.innerHTML ?? ''`, []);
const dialogTitles = (a) => a.client.executeScript(`return [...document.querySelectorAll('dialog[open] h2')].map((h) => h.textContent.trim())`, []);
const recentPaths = (a) => a.run(`const done = arguments[arguments.length - 1];
  window.__proselane.persistence.getState().getRecentProjects().then((l) => done(l.map((e) => e.path)));`);

async function focusEditorEnd(a) {
  const surface = await a.client.findElement('css selector', '[data-editor-scroll] .ProseMirror');
  await a.client.elementClick(elementId(surface));
  await a.client.executeScript(`
    const el = document.querySelector('[data-editor-scroll] .ProseMirror');
    el.focus();
    const r = document.createRange(); r.selectNodeContents(el); r.collapse(false);
    const s = getSelection(); s.removeAllRanges(); s.addRange(r);`, []);
}

test('a new project, and Ctrl+I in the editor is italic, not the import', async () => {
  app = await launch('new-user', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  // The location box for each pair of name and folder: without a folder it asks for one, named
  // or not; with a folder and no name it asks for the name; with both it shows the path.
  await app.waitForText('Choose a folder to save the project', '.project-location');
  await app.client.elementSendKeys(elementId(field), 'First Light');
  await app.waitFor(`return document.querySelector('input[aria-label="Project title"]').value === 'First Light'`);
  await app.waitForText('Choose a folder to save the project', '.project-location');
  answer(books);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return document.querySelector('.project-location')?.textContent.endsWith('/first-light/')`);
  // Ctrl+A, Backspace
  await app.client.elementSendKeys(elementId(field), '\uE009a\uE000\uE003');
  await app.waitForText('Set project name to see path', '.project-location');
  await app.client.elementSendKeys(elementId(field), 'First Light');
  await app.waitFor(`return document.querySelector('.project-location')?.textContent.endsWith('/first-light/')`);
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);

  await focusEditorEnd(app);
  typeKeys(app, 'Plain ');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent.includes('Plain')`);
  pressKeys(app, 'ctrl+i');
  typeKeys(app, 'slanted');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent.includes('slanted')`);
  assert.deepEqual(await dialogTitles(app), [], 'Ctrl+I opened no dialog');
  assert.match(await editorHtml(app), /Plain <em>slanted<\/em>/);

  // The import's own key opens the dialog and leaves the editor's marks alone.
  pressKeys(app, 'ctrl+i');
  const before = await editorHtml(app);
  pressKeys(app, 'ctrl+shift+i');
  await app.waitForText('Import Manuscript', 'dialog[open] h2');
  assert.equal(await editorHtml(app), before);
  await bothThemes(app, 'import-mode');
  await app.clickButton('Cancel');
  await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`);

  // Export Book's key is the one its tooltip and the shortcuts list name.
  const tip = await app.client.executeScript(`return document.querySelector('button[aria-label^="Export Book"]')?.title`, []);
  assert.equal(tip, 'Export Book (Ctrl+Shift+E)');
  await focusEditorEnd(app);
  pressKeys(app, 'ctrl+shift+e');
  await app.waitForText('Export Book', 'dialog[open] h2');
  pressKeys(app, 'Escape');
  await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`);
});

// Types a word at the end, selects it with real keys and adds a comment on it from the selection toolbar.
async function commentOnNewWord(a, word) {
  await focusEditorEnd(a);
  typeKeys(a, ` ${word}`);
  await a.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent.endsWith(${JSON.stringify(word)})`);
  pressKeys(a, 'ctrl+shift+Left');
  await a.waitFor(`return !!document.querySelector('.selection-toolbar button[title="Add Comment"]')`);
  await pointerClick(a, `document.querySelector('.selection-toolbar button[title="Add Comment"]')`);
  await a.waitFor(`return document.activeElement?.classList.contains('comment-popover-text')`);
  // The toolbar gives way to the popover.
  assert.equal(await a.client.executeScript(`return !!document.querySelector('.selection-toolbar')`, []), false);
  return a.client.executeScript(`return window.__proselane.comments.getState().activeCommentId`, []);
}

const commentOf = (a, id) => a.client.executeScript(`const c = window.__proselane.comments.getState();
  const e = window.__proselane.editor.getState();
  return { text: c.getCommentById(e.activeSceneId, arguments[0])?.text ?? null,
           marker: !!document.querySelector('[data-editor-scroll] .ProseMirror [data-comment-id="' + arguments[0] + '"]') };`, [id]);

test('Escape or Close on a new comment stores nothing and leaves the empty comment on its text', async () => {
  const typed = await commentOnNewWord(app, 'harbour');
  await bothThemes(app, 'comment');
  const popoverTop = await app.client.executeScript(`return document.querySelector('[data-testid="comment-popover"]')?.getBoundingClientRect().top ?? null`, []);
  typeKeys(app, 'Tighten this');
  await app.waitFor(`return document.querySelector('.comment-popover textarea').value === 'Tighten this'`);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('[data-testid="comment-popover"]')`);
  assert.deepEqual(await commentOf(app, typed), { text: '', marker: true });
  // The popover that was open sat inside the window.
  assert.ok(popoverTop === null || popoverTop >= 0, `popover top ${popoverTop}`);
  // Opened again from its text, it is still a new comment.
  // (A press at its middle: the editor draws its text again when a mark of the driver's is set on it.)
  const at = await app.client.executeScript(`const r = document.querySelector('[data-editor-scroll] .ProseMirror [data-comment-id=' + JSON.stringify(arguments[0]) + ']').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, [typed]);
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', x: at.x, y: at.y, duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]);
  await app.client.releaseActions();
  await app.waitFor(`return document.querySelector('.comment-popover-title')?.textContent === 'New Comment' && document.querySelector('.comment-popover textarea').value === ''`);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('[data-testid="comment-popover"]')`);

  const closed = await commentOnNewWord(app, 'tide');
  assert.notEqual(closed, typed);
  typeKeys(app, 'Check');
  await app.waitFor(`return document.querySelector('.comment-popover textarea').value === 'Check'`);
  await pointerClick(app, `document.querySelector('.comment-popover button[title="Close"]')`);
  await app.waitFor(`return !document.querySelector('[data-testid="comment-popover"]')`);
  assert.deepEqual(await commentOf(app, closed), { text: '', marker: true });
});

test('the ribbon\'s Undo and Redo follow the editor\'s history', async () => {
  const state = () => app.client.executeScript(`
    const b = (label) => [...document.querySelectorAll('.ribbon-button')].find((x) => x.querySelector('.ribbon-label')?.textContent === label);
    return { undo: !b('Undo').disabled, redo: !b('Redo').disabled, title: b('Undo').title };`, []);
  assert.equal((await state()).title, 'Undo (Ctrl+Z)');
  await focusEditorEnd(app);
  typeKeys(app, ' end');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent.endsWith(' end')`);
  await app.waitFor(`const b = [...document.querySelectorAll('.ribbon-button')].find((x) => x.textContent === 'Undo'); return b && !b.disabled`);
  assert.deepEqual({ ...(await state()), title: undefined }, { undo: true, redo: false, title: undefined });
  const text = await app.client.executeScript(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent`, []);
  await app.clickButton('Undo');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent !== ${JSON.stringify(text)}`);
  await app.waitFor(`const b = [...document.querySelectorAll('.ribbon-button')].find((x) => x.textContent === 'Redo'); return b && !b.disabled`);
  await app.clickButton('Redo');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent === ${JSON.stringify(text)}`);
  assert.equal((await state()).redo, false);
});

test('a Create Project after an import that fails keeps the open project and says why', async () => {
  const md = path.join(sandbox.dir, 'harbour.md');
  writeFileSync(md, '# The Harbour\n\nSnow fell on the harbour.\n\n# The Inn\n\nThe inn was warm.\n');
  const open = await app.client.executeScript(`return { handle: window.__proselane.persistence.getState().projectHandle, id: window.__proselane.editor.getState().projectId }`, []);
  const recentBefore = await recentPaths(app);
  await menu(app, 'import_manuscript');
  await app.waitForText('Import Manuscript', 'dialog[open] h2');
  answer(md);
  await app.waitFor(`return document.querySelectorAll('.import-mode-choice').length === 2`);
  await pointerClick(app, `document.querySelectorAll('.import-mode-choice')[1]`);
  await app.waitForText('Import Summary', 'dialog[open] h2');
  const name = await app.client.findElement('css selector', '#import-project-name');
  await app.client.elementClear(elementId(name));
  await app.client.elementSendKeys(elementId(name), 'Harbour Days');
  answer('/proc');
  await app.clickButton('Browse for folder');
  await app.waitForText('/proc/harbour-days/', '.project-location').catch(async (e) => {
    await app.screenshot('new-user-import-summary-failed.png');
    throw e;
  });
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await bothThemes(app, 'import-summary');
  await app.clickButton('Create Project');
  await app.waitFor(`return !!document.querySelector('dialog[open] [role=alert]')`);
  const alert = await app.client.executeScript(`return document.querySelector('dialog[open] [role=alert]').textContent`, []);
  assert.ok(alert.trim().length > 0);
  assert.deepEqual(await dialogTitles(app), ['Import Summary']);
  const still = await app.client.executeScript(`return { handle: window.__proselane.persistence.getState().projectHandle, id: window.__proselane.editor.getState().projectId }`, []);
  assert.deepEqual(still, open);
  assert.deepEqual(await recentPaths(app), recentBefore);
  await app.screenshot('new-user-create-failed.png');
  await app.clickButton('Cancel');
  await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`);
});

test('opening a folder that is not a project says so and adds nothing to the recent list', async () => {
  const photos = path.join(sandbox.dir, 'photos');
  mkdirSync(photos, { recursive: true });
  writeFileSync(path.join(photos, 'beach.txt'), 'not a book');
  const recentBefore = await recentPaths(app);
  answer(photos);
  await menu(app, 'open_project');
  await app.waitForText('The project could not be opened', 'dialog[open] h2');
  const message = await app.client.executeScript(`return document.querySelector('dialog[open]').textContent`, []);
  assert.match(message, /project/i);
  assert.deepEqual(await recentPaths(app), recentBefore);
  assert.ok(!(await recentPaths(app)).includes(photos));
  await app.clickButton('OK').catch(() => app.clickButton('Close'));
});

// Each drop-down of the screen in the dark theme: drawn by the page in the theme's colours.
const darkDropdowns = (a, selector) => a.client.executeScript(`
  document.documentElement.setAttribute('data-theme', 'dark');
  return [...document.querySelectorAll(arguments[0])].map((el) => {
    const st = getComputedStyle(el);
    return { label: el.getAttribute('aria-label') || el.title, background: st.backgroundColor, appearance: st.webkitAppearance || st.appearance };
  });`, [selector]);

// Sets the theme and waits until the page has painted in it.
const theme = (a, name) => a.run(`const [name, done] = arguments;
  document.documentElement.setAttribute('data-theme', name);
  const settled = () => Promise.all(document.getAnimations()
    .filter((x) => x.effect?.getComputedTiming().iterations !== Infinity)
    .map((x) => x.finished.catch(() => {})));
  requestAnimationFrame(() => requestAnimationFrame(() => settled().then(() => requestAnimationFrame(() => done(true)))));`, name);

async function bothThemes(a, name) {
  await theme(a, 'light');
  await a.screenshot(`new-user-${name}-light.png`);
  await theme(a, 'dark');
  await a.screenshot(`new-user-${name}-dark.png`);
  await theme(a, 'light');
}

function assertDark(list, what) {
  assert.ok(list.length > 0, `no drop-down in ${what}`);
  for (const d of list) {
    assert.notEqual(d.background, 'rgb(255, 255, 255)', `${what}: ${d.label} is white`);
    assert.equal(d.appearance, 'none', `${what}: ${d.label} is drawn natively`);
  }
}

test('the mended screens in both themes: drop-downs, the ornament search, the recent projects', async () => {
  // The find panel's scope.
  await app.client.executeScript(`window.__proselane.find.getState().open(false)`, []);
  await app.waitFor(`return !!document.querySelector('select[aria-label="Scope"]')`);
  assertDark(await darkDropdowns(app, 'select[aria-label="Scope"]'), 'find');
  await bothThemes(app, 'find');
  await app.client.executeScript(`window.__proselane.find.getState().close()`, []);

  // The selection toolbar's font.
  await focusEditorEnd(app);
  pressKeys(app, 'ctrl+shift+Left');
  await app.waitFor(`return !!document.querySelector('.selection-toolbar select')`);
  assertDark(await darkDropdowns(app, '.selection-toolbar select'), 'selection toolbar');
  await bothThemes(app, 'selection-toolbar');

  // The ornament picker of the editor: its search field keeps its room beside the genre filter.
  pressKeys(app, 'ctrl+alt+o');
  await app.waitFor(`return !!document.querySelector('.ornament-picker-header input')`);
  assertDark(await darkDropdowns(app, '.ornament-picker-header select'), 'ornament picker');
  const searchWidth = await app.client.executeScript(`return document.querySelector('.ornament-picker-header input').getBoundingClientRect().width`, []);
  assert.ok(searchWidth >= 120, `the ornament search is ${searchWidth}px wide`);
  await bothThemes(app, 'ornament-picker');
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.ornament-picker-header input')`).catch(() => {});

  // The start screen with its recent projects.
  await menu(app, 'close_project');
  await app.waitForText('Open Recent Projects', '.recent-projects h2');
  await bothThemes(app, 'recent-projects');
});
