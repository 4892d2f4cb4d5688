// A series of two books in the real window: opened from its folder, the other book chosen from
// the app bar's book switcher, typed into, and each book's title and manuscript kept after the
// program starts again.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { caretAtEnd, launch, makeSandbox, menu, openProjectFolder, pointerClickButton, writeChapterProject, writeTree } from './lib/app.mjs';
import { typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('series');
const saga = path.join(sandbox.dir, 'books', 'tidewater');
writeChapterProject(path.join(saga, 'books', 'salt-road'), {
  id: 'p-salt', title: 'Salt Road', chapter: { id: 'c-salt', dir: 'the-shore', title: 'The Shore' },
  scenes: [['s-salt', '001--gulls.md', 'Gulls', 'Gulls wheeled over the salt flats.']],
});
writeChapterProject(path.join(saga, 'books', 'ash-harbour'), {
  id: 'p-ash', title: 'Ash Harbour', chapter: { id: 'c-ash', dir: 'the-quay', title: 'The Quay' },
  scenes: [['s-ash', '001--lanterns.md', 'Lanterns', 'Lanterns burned along the quay.']],
});
writeTree(saga, {
  'series.json': JSON.stringify({
    id: 'series-tide', title: 'The Tidewater Saga', activeBookId: 'b-salt',
    books: [
      { id: 'b-ash', title: 'Ash Harbour', dirname: 'ash-harbour', order: 1 },
      { id: 'b-salt', title: 'Salt Road', dirname: 'salt-road', order: 0 },
    ],
  }, null, 2),
  'reference/characters/mara.json': JSON.stringify({ id: 'ch-mara', type: 'character', name: 'Mara Vell', scope: 'series' }, null, 2),
});

// What the window shows: the app bar's series and book titles, the open scene's text, and the
// characters of the open book.
const shown = (a) => a.client.executeScript(
  `return {
     series: document.querySelector('.appbar-series')?.textContent ?? null,
     book: document.querySelector('button[title="Switch book"]')?.textContent ?? null,
     text: document.querySelector('.ProseMirror')?.textContent ?? null,
     characters: window.__proselane.characters?.getState().characters.map((c) => c.name) ?? null,
   }`, []);

// Opens the switcher under the book title and chooses a book, both through the pointer.
async function chooseBook(a, title) {
  await pointerClickButton(a, 'Switch book');
  await a.waitFor(`return document.querySelectorAll('.series-book').length === 2`);
  const rows = await a.client.executeScript(`return [...document.querySelectorAll('.series-book')].map((b) => [b.textContent, b.classList.contains('series-book-active')])`, []);
  assert.deepEqual(rows.map((r) => r[0]), ['Salt Road', 'Ash Harbour'], 'the books in their order');
  await pointerClickButton(a, title);
}

const sceneFile = (book, chapter, file) => readFileSync(path.join(saga, 'books', book, 'content', 'body', chapter, file), 'utf8');
const activeBook = () => JSON.parse(readFileSync(path.join(saga, 'series.json'), 'utf8')).activeBookId;

test('the app bar switches between the books of a series, and what is typed is kept', async () => {
  app = await launch('series', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, saga, 's-salt');
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent.includes('Gulls wheeled')`);
  let now = await shown(app);
  assert.equal(now.series, 'The Tidewater Saga');
  assert.equal(now.book, 'Salt Road');

  await chooseBook(app, 'Ash Harbour');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's-ash' && document.querySelector('.ProseMirror')?.textContent.includes('Lanterns burned')`);
  await app.waitFor(`return !document.querySelector('.series-book')`);
  now = await shown(app);
  assert.equal(now.book, 'Ash Harbour');
  assert.ok(!now.text.includes('Gulls'), 'the other book\'s text is gone');
  assert.equal(activeBook(), 'b-ash');
  // The shared character joins the second book once its records are in.
  await app.waitFor(`return window.__proselane.characters.getState().characters.some((c) => c.name === 'Mara Vell' && c.scope === 'series')`);

  await caretAtEnd(app);
  typeKeys(app, ' The tide turned.');
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent.includes('The tide turned.')`);

  // Back to the first book: the second is saved on the way.
  await chooseBook(app, 'Salt Road');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's-salt' && document.querySelector('.ProseMirror')?.textContent.includes('Gulls wheeled')`);
  assert.equal((await shown(app)).book, 'Salt Road');
  assert.match(sceneFile('ash-harbour', 'the-quay', '001--lanterns.md'), /Lanterns burned along the quay\. The tide turned\./);
  assert.equal(activeBook(), 'b-salt');

  await chooseBook(app, 'Ash Harbour');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's-ash' && document.querySelector('.ProseMirror')?.textContent.includes('The tide turned.')`);
  assert.equal(activeBook(), 'b-ash');
  await app.quit();
});

test('after a restart the series opens the book last chosen, and each book still holds its text', async () => {
  app = await launch('series', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  // The start screen now lists the series among the recent projects; it opens through Open Project.
  await app.waitFor(`return !!window.__proselane && !!document.querySelector('.appbar')`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${saga}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's-ash'`);
  await app.waitFor(`return document.querySelector('.ProseMirror')?.textContent.includes('Lanterns burned along the quay. The tide turned.')`);
  let now = await shown(app);
  assert.deepEqual([now.series, now.book], ['The Tidewater Saga', 'Ash Harbour']);

  await chooseBook(app, 'Salt Road');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's-salt' && document.querySelector('.ProseMirror')?.textContent.includes('Gulls wheeled over the salt flats.')`);
  now = await shown(app);
  assert.equal(now.book, 'Salt Road');
  assert.ok(!now.text.includes('tide turned'));
});
