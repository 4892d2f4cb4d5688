// The Getting Started card in the real window, in a window the size of a small laptop's: it
// stands where it covers none of the Writing Goals and Details panels, so a click on the goal
// field and the keys typed after it reach the field; closing the card ends it for good.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, writeChapterProject } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const elementId = (found) => Object.values(found)[0];
const find = async (a, selector) => elementId(await a.client.findElement('css selector', selector));
async function click(a, selector) {
  await a.waitFor(`return !!document.querySelector(${JSON.stringify(selector)})`);
  await a.client.elementClick(await find(a, selector));
}

// Every control of `root` inside the window whose middle another element covers.
const coveredControls = (a, root) => a.client.executeScript(`
  const out = [];
  for (const el of document.querySelectorAll(arguments[0] + ' :is(input, select, textarea, button)')) {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
    const hit = document.elementFromPoint(x, y);
    if (hit && !el.contains(hit) && !hit.contains(el))
      out.push((el.getAttribute('aria-label') || el.closest('label')?.textContent || el.textContent || el.tagName).trim().slice(0, 40) + ' under ' + (hit.closest('[aria-label]')?.getAttribute('aria-label') ?? hit.className));
  }
  return out;`, [root]);

test('the card covers no panel: the goal field takes the click and the keys, and the card closes for good', async () => {
  const sandbox = makeSandbox('getting-started');
  const dir = path.join(sandbox.dir, 'harbour');
  writeChapterProject(dir, {
    id: 'harbour', title: 'Harbour', chapter: { id: 'c1', dir: '001--arrival', title: 'Arrival' },
    scenes: [['s1', '001--dawn.md', 'Dawn', 'The boats came in at dawn.']],
  });
  app = await launch('getting-started', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  // A laptop's screen: the panels' lower fields reach the window's bottom-right corner.
  await app.client.setWindowRect(null, null, 1280, 720);
  await app.waitFor(`return innerHeight <= 720 && innerWidth <= 1280`);
  // Opening a project with text activates: the card celebrates.
  await openProjectFolder(app, dir, 's1');
  await app.waitForText('You’re all set!', '[aria-label="Getting Started"] strong');

  // Writing Goals, with its settings unfolded.
  pressKeys(app, 'ctrl+shift+g');
  await click(app, '.goals-panel .goals-fold');
  await app.waitFor(`return document.querySelectorAll('.goals-panel input[type=number]').length >= 3`);
  await app.screenshot('getting-started-goals.png');
  assert.deepEqual(await coveredControls(app, '.goals-panel'), []);

  // The daily goal: a click on it and the keys typed then go into the field.
  await click(app, 'input[placeholder="e.g. 1000"]');
  await app.waitFor(`return document.activeElement?.placeholder === 'e.g. 1000'`);
  typeKeys(app, '1500');
  pressKeys(app, 'Tab');
  await app.waitFor(`return /\\/ 1500 words/.test(document.querySelector('[data-testid=session-words]')?.textContent ?? '')`);
  assert.match(await app.client.executeScript(`return document.querySelector('[data-testid=session-words]').textContent`, []), /\/ 1500 words/);

  // The Details panel, every section open.
  pressKeys(app, 'ctrl+shift+m');
  await app.waitFor(`return document.querySelectorAll('.inspector-section-header').length > 0`);
  const headers = await app.client.executeScript(`return document.querySelectorAll('.inspector-section-header[aria-expanded=false]').length`, []);
  for (let i = 0; i < headers; i++) await click(app, '.inspector-section-header[aria-expanded=false]');
  await app.screenshot('getting-started-details.png');
  assert.deepEqual(await coveredControls(app, 'main'), []);

  // The card is still there to read, and its close button ends it: not at the next start either.
  await click(app, '[aria-label="Getting Started"] button[title="Dismiss"]');
  await app.waitFor(`return !document.querySelector('[aria-label="Getting Started"]')`);
  assert.equal(await app.client.executeScript(`return window.__proselane.onboarding.getState().celebrationDismissed`, []), true);
  await app.quit();
  app = await launch('getting-started', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await app.waitFor(`return window.__proselane.onboarding.getState().isInitialized`);
  assert.equal(await app.client.executeScript(`return !!document.querySelector('[aria-label="Getting Started"]')`, []), false);
});
