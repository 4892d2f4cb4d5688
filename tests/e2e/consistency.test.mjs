// The consistency dashboard in the real window: after a whole-manuscript analysis with an own
// key against a fake provider, the consistency check's issues are listed, filtered by their
// chips, opened and accepted through the pointer, and counted in the footer.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, startFakeService } from '../fakes/makerService.mjs';
import { appDataDir, inSettings, launch, makeSandbox, menu, ownKeySettings, pointerClick, typeInto, unlockedKeyring } from './lib/app.mjs';

const M2 = { synopsis: 'Mara crosses the harbour.', characters_present: [], pov_character: null, scene_purpose: ['Introduction'], tension_level: 6, narrative_beats: ['arrives'], continuity_facts: [{ detail: 'The lamp is red', category: 'object', evidence: 'red lamp' }], inferred_location: null, inferred_date: null, inferred_timeline_position: null };
const M3 = { synopsis: 'The crossing.', arc_summary: 'It builds.', tension_curve: [3, 5, 7], pacing: 'moderate', continuity_facts: [], character_tracking: {}, narrative_voice: 'third-person limited', tone: ['tense'], pacing_classification: 'flowing', style_consistency: true, anomalies: [], chapter_style_summary: 'Clean.' };
const VOICE = { narrative_voice: 'third-person limited', tone_classification: ['tense'], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: 'Clean.' };
const PASSIVE = { charactersPresent: [], povCharacter: null, scenePurpose: [], tensionLevel: 5, sceneType: 'exposition', narrativeBeats: ['waits'] };
const PROSE = [
  'Mara carried the red lamp down to the harbour before the tide turned.',
  'The fishermen watched her pass the broken pier without a single word.',
  'At noon the ship left the bay, its sails grey against the winter sky.',
  'Jon counted the crates twice and still found one of them missing.',
];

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

/** Two chapters of two scenes each, never analysed. */
function writeProject(dir) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const scene = (id, file) => ({ type: 'scene', id, file });
  put('project.json', JSON.stringify({
    id: 'p-lamp', title: 'Lamp', version: '2.0', settings: { ai: { mode: 'passive' } },
    structure: {
      frontMatter: [],
      body: [
        { type: 'chapter', id: 'c1', dir: 'arrival', children: [scene('s1', '001--dawn.md'), scene('s2', '002--pier.md')] },
        { type: 'chapter', id: 'c2', dir: 'departure', children: [scene('s3', '001--noon.md'), scene('s4', '002--crates.md')] },
      ],
      backMatter: [],
    },
  }, null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\n');
  put('content/body/departure/_meta.yaml', 'id: c2\ntitle: Departure\n');
  const files = [['arrival/001--dawn.md', 's1', 'Dawn'], ['arrival/002--pier.md', 's2', 'Pier'], ['departure/001--noon.md', 's3', 'Noon'], ['departure/002--crates.md', 's4', 'Crates']];
  files.forEach(([file, id, title], i) => put(`content/body/${file}`, `---\nid: ${id}\ntitle: ${title}\n---\n\n${PROSE[i]}\n`));
}

const hasToast = (message) => `return window.__proselane.toasts.getState().toasts.some((t) => t.message === ${JSON.stringify(message)})`;
const rows = `return [...document.querySelectorAll('.consistency-description')].map((e) => e.textContent).join(' | ')`;
const chip = (label) => `[...document.querySelectorAll('.consistency-filters .insights-chip')].find((c) => c.textContent === ${JSON.stringify(label)})`;

test('the consistency check\'s issues are filtered, opened and accepted in the dashboard', async () => {
  const sandbox = makeSandbox('consistency-dashboard');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  fake = await startFakeService();
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute([
    ["You are a precise narrative-analysis assistant for a novel-writing application.\nYour sole task is to extract structured metadata from a scene's prose.", M2],
    ["You are a precise narrative-analysis assistant for a novel-writing application.\nYour task is to extract structured metadata from a chapter's prose", M3],
    ['You are a precise narrative-analysis assistant for a novel-writing application.\nYour sole task is to analyze the narrative voice', VOICE],
    ['You are a precise continuity-verification assistant', { conflicts: [] }],
    ['You are a narrative coach', { domains: {} }],
    ['You are a continuity editor', { issues: ISSUES }],
    ['You are a deterministic metadata extraction engine', PASSIVE],
  ]));
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('consistency-dashboard', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await inSettings(app, 'AI Writing', async () => {
    await app.waitForText('AI Configuration', 'h3');
    await typeInto(app, '.settings-key input[type=password]', 'sk-e2e-key');
  });
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().scenes.length === 4`);

  await app.clickButton('Insights');
  await app.clickButton('Consistency');
  await app.waitForText('Cross-chapter contradictions, timeline conflicts, and factual inconsistencies', 'p');
  await app.clickButton('Analyze Entire Manuscript');
  await app.waitForText('Analyze Manuscript', 'h2');
  await app.clickButton('Continue');
  await app.waitFor(hasToast('Analysis complete'), 90000);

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
});
