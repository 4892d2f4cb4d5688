// Proofreading with an own key in the real window: nothing is listed, spelling included, until the
// AI style layer comes back from a fake provider; its issue is underlined in the editor, "Fix"
// replaces the text (inside bold, without the bold), the card goes, and one undo key press brings
// the flagged text back. Words typed just before the author asks again are in the scene the
// provider is sent. A reply that cannot be read shows its error, the status still "Proofreading...".
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, startFakeService } from '../fakes/makerService.mjs';
import { appDataDir, caretAtEnd, launch, makeSandbox, menu, ownKeySettings, pointerClick, pointerClickButton, setOwnAIKey, unlockedKeyring } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

const PROSE = 'Mara carried the red lamp down to the harbor before dawn. The fishermen watched her pass the **broken pier** in silense, and nobody called her name.';
const PLAIN = PROSE.replace(/\*\*/g, '');
const START = PLAIN.indexOf('broken pier');
const ISSUE = { category: 'cliche', severity: 'warning', confidence: 0.9, message: 'A worn image.', details: null, span: 'broken pier', rangeStart: START, rangeEnd: START + 11, replacement: 'sagging jetty' };
const CARD_SHOWN = `return [...document.querySelectorAll('[data-proofread-card] .proofread-message')].some((el) => el.textContent === 'A worn image.')`;

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

function writeProject(dir, settings = {}) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  put('project.json', JSON.stringify({
    id: 'p-proof', title: 'Proof', version: '2.0', settings,
    structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'arrival', children: [{ type: 'scene', id: 's1', file: '001--dawn.md' }] }], backMatter: [] },
  }, null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\n');
  put('content/body/arrival/001--dawn.md', `---\nid: s1\ntitle: Dawn\n---\n\n${PROSE}\n`);
}

// A fresh program with an own key and the lamp scene open, Proofread mode on; the fake
// provider answers the line editor with `reply` (by default ISSUE).
async function openProofreading(name, settings = {}, reply = { issues: [ISSUE] }) {
  await app?.close();
  await fake?.close();
  const sandbox = makeSandbox(name);
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'proof');
  writeProject(dir, settings);
  fake = await startFakeService();
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute([['You are a veteran fiction line editor', reply]]));
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch(name, { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await setOwnAIKey(app);

  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
  await app.waitFor(`return !!document.querySelector('.ProseMirror strong')`);

  await pointerClick(app, `[...document.querySelectorAll('button')].find((el) => (el.title || '').startsWith('Proofread: Off'))`);
  await app.waitForText('Proofread Scene', 'button');
}

const lineEdits = () => fake.requestsTo('/v1/chat/completions').filter((r) => r.json.messages[0].content.startsWith('You are a veteran fiction line editor'));

test('an AI style issue is underlined, fixed through its card and undone with the key', async () => {
  await openProofreading('proofread-own-key');
  // The spell checker and the grammar check have run: still no group, no spelling issue, no count.
  await app.waitFor(`const s = window.__proselane.spellCheck.getState(); return [...s.misspelledWords.values()].flat().some((f) => f.word === 'silense')`, 30000);
  await app.waitFor(`return window.__proselane.proofread.getState().grammarLastAnalyzedAt !== null`);
  assert.equal(await app.client.executeScript(`return document.querySelector('.proofread-status').textContent`, []), 'Proofreading...');
  assert.equal(await app.client.executeScript(`return window.__proselane.proofread.getState().spellingIssues.length`, []), 0);
  assert.equal(await app.client.executeScript(`return document.querySelectorAll('[data-proofread-card], .proofread-group, .proofread-count').length`, []), 0);

  // With an own key the click starts the run: no cost question stands in the way.
  await pointerClickButton(app, 'Proofread Scene');
  await app.waitFor(CARD_SHOWN, 30000);
  // With the style analysis the spelling layer comes in, and the status counts the cards.
  await app.waitFor(`return [...document.querySelectorAll('[data-proofread-card] .proofread-message')].some((el) => el.textContent === '"silense" may be misspelled')`);
  const cards = await app.client.executeScript(`return document.querySelectorAll('[data-proofread-card]').length`, []);
  assert.equal(await app.client.executeScript(`return document.querySelector('.proofread-status').textContent`, []), `${cards} ${cards === 1 ? 'issue' : 'issues'} found`);
  // The count badge can be read: its figure stands out from its background.
  const badge = await app.client.executeScript(
    `const el = document.querySelector('.proofread-count'); if (!el) return null;
     const s = getComputedStyle(el);
     const rgb = (c) => c.match(/[\\d.]+/g).map(Number);
     const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
     const bg = rgb(s.backgroundColor), fg = rgb(s.color);
     const [hi, lo] = [lum(bg), lum(fg)].sort((x, y) => y - x);
     return { text: el.textContent, alpha: bg.length > 3 ? bg[3] : 1, contrast: (hi + 0.05) / (lo + 0.05) };`,
    [],
  );
  assert.ok(badge, 'a count badge is shown');
  assert.equal(badge.text, String(cards));
  assert.equal(badge.alpha, 1, 'the badge has a solid background');
  assert.ok(badge.contrast >= 4.5, `badge contrast ${badge.contrast.toFixed(2)}`);
  const sent = lineEdits();
  assert.equal(sent.length, 1);
  assert.match(sent[0].json.messages.at(-1).content, /<<<SCENE_START>>>\nMara carried the red lamp/);

  // The underlines cover the flagged words in the editor.
  await app.waitFor(`return [...document.querySelectorAll('.ProseMirror .proofread-marker')].map((m) => m.textContent).join('|') === 'broken pier|silense'`).catch(async (e) => {
    const seen = await app.client.executeScript(`return [[...document.querySelectorAll('.ProseMirror .proofread-marker')].map((m) => m.textContent + ' / ' + m.className), [...document.querySelectorAll('[data-proofread-card]')].map((c) => c.textContent)]`, []);
    throw new Error(`${e.message}; marks and cards: ${JSON.stringify(seen)}`);
  });
  const title = await app.client.executeScript(`return document.querySelector('.ProseMirror .proofread-marker').getAttribute('title')`, []);
  assert.equal(title, 'Cliché: A worn image.');

  const card = `[...document.querySelectorAll('[data-proofread-card]')].find((c) => c.textContent.includes('A worn image.'))`;
  await pointerClick(app, `${card}?.querySelector('button[title="Apply fix"]')`);
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent.includes('pass the sagging jetty in silense')`);
  // The fix goes in as plain text, and its card leaves the list.
  assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('.ProseMirror strong')].map((s) => s.textContent).join('|')`, []), '');
  await app.waitFor(`return !${card}`);

  // One undo step restores the flagged words, bold as they were.
  await pointerClick(app, `document.querySelector('.ProseMirror')`);
  pressKeys(app, 'ctrl+z');
  await app.waitFor(`return document.querySelector('.ProseMirror strong')?.textContent === 'broken pier'`);
  assert.match(await app.client.executeScript(`return document.querySelector('.ProseMirror').textContent`, []), /pass the broken pier in silense/);
});

test('the words typed just before a style run are in the scene sent to the provider', async () => {
  await openProofreading('proofread-held-typing');
  await caretAtEnd(app);
  typeKeys(app, ' Zanzibar');
  await pointerClickButton(app, 'Proofread Scene');
  await app.waitFor(CARD_SHOWN, 30000);
  assert.equal(lineEdits().length, 1);
  assert.match(lineEdits()[0].json.messages.at(-1).content, /nobody called her name\. ?Zanzibar\n<<<SCENE_END>>>/);
});

test('a style reply that cannot be read shows its error under a status still at "Proofreading..."', async () => {
  await openProofreading('proofread-unreadable', {}, 'I think this scene is lovely.');
  await pointerClickButton(app, 'Proofread Scene');
  await app.waitFor(`return /Model response preview: I think this scene is lovely\\./.test(document.querySelector('.proofread-error')?.textContent ?? '')`, 30000);
  assert.equal(lineEdits().length, 1);
  assert.equal(await app.client.executeScript(`return document.querySelector('.proofread-status').textContent`, []), 'Proofreading...');
  // No analysis completed: no groups and no spelling layer, and the button waits for the next run.
  assert.equal(await app.client.executeScript(`return document.querySelectorAll('[data-proofread-card], .proofread-group, .proofread-count, .proofread-clean, .proofread-start').length`, []), 0);
  assert.equal(await app.client.executeScript(`return window.__proselane.proofread.getState().spellingIssues.length`, []), 0);
});
