// The bars around the work in the real window: the status bar counts the day's words as the goals
// panel does (through a save and a snapshot restore), the go-to rows carry their icons, the keys
// that ignore Shift work with it held, and the tension and structure lines go to the notebook.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, writeTree } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('frame-bars');
const dir = path.join(sandbox.dir, 'books', 'lamp');

// Two chapters of two scenes, both analysed: the curve is 3, 6, 8, 2.
function writeProject() {
  const chapters = [
    { id: 'c1', title: 'Harbour', plot: [3, 6], pacing: 'slow' },
    { id: 'c2', title: 'Storm', plot: [8, 2], pacing: 'fast' },
  ];
  const files = {
    'project.json': JSON.stringify({
      id: 'p-lamp', title: 'Lamp', version: '2.0', settings: { ai: { mode: 'passive' } },
      structure: {
        frontMatter: [], backMatter: [],
        body: chapters.map((c) => ({ type: 'chapter', id: c.id, dir: c.id, children: [1, 2].map((n) => ({ type: 'scene', id: `${c.id}s${n}`, file: `00${n}--scene.md` })) })),
      },
    }, null, 2),
  };
  for (const c of chapters) {
    files[`content/body/${c.id}/_meta.yaml`] = `id: ${c.id}\ntitle: ${c.title}\nlastAnalyzedAt: "2026-01-01T00:00:00.000Z"\ntensionPlot: [${c.plot.join(', ')}]\npacing: ${c.pacing}\n`;
    for (const n of [1, 2])
      files[`content/body/${c.id}/00${n}--scene.md`] = `---\nid: ${c.id}s${n}\ntitle: Scene ${n}\n---\n\nThe lamp burned red over the water.\n`;
  }
  writeTree(dir, files);
}

const find = async (xpath) => elementId(await app.client.findElement('xpath', xpath));
const click = async (xpath) => app.client.elementClick(await find(xpath));
const button = (text) => `//button[normalize-space()=${JSON.stringify(text)} or @title=${JSON.stringify(text)}]`;
const textOf = (css) => app.client.executeScript(`return document.querySelector(${JSON.stringify(css)})?.textContent.trim() ?? null`, []);

async function focusEditor() {
  await app.client.elementClick(elementId(await app.client.findElement('css selector', '[data-editor-scroll] .ProseMirror')));
  await app.waitFor(`return document.activeElement?.classList.contains('ProseMirror')`, 10000);
}

async function showGoals(shown) {
  const open = await app.client.executeScript(`return !!document.querySelector('[aria-label="Writing Goals"]')`, []);
  if (open !== shown) pressKeys(app, 'ctrl+shift+g');
  await app.waitFor(`return !!document.querySelector('[aria-label="Writing Goals"]') === ${shown}`, 10000);
}

before(async () => {
  writeProject();
  app = await launch('frame-bars', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 'c1s1');
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
});

test("the status bar shows the day's words as the goals panel does, before the total, through a save and a restore", async () => {
  await focusEditor();
  await showGoals(true);
  await click(button('Goal Settings'));
  const goal = await find('//input[@placeholder="e.g. 1000"]');
  await app.client.elementClick(goal);
  await app.client.elementSendKeys(goal, '500');
  pressKeys(app, 'Tab');
  await app.waitFor(`return document.querySelector('.status-goal')?.textContent.trim() === '0 / 500'`, 10000);

  // A snapshot of the scene as it was, then seven new words.
  pressKeys(app, 'ctrl+shift+s');
  await app.waitFor(`return !!document.querySelector('[aria-label="Snapshots"]')`, 10000);
  await click(button('Take first snapshot'));
  await app.waitFor(`return document.querySelectorAll('[data-testid="snapshot-item"]').length === 1`, 10000);
  await focusEditor();
  pressKeys(app, 'ctrl+End');
  typeKeys(app, ' one two three four five six seven');
  await app.waitFor(`return document.querySelector('.status-goal')?.textContent.trim() === '7 / 500'`, 10000);
  const right = await app.client.executeScript(`return [...document.querySelector('.status-right').children].map((e) => e.textContent.trim())`, []);
  assert.deepEqual(right.slice(0, 2), ['7 / 500', '35 words · Flash Fiction']);

  // Saving records the day's words; the count stays where the panel has it.
  const saved = await app.client.executeScript(`return window.__proselane.persistence.getState().lastSavedAt`, []);
  pressKeys(app, 'ctrl+s');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.lastSavedAt !== ${JSON.stringify(saved)} && !p.isSaving && !window.__proselane.editor.getState().isDirty`, 15000);
  await showGoals(true);
  await app.waitFor(`return document.querySelector('[data-testid="session-words"]')?.textContent.trim().startsWith('7 / 500')`, 10000);
  assert.equal(await textOf('.status-goal'), '7 / 500');

  // Restoring the snapshot takes the words out of the scene, not out of the day's count.
  pressKeys(app, 'ctrl+shift+s');
  await app.waitFor(`return !!document.querySelector('[aria-label="Snapshots"]')`, 10000);
  // The snapshot of the scene's seven words, whatever else the save kept; opened unless it is.
  const item = '//li[@data-testid="snapshot-item"][.//span[normalize-space()="7 words"]]';
  if ((await app.client.executeScript(`return document.evaluate(${JSON.stringify(item + '//button[@aria-expanded="true"]')}, document, null, 9, null).singleNodeValue === null`, [])))
    await click(`${item}//button[contains(@class, "snapshot-item-summary")]`);
  await click(`${item}//button[@title="Restore this snapshot"]`);
  await app.waitFor(`return !document.querySelector('[data-editor-scroll] .ProseMirror').textContent.includes('seven')`, 10000);
  await showGoals(true);
  const panel = await textOf('[data-testid="session-words"]');
  assert.match(panel, /^7 \/ 500/);
  assert.equal(await textOf('.status-goal'), '7 / 500');
  await showGoals(false);
});

test('every go-to row shows the icon of its kind', async () => {
  await focusEditor();
  pressKeys(app, 'ctrl+p');
  await app.waitFor(`return document.querySelectorAll('.goto-row').length === 6`, 10000);
  const rows = await app.client.executeScript(
    `return [...document.querySelectorAll('.goto-row')].map((r) => [r.querySelector('.goto-label').textContent, r.firstElementChild.tagName.toLowerCase(), [...r.firstElementChild.classList].find((c) => c.startsWith('goto-icon-')) ?? ''])`, []);
  assert.deepEqual(rows.map((r) => r.slice(1)), [
    ['svg', 'goto-icon-chapter'], ['svg', 'goto-icon-chapter'],
    ['svg', 'goto-icon-scene'], ['svg', 'goto-icon-scene'], ['svg', 'goto-icon-scene'], ['svg', 'goto-icon-scene'],
  ]);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.goto-open')`, 10000);
});

test('ctrl+shift+h, ctrl+shift+n and ctrl+shift+d do what the keys without Shift do', async () => {
  await focusEditor();
  pressKeys(app, 'ctrl+shift+h');
  await app.waitFor(`const f = window.__proselane.find.getState(); return f.isOpen && f.showReplace`, 10000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !window.__proselane.find.getState().isOpen`, 10000);

  await focusEditor();
  pressKeys(app, 'ctrl+shift+n');
  await app.waitForText('New Project', 'dialog[open] h2', 10000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`, 10000);

  await app.client.executeScript(`window.__duplicates = 0;
    window.__proselane.persistence.setState({ duplicateProject: () => { window.__duplicates += 1; return Promise.resolve(false); } });`, []);
  await focusEditor();
  pressKeys(app, 'ctrl+shift+d');
  await app.waitFor(`return window.__duplicates === 1`, 10000);
});

async function addToNotebook(xpath, expected) {
  await click(xpath);
  await app.waitFor(`return document.querySelector('[data-testid="add-to-notebook-dialog"] .atn-task span')?.textContent === ${JSON.stringify(expected)}`, 10000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('[data-testid="add-to-notebook-dialog"]')`, 10000);
}

test('the tension lines and the structural transitions go to the notebook', async () => {
  await click('//nav[@aria-label="Sidebar"]//button[@title="Insights"]');
  await click('//*[contains(@class, "insights-drawer")]//button[normalize-space()="Tension"]');
  await click('//button[@role="tab" and normalize-space()="Insights"]');
  const note = (card, n = 1) => `(//section[@aria-label="${card}"]//button[@aria-label="Add to Notebook"])[${n}]`;
  await app.waitFor(`return !!document.querySelector('section[aria-label="Highest Tension"]')`, 10000);
  await addToNotebook(note('Highest Tension'), 'Highest Tension (8/10): Ch 2 — Storm, Scene 3');
  await addToNotebook(note('Lowest Tension'), 'Lowest Tension (2/10): Ch 2 — Storm, Scene 4');
  await addToNotebook(note('Notable Shifts', 1), 'Steepest rise: +3 — Ch 1, scenes 1–2');
  await addToNotebook(note('Notable Shifts', 2), 'Steepest fall: –6 — Ch 2, scenes 3–4');

  await click('//*[contains(@class, "insights-drawer")]//button[normalize-space()="Map"]');
  await click('//button[@role="tab" and normalize-space()="Transitions"]');
  await addToNotebook('(//li[normalize-space()="Pacing shifts from Slow to Fast"]//button[@aria-label="Add to Notebook"])[1]', 'Ch 2: Pacing shifts from Slow to Fast');
});
