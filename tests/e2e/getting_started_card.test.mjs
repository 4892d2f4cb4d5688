// The Getting Started card in the real window, in a window the size of a small laptop's: one
// card, fixed in the window's bottom-right corner over the page, with a project open and with a
// panel open as before; closing the card ends it for good.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, writeChapterProject } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const elementId = (found) => Object.values(found)[0];
const find = async (a, selector) => elementId(await a.client.findElement('css selector', selector));
async function click(a, selector) {
  await a.waitFor(`return !!document.querySelector(${JSON.stringify(selector)})`);
  await a.client.elementClick(await find(a, selector));
}

// Where the cards stand: their count, and the first one's place against the window's corner.
const cards = (a) => a.client.executeScript(`
  const all = document.querySelectorAll('[aria-label="Getting Started"]');
  const r = all[0]?.getBoundingClientRect();
  return { count: all.length, position: all[0] && getComputedStyle(all[0]).position,
           right: r && Math.round(innerWidth - r.right), bottom: r && Math.round(innerHeight - r.bottom), width: r && Math.round(r.width) };`, []);
const CORNER = { count: 1, position: 'fixed', right: 16, bottom: 16, width: 288 };

test('one card, fixed in the bottom-right corner, and closing it ends it for good', async () => {
  const sandbox = makeSandbox('getting-started');
  const dir = path.join(sandbox.dir, 'harbour');
  writeChapterProject(dir, {
    id: 'harbour', title: 'Harbour', chapter: { id: 'c1', dir: '001--arrival', title: 'Arrival' },
    scenes: [['s1', '001--dawn.md', 'Dawn', 'The boats came in at dawn.']],
  });
  app = await launch('getting-started', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.client.setWindowRect(null, null, 1280, 720);
  await app.waitFor(`return innerHeight <= 720 && innerWidth <= 1280`);
  // Opening a project with text activates: the card celebrates.
  await openProjectFolder(app, dir, 's1');
  await app.waitForText('You’re all set!', '[aria-label="Getting Started"] strong');
  assert.deepEqual(await cards(app), CORNER);

  // Writing Goals open: the same card in the same place.
  pressKeys(app, 'ctrl+shift+g');
  await app.waitFor(`return !!document.querySelector('.goals-panel')`);
  await app.screenshot('getting-started-goals.png');
  assert.deepEqual(await cards(app), CORNER);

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
