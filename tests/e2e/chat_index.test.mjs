// The chat's search index in the real window, against a fake model hub on loopback that serves a
// small embedding model made here: while the hub cannot be had the chat says so plainly and still
// answers; once it serves, the index is built from its model and questions carry the passages;
// the model is kept in the program's data folder, so a later start needs no hub at all.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { openAIChatAnswer, startFakeService } from '../fakes/makerService.mjs';
import { startFakeModelHub, tinyEmbeddingModel } from '../fakes/modelHub.mjs';
import { appDataDir, importAsProject, launch, makeSandbox, ownKeySettings, pointerClick, setOwnAIKey, typeInto, unlockedKeyring, until } from './lib/app.mjs';

const UNAVAILABLE = 'Answers use chapter summaries until the search model is downloaded';
const ANSWER = 'The keeper could carry the storm chapter.';
const LIGHTHOUSE = 'The old lighthouse keeper climbed the iron stairs while the storm broke over the black rocks and the lamp turned slowly above the harbour and the waves';
const BAKERY = 'In the warm bakery she kneaded the bread dough and slid the loaves into the stone oven while the morning market filled the square outside the door';
const markdown = `# The Lamp\n\n${LIGHTHOUSE}.\n\n# The Loaves\n\n${BAKERY}.\n`;
// The model knows only the words that belong to one scene: shared words ("the", "and") are
// unknown to it and count for nothing, so the two scenes are far apart.
const wordsOf = (text) => new Set(text.toLowerCase().split(/\s+/));
const [lamp, loaves] = [wordsOf(LIGHTHOUSE), wordsOf(BAKERY)];
const vocabulary = [...lamp, ...loaves].filter((w) => !(lamp.has(w) && loaves.has(w)));

let fake;
let hub;
let app;
const sandbox = makeSandbox('chat-index');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'harbour-lamp');
const env = () => ({
  PROSELANE_TEST_HOOKS: '1',
  PROSELANE_SERVICE_URL: fake.url,
  PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }),
  PROSELANE_MODEL_HUB_URL: hub.url,
});

before(async () => {
  unlockedKeyring(sandbox);
  fake = await startFakeService();
  fake.route('POST', '/v1/chat/completions', openAIChatAnswer(ANSWER));
  hub = await startFakeModelHub({ files: tinyEmbeddingModel(vocabulary) });
  mkdirSync(container, { recursive: true });
  ownKeySettings(sandbox);
});
after(async () => {
  await app?.close();
  await fake?.close();
  await hub?.close();
});

const badge = () => app.client.executeScript(`const b = document.querySelector('.ai-chat-panel .chat-badge'); return b ? { text: b.textContent, cls: b.className } : null`, []);

async function ask(question) {
  const before = fake.requestsTo('/v1/chat/completions').length;
  await typeInto(app, '.ai-chat-panel textarea', question);
  await app.clickButton('Send message');
  await until(() => fake.requestsTo('/v1/chat/completions').length > before, 'the question to reach the provider');
  await app.waitFor(`return !document.querySelector('.chat-running')`);
  return fake.requestsTo('/v1/chat/completions').at(-1).json.messages.at(-1);
}

async function reopen() {
  await app.quit();
  app = await launch('chat-index', env(), { sandbox });
  await app.waitForText('Harbour Lamp', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(projectDir)}`);
  await app.clickButton('AI Chat');
}

/** The files under `dir` whose bytes contain `marker`. */
function filesHolding(dir, marker) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true })
    .map((f) => path.join(dir, String(f)))
    .filter((f) => {
      try {
        return readFileSync(f).includes(marker);
      } catch {
        return false;
      }
    });
}

test('while the hub cannot be had, the chat says so plainly and answers without passages', async () => {
  hub.fail({ status: 503 });
  app = await launch('chat-index', env(), { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  const source = path.join(sandbox.dir, 'harbour.md');
  writeFileSync(source, markdown);
  await importAsProject(app, source, 'Harbour Lamp', container);
  await setOwnAIKey(app);

  await reopen();
  await app.waitFor(`return document.querySelector('.ai-chat-panel .chat-badge')?.textContent === ${JSON.stringify(UNAVAILABLE)}`, 60000);
  assert.ok(hub.fileRequests().length > 0, 'the model was asked of the hub in the settings');
  assert.ok(!(await badge()).cls.includes('chat-badge-error'));

  const question = 'Who climbs the lighthouse stairs?';
  assert.deepEqual(await ask(question), { role: 'user', content: question });
  await app.waitFor(`return [...document.querySelectorAll('.chat-message-assistant .chat-message-content')].some((el) => el.textContent === ${JSON.stringify(ANSWER)})`);
  assert.equal(await app.client.executeScript(`return document.querySelector('.ai-chat-error')?.textContent ?? null`, []), null);
});

test('once the hub serves the model the index is built from it, and a later start needs no hub', async () => {
  hub.fail(null);
  const askedBefore = hub.fileRequests().length;
  await reopen();
  await app.waitFor(`return document.querySelector('.ai-chat-panel .chat-badge')?.textContent === 'Context-aware'`, 120000);
  const fetched = hub.fileRequests().slice(askedBefore);
  assert.ok(fetched.some((f) => f.endsWith('.onnx')) && fetched.includes('tokenizer.json'), `model files fetched: ${fetched}`);

  const index = await until(() => {
    const file = path.join(projectDir, 'embeddings.json');
    return existsSync(file) && JSON.parse(readFileSync(file, 'utf8'));
  }, 'the index file');
  assert.equal(index.version, 1);
  assert.equal(index.chunks.length, 2);
  assert.ok(index.chunks.every((c) => c.vector.length === 384));

  const question = 'What did the lighthouse keeper see in the storm?';
  const sent = await ask(question);
  assert.match(sent.content, /^The following manuscript passages are relevant/);
  assert.match(sent.content, new RegExp(`--- Passage 1 \\(relevance: \\d+%\\) ---\\n\\[[^\\]]*The Lamp[^\\]]*\\]\\n${LIGHTHOUSE}`));
  assert.ok(!sent.content.includes(BAKERY), 'the unrelated scene is not sent');
  assert.ok(sent.content.endsWith(`Now here is my question:\n\n${question}`));

  // The model's files are kept in the program's data folder, not in a cache a cleaner may empty.
  const marker = Buffer.from('proselane-tests');
  assert.ok(filesHolding(appDataDir(sandbox), marker).length > 0, 'the model is kept in the data folder');
  assert.deepEqual(filesHolding(sandbox.env.XDG_CACHE_HOME, marker), []);

  // A later start with the hub gone: the question is embedded with the kept model.
  hub.fail({ status: 503 });
  const askedThen = hub.requests.length;
  await reopen();
  await app.waitFor(`return document.querySelector('.ai-chat-panel .chat-badge')?.textContent === 'Context-aware'`, 60000);
  const again = await ask('Tell me about the storm at the lighthouse');
  assert.match(again.content, /--- Passage 1 /);
  assert.deepEqual(hub.requests.slice(askedThen), [], 'nothing was asked of the hub');
});
