// The continuity verification after a whole-manuscript analysis in the real window, with an own
// key against a fake provider: the request carries the chapters' facts and no prose, the verified
// conflict is listed in the continuity view with links to its chapters, one of which the author
// follows through the pointer, and the record reaches "project.json".
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pointerClick, until } from './lib/app.mjs';
import { M2, PROSE, analyzeWholeManuscript, openLampWithOwnKey, ownKeyAnalysisAnswers } from './lib/analysisFixtures.mjs';

const CONFLICT = {
  description: 'The lamp is red in the first chapter and blue in the second.',
  category: 'object',
  chapterIndices: [1, 2],
  evidence: ['Ch 1: The lamp is red', 'Ch 2: The lamp is blue'],
  confidence: 'high',
};

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const manifest = (dir) => {
  const file = path.join(dir, 'project.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
};

test('the verified continuity conflict is sent as facts, shown by chapter and saved', async () => {
  // The noon scene says the lamp is blue; every other scene that it is red.
  const scene = (request) => (request.json.messages[1].content.includes('At noon the ship')
    ? { ...M2, continuity_facts: [{ detail: 'The lamp is blue', category: 'object', evidence: 'a blue lamp' }] }
    : M2);
  let dir;
  ({ app, dir, fake } = await openLampWithOwnKey('continuity-verification', ownKeyAnalysisAnswers({ scene, continuity: { conflicts: [CONFLICT] } })));

  await app.clickButton('Insights');
  await app.clickButton('Continuity');
  await analyzeWholeManuscript(app);

  const [verification] = fake.requestsTo('/v1/chat/completions').filter((r) => r.json.messages[0].content.startsWith('You are a precise continuity-verification assistant'));
  const prompt = verification.json.messages[1].content;
  assert.ok(prompt.startsWith([
    '--- CONTINUITY FACTS BY CHAPTER ---',
    '',
    'Chapter 1: "Arrival"',
    '  - [object] The lamp is red (evidence: "red lamp")',
    '',
    'Chapter 2: "Departure"',
    '  - [object] The lamp is blue (evidence: "a blue lamp")',
    '  - [object] The lamp is red (evidence: "red lamp")',
    '',
    '--- END FACTS ---',
  ].join('\n')), prompt);
  assert.ok(PROSE.every((line) => !prompt.includes(line)), 'no prose goes with the facts');

  await app.waitForText('Verified cross-chapter contradictions', 'p, span, div');
  await pointerClick(app, `[...document.querySelectorAll('button, [role=tab]')].find((b) => b.textContent.trim() === 'Object (1)')`);
  await app.waitFor(`return [...document.querySelectorAll('.insights-card p')].some((p) => p.textContent === ${JSON.stringify(CONFLICT.description)})`);
  assert.deepEqual(await app.client.executeScript(`return [...document.querySelectorAll('.insights-card .conflict-evidence li')].map((l) => l.textContent)`, []), CONFLICT.evidence);
  await pointerClick(app, `[...document.querySelectorAll('.insights-card .ui-chapter-link')].find((l) => l.textContent.trim() === 'Ch 2')`);
  await app.waitFor(`const e = window.__proselane.editor.getState(); return e.activeRailItem === 'write' && e.activeChapterId === 'c2' && e.activeSceneId === 's3'`);

  const saved = await until(() => manifest(dir)?.settings?.ai?.continuityVerification ?? null, 'the continuity record in project.json');
  assert.deepEqual(saved.conflicts, [CONFLICT]);
  assert.deepEqual([saved.factCount, saved.chapterCount], [4, 2]);
});
