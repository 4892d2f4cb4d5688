// Spell checking in the real window: once the checker is ready, a misspelling typed into the
// scene is underlined shortly after the typing stops, the context menu offers the correction and choosing it
// fixes the word; "Add to Dictionary" writes the author's word, never the characters' names.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';

let app;
after(async () => {
  await app?.close();
  app = null;
});

function writeProject(dir) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  put('project.json', JSON.stringify({
    id: 'p-lamp', title: 'Lamp', version: '2.0', settings: {},
    structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'arrival', children: [{ type: 'scene', id: 's1', file: '001--dawn.md' }] }], backMatter: [] },
  }, null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\n');
  put('content/body/arrival/001--dawn.md', '---\nid: s1\ntitle: Dawn\n---\n\nQuillon met Zorblat at the harbour.\n');
  put('reference/characters/quillon.json', JSON.stringify({ id: 'ch1', name: 'Quillon' }));
}

const marker = (word) => `return [...document.querySelectorAll('.spelling-marker')].some((el) => el.textContent === ${JSON.stringify(word)})`;

/** Right-clicks the first spelling marker of `word` as the author would. */
async function rightClickMarker(a, word) {
  const box = await a.client.executeScript(
    `const el = [...document.querySelectorAll('.spelling-marker')].find((e) => e.textContent === arguments[0]);
     const r = el.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
    [word],
  );
  await a.client.performActions([
    { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', x: box.x, y: box.y, duration: 0 }, { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }] },
  ]);
  await a.client.releaseActions();
  await a.waitFor(`return !!document.querySelector('.ctx-menu')`);
}

const clickMenuItem = (a, label) =>
  pointerClick(a, `[...document.querySelectorAll('.ctx-menu button')].find((el) => el.textContent.trim().startsWith(${JSON.stringify(label)}))`).then(() => true);

test('a typed misspelling is underlined, corrected from the menu, and an added word is saved', async (t) => {
  const sandbox = makeSandbox('spelling');
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  app = await launch('spelling', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  t.after(async () => {
    await app?.close();
    app = null;
  });
  await app.waitForText('Get Started', 'button');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
  await app.waitFor(`return window.__proselane.spellCheck.getState().ready`, 30000);
  // The character's name is known; the author's invention is not.
  await app.waitFor(marker('Zorblat'));
  assert.equal(await app.client.executeScript(marker('Quillon'), []), false);

  // Typing at the end of the scene.
  await app.client.executeScript(
    `const editor = document.querySelector('.manuscript-editor-surface'); editor.focus();
     const sel = window.getSelection(); sel.selectAllChildren(editor); sel.collapseToEnd();`,
    [],
  );
  const typed = Date.now();
  await app.client.performActions([{ type: 'key', id: 'keyboard', actions: [...' teh boat.'].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }]) }]);
  await app.client.releaseActions();
  // The check runs 400 ms after the last key; the time is reported, not asserted (speed is for bench/).
  await app.waitFor(marker('teh'));
  t.diagnostic(`marker shown ${Date.now() - typed} ms after typing began`);

  await rightClickMarker(app, 'teh');
  await app.waitFor(`return [...document.querySelectorAll('.ctx-menu button')].some((el) => el.textContent.trim() === 'the')`);
  assert.ok(await clickMenuItem(app, 'the'));
  await app.waitFor(`return window.__proselane.editor.getState().scenes[0].content.includes('the boat.') || document.querySelector('.manuscript-editor-surface').textContent.includes('the boat.')`);
  await app.waitFor(`return !(${marker('teh').slice('return '.length)})`);

  await rightClickMarker(app, 'Zorblat');
  await app.waitFor(`return [...document.querySelectorAll('.ctx-menu button')].some((el) => el.textContent.trim() === 'Add to Dictionary')`);
  assert.ok(await clickMenuItem(app, 'Add to Dictionary'));
  const file = path.join(dir, 'reference/dictionary.json');
  const deadline = Date.now() + 15000;
  while (!existsSync(file) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), { version: 1, words: ['zorblat'] });
  await app.waitFor(`return !(${marker('Zorblat').slice('return '.length)})`);
});
