// A novel imported as one file without headings is one very large scene. A 5 MB scene opens in
// the editor, and what is typed into it with real keys is saved to its file whole; a scene over
// 50 MB (counted in bytes, as the message says) is named with how to split it, and its file stays
// byte for byte as it was while the rest of the project is edited and saved.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { appendFileSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { caretAtEnd, launch, makeSandbox, menu, saveFromMenu, writeChapterProject } from './lib/app.mjs';
import { typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('large-scene');
const books = path.join(sandbox.dir, 'books');
const MB = 1024 * 1024;
const LAST = 'The last line of the long scene.';

/** Numbered paragraphs of plain prose, about `bytes` long in all. */
function prose(bytes, sentence = 'The rain kept falling on the orchard and nobody came to pick the apples that year.') {
  const paragraphs = [];
  for (let i = 0, size = 0; size < bytes; i++) {
    const p = `Paragraph ${i + 1}: ${sentence}`;
    paragraphs.push(p);
    size += Buffer.byteLength(p) + 2;
  }
  return paragraphs.join('\n\n');
}

const digest = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

async function openThroughDialog(dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
}

// The open scene's last paragraph (reading the whole text of a long scene in each poll would hold the page).
const lastParagraph = `(document.querySelector('[data-editor-scroll] .ProseMirror')?.lastElementChild?.textContent ?? '')`;

test('a 5 MB scene opens, and the words typed into it with real keys are saved to its file whole', async (t) => {
  app = await launch('large-scene', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  const body = `${prose(5 * MB)}\n\n${LAST}`;
  const dir = path.join(books, 'one-long-scene');
  writeChapterProject(dir, { id: 'p-long', title: 'One Long Scene', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--novel.md', 'Novel', body]] });
  const file = path.join(dir, 'content/body/novel/001--novel.md');
  assert.ok(statSync(file).size > 5 * MB);

  const start = Date.now();
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(LAST)}`, 120_000);
  t.diagnostic(`shown after ${Date.now() - start} ms`);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isOpeningProject && !p.loadingChapters`, 60_000);
  assert.deepEqual(await app.client.executeScript('return window.__proselane.persistence.getState().loadWarnings', []), []);

  const typed = ' The harbour lights came on, one by one.';
  await caretAtEnd(app);
  typeKeys(app, typed);
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(LAST + typed)}`, 120_000);
  await saveFromMenu(app);

  const [, header, savedBody] = /^---\n([\s\S]*?)\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'));
  assert.match(header, /^id: s1\ntitle: Novel\n/);
  assert.ok(savedBody === `${body}${typed}\n`, 'the saved scene is the whole text with the typed words at its end');
});

test('a scene over 50 MB in UTF-8 is named with how to split it, and stays byte for byte while the rest is edited and saved', async () => {
  // 46 million characters, 52 MB: two euro signs of three bytes each in every sentence.
  const big = prose(52 * MB, 'Le prix était de 12 €, et pas de 13 € comme on le disait.');
  const dir = path.join(books, 'too-long');
  writeChapterProject(dir, { id: 'p-too-long', title: 'Too Long', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--start.md', 'Start', 'It began in the spring.'], ['s2', '002--rest.md', 'Rest', big]] });
  const file = path.join(dir, 'content/body/novel/002--rest.md');
  assert.ok(readFileSync(file, 'utf8').length < 50 * MB && statSync(file).size > 50 * MB, 'fewer characters than 50 MB, more bytes');
  const before = digest(file);
  const manifestBefore = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));

  await openThroughDialog(dir);
  const notice = `document.querySelector('[role="alertdialog"][aria-label="Parts of this project were left out"]')`;
  const words = 'The scene file “novel/002--rest.md” could not be read (it is too large: 52.0 MB, larger than the 50.0 MB a scene or section may have. To edit its text, split a copy of the file in a text editor into files of less than 50.0 MB each and bring them in together with Import Manuscript, where each “# ” heading starts a chapter and each “* * *” line a scene).';
  await app.waitFor(`return ${notice}?.textContent.includes(${JSON.stringify(words)})`, 120_000).catch(async (e) => {
    const shown = await app.client.executeScript(`return document.querySelector('[role="alertdialog"]')?.textContent ?? null`, []).catch(() => null);
    throw new Error(`${e.message} (shown: ${shown})`);
  });
  await app.clickButton('OK');
  await app.waitFor(`return !${notice}`);

  // The scene that opened is edited with real keys and the project saved.
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
  await caretAtEnd(app);
  typeKeys(app, ' Then summer came.');
  await app.waitFor(`return ${lastParagraph} === 'It began in the spring. Then summer came.'`);
  await saveFromMenu(app);
  assert.match(readFileSync(path.join(dir, 'content/body/novel/001--start.md'), 'utf8'), /It began in the spring\. Then summer came\.\n$/);

  assert.equal(digest(file), before, 'the large scene file is unchanged');
  const manifest = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));
  // (The save may hold the chapter in a part of its own.)
  const chapter = (m) => m.structure.body.flatMap((entry) => entry.children?.some((c) => c.type === 'chapter') ? entry.children : [entry]).find((c) => c.id === 'c1');
  assert.deepEqual(chapter(manifest).children, chapter(manifestBefore).children, 'the large scene stays listed in its place');
});
