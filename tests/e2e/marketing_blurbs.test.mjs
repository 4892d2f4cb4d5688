// The blurb panel in the real window over blurbs saved in the project: the copy button puts a
// card's text on the system clipboard (pasted back with real keys), an edit is stored at once and
// the word count follows it.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launchWithProject, menu, pointerClick, until, writeTree } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(() => app?.close());

const BLURBS = { backCover: 'A lamp burns red over a harbour that waits.', retailerDescription: 'Mara keeps the lamp lit.', tagline: 'Some lights wait for ships that never come.', generatedAt: '2026-03-04T05:06:07.000Z' };

function writeProject(dir) {
  writeTree(dir, {
    'project.json': JSON.stringify({
      id: 'p-blurbs', title: 'Red Lamp', version: '2.0', settings: { ai: { blurbs: BLURBS } },
      structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'ch1', children: [{ type: 'scene', id: 's1', file: '001--scene.md' }] }], backMatter: [] },
    }, null, 2),
    'content/body/ch1/_meta.yaml': 'id: c1\ntitle: Harbour\nsynopsis: Mara lights the lamp and waits.\n',
    'content/body/ch1/001--scene.md': '---\nid: s1\ntitle: Dusk\n---\n\nThe lamp burned red.\n',
  });
}

const card = (label) => `document.querySelector(${JSON.stringify(`.blurb-card[aria-label="${label}"]`)})`;

test('a card copied to the clipboard, pasted back, and an edit saved', async () => {
  const opened = await launchWithProject('marketing-blurbs', 'lamp', writeProject);
  app = opened.app;
  const { dir } = opened;
  await app.waitFor(`return window.__proselane.editor.getState().blurbs?.tagline === ${JSON.stringify(BLURBS.tagline)}`);

  await app.clickButton('Marketing');
  await app.waitForText('Marketing Blurbs', 'h2');
  await app.waitFor(`return ${card('Tagline')}?.querySelector('textarea').value === ${JSON.stringify(BLURBS.tagline)}`);
  assert.equal(await app.client.executeScript(`return ${card('Tagline')}.querySelector('.blurb-card-count').textContent`, []), '8 words');

  await pointerClick(app, `${card('Tagline')}.querySelector('button[title="Copy to clipboard"]')`);
  await app.waitFor(`return !!${card('Tagline')}.querySelector('button[title="Copy to clipboard"] .lucide-check')`, 5000);
  await pointerClick(app, `document.querySelector('.marketing-field input')`);
  pressKeys(app, 'ctrl+v');
  await app.waitFor(`return document.querySelector('.marketing-field input').value === ${JSON.stringify(BLURBS.tagline)}`, 5000);

  // An edit is stored at once and counted.
  await pointerClick(app, `${card('Tagline')}.querySelector('textarea')`);
  pressKeys(app, 'ctrl+End');
  typeKeys(app, ' Ever.');
  await app.waitFor(`return ${card('Tagline')}.querySelector('.blurb-card-count').textContent === '9 words'`, 5000);
  await menu(app, 'save');
  await until(() => {
    try {
      return JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8')).settings?.ai?.blurbs?.tagline === `${BLURBS.tagline} Ever.`;
    } catch {
      return false;
    }
  }, 'the edited tagline in project.json');
});
