// The relationship map in the real window, over story-bible files read from the project folder: an
// alias joins two names into one node, the type filter narrows the counts, a node's panel lists
// its connections and opens the character's profile.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launchWithProject, pointerClick, writeChapterProject, writeTree } from './lib/app.mjs';

let app;
after(() => app?.close());

const character = (id, name, aliases, description) => JSON.stringify({
  id, type: 'character', name, aliases, created: '2026-01-02T03:04:05.000Z', modified: '2026-01-02T03:04:05.000Z',
  source: 'user-created', confirmed: true, profile: { description, notes: '' }, appearances: [], lastAnalyzedAt: null, aiSummary: null, aiObservations: null, aiAliases: [],
}, null, 2);
const relationship = (id, a, b, type, description) => ({ id, characterA: a, characterB: b, type, description, evidence: '', source: 'ai-extracted', createdAt: '2026-01-02T03:04:05.000Z', modifiedAt: '2026-01-02T03:04:05.000Z' });

const nodePositions = `return JSON.stringify([...document.querySelectorAll('.rm-node')].map((g) => g.getAttribute('transform')))`;

test('an alias joins two names, the filter narrows the map, a node opens its character', async () => {
  const opened = await launchWithProject('relationship-map', 'harbour', (dir, sandbox) => {
    writeChapterProject(dir, { id: 'p-harbour', title: 'Harbour', chapter: { id: 'c1', dir: 'ch1', title: 'Lamps' }, scenes: [['s1', '001--scene.md', 'Dusk', 'Mara lit the lamp; Jon watched.']] });
    writeTree(dir, {
      'reference/characters/mara.json': character('ch-mara', 'Mara', ['Captain'], 'Keeper of the harbour lamp.'),
      'reference/characters/jon.json': character('ch-jon', 'Jon', [], 'Counts the crates.'),
      'reference/relationships.json': JSON.stringify({ type: 'relationships', relationships: [
        relationship('r1', 'Mara', 'Jon', 'friendship', 'Old friends.'),
        relationship('r2', 'Captain', 'jon', 'rivalry', 'They race the boats.'),
      ] }, null, 2),
    });
  });
  app = opened.app;
  const { dir } = opened;
  await app.waitFor(`return window.__proselane.characters.getState().characters.length === 2`);

  await app.clickButton('Insights');
  await app.clickButton('Relationships');
  await app.waitForText('Relationship Map', 'h2');
  // Names as written: Mara, Jon, Captain, jon; the alias and the letter case make two nodes.
  assert.equal(await app.client.executeScript(`return document.querySelector('.rm-counts').textContent`, []), '4 characters · 2 relationships');
  assert.deepEqual(JSON.parse(await app.client.executeScript(`return JSON.stringify([...document.querySelectorAll('.rm-node')].map((g) => g.dataset.name).sort())`, [])), ['Jon', 'Mara']);
  assert.equal(await app.client.executeScript(`return document.querySelectorAll('.rm-canvas g[data-type] > path').length`, []), 2);

  await app.clickButton('Filter by type');
  await pointerClick(app, `[...document.querySelectorAll('.rm-chip')].find((c) => c.textContent === 'rivalry')`);
  await app.waitFor(`return document.querySelector('.rm-counts').textContent === '2 characters · 1 relationship'`);
  assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('.rm-legend > div')].map((d) => d.textContent.trim()).join('|')`, []), 'Family|Romantic|Friendship|Rivalry|Professional|Adversarial|Mentor|Other'.split('|').filter((t) => t !== 'Rivalry').join('|'));

  // Once the map is at rest, a click on Mara's circle opens her panel.
  let last = null;
  await app.waitFor(`return document.querySelectorAll('.rm-node').length === 2`);
  for (;;) {
    const now = await app.client.executeScript(nodePositions, []);
    if (now === last) break;
    last = now;
    await new Promise((r) => setTimeout(r, 300));
  }
  await pointerClick(app, `document.querySelector('.rm-node[data-name="Mara"] .rm-circle')`);
  await app.waitFor(`return !!document.querySelector('.rm-detail')`, 5000);
  const panel = await app.client.executeScript(
    `const d = document.querySelector('.rm-detail'); return { name: d.querySelector('header strong').textContent, count: d.querySelector('header span').textContent, text: d.querySelector('.rm-clamp3')?.textContent, rows: [...d.querySelectorAll('li')].map((li) => li.textContent.trim()) }`, []);
  assert.deepEqual(panel, { name: 'Mara', count: '1 connection', text: 'Keeper of the harbour lamp.', rows: ['Jon (friendship)Old friends.'] });

  await app.clickButton('View character profile →');
  await app.waitFor(`const e = window.__proselane.editor.getState(); return e.activeView === 'characters' && window.__proselane.characters.getState().activeCharacterId === 'ch-mara'`);
  await app.waitFor(`return document.querySelector('.sb-detail [placeholder="Character name"]')?.value === 'Mara'`, 5000);
});
