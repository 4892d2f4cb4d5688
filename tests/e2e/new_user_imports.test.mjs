// Imports as a new user makes them, in the real window: a DOCX whose scene breaks are
// horizontal rules (pandoc writes `* * *` so), and an EPUB with a title page. Fixtures by pandoc.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('new-user-imports');
const books = path.join(sandbox.dir, 'books');
mkdirSync(books, { recursive: true });

const manuscript = `---
title: The Lighthouse Keeper
author: Mara Quill
---

# Chapter 1: Arrival

The boat came in at dawn.

* * *

By noon the rain had stopped.

# Chapter 2: Storm

The lamp went out.

# Chapter 3: Calm

The sea lay flat.
`;

function pandoc(args) {
  try {
    execFileSync('pandoc', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    if (e.code === 'ENOENT') throw new Error('pandoc is not installed (Debian package pandoc); it makes the fixtures');
    throw e;
  }
}

// Runs one file through Import Manuscript and the summary into a new project; gives the summary's
// suggested name and the project's shape.
async function importFile(file, folderName, name) {
  const r = await app.invoke('test_activate_menu_item', { id: 'import_manuscript' });
  assert.deepEqual(r, { ok: true, value: null });
  await app.waitForText('Import Manuscript', 'h2');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await app.waitFor(`return document.querySelectorAll('.import-mode-choice').length === 2`);
  await pointerClick(app, `document.querySelectorAll('.import-mode-choice')[1]`);
  const before = await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle;`, []);
  await app.waitForText('Import Summary', 'h2');
  const suggested = await app.client.executeScript(`return document.querySelector('#import-project-name').value;`, []);
  if (name) {
    const field = await app.client.findElement('css selector', '#import-project-name');
    const id = field['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(field)[0];
    await app.client.elementClear(id);
    await app.client.elementSendKeys(id, name);
  }
  const container = path.join(books, folderName);
  mkdirSync(container, { recursive: true });
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await app.clickButton('Create Project');
  await app.waitFor(`const p = window.__proselane.persistence.getState();
    return !!p.projectHandle && p.projectHandle !== ${JSON.stringify(before)} && !!p.lastSavedAt && !p.isCreatingProject`).catch(async (e) => {
    await app.screenshot(`new-user-imports-${folderName}-failed.png`);
    const shown = await app.client.executeScript(`return [document.querySelector('[role=dialog]')?.innerText ?? '', window.__proselane.persistence.getState().projectHandle]`, []);
    throw new Error(`${e.message} (shown: ${JSON.stringify(shown)})`);
  });
  const shape = await app.client.executeScript(`const e = window.__proselane.editor.getState();
    return { chapters: e.chapters.map((c) => ({ title: c.title, scenes: e.getScenesByChapter(c.id).map((s) => s.content) })),
             front: e.frontMatter.map((s) => s.type) };`, []);
  return { suggested, ...shape };
}

test('a DOCX with rule paragraphs and an EPUB with a title page import as the author wrote them', async () => {
  const md = path.join(sandbox.dir, 'keeper.md');
  const docx = path.join(sandbox.dir, 'keeper.docx');
  const epub = path.join(sandbox.dir, 'keeper.epub');
  writeFileSync(md, manuscript);
  pandoc([md, '-f', 'markdown', '-t', 'epub3', '-o', epub]);
  // The Word file without the book's metadata, so that its title page is not in the way.
  const body = path.join(sandbox.dir, 'keeper-body.md');
  writeFileSync(body, manuscript.replace(/^---[\s\S]*?---\n/, ''));
  pandoc([body, '-f', 'markdown', '-o', docx]);

  app = await launch('new-user-imports', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');

  const word = await importFile(docx, 'from-word', 'Keeper Draft');
  assert.deepEqual(word.chapters.map((c) => c.title), ['Arrival', 'Storm', 'Calm']);
  assert.deepEqual(word.chapters[0].scenes, ['<p>The boat came in at dawn.</p>', '<p>By noon the rain had stopped.</p>']);

  const book = await importFile(epub, 'from-epub');
  assert.equal(book.suggested, 'The Lighthouse Keeper');
  assert.deepEqual(book.chapters.map((c) => c.title), ['Arrival', 'Storm', 'Calm']);
  assert.deepEqual(book.front, ['title-page']);
  const name = await app.client.executeScript(`return window.__proselane.editor.getState().projectTitle;`, []);
  assert.equal(name, 'The Lighthouse Keeper');
  await app.screenshot('new-user-imports.png');
});
