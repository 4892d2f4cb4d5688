// The manuscript chat in the real window: signed in against a fake of the maker's service, with
// an own OpenAI key pointed at a fake provider, a question gets its answer in the chat panel and
// the conversation reaches the project folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { openAIChatAnswer, startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, signInFromProofread, ownKeySettings, pointerClick, unlockedKeyring, waitForSavedProject } from './lib/app.mjs';

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const ANSWER = 'Mara carries the story: her doubt could drive the middle chapters.';
const QUESTION = 'Who carries my story?';

let fake;
let app;
const sandbox = makeSandbox('chat');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'lantern');

before(async () => {
  unlockedKeyring(sandbox);
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-42', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-42', email: 'writer@example.test' } });
  fake.route('POST', '/api/v1/auth/logout', { json: {} });
  // The reply's body arrives in pieces, slowly enough to see the running state.
  fake.route('POST', '/v1/chat/completions', openAIChatAnswer(ANSWER, { pieces: 4, chunkDelayMs: 300 }));
  mkdirSync(container, { recursive: true });
  ownKeySettings(sandbox);
});
after(async () => {
  await app?.close();
  await fake?.close();
});

async function type(a, selector, text) {
  const element = await a.client.findElement('css selector', selector);
  await a.client.elementSendKeys(elementId(element), text);
}

test('a question in the chat panel, with an own key, gets the provider\'s answer', async () => {
  app = await launch('chat', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');

  // A project to talk about.
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  await type(app, 'input[aria-label="Project title"]', 'Lantern');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await waitForSavedProject(app, `p.projectHandle === ${JSON.stringify(projectDir)}`);

  // Sign in from the Proofread panel's account notice.
  await signInFromProofread(app);
  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.waitForText('Sign out', 'button');

  // The own key, typed into the AI settings.
  await app.clickButton('AI Writing');
  await app.waitForText('AI Configuration', 'h3');
  await type(app, '.settings-key input[type=password]', 'sk-e2e-key');
  await pointerClick(app, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);

  await app.clickButton('AI Chat');
  await app.waitForText('How can I help with your manuscript?', 'h3');
  await type(app, '.ai-chat-panel textarea', QUESTION);
  await app.clickButton('Send message');
  await app.waitForText('Thinking...', '.chat-running span', 5000);
  await app.waitFor(`return [...document.querySelectorAll('.chat-message-assistant .chat-message-content')].some((el) => el.textContent === ${JSON.stringify(ANSWER)})`);
  assert.equal(await app.client.executeScript(`return !!document.querySelector('.chat-running')`, []), false);
  assert.equal(await app.client.executeScript(`return document.querySelector('.chat-message-user .chat-message-content').textContent`, []), QUESTION);

  const sent = fake.requestsTo('/v1/chat/completions');
  assert.equal(sent.length, 1);
  assert.equal(sent[0].headers.authorization, 'Bearer sk-e2e-key');
  const messages = sent[0].json.messages;
  assert.equal(messages[0].role, 'system');
  assert.match(messages[1].content, /^Here is the current state of the author's manuscript/);
  assert.deepEqual(messages.at(-1), { role: 'user', content: QUESTION });

  // The autosave writes the conversation into the project folder.
  const chatDir = path.join(projectDir, 'knowledge', 'chat');
  const deadline = Date.now() + 45000;
  let saved = null;
  while (Date.now() < deadline && !saved) {
    const name = existsSync(chatDir) ? readdirSync(chatDir).find((n) => n.endsWith('.json')) : undefined;
    if (name) {
      const record = JSON.parse(readFileSync(path.join(chatDir, name), 'utf8'));
      if (record.messages?.length === 2) saved = record;
    }
    if (!saved) await new Promise((r) => setTimeout(r, 250));
  }
  assert.ok(saved, 'the conversation file was written');
  assert.equal(saved.title, QUESTION);
  assert.deepEqual(saved.messages.map((m) => m.content), [QUESTION, ANSWER]);
});
