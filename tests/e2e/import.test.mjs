// Manuscript import in the real window: a DOCX made by pandoc goes through the import
// dialog and the summary into a new project with its parts, chapters and scene breaks.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('import');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });

// Word files mark scene breaks with text, so the break is escaped for pandoc.
const markdown = `# Part One: Arrival

# Chapter 1: The Harbour

The boat came in at dawn, and *nobody* was waiting on the quay.

\\* \\* \\*

By noon the rain had stopped.

# Chapter 2: The Inn

She took the room above the kitchen.
`;

test('a DOCX becomes a project with its part, chapters and scene breaks', async () => {
  const md = path.join(sandbox.dir, 'harbour.md');
  const docx = path.join(sandbox.dir, 'harbour.docx');
  writeFileSync(md, markdown);
  execFileSync('pandoc', [md, '-f', 'markdown', '-o', docx]);

  app = await launch('import', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  const r = await app.invoke('test_activate_menu_item', { id: 'import_manuscript' });
  assert.deepEqual(r, { ok: true, value: null });
  await app.waitForText('Import Manuscript', 'h2');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${docx}\n`);
  await app.waitFor(`return document.querySelectorAll('.import-mode-choice').length === 2`);
  await app.client.executeScript(`document.querySelectorAll('.import-mode-choice')[1].click(); return true;`, []);
  await app.waitForText('Import Summary', 'h2');
  const field = await app.client.findElement('css selector', '#import-project-name');
  const id = field['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(field)[0];
  await app.client.elementClear(id);
  await app.client.elementSendKeys(id, 'Harbour Days');

  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await app.clickButton('Create Project');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !!p.projectHandle && !!p.lastSavedAt && !p.isCreatingProject`);

  const shape = await app.client.executeScript(`const e = window.__proselane.editor.getState();
    return { parts: e.parts.map((p) => p.title),
             chapters: e.chapters.map((c) => ({ title: c.title, scenes: e.getScenesByChapter(c.id).length })),
             first: e.getScenesByChapter(e.chapters[0].id)[0].content };`, []);
  assert.deepEqual(shape.parts, ['Arrival']);
  assert.deepEqual(shape.chapters.map((c) => c.scenes), [2, 1]);
  assert.deepEqual(shape.chapters.map((c) => c.title), ['The Harbour', 'The Inn']);
  assert.match(shape.first, /<em>nobody<\/em>/);
  const handle = await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle;`, []);
  assert.ok(existsSync(path.join(handle, 'project.json')));
});
