// The front cover from the author's own picture in the real window, without any AI: the picture is
// copied into the project, the preview is composed, "Use as EPUB cover" saves the final cover,
// and a change of the settings while the switch is on saves it again.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launchWithProject, pointerClick, until, writeTree } from './lib/app.mjs';
import { readPng, solidPng } from './lib/png.mjs';

let app;
after(() => app?.close());

const TEAL = [20, 140, 150];

function writeProject(dir) {
  writeTree(dir, {
    'project.json': JSON.stringify({
      id: 'p-salt', title: 'Salt Road', author: 'Ida Marr', version: '2.0', settings: {},
      structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'ch1', children: [{ type: 'scene', id: 's1', file: '001--scene.md' }] }], backMatter: [] },
    }, null, 2),
    'content/body/ch1/_meta.yaml': 'id: c1\ntitle: Shore\n',
    'content/body/ch1/001--scene.md': '---\nid: s1\ntitle: Dawn\n---\n\nThe road ran down to the salt flats.\n',
  });
}

const finalCover = (dir) => path.join(dir, 'assets', 'covers', 'final-cover.png');
const checkbox = (label) => `[...document.querySelectorAll('label')].find((l) => l.textContent.trim() === ${JSON.stringify(label)})?.querySelector('input[type=checkbox]')`;

test('an own picture becomes the EPUB cover and is saved again when a setting changes', async () => {
  const pictureIn = (sandbox) => path.join(sandbox.dir, 'Shore Photo.PNG');
  const opened = await launchWithProject('marketing-front', 'salt', (dir, sandbox) => {
    writeProject(dir);
    writeFileSync(pictureIn(sandbox), solidPng(100, 175, TEAL));
  });
  app = opened.app;
  const { sandbox, dir } = opened;
  const picture = pictureIn(sandbox);

  await app.clickButton('Marketing');
  await app.clickButton('Cover Studio');
  await pointerClick(app, `[...document.querySelectorAll('.cover-mode-tabs [role=tab]')].find((t) => t.textContent === 'Front Cover')`);
  await app.waitForText('Upload a custom image or select an AI concept on the Concepts tab.', 'p');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${picture}\n`);
  await app.clickButton('Upload Image');
  await app.waitFor(`return window.__proselane.editor.getState().coverOverlaySettings?.customCoverImage === 'assets/covers/custom-front-cover.png'`, 15000);
  assert.deepEqual(readFileSync(path.join(dir, 'assets', 'covers', 'custom-front-cover.png')), readFileSync(picture));
  await app.waitFor(`return document.querySelector('.cover-preview-box img')?.naturalWidth === 1600`, 30000);

  await pointerClick(app, checkbox('Use as EPUB cover'));
  await app.waitFor(`return window.__proselane.editor.getState().epubCoverSaved === true`, 30000);
  const first = readPng(readFileSync(finalCover(dir)));
  assert.deepEqual([first.width, first.height], [1600, 2560]);
  // The top-left corner lies outside every text: the picture's own colour, stretched.
  for (const [i, v] of TEAL.entries()) assert.ok(Math.abs(first.first[i] - v) <= 2, `pixel ${first.first} is the picture's colour`);

  // A colour wash switched on while the switch is on: the cover is saved again, darker.
  await pointerClick(app, `document.querySelector('.cover-panel button[title="Background Style"]')`);
  await pointerClick(app, checkbox('Color overlay'));
  const again = await until(() => {
    if (!existsSync(finalCover(dir))) return null;
    const png = readPng(readFileSync(finalCover(dir)));
    return png.first[1] < TEAL[1] - 20 ? png : null;
  }, 'the final cover saved again with the wash');
  // 30 % black over the picture.
  for (const [i, v] of TEAL.entries()) assert.ok(Math.abs(again.first[i] - Math.round(v * 0.7)) <= 3, `pixel ${again.first} is the washed colour`);

  // Switching off keeps the file and only clears the flag.
  await pointerClick(app, checkbox('Use as EPUB cover'));
  await app.waitFor(`return window.__proselane.editor.getState().epubCoverSaved === false`, 5000);
  assert.ok(existsSync(finalCover(dir)));
});
