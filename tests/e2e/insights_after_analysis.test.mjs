// The insights views after a whole-manuscript analysis with an own key against a fake provider,
// in the real window: the consistency check's issues are listed, filtered by their chips, opened
// and accepted through the pointer and counted in the footer; the voice dashboard shows the
// project voice record by chapter; the emotional cadence view runs its local engine on opening.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { pointerClick } from './lib/app.mjs';
import { analyzeWholeManuscript, openLampWithOwnKey, ownKeyAnalysisAnswers } from './lib/analysisFixtures.mjs';

const ISSUES = [
  { checkType: 'timeline', severity: 'major', confidence: 'high', description: 'The ship leaves at noon in one chapter and at dawn in the other.', claimA: { value: 'noon' }, claimB: { value: 'dawn' }, evidence: ['Ch 2: At noon the ship left the bay'], proposedResolution: 'Choose one departure time.' },
  { checkType: 'character', severity: 'minor', confidence: 'low', description: 'Jon counts crates he has never seen.', claimA: { value: 'counts' }, claimB: { value: 'absent' }, evidence: [{ text: 'Jon counted the crates twice' }], proposedResolution: null },
];

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const rows = `return [...document.querySelectorAll('.consistency-description')].map((e) => e.textContent).join(' | ')`;
const chip = (label) => `[...document.querySelectorAll('.consistency-filters .insights-chip')].find((c) => c.textContent === ${JSON.stringify(label)})`;

test('after an analysis the consistency issues are triaged, the voice map and the cadence view shown', async () => {
  ({ fake, app } = await openLampWithOwnKey('consistency-dashboard', ownKeyAnalysisAnswers({ consistency: { issues: ISSUES } })));
  await app.clickButton('Insights');
  await app.clickButton('Consistency');
  await app.waitForText('Cross-chapter contradictions, timeline conflicts, and factual inconsistencies', 'p');
  await analyzeWholeManuscript(app);

  await app.waitForText('2 issues', 'span');
  assert.equal(await app.client.executeScript(rows, []), `${ISSUES[0].description} | ${ISSUES[1].description}`);
  const chips = await app.client.executeScript(`return [...document.querySelectorAll('.consistency-filters .insights-chip')].map((c) => c.textContent)`, []);
  assert.deepEqual(chips, ['CRITICAL', 'MAJOR', 'MINOR', 'INFO', 'OPEN', 'ACCEPTED', 'REJECTED', 'DEFERRED', 'timeline', 'character']);

  // One chip at a time: "MAJOR", then "character" replacing it, then off again.
  await pointerClick(app, chip('MAJOR'));
  await app.waitFor(`${rows} === ${JSON.stringify(ISSUES[0].description)}`);
  await pointerClick(app, chip('character'));
  await app.waitFor(`${rows} === ${JSON.stringify(ISSUES[1].description)}`);
  assert.deepEqual(await app.client.executeScript(`return [...document.querySelectorAll('.consistency-filters [aria-pressed=true]')].map((c) => c.textContent)`, []), ['character']);
  await pointerClick(app, chip('character'));
  await app.waitFor(`${rows}.split(' | ').length === 2`);

  // The first issue opened: its evidence and resolution, then accepted under the "OPEN" filter.
  await pointerClick(app, chip('OPEN'));
  await pointerClick(app, `document.querySelector('.consistency-issue-row')`);
  await app.waitForText('Choose one departure time.', 'p');
  const detail = await app.client.executeScript(`return document.querySelector('.consistency-issue-detail').textContent`, []);
  assert.match(detail, /^EvidenceCh 2: At noon the ship left the bayProposed ResolutionChoose one departure time\./);
  await pointerClick(app, `[...document.querySelectorAll('.consistency-actions button')].find((b) => b.textContent === 'Accept')`);
  await app.waitFor(`${rows} === ${JSON.stringify(ISSUES[1].description)}`);
  await app.waitFor(`return document.querySelector('.consistency-footer')?.textContent.startsWith('1 accepted of 2 issues')`);
  // The second issue's evidence was a record: its text is shown.
  await pointerClick(app, `document.querySelector('.consistency-issue-row')`);
  await app.waitFor(`return document.querySelector('.consistency-issue-detail')?.textContent.includes('Jon counted the crates twice')`);

  // The voice dashboard: the record the analysis built, its summary and its chapter map.
  await app.clickButton('Voice Dashboard');
  await app.waitForText('Manuscript-level narrative voice and style analysis', 'p');
  await app.waitForText('2/2 chapters analyzed', 'span');
  await app.waitForText('Consistent third-person limited across all 2 analyzed chapters.', 'p');
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Chapter Voice Map')`);
  await app.waitFor(`return document.querySelectorAll('.chapter-voice-table tbody tr').length === 2`);
  const map = await app.client.executeScript(`return [...document.querySelectorAll('.chapter-voice-table tbody tr')].map((r) => [...r.cells].map((c) => c.textContent))`, []);
  assert.deepEqual(map, [['Ch 1: Arrival', 'third-person limited', 'tense', '—'], ['Ch 2: Departure', 'third-person limited', 'tense', '—']]);

  // The emotional cadence view runs its engine once shown, and shows a finished result.
  await app.clickButton('Emotional Cadence');
  await app.waitForText('Emotional texture, cadence patterns, and shaping recommendations', 'p');
  await app.waitFor(`const t = document.querySelector('.insights-view[data-view="emotional-cadence"]')?.textContent ?? '';
    return !t.includes('Analyzing emotional cadence…') && /Emotional Textures|Dominant Pattern|Recommendations|No emotional signals detected|well-balanced/.test(t);`, 30000).catch(async (e) => {
    const seen = await app.client.executeScript(`return [document.querySelector('.insights-view')?.textContent, window.__proselane.editor.getState().activeChapterId]`, []);
    throw new Error(`${e.message}; shown: ${JSON.stringify(seen)}`);
  });
});
