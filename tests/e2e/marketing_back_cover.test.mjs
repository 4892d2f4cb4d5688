// The back-cover editor in the real window over a brief saved in the project: "From Brief" takes
// the palette's first two colours as a gradient, the front-cover source is closed without an
// approved concept, and "Download PNG" writes a 1600 × 2560 back cover that starts in the brief's
// first colour.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launchWithProject, pointerClick, until, writeTree } from './lib/app.mjs';
import { readPng } from './lib/png.mjs';

let app;
after(() => app?.close());

const PALETTE = ['#204060', '#a03020', '#e0c080', '#102030', '#f0f0f0'];
const BRIEF = {
  mood: 'salt, wind', colorPalette: PALETTE.map((hex, i) => ({ hex, role: `role ${i + 1}` })), imagery: 'A road across salt flats.',
  composition: 'Horizon low.', genreConventions: 'Quiet literary covers.', typographyDirection: 'Thin serif.', avoidElements: '', generatedAt: '2026-03-04T05:06:07.000Z',
};

function writeProject(dir) {
  writeTree(dir, {
    'project.json': JSON.stringify({
      id: 'p-salt-back', title: 'Salt Road', author: 'Ida Marr', version: '2.0',
      settings: { ai: { coverBrief: BRIEF, blurbs: { backCover: 'The road runs out where the salt begins.', retailerDescription: '', tagline: '', generatedAt: '2026-03-04T05:06:07.000Z' } } },
      structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'ch1', children: [{ type: 'scene', id: 's1', file: '001--scene.md' }] }], backMatter: [] },
    }, null, 2),
    'content/body/ch1/_meta.yaml': 'id: c1\ntitle: Shore\nsynopsis: Ida walks the salt road.\n',
    'content/body/ch1/001--scene.md': '---\nid: s1\ntitle: Dawn\n---\n\nThe road ran down to the salt flats.\n',
  });
}

const tab = (name) => `document.querySelector(${JSON.stringify(`.cover-panel button[title="${name}"]`)})`;
const button = (text) => `[...document.querySelectorAll('.cover-panel button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;

test('From Brief gives a gradient of the first two colours, and the download starts in the first', async () => {
  const opened = await launchWithProject('marketing-back', 'salt', writeProject);
  app = opened.app;
  const { sandbox, dir } = opened;

  await app.clickButton('Marketing');
  await app.clickButton('Cover Studio');
  await pointerClick(app, `[...document.querySelectorAll('.cover-mode-tabs [role=tab]')].find((t) => t.textContent === 'Back Cover')`);
  // The description starts from the stored back-cover blurb.
  await app.waitFor(`return document.querySelector('.cover-panel textarea')?.value === 'The road runs out where the salt begins.'`);

  await pointerClick(app, tab('Background Style'));
  await pointerClick(app, button('From Brief'));
  await app.waitFor(`const b = window.__proselane.editor.getState().backCoverBackground; return b?.type === 'gradient' && JSON.stringify(b.colors) === ${JSON.stringify(JSON.stringify(PALETTE.slice(0, 2)))}`, 5000);
  await app.waitForText('Bottom Color', '.cover-panel .cover-label');

  // Without an approved concept the front-cover source stays closed.
  await pointerClick(app, `[...document.querySelectorAll('.cover-panel label')].find((l) => l.textContent.trim() === 'Use image background')?.querySelector('input')`);
  const source = await app.waitFor(`const b = ${button('Front Cover')}; return b && { disabled: b.disabled, title: b.title }`, 5000);
  assert.deepEqual(source, { disabled: true, title: 'Finalize a front cover first' });
  await pointerClick(app, `[...document.querySelectorAll('.cover-panel label')].find((l) => l.textContent.trim() === 'Use image background')?.querySelector('input')`);
  await app.waitFor(`return window.__proselane.editor.getState().backCoverBackground?.bgImage?.enabled === false`, 5000);

  await app.waitFor(`return document.querySelector('.cover-editor img[alt="Back cover preview"]')?.naturalWidth === 1600`, 30000);
  const out = path.join(sandbox.dir, 'salt-road-back-cover.png');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${out}\n`);
  await app.clickButton('Download back cover image to your computer');
  await until(() => existsSync(out) && readFileSync(out).length > 100, 'the exported back cover');
  const png = readPng(readFileSync(out));
  assert.deepEqual([png.width, png.height], [1600, 2560]);
  const first = [0x20, 0x40, 0x60];
  for (const [i, v] of first.entries()) assert.ok(Math.abs(png.first[i] - v) <= 3, `pixel ${png.first} is the brief's first colour`);
});
