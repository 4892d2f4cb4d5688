// Insert Scene Break in the real window, and Ctrl+Z taking it back: the context menu splits the
// scene at the cursor, the ribbon's Undo is live, and a real Ctrl+Z joins the two scenes again,
// on screen and on disk.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, until, writeChapterProject } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const SCENES = [['s1', '001--dawn.md', 'Dawn', 'The ferry left at dawn. Gulls followed it out past the mole.'],
  ['s2', '002--noon.md', 'Noon', 'By noon the rain had stopped.'],
  ['s3', '003--dusk.md', 'Dusk', 'Dusk came early.']];

const sceneIds = (a) => a.client.executeScript(
  `const e = window.__proselane.editor.getState(); return e.scenes.filter((s) => s.chapterId === 'c1').sort((x, y) => x.order - y.order).map((s) => s.id)`, []);
const sceneFiles = (dir) => readdirSync(path.join(dir, 'content/body/crossing')).filter((f) => f.endsWith('.md')).sort();
const undoButton = `return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Undo' || b.title.startsWith('Undo'))`;

test('a scene break made from the context menu is taken back by Ctrl+Z', async () => {
  const sandbox = makeSandbox('scene-break-undo');
  const dir = path.join(sandbox.dir, 'books', 'ferry');
  writeChapterProject(dir, { id: 'p-ferry', title: 'Ferry', chapter: { id: 'c1', dir: 'crossing', title: 'Crossing' }, scenes: SCENES });
  app = await launch('scene-break-undo', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent.includes('Gulls')`);
  assert.deepEqual(await sceneIds(app), ['s1', 's2', 's3']);

  // The cursor before "Gulls", through the pointer: a click, then a right-click on the word.
  const box = await app.client.executeScript(
    `const p = document.querySelector('.ProseMirror p'); const node = p.firstChild;
     const range = document.createRange(); const at = node.textContent.indexOf('Gulls');
     range.setStart(node, at); range.setEnd(node, at + 1); const r = range.getBoundingClientRect();
     return { x: Math.round(r.left + 1), y: Math.round(r.top + r.height / 2) };`, []);
  await app.client.performActions([{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', x: box.x, y: box.y, duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }],
  }]);
  await app.client.releaseActions();
  await app.waitFor(`return [...document.querySelectorAll('.ctx-menu button')].some((b) => b.textContent.trim() === 'Insert Scene Break')`);
  const item = await app.client.findElement('xpath', `//*[contains(@class,'ctx-menu')]//button[normalize-space(.)='Insert Scene Break']`);
  await app.client.elementClick(elementId(item));

  await app.waitFor(`const e = window.__proselane.editor.getState(); return e.scenes.filter((s) => s.chapterId === 'c1').length === 4`);
  const split = await sceneIds(app);
  const added = split[1];
  assert.deepEqual([split[0], split[2], split[3]], ['s1', 's2', 's3']);
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === ${JSON.stringify(added)} && document.querySelector('.ProseMirror').textContent.startsWith('Gulls')`);
  await until(() => sceneFiles(dir).length === 4, 'the new scene file');
  // The ribbon's Undo is live, not greyed out.
  await app.waitFor(`const b = (() => { ${undoButton} })(); return !!b && !b.disabled`);

  pressKeys(app, 'ctrl+z');
  await app.waitFor(`const e = window.__proselane.editor.getState(); return e.scenes.filter((s) => s.chapterId === 'c1').length === 3 && e.activeSceneId === 's1'`);
  assert.deepEqual(await sceneIds(app), ['s1', 's2', 's3']);
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent === 'The ferry left at dawn. Gulls followed it out past the mole.'`);
  await until(() => sceneFiles(dir).length === 3, 'the new scene file to go');
  assert.deepEqual(sceneFiles(dir), ['001--dawn.md', '002--noon.md', '003--dusk.md']);
});
