// Manuscript import in the real window: a DOCX made by pandoc goes through the import
// dialog and the summary into a new project with its parts, chapters and scene breaks.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { importAsProject, launch, makeSandbox } from './lib/app.mjs';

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
  await importAsProject(app, docx, 'Harbour Days', container);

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
