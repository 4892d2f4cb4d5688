// Broken and very large project files in the real window. A project.json that cannot be read
// whole (a member of the wrong kind, a newer format) opens nothing and is never written; a scene or
// chapter file that cannot be read, or is too large for the editor (a scene over 50 MB), is named in
// the notice and stays on disk byte for byte while the rest of the project is edited and saved; a
// 1 MB scene opens.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, until } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('large-files');
const books = path.join(sandbox.dir, 'books');
const MB = 1024 * 1024;

const prose = (bytes) => {
  const paragraph = 'The rain kept falling on the orchard and nobody came to pick the apples that year.';
  return Array(Math.ceil(bytes / (paragraph.length + 2))).fill(paragraph).join('\n\n');
};

/**
 * A project of two chapters of one scene each; `manifest` changes project.json, `files` replaces
 * files by their path in the folder. The project opens on the second chapter's scene.
 */
function writeProject(name, { manifest = (m) => m, files = {} } = {}) {
  const dir = path.join(books, name);
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const m = {
    id: `p-${name}`, title: name, version: '2.0', settings: { ai: { mode: 'passive' }, activeChapterId: 'c2', activeSceneId: 's2' },
    structure: {
      frontMatter: [],
      body: [
        { type: 'chapter', id: 'c1', dir: 'arrival', children: [{ type: 'scene', id: 's1', file: '001--dawn.md' }] },
        { type: 'chapter', id: 'c2', dir: 'departure', children: [{ type: 'scene', id: 's2', file: '001--noon.md' }] },
      ],
      backMatter: [],
    },
  };
  put('project.json', JSON.stringify(manifest(m), null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\nstatus: draft\n');
  put('content/body/arrival/001--dawn.md', '---\nid: s1\ntitle: Dawn\nstatus: draft\n---\n\nSnow fell on the harbour.\n');
  put('content/body/departure/_meta.yaml', 'id: c2\ntitle: Departure\nstatus: draft\n');
  put('content/body/departure/001--noon.md', '---\nid: s2\ntitle: Noon\nstatus: draft\n---\n\nThe ship left at noon.\n');
  for (const [rel, text] of Object.entries(files)) put(rel, text);
  return dir;
}

/**
 * Every file below the folder with a digest of its bytes (and its time, when `times`); the lock
 * the program holds on an open project is its own, not the author's.
 */
function snapshot(dir, times = false) {
  const out = new Map();
  for (const f of readdirSync(dir, { recursive: true }).map(String).sort()) {
    if (f === 'proselane-lock.json') continue;
    const st = statSync(path.join(dir, f));
    if (st.isDirectory()) continue;
    out.set(f, `${createHash('sha256').update(readFileSync(path.join(dir, f))).digest('hex')}${times ? ` ${st.mtimeMs}` : ''}`);
  }
  return out;
}

async function openThroughDialog(a, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
}

const notice = (title) => `document.querySelector('[role="alertdialog"][aria-label="${title}"]')`;
const REFUSED = 'The project could not be opened';
const LEFT_OUT = 'Parts of this project were left out';

/** Opens the folder and waits until the notice `title` shows `words`; the time it took, in ms. */
async function openAndWaitForNotice(dir, title, words) {
  const start = Date.now();
  await openThroughDialog(app, dir);
  // The notice starts each item with a capital letter.
  await app.waitFor(`return ${notice(title)}?.textContent.toLowerCase().includes(${JSON.stringify(words.toLowerCase())})`).catch(async (e) => {
    const shown = await app.client.executeScript(`return document.querySelector('[role="alertdialog"]')?.textContent ?? null`, []).catch(() => null);
    throw new Error(`${e.message} (shown: ${shown})`);
  });
  const took = Date.now() - start;
  await app.clickButton('OK');
  await app.waitFor(`return !${notice(title)}`);
  return took;
}

/** Changes the first scene and saves through the menu; waits until its file holds the change. */
async function editAndSave(dir, text) {
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(dir)} && !p.isOpeningProject && !p.loadingChapters`);
  await app.client.executeScript(`window.__proselane.persistence.setState({ autosaveEnabled: false });
    window.__proselane.editor.getState().updateSceneContent('s1', arguments[0], 3); return true`, [`<p>${text}</p>`]);
  await menu(app, 'save');
  await until(() => readFileSync(path.join(dir, 'content/body/arrival/001--dawn.md'), 'utf8').includes(text), `${text} on disk`);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isSaving && !window.__proselane.editor.getState().isDirty`);
}

const refused = [
  ['structure is a text', { manifest: (m) => ({ ...m, structure: 'abc' }) }, 'cannot be read whole (“structure” should be an object but is a text)'],
  ['the body is an object', { manifest: (m) => (m.structure.body = {}, m) }, '“structure.body” should be a list but is an object'],
  ['the title is a number', { manifest: (m) => ({ ...m, title: 5 }) }, '“title” should be a text but is a number'],
  ["a chapter's children are a text", { manifest: (m) => (m.structure.body[0].children = 'x', m) }, '“structure.body[0].children” should be a list but is a text'],
  ['a newer format version', { manifest: (m) => ({ ...m, version: '99.0' }) }, 'is of format version 99.0, made by a newer version of Proselane'],
];

const leftOut = [
  ['a scene header without its closing line', { files: { 'content/body/departure/001--noon.md': '---\nid: s2\ntitle: Noon\n\nThe ship left at noon.\n' } },
    'content/body/departure/001--noon.md', 'the scene file “departure/001--noon.md” could not be read (its header has no closing “---” line)'],
  ['a scene header of many YAML aliases', { files: { 'content/body/departure/001--noon.md': `---\nid: s2\ntitle: Noon\na: &a [x, x, x, x, x, x, x, x, x, x]\n${Array.from({ length: 8 }, (_, i) => `b${i}: &b${i} [${Array(10).fill(i === 0 ? '*a' : `*b${i - 1}`).join(', ')}]`).join('\n')}\n---\n\nThe ship left.\n` } },
    'content/body/departure/001--noon.md', 'its header uses more YAML aliases'],
  ['chapter details that are not YAML', { files: { 'content/body/departure/_meta.yaml': 'id: c2\ntitle: [Departure\n' } },
    'content/body/departure/_meta.yaml', 'the chapter details “departure/_meta.yaml” could not be read (it is not valid YAML'],
  ['a 51 MB scene', { files: { 'content/body/departure/001--noon.md': `---\nid: s2\ntitle: Noon\n---\n\n${prose(51 * MB)}\n` } },
    'content/body/departure/001--noon.md', 'the scene file “departure/001--noon.md” could not be read (it is too large: 51.0 MB, larger than the 50.0 MB a scene or section may have. To edit its text, split a copy of the file in a text editor into files of less than 50.0 MB each and bring them in together with Import Manuscript'],
  // Larger than the shell reads a text file at all.
  ['a 70 MB scene', { files: { 'content/body/departure/001--noon.md': `---\nid: s2\ntitle: Noon\n---\n\n${prose(70 * MB)}\n` } },
    'content/body/departure/001--noon.md', 'the scene file “departure/001--noon.md” could not be read (it is too large: larger than the 50.0 MB a scene or section may have. To edit its text, split a copy'],
  ['a 20 MB chapter title', { files: { 'content/body/departure/_meta.yaml': `id: c2\ntitle: ${'Departure '.repeat(2 * MB)}\nstatus: draft\n` } },
    'content/body/departure/_meta.yaml', 'the chapter details “departure/_meta.yaml” could not be read (it is too large: 20.0 MB'],
];

test('project files that cannot be read whole open nothing, and nothing is written into their folders', async (t) => {
  app = await launch('large-files', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  const folders = [];
  for (const [name, change, words] of refused) {
    const dir = writeProject(name.replace(/\W+/g, '-'), change);
    const before = snapshot(dir, true);
    const took = await openAndWaitForNotice(dir, REFUSED, words);
    t.diagnostic(`${name}: refused after ${took} ms`);
    assert.equal(await app.client.executeScript('return window.__proselane.persistence.getState().projectHandle', []), null);
    await menu(app, 'save');
    folders.push([name, dir, before]);
  }
  // A sound project saved after them: the saves asked for before have been handled.
  const fine = writeProject('fine');
  await openThroughDialog(app, fine);
  await editAndSave(fine, 'Snow fell twice.');
  for (const [name, dir, before] of folders) assert.deepEqual(snapshot(dir, true), before, name);
});

for (const [name, change, file, words] of leftOut) {
  test(`${name}: named in the notice; editing and saving the rest leaves it byte for byte`, async (t) => {
    const dir = writeProject(name.replace(/\W+/g, '-'), change);
    const before = snapshot(dir);
    const took = await openAndWaitForNotice(dir, LEFT_OUT, words);
    t.diagnostic(`${name}: notice after ${took} ms`);
    await editAndSave(dir, `Snow fell after ${name}.`);
    await until(() => existsSync(path.join(dir, 'reference', 'load-timings.json')), 'the timings of the open');
    const after = snapshot(dir);
    assert.equal(after.get(file), before.get(file), `${file} is kept as it was`);
    const changed = [...after.keys()].filter((f) => after.get(f) !== before.get(f)).sort();
    // Beside the save's files, the open wrote its row of reference/load-timings.json.
    assert.deepEqual(changed, ['content/body/arrival/001--dawn.md', 'project.json', 'reference/load-timings.json']);
    const saved = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));
    assert.deepEqual(saved.structure.body.flatMap((p) => p.children ?? [p]).find((c) => c.id === 'c2').children, [{ type: 'scene', id: 's2', file: '001--noon.md' }]);
  });
}

test('a 1 MB scene opens in the editor, without a notice', async (t) => {
  const body = prose(0.95 * MB);
  const dir = writeProject('one-megabyte', { files: { 'content/body/departure/001--noon.md': `---\nid: s2\ntitle: Noon\n---\n\n${body}\n\nThe last line of the long scene.\n` } });
  const start = Date.now();
  await openThroughDialog(app, dir);
  // In the editor's document: the page draws a long scene's far paragraphs as placeholders.
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror')?.editor?.state.doc.lastChild?.textContent === 'The last line of the long scene.'`);
  t.diagnostic(`shown after ${Date.now() - start} ms`);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isOpeningProject && !p.loadingChapters && !!p.lastSavedAt`);
  assert.deepEqual(await app.client.executeScript('return window.__proselane.persistence.getState().loadWarnings', []), []);
});
