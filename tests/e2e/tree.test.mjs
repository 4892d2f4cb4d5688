// The manuscript tree in the real window: deleting a chapter asks with its real counts, and
// dragging the last chapter of part 2 onto part 1's header is on disk after the save.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, pointerClick, saveFromMenu } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const sandbox = makeSandbox('tree');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'tree-tale');
mkdirSync(container, { recursive: true });

async function inPage(a, body) {
  const r = await a.run(
    `const done = arguments[arguments.length - 1];
     const s = window.__proselane;
     (${body})(s).then((value) => done({ value }), (e) => done({ failure: String(e && e.message || e) }));`,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

const manifest = () => JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8'));
/** Part titles with the ids of their chapters, as project.json lists them. */
const partsOnDisk = () =>
  manifest().structure.body.filter((e) => e.type === 'part').map((p) => [p.title, p.children.map((c) => c.id)]);

async function waitSaved(a) {
  await a.waitFor(`const p = window.__proselane.persistence.getState(); const e = window.__proselane.editor.getState();
    return !p.isSaving && !e.isDirty && !!p.lastSavedAt`);
}

async function find(css) {
  await app.waitFor(`return !!document.querySelector(${JSON.stringify(css)})`);
  const el = await app.client.findElement('css selector', css);
  const ref = el?.[ELEMENT] ?? Object.values(el ?? {})[0];
  if (typeof ref !== 'string') throw new Error(`no element ${css}: ${JSON.stringify(el)}`);
  return ref;
}

let ids;

before(async () => {
  app = await launch('tree', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'new_project' }), { ok: true, value: null });
  await app.waitForText('New Project', 'h2');
  await app.client.elementSendKeys(await find('input[aria-label="Project title"]'), 'Tree Tale');
  // The folder's name comes from the title as it stands when the folder is chosen.
  await app.waitFor(`return document.querySelector('input[aria-label="Project title"]').value === 'Tree Tale'`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return document.querySelector('.project-location')?.textContent.endsWith('tree-tale/')`);
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);

  // Part 1: "Storm" (three scenes, 1,250 words) and "Calm"; part 2: "Return" and "Home".
  ids = await inPage(app, `async (s) => {
    s.onboarding.getState().dismissOnboarding();
    const E = () => s.editor.getState();
    const words = (n) => '<p>' + Array.from({ length: n }, (_, i) => 'w' + i).join(' ') + '</p>';
    const storm = E().chapters[0].id;
    E().updateChapter(storm, { title: 'Storm' });
    const first = E().getScenesByChapter(storm)[0].id;
    E().updateSceneContent(first, words(1000), 1000);
    const second = E().addScene(storm, first);
    E().updateSceneContent(second, words(200), 200);
    const third = E().addScene(storm, second);
    E().updateSceneContent(third, words(50), 50);
    const calm = E().addChapter(E().chapters[0].partId);
    E().updateChapter(calm, { title: 'Calm' });
    const p2 = E().addPart();
    const ret = E().chapters.find((c) => c.partId === p2).id;
    E().updateChapter(ret, { title: 'Return' });
    const home = E().addChapter(p2);
    E().updateChapter(home, { title: 'Home' });
    E().setActiveChapter(storm);
    s.editor.setState({ expandedNavGroup: 'body', drawerOpen: true, activeRailItem: 'write' });
    await s.persistence.getState().saveProject();
    const parts = E().parts.map((p) => p.id);
    return { storm, calm, ret, home, p1: parts[0], p2: parts[1], stormDir: E().chapters[0]._dirname };
  }`);
  await waitSaved(app);
  assert.deepEqual(partsOnDisk().map(([, c]) => c), [[ids.storm, ids.calm], [ids.ret, ids.home]]);
});

test('deleting a chapter asks with its real scene and word counts', async () => {
  await app.waitFor(`return document.querySelectorAll('[data-testid=tree-part]').length === 2`);
  await pointerClick(app, `document.querySelector('[data-testid=tree-chapter][data-id="${ids.storm}"] .tree-delete')`);
  await app.waitFor(`return !!document.querySelector('[data-testid=tree-delete-dialog]')`);
  const texts = await app.client.executeScript(
    `const d = document.querySelector('[data-testid=tree-delete-dialog]');
     return { title: d.querySelector('h2').textContent, message: d.querySelector('.ui-dialog-message').textContent,
              ack: d.querySelector('[data-testid=tree-delete-ack]').textContent,
              disabled: [...d.querySelectorAll('button')].find((b) => b.textContent === 'Delete').disabled };`, []);
  // Numbers are written with the digit grouping of the page's locale.
  const words = await app.client.executeScript('return (1250).toLocaleString()', []);
  assert.deepEqual(texts, {
    title: 'Delete Chapter',
    message: 'Are you sure you want to delete “Storm”? This action cannot be undone.',
    ack: `I understand this will permanently delete 3 scenes and ${words} words`,
    disabled: true,
  });
  await app.client.elementClick(await find('[data-testid=tree-delete-dialog] [role=switch]'));
  await app.waitFor(`return ![...document.querySelectorAll('[data-testid=tree-delete-dialog] button')].find((b) => b.textContent === 'Delete').disabled`);
  await app.clickButton('Delete');
  await app.waitFor(`return !document.querySelector('[data-testid=tree-delete-dialog]') && !window.__proselane.editor.getState().chapters.some((c) => c.id === ${JSON.stringify(ids.storm)})`);
  await waitSaved(app);
  assert.equal(existsSync(path.join(projectDir, 'content/body', ids.stormDir)), false);
  assert.deepEqual(partsOnDisk().map(([, c]) => c), [[ids.calm], [ids.ret, ids.home]]);
});

test("dragging the last chapter of part 2 onto part 1's header moves it after part 1's last chapter, on disk too", async () => {
  const rect = (css) => app.client.executeScript(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
    [css]);
  const grip = await rect(`[data-testid=tree-chapter][data-id="${ids.home}"] .tree-grip`);
  const header = await rect(`[data-testid=tree-part][data-id="${ids.p1}"]`);
  assert.ok(grip.y - header.y > 8, 'the header lies more than 8 px above the grip');
  const steps = [];
  // Past the 8 px activation distance in small moves, then onto the header and a rest there.
  for (const dy of [-4, -10, -16]) steps.push({ type: 'pointerMove', duration: 50, origin: 'viewport', x: grip.x, y: grip.y + dy });
  const n = 8;
  for (let i = 1; i <= n; i++) {
    steps.push({ type: 'pointerMove', duration: 50, origin: 'viewport', x: grip.x, y: Math.round(grip.y - 16 + ((header.y - grip.y + 16) * i) / n) });
  }
  steps.push({ type: 'pause', duration: 300 });
  const drag = async () => {
    await app.client.performActions([{
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: grip.x, y: grip.y },
        { type: 'pointerDown', button: 0 },
        { type: 'pause', duration: 100 },
        ...steps,
        { type: 'pointerUp', button: 0 },
      ],
    }]);
    await app.client.releaseActions().catch(() => {});
  };
  // A busy machine can drop a drag's moves before the tree takes them: while the order is
  // still the one before, the drag is made again.
  const before = `return window.__proselane.editor.getState().chapters.map((c) => c.id).join() === ${JSON.stringify([ids.calm, ids.ret, ids.home].join())}`;
  assert.ok(await app.client.executeScript(before, []), 'the chapters start in their first order');
  await drag();
  for (let i = 0; i < 4 && (await app.client.executeScript(before, [])); i++) {
    await app.waitFor(`return !document.querySelector('[data-testid=tree-part].tree-drop-over')`);
    await drag();
  }
  await app.waitFor(`const e = window.__proselane.editor.getState();
    return e.chapters.map((c) => c.id).join() === ${JSON.stringify([ids.calm, ids.home, ids.ret].join())}
      && e.chapters.find((c) => c.id === ${JSON.stringify(ids.home)}).partId === ${JSON.stringify(ids.p1)}`).catch(async (error) => {
    const state = await app.client.executeScript(`const e = window.__proselane.editor.getState(); return JSON.stringify(e.chapters.map((c) => [c.title, c.partId]))`, []);
    throw new Error(`${error.message}\nchapters: ${state}`);
  });
  // The rows follow the store at the next render, which a busy machine can delay.
  const rowsInOrder = [ids.calm, ids.home, ids.ret].join();
  await app.waitFor(`return [...document.querySelectorAll('[data-testid=tree-chapter]')].map((r) => r.dataset.id).join() === ${JSON.stringify(rowsInOrder)}`).catch(async (error) => {
    const rows = await app.client.executeScript(
      `return [...document.querySelectorAll('[data-testid=tree-chapter]')].map((r) => r.dataset.id)`, []);
    throw new Error(`${error.message}\nrows: ${JSON.stringify(rows)}`);
  });
  await app.screenshot('tree-after-drag.png');

  await saveFromMenu(app);
  assert.deepEqual(partsOnDisk().map(([, c]) => c), [[ids.calm, ids.home], [ids.ret]]);
});
