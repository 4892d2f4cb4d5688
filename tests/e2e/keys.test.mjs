// The window's shortcuts pressed on the X display as a keyboard sends them: with Shift held the
// window reports "M" for m and "{" for [, and the menu's accelerators see a key before the page.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('keys');
const books = path.join(sandbox.dir, 'books');
mkdirSync(books, { recursive: true });
const projectDir = path.join(books, 'key-house');

const editorState = (a, expr) => a.client.executeScript(`const e = window.__proselane.editor.getState(); return ${expr};`, []);
const dialogTitles = (a) => a.client.executeScript(`return [...document.querySelectorAll('dialog[open] h2')].map((h) => h.textContent.trim())`, []);

async function focusEditor(a) {
  const surface = await a.client.findElement('css selector', '[data-editor-scroll] .ProseMirror');
  await a.client.elementClick(elementId(surface));
  await a.waitFor(`return document.activeElement?.classList.contains('ProseMirror')`, 10000);
}

before(async () => {
  app = await launch('keys', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(elementId(field), 'Key House');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${books}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  // A second scene to step to.
  await app.client.executeScript(`const e = window.__proselane.editor.getState();
    const first = e.activeSceneId; e.addScene(e.activeChapterId, first); window.__proselane.editor.getState().setActiveScene(first);`, []);
  await app.waitFor(`const e = window.__proselane.editor.getState(); return e.scenes.length === 2`);
});

// Each panel key toggles its flag on, then off again, with the editor holding the focus.
const toggles = [
  ['ctrl+shift+m', 'metaInspectorOpen'],
  ['ctrl+shift+p', 'previewOpen'],
  ['ctrl+shift+r', 'rewritePanelOpen'],
  ['ctrl+shift+g', 'goalsPanelOpen'],
  ['ctrl+shift+s', 'snapshotPanelOpen'],
  ['ctrl+shift+t', 'ribbonCollapsed'],
];

for (const [chord, flag] of toggles) {
  test(`${chord} toggles ${flag}`, async () => {
    await focusEditor(app);
    const before = await editorState(app, `e.${flag}`);
    pressKeys(app, chord);
    await app.waitFor(`return window.__proselane.editor.getState().${flag} === ${!before}`, 10000);
    pressKeys(app, chord);
    await app.waitFor(`return window.__proselane.editor.getState().${flag} === ${before}`, 10000);
  });
}

test('ctrl+shift+f opens the find panel over the whole project', async () => {
  await focusEditor(app);
  pressKeys(app, 'ctrl+shift+f');
  await app.waitFor(`const f = window.__proselane.find.getState(); return f.isOpen && f.scope === 'all'`, 10000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !window.__proselane.find.getState().isOpen`, 10000);
});

test('ctrl+shift+] and ctrl+shift+[ step between scenes; the text is left alone', async () => {
  await focusEditor(app);
  const order = await editorState(app, `e.getGlobalSceneOrder().map((s) => s.id)`);
  assert.equal(order.length, 2);
  assert.equal(await editorState(app, 'e.activeSceneId'), order[0]);
  pressKeys(app, 'ctrl+shift+bracketright');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === ${JSON.stringify(order[1])}`, 10000);
  pressKeys(app, 'ctrl+shift+bracketleft');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === ${JSON.stringify(order[0])}`, 10000);
});

test('ctrl+shift+e with text selected opens Export Book and leaves the alignment alone', async () => {
  await focusEditor(app);
  typeKeys(app, 'Harbour light');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent.includes('Harbour light')`, 10000);
  pressKeys(app, 'ctrl+a');
  pressKeys(app, 'ctrl+shift+e');
  await app.waitForText('Export Book', 'dialog[open] h2', 10000);
  const align = await app.client.executeScript(`return document.querySelector('[data-editor-scroll] .ProseMirror p')?.style.textAlign ?? ''`, []);
  assert.notEqual(align, 'center');
  pressKeys(app, 'Escape');
  await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`, 10000);
});

test('ctrl+alt+o opens the ornament picker; ctrl+shift+o is Restore from Archive', async () => {
  await focusEditor(app);
  pressKeys(app, 'ctrl+alt+o');
  await app.waitFor(`return !!document.querySelector('.ornament-insert-overlay')`, 10000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.ornament-insert-overlay')`, 10000);
  // Restore from Archive runs once for one press (the menu's accelerator and the page's own
  // handler must not both act), and no picker opens on the way.
  await app.client.executeScript(`const p = window.__proselane.persistence; window.__archiveAsked = 0;
    p.setState({ openProjectFromArchive: () => { window.__archiveAsked += 1; return Promise.resolve(false); } });`, []);
  await focusEditor(app);
  const details = await editorState(app, 'e.metaInspectorOpen');
  pressKeys(app, 'ctrl+shift+o', 'ctrl+shift+m');
  await app.waitFor(`return window.__archiveAsked >= 1 && window.__proselane.editor.getState().metaInspectorOpen === ${!details}`, 10000);
  assert.equal(await app.client.executeScript(`return window.__archiveAsked`, []), 1);
  assert.equal(await app.client.executeScript(`return !!document.querySelector('.ornament-insert-overlay')`, []), false);
});

test('in the notebook ctrl+alt+n makes a note; ctrl+n stays New Project', async () => {
  await app.client.executeScript(`window.__proselane.editor.getState().setActiveView('notebook')`, []);
  await app.waitFor(`return !!document.querySelector('.notebook-list')`, 10000);
  const notes = await app.client.executeScript(`return window.__proselane.notebook.getState().items.length`, []);
  await app.client.executeScript(`document.activeElement?.blur()`, []);
  pressKeys(app, 'ctrl+alt+n');
  await app.waitFor(`return window.__proselane.notebook.getState().items.length === ${notes + 1}`, 10000);
  pressKeys(app, 'ctrl+n');
  await app.waitForText('New Project', 'dialog[open] h2', 10000);
  assert.equal(await app.client.executeScript(`return window.__proselane.notebook.getState().items.length`, []), notes + 1);
  await app.clickButton('Cancel');
  await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`, 10000);
  await app.client.executeScript(`window.__proselane.editor.getState().setActiveView('write')`, []);
});
