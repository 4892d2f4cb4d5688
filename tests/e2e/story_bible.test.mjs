// The story-bible extraction in the real window: with an own key against a fake provider the
// candidates are extracted, one is approved and its character file and the review file reach the
// project folder; signed in on a fake of the maker's service, the hosted extraction is reviewed
// with reject, undo and approve on its columns.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, hostedAnalysisRoute, startFakeService } from '../fakes/makerService.mjs';
import { appDataDir, inSettings, launch, makeSandbox, menu, ownKeySettings, signInFromProofread, typeInto, unlockedKeyring, pointerClick } from './lib/app.mjs';

let fake;
let app;
async function stop() {
  await app?.close();
  app = null;
  await fake?.close();
  fake = null;
}
after(stop);

const BATCH = {
  characters: [
    { name: 'Mara', aliases: ['Captain'], description: 'Keeper of the harbour lamp.', role: 'protagonist', evidence: 'Mara carried the red lamp' },
    { name: 'Jon', description: 'Counts the crates.', role: 'supporting', evidence: 'Jon counted the crates twice' },
  ],
  locations: [{ name: 'The Harbour', description: 'Where the ships leave.', evidence: 'down to the harbour' }],
  relationships: [{ characterA: 'Mara', characterB: 'Jon', type: 'friendship', description: 'Old friends.', evidence: 'Jon waved to Mara' }],
};

/** Two chapters of one scene each. */
function writeProject(dir) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const body = [1, 2].map((i) => ({ type: 'chapter', id: `c${i}`, dir: `ch${i}`, children: [{ type: 'scene', id: `s${i}`, file: '001--scene.md' }] }));
  put('project.json', JSON.stringify({ id: 'p-lamp', title: 'Lamp', version: '2.0', settings: {}, structure: { frontMatter: [], body, backMatter: [] } }, null, 2));
  const prose = ['Mara carried the red lamp down to the harbour.', 'Jon counted the crates twice and waved to Mara.'];
  prose.forEach((text, i) => {
    put(`content/body/ch${i + 1}/_meta.yaml`, `id: c${i + 1}\ntitle: Part ${i + 1}\n`);
    put(`content/body/ch${i + 1}/001--scene.md`, `---\nid: s${i + 1}\ntitle: Scene ${i + 1}\n---\n\n${text}\n`);
  });
}

async function openProject(a, sandbox, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(dir)}`);
  await a.waitFor(`return window.__proselane.editor.getState().scenes.length === 2`);
}

/** Waits until `read` returns something truthy from the project folder. */
async function onDisk(read, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = read();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`${what} never reached the disk`);
}
const json = (file) => {
  try {
    return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
  } catch {
    return null;
  }
};

/** Clicks a control (by title or text) on the card whose name is `name` in the column `list`. */
async function onCard(a, list, name, control) {
  const [l, n, c] = [list, name, control].map((v) => JSON.stringify(v));
  await pointerClick(a, `(() => {
     const card = [...document.querySelectorAll('.sb-column[data-list=' + JSON.stringify(${l}) + '] .sb-card')].find((c) => c.querySelector('.sb-card-name')?.textContent === ${n});
     return card && [...card.querySelectorAll('button')].find((x) => x.title === ${c} || x.textContent.trim() === ${c});
   })()`);
}
const cardStatus = (list, name) =>
  `return [...document.querySelectorAll('.sb-column[data-list="${list}"] .sb-card')].find((c) => c.querySelector('.sb-card-name')?.textContent === ${JSON.stringify(name)})?.dataset.status`;

async function extract(a) {
  await a.clickButton('Structure');
  await a.waitForText('Manuscript structure at a glance', 'p');
  await a.clickButton('Extract Story Bible');
  await a.waitForText('AI Analysis', 'h2');
  await a.waitForText('Continue', 'button');
  await a.clickButton('Continue');
  await a.waitFor(`return document.querySelectorAll('.sb-column .sb-card').length === 4`, 30000);
}

test('with an own key the story bible is extracted and an approved character is written', async (t) => {
  t.after(stop);
  const sandbox = makeSandbox('story-bible-own-key');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  fake = await startFakeService();
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute([['You are a precise story-element extraction assistant for a novel-writing application.', BATCH]]));
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('story-bible-own-key', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await inSettings(app, 'AI Writing', async () => {
    await app.waitForText('AI Configuration', 'h3');
    await typeInto(app, '.settings-key input[type=password]', 'sk-e2e-key');
  });

  await openProject(app, sandbox, dir);
  await extract(app);
  const sent = fake.requestsTo('/v1/chat/completions').filter((r) => r.json.messages[0].content.startsWith('You are a precise story-element extraction assistant'));
  assert.equal(sent.length, 1, 'two chapters go in one batch');
  assert.equal(sent[0].headers.authorization, 'Bearer sk-e2e-key');
  assert.equal(sent[0].json.temperature, 0.1);
  assert.match(sent[0].json.messages.at(-1).content, /=== Chapter 1: Part 1 ===\n\nMara carried the red lamp/);

  await onCard(app, 'characters', 'Mara', 'Approve');
  await app.waitFor(`${cardStatus('characters', 'Mara')} === 'exists'`);
  const character = await onDisk(() => json(path.join(dir, 'reference/characters/mara.json')), 'the approved character');
  assert.equal(character.name, 'Mara');
  assert.equal(character.source, 'ai-extracted');
  assert.deepEqual(character.aliases, ['Captain']);
  assert.deepEqual(character.profile, { description: 'Keeper of the harbour lamp.', notes: 'AI evidence: Mara carried the red lamp' });

  await menu(app, 'save');
  const bible = await onDisk(() => {
    const file = json(path.join(dir, 'reference/story-bible.json'));
    return file?.characters?.find((c) => c.name === 'Mara')?._status === 'exists' && file;
  }, 'the review state');
  assert.equal(bible.type, 'story-bible');
  assert.equal(typeof bible.lastExtractedAt, 'number');
  assert.equal(bible.characters.find((c) => c.name === 'Jon')._status, 'pending');
});

test('signed in, the hosted extraction is reviewed with reject, undo and approve', async (t) => {
  t.after(stop);
  const sandbox = makeSandbox('story-bible-hosted');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-7', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-7', email: 'writer@example.test' } });
  fake.route('POST', '/api/v1/ai/analyze', hostedAnalysisRoute({ story_bible: JSON.stringify(BATCH) }));
  app = await launch('story-bible-hosted', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openProject(app, sandbox, dir);
  await signInFromProofread(app);
  await extract(app);
  const sent = fake.requestsTo('/api/v1/ai/analyze');
  assert.deepEqual(sent.map((r) => r.json.type), ['story_bible']);
  assert.equal(sent[0].headers.authorization, 'Bearer access-0');
  assert.deepEqual([sent[0].json.payload.batchIndex, sent[0].json.payload.totalBatches, sent[0].json.payload.previouslyExtracted], [1, 1, null]);
  assert.match(sent[0].json.payload.batchText, /Jon counted the crates twice/);

  // Reject Jon, undo it, then approve him; reject the location; approve the relationship.
  await onCard(app, 'characters', 'Jon', 'Reject');
  await app.waitFor(`${cardStatus('characters', 'Jon')} === 'rejected'`);
  await onCard(app, 'characters', 'Jon', 'undo');
  await app.waitFor(`${cardStatus('characters', 'Jon')} === 'pending'`);
  await onCard(app, 'characters', 'Jon', 'Approve');
  await app.waitFor(`${cardStatus('characters', 'Jon')} === 'exists'`);
  await onCard(app, 'locations', 'The Harbour', 'Reject');
  await app.waitFor(`${cardStatus('locations', 'The Harbour')} === 'rejected'`);
  await pointerClick(app, `document.querySelector('.sb-column[data-list="relationships"] .sb-card button[title="Approve"]')`);
  await app.waitFor(`return document.querySelector('.sb-column[data-list="relationships"] .sb-card')?.dataset.status === 'exists'`);

  const names = await app.client.executeScript(`return window.__proselane.characters.getState().characters.map((c) => c.name)`, []);
  assert.deepEqual(names, ['Jon']);
  await menu(app, 'save');
  const relationships = await onDisk(() => json(path.join(dir, 'reference/relationships.json'))?.relationships, 'the relationship');
  assert.deepEqual(relationships.map((r) => [r.characterA, r.characterB, r.type, r.source]), [['Mara', 'Jon', 'friendship', 'ai-extracted']]);
  const bible = await onDisk(() => json(path.join(dir, 'reference/story-bible.json')), 'the review state');
  assert.deepEqual(bible.locations.map((l) => [l.name, l._status]), [['The Harbour', 'rejected']]);
  assert.equal(existsSync(path.join(dir, 'reference/locations')), false, 'a rejected location writes no file');
});
