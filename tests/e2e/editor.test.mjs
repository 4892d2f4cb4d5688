// The manuscript editor in the real window: typing into a new project's scene with the
// typographic rules and the placeholder, then the text surviving a save and a restart.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, pointerClick, saveFromMenu } from './lib/app.mjs';
import { mouseClickAt, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sceneContent = (a) =>
  a.client.executeScript(`const e = window.__proselane.editor.getState(); return e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? null`, []);

const sandbox = makeSandbox('editor');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'snow-story');
mkdirSync(container, { recursive: true });

test('typing into a new scene: placeholder, em dash, curly quotes', async () => {
  app = await launch('editor', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(elementId(field), 'Snow Story');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);

  // The empty scene shows the placeholder inside the scroll area.
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty')`);
  const placeholder = await app.client.executeScript(`return document.querySelector('.ProseMirror p.is-editor-empty').getAttribute('data-placeholder')`, []);
  assert.equal(placeholder, 'Begin writing...');

  const surface = await app.client.findElement('css selector', '.ProseMirror');
  await app.client.elementClick(elementId(surface));
  await app.client.elementSendKeys(elementId(surface), 'Snow fell--softly. "Home" 1/2 ');
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent.includes('softly')`);
  const text = await app.client.executeScript(`return document.querySelector('.ProseMirror').textContent`, []);
  assert.equal(text, 'Snow fell\u2014softly. \u201CHome\u201D 1/2 ');
  // The 200 ms buffer brings the text into the store.
  await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('1/2 ')`);
  await app.screenshot('editor-typed.png');
  assert.match(await sceneContent(app), /^<p style="text-align: left;">Snow fell\u2014softly\. \u201CHome\u201D 1\/2 <\/p>$/);
});

test('the typed text is there after a save and a restart', async () => {
  await saveFromMenu(app);
  const files = readdirSync(path.join(projectDir, 'content/body'), { recursive: true }).filter((f) => String(f).endsWith('.md'));
  assert.ok(files.some((f) => readFileSync(path.join(projectDir, 'content/body', String(f)), 'utf8').includes('Snow fell\u2014softly')));
  await app.quit();

  app = await launch('editor', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Snow Story', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror')?.textContent.includes('softly')`);
  const text = await app.client.executeScript(`return document.querySelector('.ProseMirror').textContent`, []);
  assert.equal(text.trim(), 'Snow fell\u2014softly. \u201CHome\u201D 1/2');
});

test('typing into a new chapter after a click on its placeholder writes into its one paragraph, the opening quote curled', async () => {
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  const chapters = await app.client.executeScript(`return window.__proselane.editor.getState().chapters.length`, []);
  await pointerClick(app, `[...document.querySelectorAll('button, [role=button]')].find((b) => b.textContent.trim() === 'Add Chapter')`);
  await app.waitFor(`return window.__proselane.editor.getState().chapters.length === ${chapters + 1}`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty')`);
  // The pointer on the placeholder's line (ProseMirror draws its paragraph anew, so no mark is put on it).
  const [x, y] = await app.client.executeScript(`const r = document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty').getBoundingClientRect(); return [r.left + 30, r.top + r.height / 2]`, []);
  await mouseClickAt(app, x, y);
  typeKeys(app, '"Hi," she said.');
  await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('said.')`);
  assert.match(await sceneContent(app), /^<p[^>]*>\u201CHi,\u201D she said\.<\/p>$/);
});

test('typing into an empty scene writes into its one paragraph however it is reached, the opening quote curled', async () => {
  const addRow = (text) => `[...document.querySelectorAll('button, [role=button]')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;
  const emptyShown = `return !!document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty')`;
  const ways = [
    // A new scene of the open chapter, its placeholder clicked.
    ['a new scene, its placeholder clicked', async () => {
      await pointerClick(app, addRow('Add Scene'));
      await app.waitFor(emptyShown);
      const [x, y] = await app.client.executeScript(`const r = document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty').getBoundingClientRect(); return [r.left + 30, r.top + r.height / 2]`, []);
      await mouseClickAt(app, x, y);
    }],
    // A new chapter, typed into at once: the caret is in its paragraph.
    ['a new chapter, no click', async () => {
      await pointerClick(app, addRow('Add Chapter'));
      await app.waitFor(emptyShown);
    }],
    // A new chapter, the pointer pressed below the text.
    ['a new chapter, a press below the text', async () => {
      await pointerClick(app, addRow('Add Chapter'));
      await app.waitFor(emptyShown);
      const [x, y] = await app.client.executeScript(`const r = document.querySelector('[data-editor-scroll] .ProseMirror').getBoundingClientRect(); return [r.left + 30, r.bottom + 40]`, []);
      await mouseClickAt(app, x, y);
    }],
  ];
  for (const [way, reach] of ways) {
    const before = await app.client.executeScript(`return window.__proselane.editor.getState().activeSceneId`, []);
    await reach();
    await app.waitFor(`return window.__proselane.editor.getState().activeSceneId !== ${JSON.stringify(before)}`);
    typeKeys(app, '"Hi," she said.');
    await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('said.')`);
    assert.match(await sceneContent(app), /^<p[^>]*>\u201CHi,\u201D she said\.<\/p>$/, way);
  }
});

test('focus highlight dims the blocks but the caret\'s, then the sentences but the caret\'s, as the author types', async () => {
  const surface = `document.querySelector('[data-editor-scroll] .ProseMirror')`;
  await app.client.executeScript(`const ed = ${surface}.editor; ed.commands.setContent('<p>One went out. Two came in.</p><p>Three stayed.</p><p>Four left.</p>', { emitUpdate: true }); ed.commands.setTextSelection(3); ed.commands.focus();`, []);
  await pointerClick(app, `[...document.querySelectorAll('button')].find((b) => (b.title ?? '').startsWith('Focus highlight:'))`);
  await app.waitFor(`return window.__proselane.editor.getState().focusHighlight === 'paragraph'`);
  // Each paragraph's opacity once its fade is over.
  const opacities = `return [...${surface}.children].map((p) => getComputedStyle(p).opacity)`;
  await app.waitFor(`const o = (() => { ${opacities} })(); return o.join() === '1,0.3,0.3'`);
  typeKeys(app, 'x');
  await app.waitFor(`return ${surface}.children[0].textContent.startsWith('Onxe')`);
  assert.deepEqual(await app.client.executeScript(opacities, []), ['1', '0.3', '0.3']);
  // The caret into the third paragraph moves the light with it.
  await app.client.executeScript(`const ed = ${surface}.editor; let pos = 0; ed.state.doc.forEach((b, at, i) => { if (i === 2) pos = at + 3; }); ed.commands.setTextSelection(pos);`, []);
  await app.waitFor(`const o = (() => { ${opacities} })(); return o.join() === '0.3,0.3,1'`);
  // Sentence mode: in the first paragraph, the sentence the caret is not in is dimmed.
  await pointerClick(app, `[...document.querySelectorAll('button')].find((b) => (b.title ?? '').startsWith('Focus highlight:'))`);
  await app.waitFor(`return window.__proselane.editor.getState().focusHighlight === 'sentence'`);
  await app.client.executeScript(`${surface}.editor.commands.setTextSelection(20)`, []);
  await app.waitFor(`const d = [...document.querySelectorAll('.focus-dimmed-text')]; return d.length === 1 && d[0].textContent === 'Onxe went out.' && getComputedStyle(d[0]).opacity === '0.3'`);
  await app.waitFor(`const o = (() => { ${opacities} })(); return o.join() === '1,0.3,0.3'`);
  await pointerClick(app, `[...document.querySelectorAll('button')].find((b) => (b.title ?? '').startsWith('Focus highlight:'))`);
  await app.waitFor(`const o = (() => { ${opacities} })(); return o.join() === '1,1,1' && !document.querySelector('.focus-dimmed-text')`);
});
