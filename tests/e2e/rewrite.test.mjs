// Rewriting in the real window: with an own key a line edit comes back from a fake provider, is
// accepted, saved and undone; signed in on a fake of the maker's service a scene rewrite streams
// in, is applied over the scene and leaves a snapshot of the text before it; one cancelled while
// it streams leaves "Request was cancelled." and the scene as it was.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, startFakeService } from '../fakes/makerService.mjs';
import { appDataDir, launch, makeSandbox, menu, ownKeySettings, pointerClick, setOwnAIKey, signInFromProofread, unlockedKeyring } from './lib/app.mjs';

const PROSE = 'Mara carry the red lamp down to the harbour. The fishermen watched her pass the broken pier.';

let fake;
let app;
async function stop() {
  await app?.close();
  app = null;
  await fake?.close();
  fake = null;
}
after(stop);

function writeProject(dir) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  put('project.json', JSON.stringify({
    id: 'p-lamp', title: 'Lamp', version: '2.0', settings: {},
    structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'arrival', children: [{ type: 'scene', id: 's1', file: '001--dawn.md' }] }], backMatter: [] },
  }, null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\n');
  put('content/body/arrival/001--dawn.md', `---\nid: s1\ntitle: Dawn\n---\n\n${PROSE}\n`);
}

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
const sceneText = `window.__proselane.editor.getState().scenes[0].content`;

async function setUp(name) {
  const sandbox = makeSandbox(name);
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  fake = await startFakeService();
  return { sandbox, dir };
}

async function openProject(a, sandbox, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(dir)}`);
  await a.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
}

/** Clicks one of the rewrite panel's action buttons. */
async function panelAction(a, label) {
  await pointerClick(a, `[...document.querySelectorAll('.rewrite-actions button')].find((el) => el.textContent.trim() === ${JSON.stringify(label)} && !el.disabled)`);
}

/** Opens the rewrite panel with the header's button. */
async function openRewritePanel(a) {
  await pointerClick(a, `[...document.querySelectorAll('button')].find((el) => (el.title || '').startsWith('Rewrite: Off'))`);
  await a.waitForText('Line Edit', 'button');
}

test('with an own key a line edit is accepted, saved and undone', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('rewrite-own-key');
  const edits = [
    { originalSentence: 'Mara carry the red lamp down to the harbour.', editedSentence: 'Mara carried the red lamp down to the harbour.', editType: 'CLARITY', rationale: 'Verb tense.' },
    { originalSentence: 'The fishermen watched her pass the broken pier.', editedSentence: 'The fishermen watched her pass the ruined pier.', editType: 'DICTION', rationale: 'Sharper.' },
  ];
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute([['You are a meticulous line editor.', edits]]));
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('rewrite-own-key', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await setOwnAIKey(app);

  await openProject(app, sandbox, dir);
  await openRewritePanel(app);
  await panelAction(app, 'Line Edit');
  await app.waitForText('Continue', 'button');
  await app.clickButton('Continue');
  await app.waitFor(`return !!document.querySelector('button[title="Accept this edit"]')`);
  const sent = fake.requestsTo('/v1/chat/completions').filter((r) => r.json.messages[0].content.startsWith('You are a meticulous line editor.'));
  assert.equal(sent.length, 1);
  assert.equal(sent[0].headers.authorization, 'Bearer sk-e2e-key');
  assert.match(sent[0].json.messages.at(-1).content, /Line-edit the following text:\n\nMara carry the red lamp/);

  await app.clickButton('Accept this edit');
  await app.waitFor(`return ${sceneText}.includes('Mara carried the red lamp')`);
  // The open editor shows the change too.
  await app.waitFor(`return document.querySelector('.manuscript-editor-surface').textContent.includes('Mara carried the red lamp')`);
  await menu(app, 'save');
  const sceneFile = path.join(dir, 'content/body/arrival/001--dawn.md');
  await onDisk(() => fileText(sceneFile).includes('Mara carried the red lamp'), 'the accepted edit');
  // The edit not yet taken stays cached with the project.
  await onDisk(() => existsSync(path.join(dir, 'reference/ai-suggestions.json')), 'the rewrite caches');
  const caches = JSON.parse(fileText(path.join(dir, 'reference/ai-suggestions.json')));
  assert.equal(caches.version, 2);
  assert.deepEqual(caches.lineEditCache.s1.microEdits.map((e) => e.originalSentence), [edits[1].originalSentence]);

  await app.clickButton('Undo');
  await app.waitFor(`return ${sceneText}.includes('Mara carry the red lamp')`);
  await app.waitFor(`return document.querySelector('.manuscript-editor-surface').textContent.includes('Mara carry the red lamp')`);
});

// The fake service's answers to a sign-in, and one line of a streamed answer.
function routeSignIn() {
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-7', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-7', email: 'writer@example.test' } });
}
const event = (e) => `${JSON.stringify(e)}\n`;

test('signed in, a streamed scene rewrite is shown while it comes, applied and leaves a snapshot', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('rewrite-hosted');
  routeSignIn();
  fake.route('POST', '/api/v1/ai/stream', {
    chunkDelayMs: 2000,
    chunks: [
      event({ t: 'chunk', d: 'Mara bore the lamp ' }),
      event({ t: 'chunk', d: 'to the harbour.' }),
      event({ t: 'chunk', d: ' The fishermen watched.' }),
      event({ t: 'done', d: 'Mara bore the lamp to the harbour. The fishermen watched.' }),
    ],
  });
  app = await launch('rewrite-hosted', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openProject(app, sandbox, dir);
  await signInFromProofread(app);
  await openRewritePanel(app);
  await panelAction(app, 'Rewrite');
  await app.waitForText('Continue', 'button');
  await app.clickButton('Continue');
  // The partial text shows while the stream runs.
  await app.waitForText('Generating…');
  // Seen while the stream still runs: the first pieces without the last.
  await app.waitFor(`const t = document.querySelector('.rewrite-streaming-box')?.textContent ?? ''; return t.startsWith('Mara bore the lamp') && !t.includes('fishermen watched.')`);
  const request = fake.requestsTo('/api/v1/ai/stream')[0];
  assert.equal(request.json.type, 'rewrite_scene');
  assert.match(request.json.payload.sceneText, /^Mara carry the red lamp/);

  await app.waitForText('Apply Rewrite', 'button');
  await app.clickButton('Apply Rewrite');
  await app.waitFor(`return ${sceneText} === '<p>Mara bore the lamp to the harbour. The fishermen watched.</p>'`);

  await pointerClick(app, `document.querySelector('button[title^="Scene Snapshots"]')`);
  await app.waitForText('Before AI rewrite', '.snapshot-item-label');
});

test('signed in, a scene rewrite cancelled while it streams says so and can be run again', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('rewrite-cancel');
  routeSignIn();
  fake.route('POST', '/api/v1/ai/stream', {
    chunkDelayMs: 60000,
    chunks: [event({ t: 'chunk', d: 'Mara bore the lamp ' }), event({ t: 'done', d: 'Mara bore the lamp.' })],
  });
  app = await launch('rewrite-cancel', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProject(app, sandbox, dir);
  await signInFromProofread(app);
  await openRewritePanel(app);
  await panelAction(app, 'Rewrite');
  await app.waitForText('Continue', 'button');
  await app.clickButton('Continue');
  await app.waitForText('Rewriting scene…', 'span');
  await pointerClick(app, `[...document.querySelectorAll('.rewrite-running button')].find((b) => b.textContent.trim() === 'Cancel')`);
  await app.waitFor(`return document.querySelector('.rewrite-error')?.textContent === 'Request was cancelled.'`);
  assert.equal(await app.client.executeScript(`return !!document.querySelector('.rewrite-running')`, []), false);
  // The scene is as it was, and the button takes a new run.
  assert.equal(await app.client.executeScript(`return ${sceneText}`, []), `<p>${PROSE}</p>`);
  await app.waitFor(`return [...document.querySelectorAll('.rewrite-actions button')].some((b) => b.textContent.trim() === 'Rewrite' && !b.disabled)`);
});
