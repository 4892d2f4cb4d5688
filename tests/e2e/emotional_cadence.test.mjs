// The emotional cadence view in the real window, over a chapter of forty scenes of which 23 are
// too short to carry signals: its recommendations give the share as a whole percentage with an
// exact half rounded up, and a near-zero valence in plain decimals; a recommendation opened
// through the pointer shows its proposed adjustment.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchWithProject, pointerClick, writeTree } from './lib/app.mjs';

let app;
after(async () => {
  await app?.close();
});

const SCENES = Array.from({ length: 40 }, (_, i) => {
  const id = `s${i + 1}`;
  // One glad, one sad and one wry word: full intensity, and a mean valence a hair above zero.
  const text = i === 0 ? 'Joy sad wry and the lamp burned on the quay.' : i < 17 ? 'The harbour lamp burned red through the long night over the water.' : 'The door.';
  return { id, file: `${String(i + 1).padStart(3, '0')}--${id}.md`, text };
});

function writeProject(dir) {
  writeTree(dir, {
    'project.json': JSON.stringify({
      id: 'p-forty', title: 'Forty', version: '2.0', settings: {},
      structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'harbour', children: SCENES.map((s) => ({ type: 'scene', id: s.id, file: s.file })) }], backMatter: [] },
    }, null, 2),
    'content/body/harbour/_meta.yaml': 'id: c1\ntitle: Harbour\nlastAnalyzedAt: "2026-01-01T00:00:00.000Z"\n',
    ...Object.fromEntries(SCENES.map((s) => [`content/body/harbour/${s.file}`, `---\nid: ${s.id}\ntitle: Scene ${s.id}\n---\n\n${s.text}\n`])),
  });
}

const rows = `return [...document.querySelectorAll('.advisory-row .consistency-description')].map((e) => e.textContent)`;
const CONTRADICTION = 'Scene "s1" has high emotional intensity (1) but near-neutral valence (0.00000000000000001850371707708594), which may indicate contradictory signals';

test('the cadence recommendations round an exact half up and write a tiny valence in decimals', async () => {
  ({ app } = await launchWithProject('emotional-cadence', 'forty', writeProject));
  await app.clickButton('Insights');
  await app.clickButton('Emotional Cadence');
  await app.waitForText('Recommendations', 'h3', 30000);
  const shown = await app.client.executeScript(rows, []);
  assert.ok(shown.includes('23 of 40 scenes lack emotional intensity signals (58%)'), JSON.stringify(shown));
  assert.ok(shown.includes('23 of 40 scenes lack emotional valence signals (58%)'), JSON.stringify(shown));
  assert.ok(shown.includes(CONTRADICTION), JSON.stringify(shown));

  await pointerClick(app, `[...document.querySelectorAll('.advisory-row')].find((r) => r.querySelector('.consistency-description').textContent === ${JSON.stringify(CONTRADICTION)}).querySelector('.consistency-issue-row')`);
  await app.waitForText('Review the emotional direction of scene "s1" to resolve intensity-valence mismatch', 'p');
});
