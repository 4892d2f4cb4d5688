// The manuscript analysis in the real window: with an own key against a fake provider, the whole
// manuscript is analysed and the results reach the project folder; signed in on a fake of the
// maker's service, one chapter is analysed through the hosted service, and a hosted answer that
// fails its checks is refused, while a voice answer that leaves keys out is written with those fields empty.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, hostedAnalysisRoute, startFakeService } from '../fakes/makerService.mjs';
import { appDataDir, launch, makeSandbox, menu, signInFromProofread, ownKeySettings, pointerClick, unlockedKeyring } from './lib/app.mjs';
import { M2, M3, writeLampProject as writeProject, ownKeyAnalysisAnswers } from './lib/analysisFixtures.mjs';

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

let fake;
let app;
async function stop() {
  await app?.close();
  app = null;
  await fake?.close();
  fake = null;
}
after(stop);

async function type(a, selector, text) {
  const element = await a.client.findElement('css selector', selector);
  await a.client.elementSendKeys(elementId(element), text);
}

const hasToast = (message) => `return window.__proselane.toasts.getState().toasts.some((t) => t.message === ${JSON.stringify(message)})`;

/** Waits until `read` returns something truthy from the project folder (autosave runs on its own time). */
async function onDisk(read, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = read();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`${what} never reached the disk`);
}
const fileText = (file) => (existsSync(file) ? readFileSync(file, 'utf8') : '');

async function openProject(a, sandbox, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(dir)}`);
  await a.waitFor(`return window.__proselane.editor.getState().scenes.length === 4`);
}

/** A sandbox with an unlocked keyring, the project on disk and a started fake. */
async function setUp(name) {
  const sandbox = makeSandbox(name);
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  fake = await startFakeService();
  return { sandbox, dir };
}

test('with an own key the whole manuscript is analysed and the results are saved', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('analysis-own-key');
  const answers = ownKeyAnalysisAnswers({ coach: { domains: { dashboard: { description: 'Two short chapters.', guidance: 'Keep going.' } } } });
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute(answers));
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('analysis-own-key', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.clickButton('AI Writing');
  await app.waitForText('AI Configuration', 'h3');
  await type(app, '.settings-key input[type=password]', 'sk-e2e-key');
  await pointerClick(app, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);

  await openProject(app, sandbox, dir);
  await app.clickButton('Chapter Insights');
  await app.waitForText('Analyze Entire Manuscript', 'button');
  await app.clickButton('Analyze Entire Manuscript');
  await app.waitForText('Analyze Manuscript', 'h2');
  await app.clickButton('Continue');
  await app.waitFor(hasToast('Analysis complete'), 90000);

  const sent = fake.requestsTo('/v1/chat/completions');
  assert.ok(sent.every((r) => r.headers.authorization === 'Bearer sk-e2e-key'));
  assert.ok(sent.every((r) => r.json.temperature === 0), 'analysis requests go with temperature 0');
  const head = (r) => r.json.messages[0].content.split('\n').slice(0, 2).join('\n');
  assert.deepEqual(sent.filter((r) => !answers.some(([prefix]) => head(r).startsWith(prefix))).map(head), [], 'every request is one the fake knows');

  // Autosave carries the results into the project folder.
  const sceneFile = path.join(dir, 'content/body/arrival/001--dawn.md');
  const scene = await onDisk(() => { const t = fileText(sceneFile); return /tensionLevel: 6/.test(t) && /lastAnalyzedContentHash:/.test(t) && t; }, 'the scene analysis');
  assert.match(scene, /Mara carried the red lamp/);
  const meta = await onDisk(() => { const t = fileText(path.join(dir, 'content/body/departure/_meta.yaml')); return /tensionPlot:/.test(t) && t; }, 'the chapter analysis');
  assert.match(meta, /narrativeVoice: third-person limited/);
  const manifest = await onDisk(() => { const j = JSON.parse(fileText(path.join(dir, 'project.json')) || '{}'); return j.settings?.ai?.voice && j; }, 'the project voice');
  assert.equal(manifest.settings.ai.voice.project_narrative_voice_summary, 'Consistent third-person limited across all 2 analyzed chapters.');
  const log = await onDisk(() => fileText(path.join(dir, 'reference/analysis-log.jsonl')).includes('Phase 4/4: Consistency check complete') && fileText(path.join(dir, 'reference/analysis-log.jsonl')), 'the analysis log');
  assert.ok(log.split('\n').filter(Boolean).every((line) => JSON.parse(line).ts));
  const usage = await onDisk(() => { const t = fileText(path.join(dir, 'reference/analysis-usage.json')); return t && JSON.parse(t); }, 'the usage report');
  assert.deepEqual(usage[0].passes.map((p) => p.pass).slice(0, 2), ['m2_scene', 'm3_chapter']);
});

test('signed in, one chapter is analysed through the hosted service and a bad hosted answer is refused', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('analysis-hosted');
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-7', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-7', email: 'writer@example.test' } });
  fake.route('POST', '/api/v1/ai/analyze', hostedAnalysisRoute({
    // The pier scene comes back out of range: it must not be written.
    m2_scene: (request) => (request.json.payload.sceneText.includes('fishermen') ? { ...M2, tension_level: 12 } : M2),
    m3_chapter: M3,
    // The service may leave keys out: those chapter fields stay empty.
    voice_engine: { narrative_voice: 'first-person intimate', tone_classification: ['wistful'] },
    consistency_check: { issues: [] },
  }));
  app = await launch('analysis-hosted', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openProject(app, sandbox, dir);
  await signInFromProofread(app);
  await app.waitFor(`return window.__proselane.editor.getState().activeChapterId === 'c1'`);
  await app.clickButton('Analyze');
  await app.waitForText('Analyze Chapter', 'h2');
  await app.clickButton('Continue');
  await app.waitFor(hasToast('Chapter 1 analysis complete'), 60000);

  const kinds = fake.requestsTo('/api/v1/ai/analyze').map((r) => r.json.type);
  assert.deepEqual(kinds, ['m2_scene', 'm2_scene', 'm3_chapter', 'voice_engine', 'consistency_check']);
  assert.ok(fake.requestsTo('/api/v1/ai/analyze').every((r) => r.headers.authorization === 'Bearer access-0'));
  const state = await app.client.executeScript(`return window.__proselane.editor.getState().scenes.filter((s) => s.chapterId === 'c1').map((s) => [s.id, s.tensionLevel, s.lastAnalyzedAt !== null])`, []);
  assert.deepEqual(state.sort(), [['s1', 6, true], ['s2', null, false]]);
  const pier = await onDisk(() => { const t = fileText(path.join(dir, 'content/body/arrival/001--dawn.md')); return /tensionLevel: 6/.test(t) && fileText(path.join(dir, 'content/body/arrival/002--pier.md')); }, 'the dawn scene');
  assert.doesNotMatch(pier, /tensionLevel|lastAnalyzedContentHash/);

  // The chapter's voice, as the author reads it in the chapter insights the run has opened.
  await app.waitForText('Chapter Insights', '.chapter-inspector h2');
  await pointerClick(app, `document.querySelector('.chapter-inspector .insights-section[data-section=voice] .inspector-section-header')`);
  await app.waitFor(`return document.querySelector('.insights-section[data-section=voice] .insights-section-body')?.textContent.includes('first-person intimate')`);
  const voice = await app.client.executeScript(`return document.querySelector('.insights-section[data-section=voice] .insights-section-body').textContent`, []);
  assert.match(voice, /Tonewistful/);
  assert.doesNotMatch(voice, /third-person limited|tense/);
});
