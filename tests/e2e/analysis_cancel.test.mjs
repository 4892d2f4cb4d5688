// Stopping one phase of a manuscript run from the status bar in the real window, signed in on a
// fake of the maker's service on 127.0.0.1: the status bar names the running batch with its
// counts, its Cancel stops only that phase, the next phase starts and can be stopped the same
// way, and the run still ends with the consistency check and its toast.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync } from 'node:fs';
import path from 'node:path';
import { hostedAnalysisRoute, startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, pointerClick, signInFromProofread, unlockedKeyring, until } from './lib/app.mjs';
import { writeLampProject } from './lib/analysisFixtures.mjs';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const statusText = `document.querySelector('.statusbar')?.innerText ?? ''`;
const statusCancel = `[...document.querySelectorAll('.statusbar button')].find((b) => b.title === 'Cancel analysis')`;
const hasToast = (message) => `return window.__proselane.toasts.getState().toasts.some((t) => t.message === ${JSON.stringify(message)})`;

test('the status bar stops the scene phase, then the chapter phase, and the run ends with its check', async () => {
  const sandbox = makeSandbox('analysis-cancel');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'stop');
  writeLampProject(dir, { id: 'p-stop', title: 'Stop', settings: {} });
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-3', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-3', email: 'writer@example.test' } });
  const hosted = hostedAnalysisRoute({ consistency_check: { issues: [] } });
  // Scene and chapter requests get no answer: only a cancellation ends them.
  fake.route('POST', '/api/v1/ai/analyze', (request) => (['m2_scene', 'm3_chapter'].includes(request.json?.type) ? { stall: true } : hosted(request)));
  const kinds = () => fake.requestsTo('/api/v1/ai/analyze').map((r) => r.json.type);
  app = await launch('analysis-cancel', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().scenes.length === 4`);
  await signInFromProofread(app);

  await app.clickButton('Chapter Insights');
  await app.clickButton('Analyze Entire Manuscript');
  await app.waitForText('Analyze Manuscript', 'h2');
  await app.clickButton('Continue');

  await app.waitFor(`return (${statusText}).includes('Analyzing scenes 0/4')`);
  await until(() => kinds().includes('m2_scene'), 'the first scene request');
  await pointerClick(app, statusCancel);

  // Phase 2 starts; its Cancel in the status bar is offered again and stops it too.
  await app.waitFor(`return (${statusText}).includes('Analyzing chapters 0/2')`, 20000);
  await until(() => kinds().includes('m3_chapter'), 'the first chapter request');
  await app.waitFor(`const b = ${statusCancel}; return !!b && !b.disabled && b.textContent.trim() === 'Cancel'`, 10000).catch(async (e) => {
    const shown = await app.client.executeScript(`const b = ${statusCancel}; return b ? { text: b.textContent, disabled: b.disabled } : null`, []);
    throw new Error(`${e.message}; the status bar's button for the chapter phase: ${JSON.stringify(shown)}`);
  });
  await pointerClick(app, statusCancel);

  await app.waitFor(hasToast('Analysis complete'), 30000);
  assert.deepEqual(kinds().filter((k) => k === 'm2_scene'), ['m2_scene'], 'no scene started after the first was cancelled');
  assert.deepEqual(kinds().filter((k) => k === 'm3_chapter'), ['m3_chapter'], 'no chapter started after the first was cancelled');
  assert.ok(kinds().includes('consistency_check'), 'the run ends with its consistency check');
  await app.waitFor(`return !(${statusText}).includes('Analyzing')`);
});
