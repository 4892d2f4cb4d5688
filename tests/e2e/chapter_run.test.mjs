// A single-chapter run in the real window, signed in on a fake of the maker's service on
// 127.0.0.1: started from the header's Analyze, it ends with a toast whose "View Chapter
// Insights" brings the author back to the chapter when they went elsewhere meanwhile; the same
// button on a chapter that is now fresh runs without a question and says it is up to date.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { hostedAnalysisRoute, startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, openProjectFolder, pointerClick, signInFromProofread, unlockedKeyring, writeChapterProject } from './lib/app.mjs';

const M2 = { synopsis: 'Mara waits.', characters_present: [], pov_character: null, scene_purpose: ['Introduction'], tension_level: 4, narrative_beats: ['waits'], continuity_facts: [], inferred_location: null, inferred_date: null, inferred_timeline_position: null };
const M3 = { synopsis: 'The wait.', arc_summary: 'Still.', tension_curve: [3, 4], pacing: 'slow', continuity_facts: [], character_tracking: {}, narrative_voice: 'third-person limited', tone: ['quiet'], pacing_classification: 'flowing', style_consistency: true, anomalies: [], chapter_style_summary: 'Plain.' };
// The voice engine flags what the chapter analysis found consistent: the flag wins, as the one finding.
const VOICE = { narrative_voice: 'third-person limited', tone_classification: ['quiet'], style_consistency_flags: ['tense  drift in scene 2'], stylistic_anomalies: [], chapter_style_summary: 'Plain.' };

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const toast = (message) => `[...document.querySelectorAll('.ui-toast')].find((t) => t.querySelector('.ui-toast-message')?.textContent === ${JSON.stringify(message)})`;
const editor = (expr) => app.client.executeScript(`const e = window.__proselane.editor.getState(); return ${expr}`, []);

test('the chapter run\'s toast leads back to the chapter, and a fresh chapter is said to be up to date', async () => {
  const sandbox = makeSandbox('chapter-run');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'wait');
  writeChapterProject(dir, {
    id: 'p-wait',
    title: 'Wait',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--wait.md', 'Wait', 'Mara waited on the quay until the ferry lights came round the point.']],
  });
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-w', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-w', email: 'writer@example.test' } });
  fake.route('GET', '/api/v1/sync/status/p-wait', { json: { exists: false } });
  const hosted = hostedAnalysisRoute({ m2_scene: M2, m3_chapter: M3, voice_engine: VOICE, consistency_check: { issues: [] } });
  // The chapter's answer takes a moment, time enough for the author to go elsewhere.
  fake.route('POST', '/api/v1/ai/analyze', (request) => (request.json?.type === 'm3_chapter' ? { ...hosted(request), delayHeadersMs: 1500 } : hosted(request)));
  app = await launch('chapter-run', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProjectFolder(app, dir, 's1');
  await signInFromProofread(app);

  await app.client.executeScript(`window.__seen = []; window.__proselane.toasts.subscribe((s) => { for (const t of s.toasts) if (!window.__seen.includes(t.message)) window.__seen.push(t.message); });`, []);
  await app.clickButton('Analyze');
  await app.waitForText('Analyze Chapter', 'dialog[open] h2');
  await app.clickButton('Continue');
  await app.waitFor(`return window.__proselane.editor.getState().scenes[0].lastAnalyzedAt !== null`, 20000);
  await app.clickButton('Notebook');
  await app.waitFor(`return window.__proselane.editor.getState().activeRailItem !== 'write'`);

  await app.waitFor(`return !!${toast('Chapter 1 analysis complete')}`, 20000).catch(async (e) => {
    const shown = await app.client.executeScript(`return { seen: window.__seen, toasts: window.__proselane.toasts.getState().toasts.map((t) => t.message), dom: [...document.querySelectorAll('.ui-toast')].map((t) => t.outerHTML.slice(0, 300)) }`, []);
    throw new Error(`${e.message} (${JSON.stringify(shown)}; requests: ${JSON.stringify(fake.requestsTo('/api/v1/ai/analyze').map((r) => r.json.type))})`);
  });
  assert.equal(await editor('e.chapterInspectorOpen'), false, 'away from the chapter, nothing opens by itself');
  await pointerClick(app, `${toast('Chapter 1 analysis complete')}.querySelector('.ui-toast-action')`);
  await app.waitFor(`const e = window.__proselane.editor.getState(); return e.activeRailItem === 'write' && e.activeChapterId === 'c1' && e.chapterInspectorOpen`);
  assert.deepEqual(fake.requestsTo('/api/v1/ai/analyze').map((r) => r.json.type), ['m2_scene', 'm3_chapter', 'voice_engine', 'consistency_check']);
  // The inspector's style and voice sections say so, in the vocabulary's words.
  const section = (key) => `document.querySelector('.chapter-inspector .insights-section[data-section="${key}"]')`;
  for (const [key, shown] of [['style', 'style consistency issue detected'], ['voice', 'tense drift in scene 2']]) {
    await pointerClick(app, `${section(key)}.querySelector('.inspector-section-header')`);
    await app.waitFor(`return ${section(key)}.hasAttribute('data-open')`, 10000);
    const text = await app.client.executeScript(`return ${section(key)}.querySelector('.insights-section-body').textContent`, []);
    assert.ok(text.includes(shown), `the ${key} section shows "${shown}": ${text}`);
  }
  assert.deepEqual(await editor(`[e.chapters[0].styleConsistency, e.chapters[0].anomalies]`), [false, ['tense drift in scene 2']]);

  // Everything is fresh now: no question, no request, and the toast says so.
  // (Once the workspace of the write rail has come in again, as a person waits for it.)
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent.includes('Mara waited on the quay')`);
  await app.clickButton('Analyze');
  await app.waitFor(`return !!${toast('Chapter 1 already up to date')}`, 10000).catch(async (e) => {
    const shown = await app.client.executeScript(`const e = window.__proselane.editor.getState(); return { seen: window.__seen, dialogs: [...document.querySelectorAll('dialog[open] h2')].map((h) => h.textContent), scenes: e.scenes.map((s) => [s.modifiedAt, s.lastAnalyzedAt, s.lastAnalyzedContentHash]), chapters: e.chapters.map((c) => [c.modifiedAt, c.lastAnalyzedAt]) }`, []);
    throw new Error(`${e.message} (${JSON.stringify(shown)}; requests: ${JSON.stringify(fake.requestsTo('/api/v1/ai/analyze').map((r) => r.json.type))})`);
  });
  assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('dialog[open] h2')].some((h) => h.textContent === 'Analyze Chapter')`, []), false);
  assert.equal(fake.requestsTo('/api/v1/ai/analyze').length, 4);
});
