// New scenes in the real window, the way a novelist makes them: Add Scene in the tree, a press
// somewhere in the editor (on the placeholder, below the first paragraph, below the text's box,
// in the margin beside it), then typing. Each scene's file holds what was typed and nothing
// else; a scene whose typing was taken back holds nothing.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, saveFromMenu, writeChapterProject } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const find = async (a, selector) => elementId(await a.client.findElement('css selector', selector));

// A press of the mouse at (dx, dy) from the middle of the first element `selector` finds.
async function pressAt(a, selector, dx, dy) {
  const id = await find(a, selector);
  await a.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: id }, x: Math.round(dx), y: Math.round(dy) },
    { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]);
  await a.client.releaseActions();
}

const box = (a, selector) => a.client.executeScript(`const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { w: r.width, h: r.height }`, [selector]);
const SURFACE = '[data-editor-scroll] .ProseMirror';

// Where the author presses, each as a step run after the new scene is open.
const PRESSES = {
  'on the placeholder': async (a) => a.client.elementClick(await find(a, `${SURFACE} p.is-editor-empty`)),
  'below the first paragraph': async (a) => pressAt(a, SURFACE, 0, (await box(a, SURFACE)).h / 2 - 10),
  'below the text': async (a) => {
    const s = await box(a, SURFACE);
    const area = await box(a, '[data-editor-scroll]');
    return pressAt(a, SURFACE, 0, Math.min(s.h / 2 + 60, s.h / 2 + (area.h - s.h) / 2 - 10));
  },
  'in the margin': async (a) => pressAt(a, SURFACE, -(await box(a, SURFACE)).w / 2 - 12, -(await box(a, SURFACE)).h / 2 + 12),
};

const activeScene = (a) => a.client.executeScript(`return window.__proselane.editor.getState().activeSceneId`, []);
const contentOf = (a, id) => a.client.executeScript(`return window.__proselane.editor.getState().scenes.find((s) => s.id === arguments[0])?.content ?? null`, [id]);

// The scene files of a chapter folder, by scene id: their bodies below the front matter.
function sceneBodies(dir) {
  const out = {};
  for (const name of readdirSync(dir).filter((n) => n.endsWith('.md'))) {
    const text = readFileSync(path.join(dir, name), 'utf8');
    const m = /^---\n([\s\S]*?)\n---\n?([\s\S]*)$/.exec(text);
    assert.ok(m, `${name} has front matter`);
    out[/^id: (.*)$/m.exec(m[1])[1].replace(/^"|"$/g, '')] = m[2].trim();
  }
  return out;
}

test('Add Scene, a press into the editor, typing: each new scene holds only what was typed', async () => {
  const sandbox = makeSandbox('new-scene');
  const dir = path.join(sandbox.dir, 'harbour');
  writeChapterProject(dir, {
    id: 'harbour', title: 'Harbour', chapter: { id: 'c1', dir: '001--arrival', title: 'Arrival' },
    scenes: [['s1', '001--dawn.md', 'Dawn', 'The boats came in at dawn.\n\nNobody spoke.']],
  });
  app = await launch('new-scene', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');
  await app.waitFor(`return !!document.querySelector('[data-testid=tree-add-scene]')`);

  const typed = {};
  let n = 0;
  // Every kind of press, twice over: the fault showed in one try of three.
  for (const round of [1, 2]) {
    for (const [where, press] of Object.entries(PRESSES)) {
      n += 1;
      const before = await activeScene(app);
      await app.client.elementClick(await find(app, '[data-testid=tree-add-scene]'));
      const id = await app.waitFor(`const s = window.__proselane.editor.getState().activeSceneId; return s !== ${JSON.stringify(before)} && s`);
      await app.waitFor(`return !!document.querySelector('${SURFACE} p.is-editor-empty')`);
      await press(app);
      const text = `Scene ${n} was quiet.`;
      typeKeys(app, text);
      await app.waitFor(`return (window.__proselane.editor.getState().scenes.find((s) => s.id === ${JSON.stringify(id)})?.content ?? '').includes(${JSON.stringify(text)})`, 15000)
        .catch(async (e) => {
          await app.screenshot(`new-scene-${n}.png`);
          throw new Error(`round ${round}, pressed ${where}: ${e.message}`);
        });
      assert.equal(await contentOf(app, id), `<p style="text-align: left;">${text}</p>`, `round ${round}, pressed ${where}`);
      typed[id] = text;
    }
  }

  // A scene whose one letter is taken back holds nothing.
  const before = await activeScene(app);
  await app.client.elementClick(await find(app, '[data-testid=tree-add-scene]'));
  const blank = await app.waitFor(`const s = window.__proselane.editor.getState().activeSceneId; return s !== ${JSON.stringify(before)} && s`);
  await app.waitFor(`return !!document.querySelector('${SURFACE} p.is-editor-empty')`);
  await app.client.elementClick(await find(app, `${SURFACE} p.is-editor-empty`));
  typeKeys(app, 'x');
  await app.waitFor(`return document.querySelector('${SURFACE}').textContent === 'x'`);
  pressKeys(app, 'BackSpace');
  await app.waitFor(`return !!document.querySelector('${SURFACE} p.is-editor-empty')`);
  typed[blank] = '';

  await saveFromMenu(app, `window.__proselane.editor.getState().dirtySceneIds.size === 0`);
  assert.equal(await contentOf(app, blank), '');
  const bodies = sceneBodies(path.join(dir, 'content/body/001--arrival'));
  for (const [id, text] of Object.entries(typed)) assert.equal(bodies[id], text, `the file of scene ${id}`);
  assert.equal(bodies.s1, 'The boats came in at dawn.\n\nNobody spoke.');
});
