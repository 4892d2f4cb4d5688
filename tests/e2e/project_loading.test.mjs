// Opening a project in the real window: a scene that a damaged project.json lists twice in a
// chapter other than the one opened first shows once, and every open adds its row to
// reference/load-timings.json.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, openProjectFolder, until, writeTree } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('project-loading');
const dir = path.join(sandbox.dir, 'books', 'three-rivers');
const chapter = (n, title, scenes) => ({
  entry: { type: 'chapter', id: `c${n}`, dir: `ch-${n}`, children: scenes.map(([id, file]) => ({ type: 'scene', id, file })) },
  files: {
    [`content/body/ch-${n}/_meta.yaml`]: `id: c${n}\ntitle: ${title}\n`,
    ...Object.fromEntries(scenes.map(([id, file, text]) => [`content/body/ch-${n}/${file}`, `---\nid: ${id}\ntitle: ${text.split(' ')[0]}\n---\n\n${text}\n`])),
  },
});
const chapters = [
  chapter(1, 'Source', [['s1', '001--spring.md', 'Spring water rose.']]),
  chapter(2, 'Bend', [['s2', '001--bend.md', 'Bend of the river.']]),
  // The manifest lists the ford twice.
  chapter(3, 'Delta', [['s3', '001--ford.md', 'Ford at dusk.'], ['s3', '001--ford.md', 'Ford at dusk.'], ['s4', '002--sea.md', 'Sea beyond.']]),
];
writeTree(dir, {
  'project.json': JSON.stringify({ id: 'p-rivers', title: 'Three Rivers', version: '2.0', settings: {}, structure: { frontMatter: [], body: chapters.map((c) => c.entry), backMatter: [] } }, null, 2),
  ...Object.assign({}, ...chapters.map((c) => c.files)),
});
const timingsFile = path.join(dir, 'reference', 'load-timings.json');
const timingRows = () => (existsSync(timingsFile) ? JSON.parse(readFileSync(timingsFile, 'utf8')) : []);

test('a scene listed twice in the third chapter shows once', async () => {
  app = await launch('project-loading', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !!p.lastSavedAt && !p.loadingChapters && window.__proselane.editor.getState().chapters.length === 3`);
  // The third chapter, opened in the tree through the pointer.
  await app.waitFor(`return [...document.querySelectorAll('[data-testid="tree-chapter"]')].some((r) => r.textContent.includes('Delta'))`);
  const rows = await app.client.findElements('xpath', `//*[@data-testid="tree-chapter"][contains(normalize-space(.), 'Delta')]`);
  await app.client.elementClick(elementId(rows[0]));
  await app.waitFor(`return window.__proselane.editor.getState().activeChapterId === 'c3' && document.querySelectorAll('[data-testid="tree-scene"]').length > 0`);
  const scenes = await app.client.executeScript(`return [...document.querySelectorAll('[data-testid="tree-scene"]')].map((r) => r.textContent.trim())`, []);
  assert.equal(scenes.length, 2, `the Delta chapter's scenes: ${JSON.stringify(scenes)}`);
  assert.equal(scenes.filter((s) => s.includes('Ford')).length, 1, `the ford once: ${JSON.stringify(scenes)}`);
  const inStore = await app.client.executeScript(`return window.__proselane.editor.getState().scenes.map((s) => s.id)`, []);
  assert.deepEqual(inStore, ['s1', 's2', 's3', 's4']);
});

test('three opens leave three rows in reference/load-timings.json', async () => {
  await until(() => timingRows().length === 1, 'the first open\'s timings');
  for (const n of [2, 3]) {
    appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
    await menu(app, 'open_project');
    await until(() => timingRows().length === n, `the timings of open ${n}`);
  }
  const rows = timingRows();
  assert.equal(rows.length, 3);
  assert.equal(new Set(rows.map((r) => r.loadId)).size, 3);
  for (const row of rows) {
    assert.match(row.loadId, /^[A-Za-z0-9_-]{21}$/);
    assert.equal(row.sceneCount, 4);
    assert.equal(row.chapterCount, 3);
    assert.equal(typeof row.totalSync, 'number');
    assert.equal(typeof row.readProjectJson, 'number');
    assert.equal(row.loadNewFormat_diag.chapterCount, 3);
    assert.ok(!Number.isNaN(Date.parse(row.timestamp)));
  }
  // Pretty JSON, two spaces.
  assert.match(readFileSync(timingsFile, 'utf8'), /^\[\n {2}\{\n {4}"loadId"/);
});
