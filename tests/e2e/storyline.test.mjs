// The storyline in the real window over dated scenes read from the project: scenes are grouped in
// runs of their dates, a missing month is inferred from the next group's offset, a group opens on
// a click, and a scene row opens that scene for writing.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launchWithProject, pointerClick, writeTree } from './lib/app.mjs';

let app;
after(() => app?.close());

const SCENES = [
  ['s1', 'Before', null],
  ['s2', 'Winter Port', '1983'],
  ['s3', 'Return', 'AUGUST 1984 (one and a half years later)'],
  ['s4', 'Still August', null],
];

function writeProject(dir) {
  const files = {
    'project.json': JSON.stringify({
      id: 'p-years', title: 'Years', version: '2.0', settings: {},
      structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'ch1', children: SCENES.map(([id], i) => ({ type: 'scene', id, file: `00${i + 1}--scene.md` })) }], backMatter: [] },
    }, null, 2),
    'content/body/ch1/_meta.yaml': 'id: c1\ntitle: Tides\nlastAnalyzedAt: "2026-02-01T10:00:00.000Z"\n',
  };
  SCENES.forEach(([id, title, date], i) => {
    files[`content/body/ch1/00${i + 1}--scene.md`] = `---\nid: ${id}\ntitle: ${title}\n${date ? `timelineDate: "${date}"\n` : ''}---\n\nThe tide turned in ${title.toLowerCase()}.\n`;
  });
  writeTree(dir, files);
}

test('dated runs, an inferred month, and a row that opens its scene', async () => {
  const opened = await launchWithProject('storyline', 'years', writeProject);
  app = opened.app;
  const { dir } = opened;

  await app.clickButton('Insights');
  await app.clickButton('Storyline');
  await app.waitForText('Grouped by date', 'span');
  // The undated first scene leads without a header; 1983 takes February (August minus 18 months).
  const heads = await app.client.executeScript(
    `return [...document.querySelectorAll('.sl-group-head')].map((h) => [h.querySelector('.sl-tile').textContent, h.querySelector('.sl-supplemental')?.textContent ?? '', h.querySelector('.sl-toggle').textContent])`, []);
  assert.deepEqual(heads, [['1983February', '', '1 scene'], ['1984August', '(One and a half years later)', '2 scenes']]);
  assert.deepEqual(await app.client.executeScript(`return [...document.querySelectorAll('.sl-row .sl-title')].map((t) => t.textContent)`, []), ['Before']);

  await pointerClick(app, `[...document.querySelectorAll('.sl-group-head')][1]`);
  await app.waitFor(`return [...document.querySelectorAll('.sl-row .sl-title')].map((t) => t.textContent).join('|') === 'Before|Return|Still August'`, 5000);
  await pointerClick(app, `[...document.querySelectorAll('.sl-row')].find((r) => r.querySelector('.sl-title').textContent === 'Still August')`);
  await app.waitFor(`const s = window.__proselane.editor.getState(); return s.activeView === 'write' && s.activeSceneId === 's4' && s.activeRailItem === 'write'`, 5000);
});
