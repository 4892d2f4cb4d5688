// The manuscript chat through the hosted service in the real window, signed in on a fake of the
// maker's service on 127.0.0.1: the question goes as the analysis type "chat" with the
// conversation and the manuscript's description (no passages while the index is not ready), the
// answer's text comes from `data.answer`, a long first question titles the conversation cut at
// 47 characters, and a fenced answer shows without its fences.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, openProjectFolder, signInFromProofread, typeInto, unlockedKeyring, until, writeChapterProject } from './lib/app.mjs';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const QUESTION = 'Which scene of the first chapter should I cut to tighten the opening pages?';
const answers = () => app.client.executeScript(`return [...document.querySelectorAll('.chat-message-assistant .chat-message-content')].map((el) => el.textContent)`, []);

test('a hosted chat question carries the conversation and the manuscript, and its answer is shown', async () => {
  const sandbox = makeSandbox('chat-hosted');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'quay');
  writeChapterProject(dir, {
    id: 'p-chat',
    title: 'Quay',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--quay.md', 'Quay', 'The quay was empty at dawn.']],
  });
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-c', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-c', email: 'writer@example.test' } });
  fake.route('GET', '/api/v1/sync/status/p-chat', { json: { exists: false } });
  fake.route('POST', '/api/v1/ai/analyze', [
    { json: { data: { answer: 'Keep the quay scene: it is the only one.' } } },
    { json: { data: '```\nCut nothing yet.\n```' } },
  ]);
  app = await launch('chat-hosted', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProjectFolder(app, dir, 's1');
  await signInFromProofread(app);

  await app.clickButton('AI Chat');
  await app.waitForText('How can I help with your manuscript?', 'h3');
  await typeInto(app, '.ai-chat-panel textarea', QUESTION);
  await app.clickButton('Send message');
  await app.waitFor(`return [...document.querySelectorAll('.chat-message-assistant .chat-message-content')].length === 1`, 20000);
  assert.deepEqual(await answers(), ['Keep the quay scene: it is the only one.']);

  const [sent] = fake.requestsTo('/api/v1/ai/analyze');
  assert.equal(sent.headers.authorization, 'Bearer access-0');
  assert.equal(sent.json.type, 'chat');
  assert.deepEqual(Object.keys(sent.json.payload), ['messages', 'manuscriptContext'], 'no passages while the index is not ready');
  assert.deepEqual(sent.json.payload.messages, [{ role: 'user', content: QUESTION }]);
  assert.match(sent.json.payload.manuscriptContext, /--- CHAPTERS \(1\) ---\n"Arrival" — 6 words, 1 scene\(s\): Quay/);

  // The conversation is titled with the question, cut to 47 characters and "...".
  await app.clickButton('Conversation history');
  await app.waitForText(`${QUESTION.slice(0, 47)}...`);

  // A second question goes with the whole conversation; a fenced answer shows without its fences.
  await app.clickButton('Back');
  await typeInto(app, '.ai-chat-panel textarea', 'And later?');
  await app.clickButton('Send message');
  await until(async () => (await answers()).length === 2, 'the second answer');
  assert.deepEqual((await answers())[1], 'Cut nothing yet.');
  const second = fake.requestsTo('/api/v1/ai/analyze')[1];
  assert.deepEqual(second.json.payload.messages.map((m) => [m.role, m.content]), [
    ['user', QUESTION],
    ['assistant', 'Keep the quay scene: it is the only one.'],
    ['user', 'And later?'],
  ]);
});
