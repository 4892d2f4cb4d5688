// Opening damaged projects in the real window: a project.json that does not parse leaves no
// project open (Ctrl+S writes nothing), one damaged entry is left out with a notice and kept, and
// an operation a crash interrupted is reported until the author acknowledges it.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, until } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('open-failure');
const books = path.join(sandbox.dir, 'books');

/** A project folder with two chapters of one scene each; `body` may splice entries between them. */
function writeProject(name, { manifestText, extra = [], marker } = {}) {
  const dir = path.join(books, name);
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const manifest = {
    id: `p-${name}`, title: name, version: '2.0', settings: { ai: { mode: 'passive' } },
    structure: {
      frontMatter: [],
      body: [
        { type: 'chapter', id: 'c1', dir: 'arrival', children: [{ type: 'scene', id: 's1', file: '001--dawn.md' }] },
        ...extra,
        { type: 'chapter', id: 'c2', dir: 'departure', children: [{ type: 'scene', id: 's2', file: '001--noon.md' }] },
      ],
      backMatter: [],
    },
  };
  put('project.json', manifestText ?? JSON.stringify(manifest, null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\n');
  put('content/body/arrival/001--dawn.md', '---\nid: s1\ntitle: Dawn\n---\n\nSnow fell on the harbour.\n');
  put('content/body/departure/_meta.yaml', 'id: c2\ntitle: Departure\n');
  put('content/body/departure/001--noon.md', '---\nid: s2\ntitle: Noon\n---\n\nThe ship left at noon.\n');
  if (marker) put('proselane-txn.json', JSON.stringify(marker, null, 2));
  return dir;
}

/** Every file below the folder with its bytes and modification time. */
function snapshot(dir) {
  return readdirSync(dir, { recursive: true }).map(String).sort().map((f) => {
    const p = path.join(dir, f);
    const st = statSync(p);
    return st.isDirectory() ? `${f}/` : `${f} ${st.mtimeMs} ${readFileSync(p).toString('base64')}`;
  });
}

async function ctrlS(a) {
  await a.client.performActions([{
    type: 'key', id: 'keyboard',
    actions: [{ type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: 's' }, { type: 'keyUp', value: 's' }, { type: 'keyUp', value: '\uE009' }],
  }]);
  await a.client.releaseActions().catch(() => {});
}

async function openThroughDialog(a, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
}

// The notices are alert dialogs named by their titles.
const TITLES = { 'open-failure': 'The project could not be opened', 'left-out': 'Parts of this project were left out', interrupted: 'Deleting a chapter was interrupted' };
const notice = (kind) => `document.querySelector('[role="alertdialog"][aria-label="${TITLES[kind]}"]')`;

test('a project.json with a trailing comma opens nothing; Ctrl+S then writes nothing', async () => {
  const dir = writeProject('comma', { manifestText: '{\n  "id": "p-comma",\n  "title": "Comma",\n  "structure": { "body": [] },\n}\n' });
  const before = snapshot(dir);
  app = await launch('open-failure', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await openThroughDialog(app, dir);
  await app.waitFor(`return ${notice('open-failure')}?.textContent.includes('is damaged (it is not valid JSON)')`);
  const shown = await app.client.executeScript(`return ${notice('open-failure')}.textContent`, []);
  assert.match(shown, /The project could not be opened/);
  assert.match(shown, /“comma” could not be opened/);
  assert.doesNotMatch(shown, /JSON Parse|SyntaxError|Unexpected/);
  const state = await app.client.executeScript(`const p = window.__proselane.persistence.getState(); return { handle: p.projectHandle, opening: p.isOpeningProject }`, []);
  assert.deepEqual(state, { handle: null, opening: false });

  // With the notice up, after it is dismissed, and through the menu: nothing is written.
  await ctrlS(app);
  await app.clickButton('OK');
  await app.waitFor(`return !${notice('open-failure')}`);
  await app.waitForText('Welcome to Proselane', 'h1');
  await ctrlS(app);
  await menu(app, 'save');
  // A sound project opened after them, changed and saved the same two ways: once its file holds
  // the change, the saves asked for before have been handled.
  const fine = writeProject('fine');
  await openThroughDialog(app, fine);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(fine)} && !p.isOpeningProject && !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  const scene = path.join(fine, 'content/body/arrival/001--dawn.md');
  for (const [save, text] of [[() => ctrlS(app), 'Snow fell twice.'], [() => menu(app, 'save'), 'Snow fell thrice.']]) {
    await app.client.executeScript(`window.__proselane.persistence.setState({ autosaveEnabled: false });
      window.__proselane.editor.getState().updateSceneContent('s1', arguments[0], 3); return true`, [`<p>${text}</p>`]);
    await save();
    await until(() => readFileSync(scene, 'utf8').includes(text), `${text} on disk`);
  }
  assert.deepEqual(snapshot(dir), before);
  await menu(app, 'close_project');
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === null`);
});

test('one null in structure.body: the other chapters open, a notice lists what was left out, and saving keeps it', async () => {
  const dir = writeProject('gap', { extra: [null] });
  await openThroughDialog(app, dir);
  await app.waitFor(`return ${notice('left-out')}?.textContent.includes('damaged entry at position 2')`);
  const chapters = await app.client.executeScript(`return window.__proselane.editor.getState().chapters.map((c) => c.title)`, []);
  assert.deepEqual(chapters, ['Arrival', 'Departure']);
  await app.clickButton('OK');
  await app.waitFor(`return !${notice('left-out')} && !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  // Autosave off: only Ctrl+S can write the change.
  await app.client.executeScript(`window.__proselane.persistence.setState({ autosaveEnabled: false });
    window.__proselane.editor.getState().updateSceneContent('s1', '<p>Snow fell again.</p>', 3); return true`, []);
  await ctrlS(app);
  await app.waitFor(`const e = window.__proselane.editor.getState(); const p = window.__proselane.persistence.getState(); return !e.isDirty && !p.isSaving && !!p.lastSavedAt`);
  const saved = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));
  assert.ok(saved.structure.body.includes(null), 'the null entry is written back');
  assert.match(readFileSync(path.join(dir, 'content/body/arrival/001--dawn.md'), 'utf8'), /Snow fell again\./);
});

test('a leftover transaction marker is reported on open, and acknowledging it removes the file', async () => {
  const dir = writeProject('halted', { marker: { startedAt: '2026-01-02T03:04:05.000Z', operation: 'deleteChapter', chapterIdSuffix: 'abc123' } });
  await openThroughDialog(app, dir);
  await app.waitFor(`return ${notice('interrupted')}?.textContent.includes('Deleting a chapter was interrupted')`);
  const text = await app.client.executeScript(`return ${notice('interrupted')}.textContent`, []);
  assert.match(text, /Check the chapter list/);
  assert.ok(existsSync(path.join(dir, 'proselane-txn.json')));
  await app.clickButton('I have checked');
  await app.waitFor(`return !${notice('interrupted')} && window.__proselane.persistence.getState().interruptedTransaction === null`);
  await until(() => !existsSync(path.join(dir, 'proselane-txn.json')), 'the marker removed');
});
