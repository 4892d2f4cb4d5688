// The insights views in the real window: a project whose chapters carry analysis results opens
// on its key findings, a finding leads to its dashboard, and signed in on a fake of the maker's
// service a follow-up question on the tension summary is answered and saved with the project;
// the Health Summary charts the manuscript and its chapter bars open their chapter.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { hostedAnalysisRoute, startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, signInFromProofread, pointerClick, unlockedKeyring } from './lib/app.mjs';
import { waitForChartToFill } from './lib/insights.mjs';

let fake;
let app;
async function stop() {
  await app?.close();
  app = null;
  await fake?.close();
  fake = null;
}
after(stop);

const SUMMARY = {
  generatedAt: '2030-01-01T00:00:00.000Z',
  domains: { tensionPlot: { description: 'Tension stalls in the middle chapters.', guidance: 'Raise the stakes early.' } },
  guidance: {},
};

/** Five chapters of one scene each; three analysed, two of those with flat tension. */
function writeProject(dir, settings = {}) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const plots = [[5, 5, 5], [2, 5, 9], [4, 4.5, 4], null, null];
  const body = plots.map((_, i) => ({ type: 'chapter', id: `c${i + 1}`, dir: `ch${i + 1}`, children: [{ type: 'scene', id: `s${i + 1}`, file: '001--scene.md' }] }));
  put('project.json', JSON.stringify({ id: 'p-five', title: 'Five', version: '2.0', settings: { ai: { mode: 'passive' }, ...settings }, structure: { frontMatter: [], body, backMatter: [] } }, null, 2));
  plots.forEach((plot, i) => {
    const analysis = plot ? `lastAnalyzedAt: "2026-01-0${i + 1}T00:00:00.000Z"\ntensionPlot: [${plot.join(', ')}, 5, 5]\npacing: moderate\n` : '';
    put(`content/body/ch${i + 1}/_meta.yaml`, `id: c${i + 1}\ntitle: Chapter ${i + 1}\n${analysis}`);
    put(`content/body/ch${i + 1}/001--scene.md`, `---\nid: s${i + 1}\ntitle: Scene ${i + 1}\n---\n\nThe harbour lamp burned red through the long night number ${i + 1}.\n`);
  });
}

async function openProject(a, sandbox, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(dir)}`);
  await a.waitFor(`return window.__proselane.editor.getState().chapters.length === 5`);
}

const textOf = (selector) => `return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent.trim()).join('\\n')`;

test('key findings report the analysed chapters and lead to the tension view', async (t) => {
  t.after(stop);
  const sandbox = makeSandbox('insights-findings');
  const dir = path.join(sandbox.dir, 'books', 'five');
  writeProject(dir);
  app = await launch('insights-findings', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProject(app, sandbox, dir);

  await app.clickButton('Insights');
  await app.waitForText('Key Findings', 'h2');
  await app.waitForText('3/5 analyzed', 'span');
  await app.waitForText('2 of 5 chapters have not been analyzed yet — run a full analysis for the complete picture.', 'button');
  await app.waitForText('Flat tension in multiple chapters', 'h3');
  const card = await app.client.executeScript(
    `const h = [...document.querySelectorAll('.finding-card h3')].find((e) => e.textContent === 'Flat tension in multiple chapters');
     return h && [h.closest('article').dataset.severity, h.closest('article').textContent];`, []);
  assert.equal(card[0], 'high');
  assert.match(card[1], /2 of 3 analyzed chapters show minimal tension variation/);
  // The drawer lists the views.
  const drawer = await app.client.executeScript(textOf('.insights-drawer .ui-btn'), []);
  assert.deepEqual(drawer.split('\n'), ['Key Findings', 'Map', 'Storyline', 'Tension', 'Pacing', 'Characters', 'Relationships', 'Continuity', 'Consistency', 'Themes & Motifs', 'Voice Dashboard', 'Emotional Cadence']);

  await pointerClick(app, `[...[...document.querySelectorAll('.finding-card h3')].find((e) => e.textContent === 'Flat tension in multiple chapters')
     .closest('article').querySelectorAll('button')].find((b) => b.textContent.trim() === 'View details')`);
  await app.waitForText('Manuscript-level tension across all chapters', 'p');
  assert.equal(await app.client.executeScript(`return window.__proselane.editor.getState().activeView`, []), 'tension-plot');
  // Three chapters of one scene each: one point apiece.
  await app.waitForText('3 scenes', 'span');
  // The EKG graph takes the height left in the view, down to the bottom of its scroll area.
  await waitForChartToFill(app, '.manuscript-tension-graph svg', 300);
  await app.waitFor(`return [...document.querySelectorAll('[role=tab]')].some((b) => b.textContent === 'Insights')`);
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Insights')`);
  await app.waitFor(`return document.querySelector('[aria-label="Chapters Analyzed"]')?.textContent.includes('3/5')`);
  const lowest = await app.client.executeScript(textOf('[aria-label="Lowest Tension"]'), []);
  assert.match(lowest, /2\/10/);
  assert.match(lowest, /Ch 2: Chapter 2 — Scene 2/);
});

test('signed in, a follow-up on the tension summary is answered and saved', async (t) => {
  t.after(stop);
  const sandbox = makeSandbox('insights-follow-up');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'five');
  writeProject(dir, { ai: { mode: 'passive', insightsSummaries: SUMMARY } });
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-7', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-7', email: 'writer@example.test' } });
  fake.route('POST', '/api/v1/ai/analyze', hostedAnalysisRoute({ insights_follow_up: { answer: 'Cut the second scene.\nThen escalate.' } }));
  app = await launch('insights-follow-up', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openProject(app, sandbox, dir);
  await signInFromProofread(app);
  await app.clickButton('Insights');
  await app.waitForText('Key Findings', 'h2');
  await app.clickButton('Tension');
  await app.waitForText('Tension stalls in the middle chapters.', 'p');
  await app.clickButton('Dig deeper');
  await app.waitFor(`return document.querySelector('.insights-follow-up textarea')?.value === 'What specific techniques could raise tension in the flat sections?'`);
  await app.clickButton('Ask');
  await app.waitFor(`return document.querySelector('.insights-thread-answer')?.textContent === 'Cut the second scene.\\nThen escalate.'`, 30000);
  const question = await app.client.executeScript(textOf('.insights-thread-question'), []);
  assert.equal(question, 'What specific techniques could raise tension in the flat sections?');
  const sent = fake.requestsTo('/api/v1/ai/analyze');
  assert.deepEqual(sent.map((r) => r.json.type), ['insights_follow_up']);
  assert.equal(sent[0].json.payload.domain, 'tensionPlot');
  assert.equal(sent[0].headers.authorization, 'Bearer access-0');

  await menu(app, 'save');
  const deadline = Date.now() + 30000;
  let thread;
  while (Date.now() < deadline && !thread) {
    const file = path.join(dir, 'project.json');
    const manifest = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : {};
    thread = manifest.settings?.ai?.insightsSummaries?.followUps?.tensionPlot;
    if (!thread) await new Promise((r) => setTimeout(r, 250));
  }
  assert.ok(thread, 'the follow-up never reached project.json');
  assert.deepEqual(thread.map((e) => [e.question, e.answer]), [['What specific techniques could raise tension in the flat sections?', 'Cut the second scene.\nThen escalate.']]);
});

test('the Health Summary charts the manuscript, and a chapter bar opens that chapter', async (t) => {
  t.after(stop);
  const sandbox = makeSandbox('insights-health');
  const dir = path.join(sandbox.dir, 'books', 'five');
  writeProject(dir);
  app = await launch('insights-health', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProject(app, sandbox, dir);

  await app.clickButton('Insights');
  await app.waitForText('Key Findings', 'h2');
  await pointerClick(app, `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === 'Health Summary')`);
  await app.waitForText('Scene Length Distribution', 'h3');
  const banner = await app.client.executeScript(`return [...document.querySelectorAll('.insights-figure')].map((f) => f.textContent)`, []);
  const words = await app.client.executeScript(`return window.__proselane.editor.getState().scenes.reduce((a, s) => a + (s.wordCount || 0), 0)`, []);
  assert.ok(words > 0);
  assert.deepEqual(banner, [
    `${words.toLocaleString('en-US')}Total words`, '5Chapters', '5Scenes', '0Characters',
    `${Math.round(words / 5)}Avg scene length`, `${Math.round(words / 5)}Avg chapter length`, '1POV',
  ]);
  const cards = await app.client.executeScript(`return [...document.querySelectorAll('.insights-card h3')].map((h) => h.textContent)`, []);
  assert.deepEqual(cards, ['Scene Length Distribution', 'Chapter Balance', 'Dialogue vs Narration', 'POV Distribution', 'Sentence Length', 'Reading Level']);

  // The fourth chapter's bar in "Chapter Balance", clicked as the author would.
  await pointerClick(app, `document.querySelector('[aria-label="Chapter Balance"] [data-bar="c4"] rect')`);
  await app.waitFor(`const s = window.__proselane.editor.getState(); return s.activeView === 'write' && s.activeChapterId === 'c4' && s.activeSceneId === 's4'`);
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent.includes('night number 4')`);
});
