// The spine editor in the real window: a page count typed with real keys gives the clamped width,
// overriding keeps that width, and "Download PNG" writes a spine of that width through the save
// dialog.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launchWithProject, pointerClick, until, writeChapterProject } from './lib/app.mjs';
import { typeKeys } from './lib/keys.mjs';
import { readPng } from './lib/png.mjs';

let app;
after(() => app?.close());

const shownText = (selector) => `return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent.trim())`;

test('a page count of 1000 gives a spine of 600 pixels, kept by the override and exported', async () => {
  const opened = await launchWithProject('marketing-spine', 'spine', (dir, sandbox) => {
    writeChapterProject(dir, { id: 'p-spine', title: 'Long Tides', chapter: { id: 'c1', dir: 'ch1', title: 'Ebb' }, scenes: [['s1', '001--scene.md', 'Low', 'The water went out and stayed out.']] });
  });
  app = opened.app;
  const { sandbox, dir } = opened;

  await app.clickButton('Marketing');
  await app.clickButton('Cover Studio');
  await app.clickButton('Spine');
  await app.clickButton('Dimensions');
  await app.waitForText('Estimated Page Count (from word count)', '.cover-label');
  // Seven words estimate the floor of 20 pages: 15 px, clamped to 45.
  const shown = async () => (await app.client.executeScript(shownText('.cover-panel p, .cover-editor p'), [])).join('|');
  await until(async () => /~20 pages/.test(await shown()) && /\b45px\b/.test(await shown()), 'the estimate and the clamped width');

  await pointerClick(app, `document.querySelector('input[type=number][placeholder="20"]')`);
  typeKeys(app, '1000');
  await until(async () => /\b600px\b/.test(await shown()), 'the width of 1000 pages, clamped to 600');
  assert.deepEqual(await app.client.executeScript(`return window.__proselane.editor.getState().spineDimensions`, []), { width: null, pageCount: 1000 });

  await pointerClick(app, `[...document.querySelectorAll('label')].find((l) => l.textContent.trim() === 'Override width manually')?.querySelector('input')`);
  await app.waitFor(`return document.querySelector('input[aria-label="Width"]')?.value === '600'`, 5000);
  assert.deepEqual(await app.client.executeScript(`return window.__proselane.editor.getState().spineDimensions`, []), { pageCount: 1000, width: 600 });

  await app.waitFor(`return document.querySelector('.spine-preview-box img')?.naturalWidth === 600`, 30000);
  const out = path.join(sandbox.dir, 'long-tides-spine.png');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${out}\n`);
  await app.clickButton('Download spine image to your computer');
  await until(() => existsSync(out) && readFileSync(out).length > 100, 'the exported spine');
  const spine = readPng(readFileSync(out));
  assert.deepEqual([spine.width, spine.height], [600, 2560]);
});
