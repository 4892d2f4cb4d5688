// What the window shows of a book's numbers and names: every word count with the same digit
// grouping, wherever it stands; a folder opened through Open Project listed under its book's
// title in Recent Projects; a Word manuscript imported under the document's title, with a
// number-led heading kept as the chapter's title after its number.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, appendFileSync as append } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, openProjectFolder, waitForSavedProject, writeChapterProject } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const click = async (a, using, value) => a.client.elementClick(elementId(await a.client.findElement(using, value)));
// The renderings of 1234 in the window other than the locale's own ("1,234" in English, "1234"
// where the locale groups nothing).
const otherwise = `const own = (1234).toLocaleString();
  return ['1234', '1,234', '1.234', '1 234', '1\u00a0234', '1\u202f234'].filter((t) => t !== own && document.body.innerText.includes(t))`;

test('word counts are grouped alike everywhere, and Recent Projects names the book', async () => {
  const sandbox = makeSandbox('counts-titles');
  const dir = path.join(sandbox.dir, 'books', 'kettle');
  const long = Array.from({ length: 1234 }, (_, i) => (i % 9 === 0 ? 'tide' : 'word')).join(' ');
  writeChapterProject(dir, { id: 'p-kettle', title: 'The Kettle Road', chapter: { id: 'c1', dir: 'road', title: 'Road' }, scenes: [['s1', '001--road.md', 'Road', long]] });
  app = await launch('counts-titles', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');
  const own = await app.client.executeScript(`return (1234).toLocaleString()`, []);
  await app.waitFor(`return document.body.innerText.includes(${JSON.stringify(`${own} words`)})`);
  assert.deepEqual(await app.client.executeScript(otherwise, []), []);

  // The scene board's badges.
  await app.client.executeScript(`window.__proselane.editor.getState().navigateToView('cards')`, []);
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Scenes')`);
  await click(app, 'xpath', `//button[normalize-space(.)='Scenes']`);
  await app.waitFor(`return !!document.querySelector('[data-testid="scene-card"]')`);
  await app.waitFor(`return document.querySelector('[data-testid="scene-card"]').innerText.includes(${JSON.stringify(`${own}w`)})`);
  assert.deepEqual(await app.client.executeScript(otherwise, []), []);

  await menu(app, 'close_project');
  await app.waitFor(`return !!document.querySelector('.recent-project-title')`);
  const titles = await app.client.executeScript(`return [...document.querySelectorAll('.recent-project-title')].map((e) => e.textContent)`, []);
  assert.deepEqual(titles, ['The Kettle Road']);
});

test('a Word manuscript comes in under its title, its number-led headings as chapter titles', async () => {
  const sandbox = app.sandbox;
  const source = path.join(sandbox.dir, 'salt.md');
  const docx = path.join(sandbox.dir, 'salt.docx');
  writeFileSync(source, '# One: The Light\n\nThe lamp was lit at dusk.\n\n# Two: The Dark\n\nIt went out before dawn.\n');
  try {
    execFileSync('pandoc', [source, '-f', 'markdown', '--metadata', 'title=Salt Harbour', '-o', docx], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    throw new Error(e.code === 'ENOENT' ? 'pandoc is missing (scripts/setup installs it); it makes the Word fixture' : `pandoc failed: ${e}`);
  }
  const container = path.join(sandbox.dir, 'imported');
  mkdirSync(container, { recursive: true });
  await menu(app, 'import_manuscript');
  await app.waitForText('Import Manuscript', 'h2');
  append(sandbox.env.PROSELANE_TEST_DIALOGS, `${docx}\n`);
  await app.waitFor(`return document.querySelectorAll('.import-mode-choice').length === 2`);
  await app.client.elementClick(elementId((await app.client.findElements('css selector', '.import-mode-choice'))[1]));
  await app.waitForText('Import Summary', 'h2');
  assert.equal(await app.client.executeScript(`return document.querySelector('#import-project-name').value`, []), 'Salt Harbour');
  append(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await click(app, 'css selector', 'button[aria-label="Browse for folder"]');
  await app.waitFor(`return document.querySelector('.project-location')?.title.startsWith(${JSON.stringify(container)})`);
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await click(app, 'xpath', `//button[normalize-space(.)='Create Project']`);
  await waitForSavedProject(app, `!!p.projectHandle && !!p.lastSavedAt && !p.isCreatingProject`);
  assert.equal(await app.client.executeScript(`return window.__proselane.editor.getState().projectTitle`, []), 'Salt Harbour');
  assert.deepEqual(await app.client.executeScript(`return window.__proselane.editor.getState().chapters.map((c) => c.title)`, []), ['The Light', 'The Dark']);
  await app.waitFor(`return document.body.innerText.includes('The Light') && !document.body.innerText.includes('One: The Light')`);
});
