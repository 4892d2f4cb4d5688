// The matrices and tables of the insights views in the real window: the scene presence matrix
// keeps both header rows and its label column in place while it scrolls, the motif timeline
// shares the width beside its labels out among the chapters, and the pacing chapter table sorts
// by the column whose header is clicked; the structural map divides the acts and lists the
// pacing transitions.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';
import { waitForChartToFill } from './lib/insights.mjs';

let app;
after(() => app?.close());

const CHAPTERS = 5;
const SCENES = 14;
const CHARACTERS = 45;
const PACES = ['fast', 'slow', 'variable', 'moderate', 'slow'];
const ARCS = ['A betrayal at the harbour.', 'Grief and a journey north.', 'The betrayal is uncovered.', 'A journey home through the storm.', 'Grief, then hope.'];

/** Five analysed chapters of fourteen scenes, forty-five character records, themes in the arcs. */
function writeProject(dir) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const ids = Array.from({ length: CHARACTERS }, (_, i) => `c${i + 1}`);
  const body = Array.from({ length: CHAPTERS }, (_, c) => ({
    type: 'chapter', id: `ch${c + 1}`, dir: `ch${c + 1}`,
    children: Array.from({ length: SCENES }, (_, s) => ({ type: 'scene', id: `s${c + 1}-${s + 1}`, file: `${String(s + 1).padStart(3, '0')}--scene.md` })),
  }));
  put('project.json', JSON.stringify({ id: 'p-matrix', title: 'Matrix', version: '2.0', settings: { ai: { mode: 'passive' } }, structure: { frontMatter: [], body, backMatter: [] } }, null, 2));
  ids.forEach((id, i) => put(`reference/characters/person-${i + 1}.json`, JSON.stringify({ id, name: `Person ${i + 1}` })));
  for (let c = 0; c < CHAPTERS; c++) {
    put(`content/body/ch${c + 1}/_meta.yaml`, `id: ch${c + 1}\ntitle: Chapter ${c + 1}\nlastAnalyzedAt: "2026-01-0${c + 1}T00:00:00.000Z"\narcSummary: "${ARCS[c]}"\npacing: ${PACES[c]}\ncharacterTracking:\n  Person 1:\n    role: protagonist\n  Person 2:\n    role: mentor\n`);
    for (let s = 0; s < SCENES; s++) {
      const present = ids.filter((_, k) => (k + s + c) % 3 === 0);
      put(`content/body/ch${c + 1}/${String(s + 1).padStart(3, '0')}--scene.md`, `---\nid: s${c + 1}-${s + 1}\ntitle: Scene ${c + 1}.${s + 1}\ncharacters: [${present.join(', ')}]\n---\n\nThe lamp burned through scene ${s + 1}.\n`);
    }
  }
}

const rect = (selector) => `const e = ${selector}; if (!e) return null; const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width };`;

test('the scene presence matrix keeps its header rows and label column; the motif timeline fills its width; the pacing table sorts', async () => {
  const sandbox = makeSandbox('insights-matrices');
  const dir = path.join(sandbox.dir, 'books', 'matrix');
  writeProject(dir);
  app = await launch('insights-matrices', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Get Started', 'button');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().scenes.length === ${CHAPTERS * SCENES} && window.__proselane.characters.getState().characters.length === ${CHARACTERS}`, 30000);

  await app.clickButton('Insights');
  await app.waitForText('Key Findings', 'h2');
  await app.clickButton('Characters');
  await app.waitForText('Character presence, prominence, and evolution across the manuscript', 'p');
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Scene Presence')`);
  await app.waitFor(`return document.querySelector('.scene-presence') && !document.querySelector('.insights-loading')`);

  const box = `document.querySelector('.scene-presence').closest('.insights-matrix-scroll')`;
  const overflow = await app.client.executeScript(`const b = ${box}; return [b.scrollHeight > b.clientHeight, b.scrollWidth > b.clientWidth];`, []);
  assert.deepEqual(overflow, [true, true], 'the matrix should scroll both ways');
  // Scrolled down and to the right, as the author would with the wheel.
  await app.client.executeScript(`const b = ${box}; b.scrollTop = b.scrollHeight; b.scrollLeft = b.scrollWidth;`, []);
  await app.waitFor(`const b = ${box}; return b.scrollTop > 0 && b.scrollLeft > 0;`);
  const frame = await app.client.executeScript(rect(box), []);
  const names = await app.client.executeScript(rect(`document.querySelector('.scene-presence thead tr:nth-child(1) th:nth-child(3)')`), []);
  const counts = await app.client.executeScript(rect(`document.querySelector('.scene-presence thead tr:nth-child(2) th:nth-child(3)')`), []);
  const corner = await app.client.executeScript(rect(`document.querySelector('.scene-presence thead tr:nth-child(2) th:first-child')`), []);
  const label = await app.client.executeScript(rect(`[...document.querySelectorAll('.scene-presence tbody th')].at(-1)`), []);
  // The names row at the top edge, the count row right under it (not slid under the names).
  assert.ok(Math.abs(names.top - frame.top) <= 1, `names row at ${names.top}, box at ${frame.top}`);
  assert.ok(counts.top >= names.bottom - 1, `count row at ${counts.top} is under the names row ending at ${names.bottom}`);
  assert.ok(counts.bottom <= frame.bottom, 'the count row is in view');
  // The label column, its header cell too, at the left edge.
  assert.ok(Math.abs(label.left - frame.left) <= 1, `scene labels at ${label.left}, box at ${frame.left}`);
  assert.ok(Math.abs(corner.left - frame.left) <= 1, `"Scene Count" at ${corner.left}, box at ${frame.left}`);
  const seen = await app.client.executeScript(`const r = document.querySelector('.scene-presence thead tr:nth-child(2) th:first-child').getBoundingClientRect();
    return document.elementFromPoint(r.left + 4, r.top + r.height / 2)?.closest('th')?.textContent;`, []);
  assert.equal(seen, 'Scene Count');

  // The motif timeline: five chapters in a wide window get the widest columns, 32 px.
  await app.clickButton('Themes & Motifs');
  await app.waitForText('Recurring themes, motifs, and emotional patterns across the manuscript', 'p');
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Timeline')`);
  await app.waitFor(`return document.querySelectorAll('.insights-matrix thead th').length === ${CHAPTERS + 1}`);
  const widths = await app.client.executeScript(`return [...document.querySelectorAll('.insights-matrix thead th')].slice(1).map((th) => Math.round(th.getBoundingClientRect().width));`, []);
  assert.deepEqual(widths, Array(CHAPTERS).fill(32));

  // The thematic density chart takes the height left in the view.
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Emotional Curve')`);
  await waitForChartToFill(app, '.stacked-area svg', 200);

  // The pacing chapter table: a click on "Pacing" sorts slow first, a second click fast first.
  await app.clickButton('Pacing');
  await app.waitForText('Pacing intensity across the manuscript', 'p');
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Chapter Table')`);
  const order = `return [...document.querySelectorAll('.insights-table tbody tr')].map((r) => r.cells[0].textContent).join(' ')`;
  await app.waitFor(`${order} === '1 2 3 4 5'`);
  await pointerClick(app, `[...document.querySelectorAll('.insights-table th button')].find((b) => b.textContent === 'Pacing')`);
  await app.waitFor(`${order} === '2 5 4 1 3'`);
  await pointerClick(app, `[...document.querySelectorAll('.insights-table th button')].find((b) => b.textContent.startsWith('Pacing'))`);
  await app.waitFor(`${order} === '3 1 4 2 5'`);

  // The structural map: without tension data the acts split at thirds; the transitions name the pacing shifts.
  await app.clickButton('Map');
  await app.waitForText('Chapter composition, word distribution, and pacing at a glance', 'p');
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Acts')`);
  await app.waitFor(`return document.querySelectorAll('article[aria-label^="Act "]').length === 3`);
  const acts = await app.client.executeScript(`return [...document.querySelectorAll('article[aria-label^="Act "]')].map((a) => a.querySelector('h3').textContent + ' ' + a.querySelector('.insights-card-subtitle').textContent)`, []);
  assert.deepEqual(acts, ['Act I — Setup Ch 1–2', 'Act II — Confrontation Ch 3–4', 'Act III — Resolution Ch 5']);
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Transitions')`);
  await app.waitFor(`return document.querySelectorAll('.insights-view article li').length === 4`);
  const reasons = await app.client.executeScript(`return [...document.querySelectorAll('.insights-view article li')].map((li) => li.textContent.trim())`, []);
  assert.deepEqual(reasons, ['Pacing shifts from Fast to Slow', 'Pacing shifts from Slow to Variable', 'Pacing shifts from Variable to Medium', 'Pacing shifts from Medium to Slow']);
});
