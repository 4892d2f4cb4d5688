// Find and replace in the real window: replace-all with preserve case across scenes of two
// chapters, its notification counting every scene it changed, and a single undo; an invalid
// pattern.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, launch, makeSandbox } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('find');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'names');

const CTRL = '\uE009';
const RELEASE = '\uE000';

async function inPage(a, body) {
  const r = await a.run(
    `const done = arguments[arguments.length - 1];
     (${body})(window.__proselane).then((value) => done({ value }), (e) => done({ failure: String(e && e.message || e) }));`,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

async function element(selector) {
  await app.waitFor(`return !!document.querySelector(${JSON.stringify(selector)})`);
  const ref = await app.client.findElement('css selector', selector);
  return Object.values(ref)[0];
}

const sceneContent = (id) =>
  app.client.executeScript(`return window.__proselane.editor.getState().scenes.find((s) => s.id === arguments[0]).content`, [id]);
const editorText = () => app.client.executeScript(`return document.querySelector('.ProseMirror')?.textContent ?? null`, []);
const toasts = () => app.client.executeScript(`return window.__proselane.toasts.getState().toasts.map((t) => t.message)`, []);

test('replace-all with preserve case across chapters, one undo, and an invalid pattern', async () => {
  app = await launch('find', {}, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  assert.equal(await inPage(app, `async (s) => s.persistence.getState().createProject('Names', ${JSON.stringify(projectDir)})`), true);

  // Two chapters: the first holds "John" and "JOHN" in one scene and "John" in another, the
  // second chapter's scene "John".
  const chapters = await inPage(app, `async (s) => {
    s.onboarding.getState().dismissOnboarding();
    const ed = s.editor.getState();
    let [first, second] = ed.chapters;
    if (!first) first = { id: ed.addChapter() };
    if (!second) second = { id: s.editor.getState().addChapter() };
    // Nothing open while the contents are set: the editor reads a scene when it opens it.
    s.editor.setState({ activeSceneId: null, activeChapterId: null });
    return { first: first.id, second: second.id };
  }`);
  // The editor has gone, and with it whatever it still held of the scene it showed.
  await app.waitFor(`return !document.querySelector('.manuscript-editor')`);
  const ids = await inPage(app, `async (s) => {
    const { first, second } = ${JSON.stringify(chapters)};
    const sceneOf = (chapterId) => s.editor.getState().scenes.find((x) => x.chapterId === chapterId)?.id ?? s.editor.getState().addScene(chapterId);
    const a = sceneOf(first);
    const b = sceneOf(second);
    s.editor.getState().updateSceneContent(a, '<p>John met JOHN at the gate.</p>', 6);
    s.editor.getState().updateSceneContent(b, '<p>Later John left.</p>', 3);
    const c = s.editor.getState().addScene(first, a);
    s.editor.getState().updateSceneContent(c, '<p>Then John ran.</p>', 3);
    s.editor.getState().setActiveChapter(first);
    s.editor.getState().setActiveScene(a);
    return { a, b, c };
  }`);
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent === 'John met JOHN at the gate.'`).catch(async (e) => {
    await app.screenshot('find-setup.png');
    const state = await app.client.executeScript(`const s = window.__proselane.editor.getState(); return JSON.stringify({ view: s.activeView, ch: s.activeChapterId, sc: s.activeSceneId, pm: !!document.querySelector('.ProseMirror'), chapters: s.chapters.length, scenes: s.scenes.map((x) => [x.id, x.chapterId, x.content]) })`, []);
    throw new Error(`${e.message}; ${state}`);
  });

  // The menu item opens the panel with its replace row.
  await app.client.executeScript(`window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: 'find_and_replace' }))`, []);
  const find = await element('.find-panel input[aria-label="Find"]');
  await app.client.elementSendKeys(find, 'john');
  await app.clickButton('Whole word');
  await app.client.executeScript(`
    const select = document.querySelector('.find-panel select[aria-label="Scope"]');
    const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
    set.call(select, 'all');
    select.dispatchEvent(new Event('change', { bubbles: true }));`, []);
  await app.waitForText('1 of 4', '[data-testid="find-count"]');
  await app.waitForText('4 results across 2 sections', '.project-search-heading');
  // both matches of the open scene are marked, the first as the current one
  await app.waitFor(`return document.querySelectorAll('.ProseMirror .search-match').length === 1 && document.querySelectorAll('.ProseMirror .search-match-active').length === 1`);

  const replace = await element('.find-panel input[aria-label="Replace"]');
  await app.client.elementSendKeys(replace, 'marcus');
  await app.clickButton('Preserve case (john→marcus maps John→Marcus, JOHN→MARCUS)');
  await app.clickButton('Replace all in scope');

  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent === 'Marcus met MARCUS at the gate.'`);
  assert.equal(await sceneContent(ids.b), '<p>Later Marcus left.</p>');
  assert.equal(await sceneContent(ids.c), '<p>Then Marcus ran.</p>');
  // Three scenes changed, two of them in one chapter (one section of the results list).
  await app.waitForText('Replaced 4 occurrences across 3 sections — Ctrl+Z to undo');
  assert.ok((await toasts()).includes('Replaced 4 occurrences across 3 sections — Ctrl+Z to undo'));
  // the editor's own flush brings the open scene into the store
  await app.waitFor(`return window.__proselane.editor.getState().scenes.find((s) => s.id === ${JSON.stringify(ids.a)}).content.includes('MARCUS')`);

  // One undo, from the replace field, restores both scenes.
  await app.client.elementSendKeys(replace, `${CTRL}z${RELEASE}`);
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent === 'John met JOHN at the gate.'`);
  assert.equal(await sceneContent(ids.b), '<p>Later John left.</p>');
  assert.equal(await sceneContent(ids.c), '<p>Then John ran.</p>');
  assert.ok((await toasts()).some((t) => t.startsWith('Undid: Replace "john" → "marcus" (4 in 3 sections)')));
  assert.equal(await editorText(), 'John met JOHN at the gate.');

  // An invalid pattern.
  await app.clickButton('Match by pattern (e.g. say|says|said)');
  await app.client.elementClear(find);
  await app.client.elementSendKeys(find, '(jo');
  await app.waitForText('Invalid regex', '[data-testid="find-count"]');
  assert.ok(await app.client.executeScript(`return document.querySelector('.find-panel [role="alert"]')?.textContent.length > 0`, []));
  assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('.find-panel button')].find((b) => b.title === 'Next match (Enter)').disabled`, []), true);
  await app.screenshot('find-invalid-regex.png');
});
