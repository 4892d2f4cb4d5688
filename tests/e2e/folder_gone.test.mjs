// Words of a project whose folders go away while it is open, in the real window, each case ending
// with a look at the disk: the program killed while a save writes again a chapter that another
// program deleted leaves nothing half written, and the recovery journal brings the typed text
// back at the next open; a project folder moved away is written whole, from the window, into the
// folder chosen with Duplicate Project…, and the project goes on there (its lock, its journal); a
// moved folder opened again where it went gets the words typed since the move.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, realpathSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { caretAtEnd, harbourSandbox, journalTexts, launch, makeSandbox, menu, pointerClickButton, program, sandboxPrograms, until, writeChapterProject, writeTree } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

const apps = [];
after(async () => {
  for (const a of apps) await a.close();
});

async function start(name, sandbox, env = {}) {
  const a = await launch(name, { PROSELANE_TEST_HOOKS: '1', ...env }, { sandbox });
  apps.push(a);
  return a;
}

/** Kills the sandbox's program at once, as a power cut or a crash would. */
function killProgram(sandbox) {
  const exe = realpathSync(program);
  const pids = sandboxPrograms(sandbox).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === exe;
    } catch {
      return false;
    }
  });
  assert.ok(pids.length > 0, 'the program is running');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
  return until(() => sandboxPrograms(sandbox).every((pid) => !pids.includes(pid)), 'the killed program gone');
}

/** The recovery journal's entries by project folder. */
function journals(sandbox) {
  return Object.fromEntries(Object.entries(journalTexts(sandbox)).map(([project, texts]) => [project, Object.values(texts).join('\n')]));
}

const TEMPORARY = /\.pl-tmp|\.tmp$/;
const temporaryFiles = (dir) => readdirSync(dir, { recursive: true }).map(String).filter((rel) => TEMPORARY.test(rel));

/** The files below `dir` as `wholeFiles` reads them, once the running program's writes there are done. */
async function settledFiles(dir) {
  return until(() => {
    if (temporaryFiles(dir).length > 0) return null;
    try {
      return wholeFiles(dir);
    } catch (error) {
      // A write begun while the files were read.
      if (/no temporary file left/.test(String(error?.message))) return null;
      throw error;
    }
  }, `the program's writes in ${dir} done (a temporary file that stays is left over)`);
}

/** Every file below `dir`, relative: a whole scene file for each ".md", a whole JSON document for each ".json". */
function wholeFiles(dir) {
  const out = {};
  for (const rel of readdirSync(dir, { recursive: true }).map(String)) {
    if (!statSync(path.join(dir, rel)).isFile()) continue;
    assert.doesNotMatch(rel, TEMPORARY, `no temporary file left: ${rel}`);
    out[rel] = readFileSync(path.join(dir, rel), 'utf8');
    if (rel.endsWith('.md')) assert.match(out[rel], /^---\nid: [^\n]+\n[\s\S]*?\n---\n\n[\s\S]*\n$/, `${rel} is a whole scene file`);
    if (rel.endsWith('.json')) JSON.parse(out[rel]);
  }
  return out;
}

const dialogShown = (title) => `return [...document.querySelectorAll('[role=alertdialog] h2')].some((h) => h.textContent.trim() === ${JSON.stringify(title)})`;
const dialogMessage = (a) => a.client.executeScript(`return document.querySelector('[role=alertdialog] .ui-dialog-message')?.textContent ?? ''`, []);

async function dismissDialog(a) {
  await pointerClickButton(a, 'OK');
  await a.waitFor(`return !document.querySelector('[role=alertdialog]')`);
}

/** Opens the project folder through the menu, as the folder dialog answers (each program reads the answers from the first). */
async function openFolder(a, sandbox, dir, fresh = false) {
  if (fresh) writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');
  // The page listens for menu items once its first screen is up.
  await a.waitFor(`return !!window.__proselane?.persistence && !!document.querySelector('.app')`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(dir)} && !window.__proselane.persistence.getState().loadingChapters`).catch(async (e) => {
    const shown = await a.client.executeScript(`const p = window.__proselane.persistence.getState(); return { handle: p.projectHandle, openFailure: p.openFailure, dialogs: [...document.querySelectorAll('[role=alertdialog]')].map((d) => d.textContent) }`, []);
    throw new Error(`${e.message}: ${JSON.stringify(shown)}`);
  });
}

/** Types at the end of the open scene through real key presses. */
async function typeAtSceneEnd(a, text) {
  await caretAtEnd(a);
  typeKeys(a, text);
  await a.waitFor(`return document.querySelector('.ProseMirror').textContent.includes(${JSON.stringify(text.trim())})`);
}

test('killed while a save writes again a chapter deleted from outside: nothing half written, and the journal brings the text back', { timeout: 300000 }, async () => {
  const sandbox = makeSandbox('killed-rewrite');
  const dir = path.join(sandbox.dir, 'books', 'quay');
  writeChapterProject(dir, {
    id: 'p-quay',
    title: 'Quay',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--quay.md', 'Quay', 'The quay was empty at dawn.']],
  });
  const manifest = readFileSync(path.join(dir, 'project.json'), 'utf8');
  // The save that writes the scene's file again is held there until the test has killed the program.
  const gate = path.join(sandbox.dir, 'never-released');
  const a = await start('killed-rewrite', sandbox, { PROSELANE_TEST_PAUSE_WRITE: `001--quay.md=${gate}` });
  await openFolder(a, sandbox, dir);
  await a.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1' && document.querySelector('.ProseMirror')?.isContentEditable`);

  rmSync(path.join(dir, 'content/body/arrival'), { recursive: true });
  await typeAtSceneEnd(a, ' Gulls only.');
  await until(() => existsSync(`${gate}.waiting`), 'the save writing the chapter again', 60000);
  assert.equal(readFileSync(`${gate}.waiting`, 'utf8'), path.join(dir, 'content/body/arrival/001--quay.md'));
  await until(() => /Gulls only\./.test(journals(sandbox)[dir] ?? ''), 'the typed text in the journal');
  await killProgram(sandbox);

  // Nothing half written: each file there is whole, project.json still lists the scene.
  const files = wholeFiles(dir);
  assert.equal(Object.keys(files).some((f) => f.endsWith('001--quay.md')), false, 'the held scene file was never begun');
  assert.equal(files['project.json'], manifest);

  // The next open brings the typed text back from the journal and saves it.
  const b = await start('killed-rewrite-again', sandbox);
  await openFolder(b, sandbox, dir, true);
  await b.waitFor(dialogShown('Recovered after a problem')).catch(async (e) => {
    const shown = await b.client.executeScript(`const p = window.__proselane.persistence.getState(); return { handle: p.projectHandle, scenes: window.__proselane.editor.getState().scenes.map((x) => x.id), warnings: p.loadWarnings, dialogs: [...document.querySelectorAll('[role=alertdialog]')].map((d) => d.textContent) }`, []);
    throw new Error(`${e.message}: ${JSON.stringify(shown)}`);
  });
  assert.equal(await dialogMessage(b), 'The program stopped before your last changes were saved. The unsaved text of 1 scene was restored from the recovery journal and saved.');
  // The save that was stopped is told next; its chapter is whole again by now.
  await pointerClickButton(b, 'OK');
  await b.waitFor(dialogShown('A save was interrupted'));
  await pointerClickButton(b, 'I have checked');
  await b.waitFor(`return !document.querySelector('[role=alertdialog]')`).catch(async (e) => {
    throw new Error(`${e.message}: ${await b.client.executeScript(`return [...document.querySelectorAll('[role=alertdialog]')].map((d) => d.textContent).join(' | ')`, [])}`);
  });
  // The scene comes back with its text (its title was only in the file that was never written again).
  const arrival = path.join(dir, 'content/body/arrival');
  const sceneOnDisk = () => {
    const name = existsSync(arrival) ? readdirSync(arrival).find((f) => f.endsWith('.md') && /^---\nid: s1\n/.test(readFileSync(path.join(arrival, f), 'utf8'))) : undefined;
    return name ? { name, text: readFileSync(path.join(arrival, name), 'utf8') } : null;
  };
  await until(() => /The quay was empty at dawn\. Gulls only\./.test(sceneOnDisk()?.text ?? ''), 'the scene written again with the typed text');
  await until(() => !/Gulls/.test(journals(sandbox)[dir] ?? ''), 'the journal emptied by the save');
  const after = await settledFiles(dir);
  assert.match(after['content/body/arrival/_meta.yaml'], /^id: c1$/m);
  const listed = JSON.parse(after['project.json']).structure.body.flatMap((e) => (e.type === 'part' ? e.children : [e]));
  assert.deepEqual(listed.map((c) => [c.dir, c.children]), [['arrival', [{ type: 'scene', id: 's1', file: sceneOnDisk().name }]]]);
  assert.match(await b.client.executeScript(`return window.__proselane.editor.getState().scenes.find((x) => x.id === 's1')?.content ?? ''`, []), /Gulls only\./, 'the scene is back in the window');
  assert.equal(await b.client.executeScript(`return !!document.querySelector('[role=alertdialog]')`, []), false, 'no word of a scene left out');
});

test('a project folder moved away while open: Duplicate Project… writes it whole from the window into a new folder, where it goes on', { timeout: 300000 }, async () => {
  const { sandbox, books, dir } = harbourSandbox('moved-rescued', [['s1', '001--dawn.md', 'Dawn', 'The boats came in at dawn.'], ['s2', '002--dusk.md', 'Dusk', 'At dusk the nets were mended.']]);
  const when = '2026-01-05T10:00:00.000Z';
  writeTree(dir, {
    'reference/characters/mara.json': JSON.stringify({
      id: 'ch-mara', type: 'character', name: 'Mara', aliases: [], created: when, modified: when, source: 'user-created',
      confirmed: true, profile: { description: 'Keeps the lighthouse.', notes: '' }, appearances: [],
    }),
  });
  const a = await start('moved-rescued', sandbox);
  await openFolder(a, sandbox, dir);
  await a.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1' && document.querySelector('.ProseMirror')?.isContentEditable`);

  // Everything of the project is in the window before its folder goes.
  await a.waitFor(`return window.__proselane.characters.getState().characters.length === 1 && window.__proselane.persistence.getState().lastSavedAt !== null`);
  const moved = path.join(books, 'harbour-elsewhere');
  renameSync(dir, moved);
  await typeAtSceneEnd(a, ' Typed after the move.');
  await a.waitFor(dialogShown("This project's folder was moved or deleted"), 60000);
  assert.match(await dialogMessage(a), /choose Duplicate Project… in the File menu to write the whole project from this window into a new folder/);
  await dismissDialog(a);

  const rescue = path.join(sandbox.dir, 'rescue');
  mkdirSync(rescue);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${rescue}\n`);
  pressKeys(a, 'ctrl+d');
  await a.waitFor(dialogShown('Your project is saved in its new folder'), 60000);
  assert.match(await dialogMessage(a), new RegExp(`^The folder “${dir}” was gone, so Proselane wrote the whole project as it is in this window into “${rescue}”, and saves there from now on\\.`));
  await dismissDialog(a);

  // The disk: the whole project in the new folder, nothing at the old place, the moved folder untouched.
  const files = await settledFiles(rescue);
  const json = JSON.parse(files['project.json']);
  assert.equal(json.id, 'p-harbour');
  assert.equal(json.title, 'Harbour');
  // Its chapters, within the part the program gives a project without parts.
  const chapters = json.structure.body.flatMap((e) => (e.type === 'part' ? e.children : [e]));
  assert.deepEqual(chapters.map((c) => [c.id, c.dir, c.children.map((s) => s.file)]), [['c1', 'arrival', ['001--dawn.md', '002--dusk.md']]]);
  assert.match(files['content/body/arrival/001--dawn.md'], /^---\nid: s1\n[\s\S]*The boats came in at dawn\. Typed after the move\./);
  assert.match(files['content/body/arrival/002--dusk.md'], /^---\nid: s2\n[\s\S]*At dusk the nets were mended\./);
  assert.match(files['content/body/arrival/_meta.yaml'], /^id: c1$/m);
  assert.ok(Object.entries(files).some(([f, text]) => f.startsWith('reference/characters/') && /"name": "Mara"/.test(text) && /Keeps the lighthouse\./.test(text)), `the character written too: ${Object.keys(files).join(', ')}`);
  const lock = JSON.parse(files['proselane-lock.json']);
  assert.ok(sandboxPrograms(sandbox).includes(lock.pid), 'the new folder is locked by the program');
  assert.equal(existsSync(dir), false, 'nothing made at the old place');
  assert.doesNotMatch(readFileSync(path.join(moved, 'content/body/arrival/001--dawn.md'), 'utf8'), /Typed after the move/);
  assert.equal(await a.client.executeScript(`return window.__proselane.persistence.getState().projectHandle`, []), rescue);

  // It goes on there: what is typed now is journaled for the new folder, and a program killed
  // before the next save gives it back at the next open.
  await a.client.executeScript(`window.__proselane.persistence.setState({ autosaveEnabled: false }); return true;`, []);
  await typeAtSceneEnd(a, ' Only in the journal.');
  await until(() => /Only in the journal\./.test(journals(sandbox)[rescue] ?? ''), 'the new text journaled for the new folder');
  assert.equal(journals(sandbox)[dir], undefined, 'no journal left for the old place');
  await killProgram(sandbox);
  assert.doesNotMatch(readFileSync(path.join(rescue, 'content/body/arrival/001--dawn.md'), 'utf8'), /Only in the journal/);

  const b = await start('moved-rescued-again', sandbox);
  await openFolder(b, sandbox, rescue, true);
  await b.waitFor(dialogShown('Recovered after a problem'));
  await dismissDialog(b);
  await until(() => /Typed after the move\. Only in the journal\./.test(readFileSync(path.join(rescue, 'content/body/arrival/001--dawn.md'), 'utf8')), 'the journal text saved in the new folder');
});

test('a project folder moved away while open and opened again where it went: the words typed since are saved there', { timeout: 300000 }, async () => {
  const { sandbox, books, dir } = harbourSandbox('moved-reopened');
  const a = await start('moved-reopened', sandbox);
  await openFolder(a, sandbox, dir);
  await a.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1' && document.querySelector('.ProseMirror')?.isContentEditable`);

  const moved = path.join(books, 'harbour-renamed');
  renameSync(dir, moved);
  await typeAtSceneEnd(a, ' Typed after the move.');
  await a.waitFor(dialogShown("This project's folder was moved or deleted"), 60000);
  await dismissDialog(a);
  await until(() => /Typed after the move\./.test(journals(sandbox)[dir] ?? ''), 'the typed text journaled at the old place');

  // The author opens the folder where it went.
  await openFolder(a, sandbox, moved);
  await a.waitFor(dialogShown('Recovered after a problem'));
  assert.equal(await dialogMessage(a), '“Harbour” was moved while it was open. The text of 1 scene written since it moved was kept and is now saved in its new folder.');
  await dismissDialog(a);
  const scene = path.join(moved, 'content/body/arrival/001--dawn.md');
  await until(() => /The boats came in at dawn\. Typed after the move\./.test(readFileSync(scene, 'utf8')), 'the words in the moved folder');
  assert.match((await settledFiles(moved))['content/body/arrival/001--dawn.md'], /^---\nid: s1\n/);
  assert.match(await a.client.executeScript(`return document.querySelector('.ProseMirror')?.textContent ?? ''`, []), /Typed after the move\./);
  // The lock went along with the folder (it knows the folder by its identity on disk).
  const lock = JSON.parse(readFileSync(path.join(moved, 'proselane-lock.json'), 'utf8'));
  assert.ok(sandboxPrograms(sandbox).includes(lock.pid));
  assert.equal(existsSync(dir), false, 'nothing made at the old place');
  await until(() => journals(sandbox)[dir] === undefined || !/Typed/.test(journals(sandbox)[dir]), 'the old place\'s journal emptied');
});
