// A character's analysis from its page in the real window, with an own key against a fake
// provider: a character that no scene lists is told to wait for the scene analysis, without a
// request; one that scenes list gets its summary, its observations and the aliases the text
// uses for it, and an alias that names another character brings a duplicate suggestion.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, openProjectFolder, ownKeySettings, pointerClick, setOwnAIKey, unlockedKeyring, until, writeTree } from './lib/app.mjs';

const M4 = {
  ai_summary: 'Mara carries the red lamp to the harbour and speaks to no one.',
  observations: {
    physical_traits: [
      { trait: 'Carries a red lamp', evidence: 'Mara carried the red lamp', confidence: 'high' },
      { trait: 'Walks fast', evidence: 'hurried', confidence: 'High' },
    ],
  },
  alias_evidence: [
    { alias: 'the lamp girl', occurrences: 1, context: 'the fishermen call her so' },
    { alias: 'Jon', occurrences: 2, context: 'a slip of the narrator' },
    { alias: 'Skipper', occurrences: '3', context: 'counted as text' },
  ],
};

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const toastShown = (message) => `return [...document.querySelectorAll('.ui-toast-message')].some((t) => t.textContent === ${JSON.stringify(message)})`;
const row = (name) => `[...document.querySelectorAll('.sb-row')].find((r) => r.textContent.includes(${JSON.stringify(name)}))`;
const fieldText = (label) => `[...document.querySelectorAll('.sb-detail .sb-field')].find((f) => f.querySelector('.sb-field-label')?.textContent === ${JSON.stringify(label)})?.textContent ?? ''`;
const json = (file) => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
};

async function reanalyze(a) {
  await pointerClick(a, `document.querySelector('.sb-detail .sb-reanalyze button')`);
  await a.waitForText('Character Analysis', 'dialog[open] h2');
  await a.clickButton('Continue');
}

test('a character is analysed from its page, or told to wait for the scene analysis', async () => {
  const sandbox = makeSandbox('character-analysis');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeTree(dir, {
    'project.json': JSON.stringify({
      id: 'p-lamp', title: 'Lamp', version: '2.0', settings: {},
      structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'arrival', children: [{ type: 'scene', id: 's1', file: '001--dawn.md' }] }], backMatter: [] },
    }, null, 2),
    'content/body/arrival/_meta.yaml': 'id: c1\ntitle: Arrival\n',
    'content/body/arrival/001--dawn.md': '---\nid: s1\ntitle: Dawn\ncharacters: [mara]\n---\n\nMara carried the red lamp down to the harbour, and the fishermen called her the lamp girl.\n',
    'reference/characters/mara.json': JSON.stringify({ id: 'mara', type: 'character', name: 'Mara' }),
    'reference/characters/jon.json': JSON.stringify({ id: 'jon', type: 'character', name: 'Jon' }),
  });
  fake = await startFakeService();
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute([['You are a precise character-analysis assistant for a novel-writing application.', M4]]));
  ownKeySettings(sandbox);
  app = await launch('character-analysis', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await setOwnAIKey(app);
  await openProjectFolder(app, dir, 's1');

  await app.clickButton('Structure');
  await app.waitForText('Manuscript structure at a glance', 'p');
  // The sidebar's entry carries the count of characters beside its name.
  await pointerClick(app, `[...document.querySelectorAll('button')].find((b) => /^Characters\\d*$/.test(b.textContent.trim()))`);
  await pointerClick(app, row('Jon'));
  await app.waitFor(`return document.querySelector('.sb-detail [placeholder="Character name"]')?.value === 'Jon'`);
  await reanalyze(app);
  await app.waitFor(toastShown('This character was not found in any analyzed scenes. Run scene analysis first, then try again.'), 15000);
  assert.equal(fake.requestsTo('/v1/chat/completions').length, 0, 'no request for a character that no scene lists');

  await pointerClick(app, row('Mara'));
  await app.waitFor(`return document.querySelector('.sb-detail [placeholder="Character name"]')?.value === 'Mara'`);
  await reanalyze(app);
  await app.waitFor(`return (${fieldText('AI-Inferred Summary')}).includes(${JSON.stringify(M4.ai_summary)})`, 30000);
  const [sent] = fake.requestsTo('/v1/chat/completions');
  assert.match(sent.json.messages[1].content, /^Character to analyze: "Mara"\nOther characters in this project: Jon\n/);
  assert.match(sent.json.messages[1].content, /--- SCENE: "Arrival \/ Dawn" ---\nMara carried the red lamp/);

  // "Skipper" came with a count in quotes and is left out; "Jon" names another character.
  const aliases = await app.client.executeScript(`return [...document.querySelectorAll('.sb-detail .sb-field')].find((f) => f.querySelector('.sb-field-label')?.textContent === 'AI-Detected Aliases').querySelectorAll('.sb-chip')`, []);
  assert.equal(aliases.length, 2);
  assert.match(await app.client.executeScript(`return ${fieldText('AI-Detected Aliases')}`, []), /the lamp girl.*Jon/);
  await app.waitFor(`return document.querySelector('.sb-duplicate')?.textContent.includes('Mara appears to be the same character as Jon')`);
  await pointerClick(app, `document.querySelector('.sb-detail .sb-observation-toggle')`);
  await app.waitFor(`return document.querySelectorAll('.sb-detail .sb-observation-entry').length === 1`);

  await app.invoke('test_activate_menu_item', { id: 'save' });
  const file = await until(() => {
    const f = json(path.join(dir, 'reference', 'characters', 'mara.json'));
    return f?.aiAliases?.length ? f : null;
  }, 'reference/characters/mara.json');
  assert.deepEqual(file.aiAliases, ['the lamp girl', 'Jon']);
  assert.equal(file.aiSummary, M4.ai_summary);
  assert.equal(file.modified, file.lastAnalyzedAt);
});
