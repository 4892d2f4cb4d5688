// Controls of the frame in the real window: the arrow keys keep the selected row of a long go-to
// list in sight, the rail draws the program's own AI emblems at their sizes, the ribbon shows
// a collapse chevron at each end while the pointer is over it and folds into its overflow menu in a
// narrow window, the panel and sidebar handles keep their bounds, and the project settings' scene
// header rows are reordered by dragging their handles.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, writeTree } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('frame-controls');
const dir = path.join(sandbox.dir, 'books', 'tide');

// Three chapters of eight scenes: 27 go-to rows, far more than the list shows at once.
function writeProject() {
  const chapters = ['c1', 'c2', 'c3'];
  const scenes = [1, 2, 3, 4, 5, 6, 7, 8];
  const files = {
    'project.json': JSON.stringify({
      id: 'p-tide', title: 'Tide', version: '2.0', settings: {},
      structure: {
        frontMatter: [], backMatter: [],
        body: chapters.map((c) => ({ type: 'chapter', id: c, dir: c, children: scenes.map((n) => ({ type: 'scene', id: `${c}s${n}`, file: `00${n}--scene.md` })) })),
      },
    }, null, 2),
  };
  for (const c of chapters) {
    files[`content/body/${c}/_meta.yaml`] = `id: ${c}\ntitle: Tide ${c}\n`;
    for (const n of scenes) files[`content/body/${c}/00${n}--scene.md`] = `---\nid: ${c}s${n}\ntitle: Scene ${c}-${n}\n---\n\nThe tide came in.\n`;
  }
  writeTree(dir, files);
}

before(async () => {
  writeProject();
  app = await launch('frame-controls', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 'c1s1');
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
});

// Where the selected row lies against the list's visible box, and which row it is.
const selection = () => app.client.executeScript(`
  const list = document.querySelector('.goto-list').getBoundingClientRect();
  const row = document.querySelector('.goto-row-selected');
  const box = row.getBoundingClientRect();
  return { label: row.querySelector('.goto-label').textContent, inSight: box.top >= list.top - 0.5 && box.bottom <= list.bottom + 0.5 };`, []);

test('the arrow keys keep the selected go-to row in sight, down to the last row and back up', async () => {
  // The workspace is whole and the editor has the focus before the keys go.
  await app.waitFor(`return !document.querySelector('.sidebar[aria-busy="true"]')`, 10000);
  await app.client.elementClick(elementId(await app.client.findElement('css selector', '[data-editor-scroll] .ProseMirror')));
  await app.waitFor(`return document.activeElement?.classList.contains('ProseMirror')`, 10000);
  pressKeys(app, 'ctrl+p');
  await app.waitFor(`return document.querySelectorAll('.goto-row').length === 27 && document.activeElement?.closest('.goto-field')`, 10000);
  const overflows = await app.client.executeScript(`const l = document.querySelector('.goto-list'); return l.scrollHeight > l.clientHeight + 100`, []);
  assert.ok(overflows, 'the list is taller than its box');

  const labels = await app.client.executeScript(`return [...document.querySelectorAll('.goto-row .goto-label')].map((l) => l.textContent)`, []);
  const selectedIs = (label) => `return document.querySelector('.goto-row-selected .goto-label')?.textContent === ${JSON.stringify(label)}`;

  pressKeys(app, ...Array(26).fill('Down'));
  await app.waitFor(selectedIs(labels[26]), 10000);
  assert.deepEqual(await selection(), { label: labels[26], inSight: true });

  pressKeys(app, ...Array(26).fill('Up'));
  await app.waitFor(selectedIs(labels[0]), 10000);
  assert.deepEqual(await selection(), { label: labels[0], inSight: true });

  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.goto-open')`, 10000);
});

test("the rail draws the program's own emblems for Insights and AI Chat, the chat's label lower", async () => {
  const drawn = await app.client.executeScript(`
    const item = (label) => [...document.querySelectorAll('.icon-rail .rail-item')].find((b) => b.querySelector('.rail-label')?.textContent === label);
    const size = (label) => { const r = item(label).querySelector('svg').getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]; };
    const labelTop = (label) => { const b = item(label).getBoundingClientRect(); return Math.round(item(label).querySelector('.rail-label').getBoundingClientRect().top - b.top); };
    return {
      insights: size('Insights'), chat: size('AI Chat'),
      stock: ['Insights', 'AI Chat'].map((l) => item(l).querySelector('svg').classList.contains('lucide')),
      lower: labelTop('AI Chat') - labelTop('Guidance'),
    };`, []);
  assert.deepEqual(drawn, { insights: [20, 20], chat: [28, 28], stock: [false, false], lower: 4 });
});

// Moves the pointer to the middle of the first element `selector` finds.
async function hover(selector) {
  const id = elementId(await app.client.findElement('css selector', selector));
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: id }, x: 0, y: 0 }] }]);
  await app.client.releaseActions();
}

test('the ribbon shows a collapse chevron at each end while the pointer is over it; either collapses it', async () => {
  const chevrons = `return [...document.querySelectorAll('.ribbon-collapse')].map((c) => getComputedStyle(c).visibility)`;
  await hover('.statusbar');
  await app.waitFor(`${chevrons}.join() === 'hidden,hidden'`, 10000);
  await hover('.ribbon');
  await app.waitFor(`${chevrons}.join() === 'visible,visible'`, 10000);
  const ends = await app.client.executeScript(`
    const bar = document.querySelector('.ribbon').getBoundingClientRect();
    const groups = [...document.querySelectorAll('.ribbon-group')].map((g) => g.getBoundingClientRect());
    const [start, end] = [...document.querySelectorAll('.ribbon-collapse')].map((c) => c.getBoundingClientRect());
    return { startLeft: start.right <= groups[0].left, endRight: end.left >= groups.at(-1).right, inBar: start.left >= bar.left && end.right <= bar.right };`, []);
  assert.deepEqual(ends, { startLeft: true, endRight: true, inBar: true });

  await app.client.elementClick(elementId(await app.client.findElement('css selector', '.ribbon-collapse-end')));
  await app.waitFor(`return !!document.querySelector('.ribbon-collapsed') && !document.querySelector('.ribbon')`, 10000);
  await app.client.elementClick(elementId(await app.client.findElement('css selector', '.ribbon-collapsed button')));
  await app.waitFor(`return !!document.querySelector('.ribbon')`, 10000);
});

test("the project settings' scene header rows are dragged by their handles, and the eye hides one", async () => {
  const byXpath = async (xpath) => elementId(await app.client.findElement('xpath', xpath));
  await app.client.elementClick(await byXpath('//nav[@aria-label="Sidebar"]//button[@title="Settings"]'));
  await app.waitFor(`return !!document.querySelector('.settings-modal[open]')`, 10000);
  await app.client.elementClick(await byXpath('//dialog[@open]//button[normalize-space()="Scene Headers"]'));
  await app.waitFor(`return document.querySelectorAll('.header-field').length === 4`, 10000);
  const order = `return [...document.querySelectorAll('dialog[open] .header-field .header-field-label')].map((l) => l.textContent).join()`;
  await app.waitFor(`${order} === 'Title,Location,Date,Timeline'`, 10000);

  // Date's handle, pressed, moved by steps and let go over the Title row.
  const handle = await byXpath('//li[contains(@class,"header-field")][.//span[@class="header-field-label" and .="Date"]]/span[1]');
  const title = await byXpath('//li[contains(@class,"header-field")][.//span[@class="header-field-label" and .="Title"]]');
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: handle }, x: 0, y: 0 },
    { type: 'pointerDown', button: 0 },
    { type: 'pointerMove', duration: 100, origin: 'pointer', x: 0, y: -10 },
    { type: 'pointerMove', duration: 100, origin: { [ELEMENT]: title }, x: 0, y: 0 },
    { type: 'pointerUp', button: 0 }] }]);
  await app.client.releaseActions();
  await app.waitFor(`${order} === 'Date,Title,Location,Timeline'`, 10000);
  assert.deepEqual(await app.client.executeScript(`return window.__proselane.editor.getState().sceneHeaderOrder`, []), ['date', 'title', 'location', 'timeline']);

  await app.client.elementClick(await byXpath('//dialog[@open]//button[@title="Hide Location in editor and export"]'));
  await app.waitFor(`return window.__proselane.editor.getState().sceneHeaderVisibility?.location === false`, 10000);
  await app.waitFor(`return !!document.evaluate('//li[contains(@class,"dimmed")][.//span[.="Location"]]', document, null, 9, null).singleNodeValue`, 10000);
  await app.client.elementClick(await byXpath('//dialog[@open]//button[normalize-space()="Done"]'));
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`, 10000);
});

test('a narrow window keeps only EDIT in the ribbon and the rest in its overflow menu; widening brings the groups back and closes the menu', async () => {
  const size = await app.client.executeScript('return [outerWidth, outerHeight]', []);
  const groupsShown = `return [...document.querySelectorAll('.ribbon .ribbon-group')].filter((g) => getComputedStyle(g).display !== 'none').map((g) => g.dataset.group).join()`;
  const sidebar = await app.client.executeScript('return window.__proselane.editor.getState().sidebarWidth', []);
  try {
    // A small window and a wide sidebar leave the ribbon a narrow column.
    await app.client.executeScript('window.__proselane.editor.getState().setSidebarWidth(600)', []);
    await app.client.setWindowRect(null, null, 860, 700);
    await app.waitFor(`return innerWidth <= 860 && document.querySelector('.ribbon')?.dataset.phase === '7'`, 10000);
    assert.equal(await app.client.executeScript(groupsShown, []), 'EDIT');

    await app.client.elementClick(elementId(await app.client.findElement('css selector', '.ribbon-more')));
    await app.waitFor(`return !!document.querySelector('.ribbon-overflow')`, 10000);
    const rows = await app.client.executeScript(`return [...document.querySelectorAll('.ribbon-overflow-row')].map((r) => r.textContent.trim())`, []);
    // VIEW, TOOLS, INSPECT and AI, in that order, each cell with its label.
    assert.deepEqual(rows.slice(0, 4), ['Typewriter', 'Highlight', 'Preview', 'Focus']);
    assert.deepEqual(rows.slice(4), ['Snapshot', 'Split', 'Goals', 'Details', 'Insights', 'Proofread', 'Rewrite', 'Listen', 'Analyze']);
    const menuBox = await app.client.executeScript(`const t = document.querySelector('.ribbon-more').getBoundingClientRect(); const m = document.querySelector('.ribbon-overflow').getBoundingClientRect(); return [Math.round(m.top - t.bottom), Math.round(innerWidth - m.right - (innerWidth - t.right))]`, []);
    assert.deepEqual(menuBox, [4, 0]);

    // A cell of the menu acts and closes it.
    await app.client.elementClick(elementId(await app.client.findElement('xpath', '//div[contains(@class,"ribbon-overflow")]/button[normalize-space()="Details"]')));
    await app.waitFor(`return !document.querySelector('.ribbon-overflow') && window.__proselane.editor.getState().metaInspectorOpen`, 10000);
    await app.client.executeScript(`window.__proselane.editor.getState().toggleMetaInspector()`, []);

    // Opened again, then the window widened: the groups return and the menu goes.
    await app.client.elementClick(elementId(await app.client.findElement('css selector', '.ribbon-more')));
    await app.waitFor(`return !!document.querySelector('.ribbon-overflow')`, 10000);
  } finally {
    await app.client.setWindowRect(null, null, size[0], size[1]);
    await app.client.executeScript('window.__proselane.editor.getState().setSidebarWidth(arguments[0])', [sidebar]);
  }
  await app.waitFor(`return Number(document.querySelector('.ribbon')?.dataset.phase) < 4`, 10000);
  await app.waitFor(`return !document.querySelector('.ribbon-overflow') && !document.querySelector('.ribbon-more')`, 10000);
  assert.equal(await app.client.executeScript(groupsShown, []), 'INSPECT,AI,EDIT,TOOLS,VIEW');
});

// Presses the first element `selector` finds, moves the pointer by dx in steps, and lets go.
async function dragBy(selector, dx) {
  const id = elementId(await app.client.findElement('css selector', selector));
  const steps = Array.from({ length: 5 }, () => ({ type: 'pointerMove', duration: 50, origin: 'pointer', x: Math.round(dx / 5), y: 0 }));
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: id }, x: 0, y: 0 }, { type: 'pointerDown', button: 0 }, ...steps, { type: 'pointerUp', button: 0 }] }]);
  await app.client.releaseActions();
}

test('the side-panel handle widens the panel to 800 and narrows it to 200, a double-click closes it; the sidebar handle keeps 257 to 600', async () => {
  const width = (css) => `Math.round(document.querySelector(${JSON.stringify(css)})?.getBoundingClientRect().width ?? -1)`;
  await app.client.executeScript('window.__proselane.editor.getState().togglePreview()', []);
  await app.waitFor(`return ${width('.side-panel')} === 400`, 10000);
  const handle = '.write-row > .split-handle';
  assert.equal(await app.client.executeScript(`return document.querySelector('${handle}').title`, []), 'Drag to resize, double-click to close');
  await dragBy(handle, -600);
  await app.waitFor(`return ${width('.side-panel')} === 800`, 10000);
  await dragBy(handle, 750);
  await app.waitFor(`return ${width('.side-panel')} === 200`, 10000);
  assert.equal(await app.client.executeScript('return document.body.style.cursor + "|" + document.body.style.userSelect', []), '|');
  const id = elementId(await app.client.findElement('css selector', handle));
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: { [ELEMENT]: id }, x: 0, y: 0 },
    { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]);
  await app.client.releaseActions();
  await app.waitFor(`return !document.querySelector('.side-panel') && !window.__proselane.editor.getState().previewOpen`, 10000);

  const sidebar = () => app.client.executeScript('return window.__proselane.editor.getState().sidebarWidth', []);
  const before = await sidebar();
  await dragBy('.app-inner > .split-handle', 500);
  await app.waitFor(`return window.__proselane.editor.getState().sidebarWidth === 600`, 10000);
  await dragBy('.app-inner > .split-handle', -500);
  await app.waitFor(`return window.__proselane.editor.getState().sidebarWidth === 257`, 10000);
  await app.client.executeScript('window.__proselane.editor.getState().setSidebarWidth(arguments[0])', [before]);
});
