// Scene narration in the real window with the author's own OpenAI key against a fake speech
// service on 127.0.0.1: the Listen panel names the route and voice, asks before it spends, sends
// the scene cleaned for speech, plays the audio, and says when an edit has made it stale.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { audioAnswer, startFakeService } from '../fakes/makerService.mjs';
import { appDataDir, launch, makeSandbox, menu, openProjectFolder, ownKeySettings, pointerClick, pointerClickButton, signInFromProofread, typeAtEnd, typeInto, unlockedKeyring, until, writeChapterProject } from './lib/app.mjs';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const panel = `document.querySelector('.narration-panel')`;
const panelText = () => app.client.executeScript(`return ${panel}?.innerText ?? ''`, []);

test('the scene is narrated through OpenAI speech after the author confirms, and an edit makes the audio stale', async () => {
  const sandbox = makeSandbox('narration');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeChapterProject(dir, {
    id: 'p-lamp',
    title: 'Lamp',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--dark.md', 'Dark', 'The lamp went out\n\nMara waited in the dark.']],
  });
  fake = await startFakeService();
  fake.route('POST', '/v1/audio/speech', audioAnswer());
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('narration', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.clickButton('AI Writing');
  await app.waitForText('AI Configuration', 'h3');
  await typeInto(app, '.settings-key input[type=password]', 'sk-e2e-speech');
  await pointerClick(app, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);

  await openProjectFolder(app, dir, 's1');
  await app.clickButton('Listen');
  await app.waitFor(`return !!${panel}`);
  // No ElevenLabs key, own-key mode with an OpenAI key: OpenAI speech with its first voice.
  await app.waitForText('Nova · OpenAI', '.narration-voice-name');
  assert.match(await panelText(), /Select text in the editor to narrate a passage instead of the full scene\./);

  await pointerClickButton(app, 'Generate Narration');
  await app.waitForText('Generate Narration', 'dialog[open] h2');
  assert.equal(fake.requestsTo('/v1/audio/speech').length, 0, 'nothing is sent before the author confirms');
  await pointerClickButton(app, 'Continue');

  await app.waitFor(`return !!${panel}.querySelector('[title=Play]')`, 20000);
  const [sent] = fake.requestsTo('/v1/audio/speech');
  assert.equal(sent.headers.authorization, 'Bearer sk-e2e-speech');
  // A paragraph that ends without punctuation gets a full stop before the break.
  assert.deepEqual(sent.json, { model: 'tts-1-hd', input: 'The lamp went out.\n\nMara waited in the dark.', voice: 'nova', speed: 1, response_format: 'mp3' });
  await app.waitForText('Regenerate', '.narration-panel button');
  assert.equal(await app.client.executeScript(`return [...${panel}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Regenerate').classList.contains('ui-btn-secondary')`, []), true);
  assert.doesNotMatch(await panelText(), /has changed since this audio/);

  // An edit of the scene hides the player and says why.
  await typeAtEnd(app, ' Then the wind rose.');
  await app.waitForText('The scene has changed since this audio was generated.', '.narration-stale');
  assert.equal(await app.client.executeScript(`return !!${panel}.querySelector('[title=Play]')`, []), false);
  // The button to make it again turns primary once the audio is stale.
  assert.equal(await app.client.executeScript(`return [...${panel}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Regenerate').classList.contains('ui-btn-primary')`, []), true);

  // "Don't show this again for this project": the choice is saved with the project, and the
  // next narration goes at once.
  await pointerClickButton(app, 'Regenerate');
  await app.waitForText('Regenerate', 'dialog[open] h2');
  await pointerClick(app, `[...document.querySelectorAll('dialog[open] label')].find((l) => l.textContent.includes("Don't show this again for this project")).querySelector('input')`);
  await pointerClickButton(app, 'Continue');
  await until(() => fake.requestsTo('/v1/audio/speech').length === 2, 'the second narration');
  assert.equal(fake.requestsTo('/v1/audio/speech')[1].json.input, 'The lamp went out.\n\nMara waited in the dark. Then the wind rose.');
  await until(() => JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8')).settings?.ai?.skipCostConfirm === true, 'the project setting on disk');
  await typeAtEnd(app, ' Rain.');
  await app.waitForText('The scene has changed since this audio was generated.', '.narration-stale');
  await pointerClickButton(app, 'Regenerate');
  await until(() => fake.requestsTo('/v1/audio/speech').length === 3, 'the third narration, without a question');
  assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('dialog[open] h2')].some((h) => h.textContent === 'Regenerate')`, []), false);
});

test('signed in without speech keys, the hosted service speaks with an OpenAI voice at the panel\'s speed', async () => {
  await app?.close();
  await fake?.close();
  const sandbox = makeSandbox('narration-hosted');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeChapterProject(dir, {
    id: 'p-lamp2',
    title: 'Lamp',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--dark.md', 'Dark', 'The lamp went out!\n\nMara waited in the dark']],
  });
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-n', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-n', email: 'writer@example.test' } });
  fake.route('GET', '/api/v1/sync/status/p-lamp2', { json: { exists: false } });
  fake.route('POST', '/api/v1/ai/narrate', audioAnswer());
  app = await launch('narration-hosted', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProjectFolder(app, dir, 's1');
  await signInFromProofread(app);
  await app.clickButton('Listen');
  await app.waitForText('Nova · Platform', '.narration-voice-name');

  await pointerClickButton(app, 'Generate Narration');
  await app.waitForText('Generate Narration', 'dialog[open] h2');
  await pointerClickButton(app, 'Continue');
  await app.waitFor(`return !!${panel}.querySelector('[title=Play]')`, 20000);
  const [first] = fake.requestsTo('/api/v1/ai/narrate');
  assert.equal(first.headers.authorization, 'Bearer access-0');
  // The whole cleaned text in one request; the service cuts it on its side.
  // Each paragraph ends in a stop: the last one gets its full stop too.
  assert.deepEqual(first.json, { text: 'The lamp went out!\n\nMara waited in the dark.', voice: 'nova', speed: 1 });

  // The speed button cycles 1 → 1.25, and the next narration is asked for at that speed.
  await pointerClick(app, `${panel}.querySelector('[title="Cycle playback speed"]')`);
  await app.waitFor(`return ${panel}.querySelector('[title="Cycle playback speed"]').textContent === '1.25×'`);
  await pointerClickButton(app, 'Regenerate');
  await app.waitForText('Regenerate', 'dialog[open] h2');
  await pointerClickButton(app, 'Continue');
  await until(() => fake.requestsTo('/api/v1/ai/narrate').length === 2, 'the narration at the new speed');
  assert.equal(fake.requestsTo('/api/v1/ai/narrate')[1].json.speed, 1.25);
});

test('with an ElevenLabs key a long scene is cut at sentence ends into pieces the service takes, spoken one after another', async () => {
  await app?.close();
  await fake?.close();
  const sandbox = makeSandbox('narration-elevenlabs');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'long');
  const sentence = (i) => `Sentence ${String(i).padStart(2, '0')} tells how the tide rose over the harbour wall and the lamps went out.`;
  const paragraphs = Array.from({ length: 6 }, (_, p) => Array.from({ length: 10 }, (_, j) => sentence(p * 10 + j)).join(' '));
  writeChapterProject(dir, {
    id: 'p-long',
    title: 'Long',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--tide.md', 'Tide', paragraphs.join('\n\n')]],
  });
  fake = await startFakeService();
  fake.route('POST', '/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM', audioAnswer());
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('narration-elevenlabs', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ elevenlabs: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.clickButton('Narration');
  await typeInto(app, '.settings-modal input[placeholder="sk_..."]', 'xi-e2e-key');
  await pointerClick(app, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);

  await openProjectFolder(app, dir, 's1');
  await app.clickButton('Listen');
  await app.waitForText('Rachel · ElevenLabs', '.narration-voice-name');
  await pointerClickButton(app, 'Generate Narration');
  await app.waitForText('Generate Narration', 'dialog[open] h2');
  await pointerClickButton(app, 'Continue');
  await app.waitFor(`return !!${panel}.querySelector('[title=Play]')`, 20000);

  const sent = fake.requestsTo('/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM');
  assert.equal(sent.length, 2, 'the scene of about 6700 characters goes in two pieces');
  for (const r of sent) {
    assert.equal(r.headers['xi-api-key'], 'xi-e2e-key');
    assert.equal(r.headers.accept, 'audio/mpeg');
    assert.deepEqual(Object.keys(r.json), ['text', 'model_id', 'voice_settings']);
    assert.equal(r.json.model_id, 'eleven_multilingual_v2');
    assert.deepEqual(r.json.voice_settings, { stability: 0.5, similarity_boost: 0.75 });
    assert.ok(r.json.text.length <= 4500, `a piece of ${r.json.text.length} characters`);
  }
  const [first, second] = sent.map((r) => r.json.text);
  assert.match(first, /\.$/, 'the first piece ends at a sentence end');
  const whole = paragraphs.join('\n\n');
  assert.ok([' ', '\n\n'].some((sep) => first + sep + second === whole), 'the pieces together are the scene, nothing lost');
});
