// The plot grid in the real window: a story template spreads its beats over the chapters, a beat
// typed with real keys keeps its line break, Escape throws a draft away, a chapter header opens
// that chapter for writing, and the grid reaches project.json.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launchWithProject, menu, middleOf, pointerClick, until, writeTree } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(() => app?.close());

/** Three chapters of one scene each. */
function writeProject(dir) {
  const body = [1, 2, 3].map((i) => ({ type: 'chapter', id: `c${i}`, dir: `ch${i}`, children: [{ type: 'scene', id: `s${i}`, file: '001--scene.md' }] }));
  const files = { 'project.json': JSON.stringify({ id: 'p-grid', title: 'Grid', version: '2.0', settings: {}, structure: { frontMatter: [], body, backMatter: [] } }, null, 2) };
  for (const i of [1, 2, 3]) {
    files[`content/body/ch${i}/_meta.yaml`] = `id: c${i}\ntitle: Turn ${i}\n`;
    files[`content/body/ch${i}/001--scene.md`] = `---\nid: s${i}\ntitle: Scene ${i}\n---\n\nThe tide came in for the ${i} time.\n`;
  }
  writeTree(dir, files);
}

/** The page expression of the beat cell of the plotline named `name` in chapter column `column` (0-based). */
const cell = (name, column) =>
  `[...document.querySelectorAll('.pg-table tbody tr')].find((tr) => tr.querySelector('.pg-name')?.textContent === ${JSON.stringify(name)})?.querySelectorAll('td.pg-cell')[${column}]`;
/** The beats shown in the row of the plotline `name`, by chapter (null for an empty cell), as JSON. */
const beatsOf = (name) =>
  `const tr = [...document.querySelectorAll('.pg-table tbody tr')].find((r) => r.querySelector('.pg-name')?.textContent === ${JSON.stringify(name)});
   return tr ? JSON.stringify([...tr.querySelectorAll('td.pg-cell')].map((td) => td.querySelector('.pg-beat')?.innerText ?? null)) : null`;
/** The plot grid saved in the project's project.json, or null before it is there. */
const savedGrid = (dir) => {
  try {
    return JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8')).settings?.plotGrid ?? null;
  } catch {
    return null;
  }
};

test('a template, a typed beat, a discarded draft and a chapter header in the plot grid', async () => {
  const opened = await launchWithProject('plot-grid', 'grid', writeProject);
  app = opened.app;
  const { dir } = opened;

  await app.clickButton('Structure');
  await app.clickButton('Plot Grid');
  await app.waitForText('Add a plotline or apply a story template to start mapping your story structure.', 'p');

  await app.clickButton('Add from a story structure template');
  await pointerClick(app, `[...document.querySelectorAll('.pg-menu-item')].find((b) => b.querySelector('strong')?.textContent === 'Three-Act Structure')`);
  await app.waitFor(`return !document.querySelector('.pg-menu')`);
  // Positions 0, .1, .25 fall on chapter 1, .5 on chapter 2, .75, .85, .95 on chapter 3; the last wins.
  assert.equal(
    await app.waitFor(beatsOf('Main Plot 1')),
    JSON.stringify(['End of Act 1 — Point of no return', 'Midpoint — Stakes raised', 'Resolution']),
  );

  await app.clickButton('Blank Plotline');
  await app.waitFor(`return !!(${cell('Plotline 1', 1)})`);
  await pointerClick(app, cell('Plotline 1', 1));
  await app.waitFor(`return document.activeElement?.placeholder === 'Beat notes...'`);
  typeKeys(app, 'Storm');
  pressKeys(app, 'shift+Return');
  typeKeys(app, 'breaks');
  pressKeys(app, 'Return');
  await app.waitFor(`return !document.querySelector('.pg-cell-editing')`);
  assert.equal(await app.waitFor(beatsOf('Plotline 1')), JSON.stringify([null, 'Storm\nbreaks', null]));

  // Escape throws the draft away, also when the field loses its focus as it goes.
  await pointerClick(app, cell('Plotline 1', 2));
  await app.waitFor(`return document.activeElement?.placeholder === 'Beat notes...'`);
  typeKeys(app, 'junk');
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.pg-cell-editing')`);
  assert.equal(await app.waitFor(beatsOf('Plotline 1')), JSON.stringify([null, 'Storm\nbreaks', null]));

  // The health footer: one beat of three chapters.
  const health = await app.client.executeScript(
    `const li = document.querySelector('.pg-health li[data-plotline="Plotline 1"]'); return li && [...li.querySelectorAll('span')].map((s) => s.textContent).filter(Boolean).join('|')`,
    [],
  );
  assert.equal(health, 'Plotline 1|33%|gap 1|single beat');

  // A double-click on the name edits it; Enter stores the trimmed name.
  const name = await middleOf(app, `[...document.querySelectorAll('.pg-name')].find((n) => n.textContent === 'Plotline 1')`);
  const click = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: 'viewport', x: name.x, y: name.y }, ...click, { type: 'pause', duration: 50 }, ...click] }]);
  await app.client.releaseActions();
  await app.waitFor(`return document.activeElement?.classList.contains('pg-name-input')`, 5000);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, ' Tide Line ');
  pressKeys(app, 'Return');
  await app.waitFor(`return [...document.querySelectorAll('.pg-name')].map((n) => n.textContent).join() === 'Main Plot 1,Tide Line'`, 5000);

  // The grid is saved in project.json.
  await menu(app, 'save');
  const saved = await until(() => (savedGrid(dir)?.plotlines?.[1]?.name === 'Tide Line' ? savedGrid(dir) : null), 'the plot grid in project.json');
  assert.deepEqual(saved.plotlines.map((p) => p.name), ['Main Plot 1', 'Tide Line']);
  const p1 = saved.plotlines[1].id;
  assert.deepEqual(Object.entries(saved.beats).filter(([k]) => k.startsWith(`${p1}::`)), [[`${p1}::c2`, { text: 'Storm\nbreaks' }]]);

  // A chapter header opens its chapter for writing.
  await pointerClick(app, `[...document.querySelectorAll('.pg-table thead th')].find((th) => th.title === 'Go to Chapter 3: Turn 3')`);
  await app.waitFor(`const s = window.__proselane.editor.getState(); return s.activeView === 'write' && s.activeChapterId === 'c3'`);
  // The rail follows to the write view: the organize drawer's entries are gone.
  await app.waitFor(`return window.__proselane.editor.getState().activeRailItem === 'write'`, 5000);
  await app.waitFor(`return ![...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Plot Grid' && b.getClientRects().length > 0)`, 5000);
});
