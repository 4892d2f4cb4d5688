// A saved word is never lost or written over unseen, whatever the disk or another program does:
// a disk that fills and frees again (a small tmpfs mounted for the test), a folder made
// read-only and writable again (a read-only bind mount), a scene file and project.json changed
// by another process while open, a chapter folder deleted from outside, a second program
// asking for a project that the first has open, and a copy of an open project opened beside it. Both mounts need root; without it the test fails
// and says so.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chooseFolder, launch, makeSandbox, sandboxPrograms, typeAtEnd, until } from './lib/app.mjs';

const apps = [];
const unmounts = [];
after(async () => {
  for (const a of apps) await a.close();
  for (const undo of unmounts.reverse()) undo();
});

const run = (cmd, args) => spawnSync(cmd, args, { encoding: 'utf8' });
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');

function mustBeRoot() {
  assert.equal(process.getuid?.(), 0, 'mounting a small filesystem and a read-only bind mount needs root (the e2e suite runs as root)');
}

async function start(name, sandbox) {
  const a = await launch(name, { PROSELANE_TEST_HOOKS: '1' }, sandbox ? { sandbox } : {});
  apps.push(a);
  return a;
}

/** A new project "Orchard" in `container`, open in `a`, its one scene saved with `text`. */
async function newProject(a, container, text = 'The first apples.') {
  const projectDir = path.join(container, 'orchard');
  await chooseFolder(a, container);
  await a.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().createProject('Orchard', ${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(projectDir)}`);
  await a.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  await typeAtEnd(a, text);
  // The typed text reaches the store after a short buffer: until then nothing is dirty.
  await until(whileFilesMove(() => allScenes(projectDir).includes(text)), 'the typed text on disk');
  await savedClean(a);
  return projectDir;
}

/** Until autosave has written everything (nothing dirty, no error, no save running). */
function savedClean(a, timeoutMs = 45000) {
  return a.waitFor(
    `const p = window.__proselane.persistence.getState(); const e = window.__proselane.editor.getState();
     return !p.isSaving && !p.saveError && !e.isDirty && e.dirtySceneIds.size === 0`,
    timeoutMs,
  );
}

const dialogText = (a) => a.client.executeScript(`return document.querySelector('[role=alertdialog] .ui-dialog-message')?.textContent ?? ''`, []);

async function dismissDialog(a) {
  await a.clickButton('OK');
  await a.waitFor(`return !document.querySelector('[role=alertdialog]')`);
}

// The folder of the new project's one chapter.
const chapterFolder = (projectDir) => path.join(projectDir, 'content/body/chapter');

/** The scene files of the project's first chapter: name → text. */
function sceneFiles(projectDir) {
  const dir = chapterFolder(projectDir);
  return Object.fromEntries(readdirSync(dir).filter((f) => f.endsWith('.md')).map((f) => [f, readFileSync(path.join(dir, f), 'utf8')]));
}

const allScenes = (projectDir) => Object.values(sceneFiles(projectDir)).join('\n');

/** A check of the files on disk that is false, not an error, when a save renames one between listing and reading. */
const whileFilesMove = (check) => () => {
  try {
    return check();
  } catch (error) {
    if (error.code === 'ENOENT') return false;
    throw error;
  }
};

/** Writes into the mounted filesystem until it is full. */
function fillDisk(dir) {
  const filler = path.join(dir, 'filler.bin');
  const chunk = Buffer.alloc(64 * 1024, 1);
  try {
    for (;;) writeFileSync(filler, chunk, { flag: 'a' });
  } catch (error) {
    assert.equal(error.code, 'ENOSPC');
  }
  // What is left is less than a page: nothing more fits.
  try {
    for (;;) writeFileSync(filler, Buffer.alloc(512, 1), { flag: 'a' });
  } catch (error) {
    assert.equal(error.code, 'ENOSPC');
  }
  return filler;
}

test('a disk that fills and frees again: autosave tries again by itself, says so, and the text reaches the disk', { timeout: 240000 }, async () => {
  mustBeRoot();
  const sandbox = makeSandbox('disk-full');
  const disk = path.join(sandbox.dir, 'small-disk');
  mkdirSync(disk);
  const mounted = run('mount', ['-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', disk]);
  assert.equal(mounted.status, 0, `mount -t tmpfs: ${mounted.stderr}`);
  unmounts.push(() => run('umount', [disk]));

  const a = await start('disk-full', sandbox);
  const projectDir = await newProject(a, disk);
  const filler = fillDisk(disk);

  await typeAtEnd(a, ' Then the disk was full.');
  await a.waitForText('Your changes could not be saved', 'h2', 60000);
  const message = await dialogText(a);
  assert.match(message, /No space left on device/);
  assert.match(message, /tries again by itself/);
  assert.doesNotMatch(message, /with every change/);
  assert.doesNotMatch(allScenes(projectDir), /the disk was full/);
  await dismissDialog(a);

  // Room again; the author neither types nor saves: the retries alone write the text.
  rmSync(filler);
  await a.waitForText('Your changes are saved again', 'h2', 120000);
  assert.match(await dialogText(a), new RegExp(`Saving works again.*${escape(projectDir)}`));
  await savedClean(a);
  assert.match(allScenes(projectDir), /The first apples\. Then the disk was full\./);
  await dismissDialog(a);
});

test('a folder made read-only and writable again: the text is saved by itself once it can be', { timeout: 240000 }, async () => {
  mustBeRoot();
  const sandbox = makeSandbox('read-only-again');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const a = await start('read-only-again', sandbox);
  const projectDir = await newProject(a, container);

  assert.equal(run('mount', ['--bind', projectDir, projectDir]).status, 0, 'mount --bind');
  let mountedRo = true;
  const undo = () => mountedRo && (run('umount', [projectDir]), (mountedRo = false));
  unmounts.push(undo);
  assert.equal(run('mount', ['-o', 'remount,ro,bind', projectDir]).status, 0, 'remount read-only');

  await typeAtEnd(a, ' Written while the folder was read-only.');
  await a.waitForText("This project's folder cannot be written", 'h2', 60000);
  assert.match(await dialogText(a), /nothing is being saved[\s\S]*tries again by itself/);
  await dismissDialog(a);
  assert.doesNotMatch(allScenes(projectDir), /read-only/);

  undo();
  await a.waitForText('Your changes are saved again', 'h2', 120000);
  await savedClean(a);
  assert.match(allScenes(projectDir), /The first apples\. Written while the folder was read-only\./);
});

test('a scene file and project.json changed by another process while open: nothing of either is lost', { timeout: 240000 }, async () => {
  const sandbox = makeSandbox('outside-change');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const a = await start('outside-change', sandbox);
  const projectDir = await newProject(a, container, 'The apples of the author.');

  // Another program rewrites the open scene's file.
  const [sceneName, sceneText] = Object.entries(sceneFiles(projectDir))[0];
  const scenePath = path.join(chapterFolder(projectDir), sceneName);
  const theirs = sceneText.replace('The apples of the author.', 'The pears of the other program.');
  writeFileSync(scenePath, theirs);

  await typeAtEnd(a, ' And more of the author.');
  await a.waitForText('Changed by another program', 'h2', 60000);
  const told = await dialogText(a);
  await dismissDialog(a);
  await savedClean(a);
  assert.match(readFileSync(scenePath, 'utf8'), /The apples of the author\. And more of the author\./);
  const kept = readdirSync(chapterFolder(projectDir)).filter((f) => f.startsWith(`${sceneName} (changed by another program, `) && f.endsWith(').txt'));
  assert.equal(kept.length, 1, `kept beside: ${readdirSync(chapterFolder(projectDir))}`);
  assert.equal(readFileSync(path.join(chapterFolder(projectDir), kept[0]), 'utf8'), theirs);
  assert.ok(told.includes(kept[0]), told);

  // Another program retitles the project and adds a chapter to project.json.
  const manifestPath = path.join(projectDir, 'project.json');
  const json = JSON.parse(readFileSync(manifestPath, 'utf8'));
  json.title = 'Orchard, Retitled Elsewhere';
  const chapter = { type: 'chapter', id: 'outsideChapterId000001', dir: 'added-elsewhere', children: [{ type: 'scene', id: 'outsideSceneId00000001', file: '001--far.md' }] };
  if (json.structure.body[0]?.type === 'part') json.structure.body[0].children.push(chapter);
  else json.structure.body.push(chapter);
  mkdirSync(path.join(projectDir, 'content/body/added-elsewhere'));
  writeFileSync(path.join(projectDir, 'content/body/added-elsewhere/_meta.yaml'), 'id: outsideChapterId000001\ntitle: Added Elsewhere\n');
  writeFileSync(path.join(projectDir, 'content/body/added-elsewhere/001--far.md'), '---\nid: outsideSceneId00000001\ntitle: Far\n---\n\nWritten by the other program.\n');
  writeFileSync(manifestPath, JSON.stringify(json, null, 2));

  await typeAtEnd(a, ' Still the author.');
  await a.waitForText('Changed by another program', 'h2', 60000);
  assert.match(await dialogText(a), /project file[\s\S]*“Orchard, Retitled Elsewhere”[\s\S]*added-elsewhere/);
  await dismissDialog(a);
  await savedClean(a);
  const saved = JSON.parse(readFileSync(manifestPath, 'utf8'));
  assert.equal(saved.title, 'Orchard, Retitled Elsewhere');
  assert.match(JSON.stringify(saved.structure), /outsideChapterId000001/);
  assert.match(allScenes(projectDir), /Still the author\./);

  // Opened again, the project holds both the author's scene and the chapter added elsewhere.
  await a.run(
    `const done = arguments[arguments.length - 1];
     const p = window.__proselane.persistence.getState();
     p.closeProject().then(() => window.__proselane.persistence.getState().reopenProject(${JSON.stringify(projectDir)})).then(done, (e) => done(String(e)));`,
  );
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(projectDir)} && !window.__proselane.persistence.getState().isOpeningProject`);
  const scenes = await a.client.executeScript(`return window.__proselane.editor.getState().scenes.map((s) => s.content).join('\\n')`, []);
  assert.match(scenes, /The apples of the author\. And more of the author\. Still the author\./);
  assert.match(scenes, /Written by the other program\./);
  assert.equal(await a.client.executeScript(`return window.__proselane.editor.getState().scenes.length`, []), 2);
});

test('a chapter folder deleted from outside: the next save writes the whole chapter again', { timeout: 240000 }, async () => {
  const sandbox = makeSandbox('lost-folder');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const a = await start('lost-folder', sandbox);
  const projectDir = await newProject(a, container, 'Scene one text.');
  await a.run(
    `const done = arguments[arguments.length - 1];
     const e = window.__proselane.editor.getState();
     const chapterId = e.chapters[0].id;
     for (const n of [2, 3]) {
       const id = window.__proselane.editor.getState().addScene(chapterId);
       window.__proselane.editor.getState().updateSceneContent(id, '<p>Scene ' + n + ' text.</p>', 3);
     }
     done(true);`,
  );
  await savedClean(a);
  await until(whileFilesMove(() => Object.keys(sceneFiles(projectDir)).length === 3), 'three scene files');
  const folder = chapterFolder(projectDir);
  const before = readdirSync(folder).sort();

  rmSync(folder, { recursive: true });
  await typeAtEnd(a, ' Edited after the folder went.');
  await until(
    whileFilesMove(() => readdirSync(folder).filter((f) => !f.includes('.pl-tmp')).sort().join('|') === before.join('|') && /Scene 2 text/.test(allScenes(projectDir)) && /Scene 3 text/.test(allScenes(projectDir))),
    'the whole chapter back on disk',
    60000,
  );
  await savedClean(a);
  // The text typed into the open scene (the last one added) after the loss.
  assert.match(allScenes(projectDir), /Edited after the folder went\./);
  assert.match(allScenes(projectDir), /Scene one text\./);
  assert.match(readFileSync(path.join(folder, '_meta.yaml'), 'utf8'), /^id: /m);
});

test('a second program asking for an open project is refused with who has it, and gets it once the first closes it', { timeout: 240000 }, async () => {
  const sandbox = makeSandbox('two-programs');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const first = await start('two-programs-first', sandbox);
  const projectDir = await newProject(first, container, 'Written in the first program.');
  const lock = JSON.parse(readFileSync(path.join(projectDir, 'proselane-lock.json'), 'utf8'));
  assert.equal(lock.host, os.hostname());
  assert.ok(sandboxPrograms(first.sandbox).includes(lock.pid), `lock pid ${lock.pid} is the first program's`);

  // Another instance (its own runtime folder, so no hand-over to the first).
  const second = await start('two-programs-second');
  await chooseFolder(second, container);
  const opened = await second.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().reopenProject(${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  assert.equal(opened, false);
  await second.waitForText('The project could not be opened', 'h2');
  assert.match(await dialogText(second), new RegExp(`“orchard” is already open in another Proselane window on this computer \\(process ${lock.pid}`));
  assert.equal(await second.client.executeScript(`return window.__proselane.persistence.getState().projectHandle`, []), null);
  await dismissDialog(second);

  // The first goes on writing (through its store: its window no longer has the display's focus).
  await first.client.executeScript(
    `const e = window.__proselane.editor.getState();
     e.updateSceneContent(e.scenes[0].id, e.scenes[0].content.replace('</p>', ' Still the first.</p>'), 7); return true;`,
    [],
  );
  await savedClean(first);
  assert.match(allScenes(projectDir), /Written in the first program\. Still the first\./);
  assert.equal(JSON.parse(readFileSync(path.join(projectDir, 'proselane-lock.json'), 'utf8')).pid, lock.pid);

  // Closed in the first, the project opens in the second, with the first's text.
  await first.run(`const done = arguments[arguments.length - 1]; window.__proselane.persistence.getState().closeProject().then(() => done(true), (e) => done(String(e)));`);
  await until(() => !existsSync(path.join(projectDir, 'proselane-lock.json')), 'the first program to give the lock back');
  const reopened = await second.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().reopenProject(${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  assert.equal(reopened, true);
  assert.match(await second.client.executeScript(`return window.__proselane.editor.getState().scenes[0].content`, []), /Still the first\./);
  const taken = JSON.parse(readFileSync(path.join(projectDir, 'proselane-lock.json'), 'utf8'));
  assert.ok(sandboxPrograms(second.sandbox).includes(taken.pid), 'the second program holds the lock now');

  // The second program dies without giving the lock back: the first takes the stale lock over.
  process.kill(taken.pid, 'SIGKILL');
  await until(() => !sandboxPrograms(second.sandbox).includes(taken.pid), 'the second program gone');
  assert.ok(existsSync(path.join(projectDir, 'proselane-lock.json')), 'a killed program leaves its lock');
  const again = await first.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().reopenProject(${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  assert.equal(again, true);
  assert.equal(JSON.parse(readFileSync(path.join(projectDir, 'proselane-lock.json'), 'utf8')).pid, lock.pid);
});

test('a copy of an open project, its lock copied with it, opens in a second program and keeps its own words', { timeout: 240000 }, async () => {
  const sandbox = makeSandbox('open-copy');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const first = await start('open-copy-first', sandbox);
  const projectDir = await newProject(first, container, 'Written before the copy.');
  const lock = JSON.parse(readFileSync(path.join(projectDir, 'proselane-lock.json'), 'utf8'));
  assert.equal(lock.folder, projectDir);
  assert.match(lock.folderId, /^\d+:\d+$/);

  // Another program copies the whole folder, the lock too, while the project is open.
  const copyDir = path.join(container, 'orchard-copy');
  cpSync(projectDir, copyDir, { recursive: true });
  assert.equal(JSON.parse(readFileSync(path.join(copyDir, 'proselane-lock.json'), 'utf8')).pid, lock.pid);

  const second = await start('open-copy-second');
  await chooseFolder(second, container);
  const opened = await second.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().reopenProject(${JSON.stringify(copyDir)}).then(done, (e) => done(String(e)));`,
  );
  assert.equal(opened, true);
  await second.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  const copied = JSON.parse(readFileSync(path.join(copyDir, 'proselane-lock.json'), 'utf8'));
  assert.ok(sandboxPrograms(second.sandbox).includes(copied.pid), 'the second program holds the copy\'s lock');
  assert.equal(copied.folder, copyDir);
  assert.notEqual(copied.folderId, lock.folderId);
  assert.equal(JSON.parse(readFileSync(path.join(projectDir, 'proselane-lock.json'), 'utf8')).pid, lock.pid, 'the original keeps its lock');

  // Each program writes into its own folder.
  await typeAtEnd(second, ' Written in the copy.');
  await until(whileFilesMove(() => /Written in the copy\./.test(allScenes(copyDir))), 'the copy\'s words on disk');
  await savedClean(second);
  assert.doesNotMatch(allScenes(projectDir), /Written in the copy/);
  await first.client.executeScript(
    `const e = window.__proselane.editor.getState();
     e.updateSceneContent(e.scenes[0].id, e.scenes[0].content.replace('</p>', ' Still the original.</p>'), 7); return true;`,
    [],
  );
  await savedClean(first);
  assert.match(allScenes(projectDir), /Written before the copy\. Still the original\./);
  assert.doesNotMatch(allScenes(copyDir), /Still the original/);
  assert.match(allScenes(copyDir), /Written before the copy\./);
});

test('fields another tool wrote into project.json, its settings, chapter details and a scene header survive typing and saving', { timeout: 240000 }, async () => {
  const sandbox = makeSandbox('kept-fields');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const a = await start('kept-fields', sandbox);
  const projectDir = await newProject(a, container, 'Before the other tool.');
  await a.run(`const done = arguments[arguments.length - 1]; window.__proselane.persistence.getState().closeProject().then(() => done(true), (e) => done(String(e)));`);

  // Another tool (or a newer version) adds its own fields: 5 MB at the top level among others.
  const manifestPath = path.join(projectDir, 'project.json');
  const { structure, ...head } = JSON.parse(readFileSync(manifestPath, 'utf8'));
  const big = Array.from({ length: 50000 }, (_, i) => ({ i, note: 'another tool\u2019s record '.repeat(4) }));
  const edited = {
    otherToolFirst: { n: 1 },
    ...head,
    settings: { ...head.settings, otherSetting: { deep: [true, null, 1.5] }, ai: { ...head.settings.ai, otherAi: 'kept' } },
    otherTool: big,
    structure,
    afterStructure: 'last',
  };
  writeFileSync(manifestPath, JSON.stringify(edited, null, 2));
  assert.ok(readFileSync(manifestPath).length > 5e6);
  const folder = chapterFolder(projectDir);
  const scene = Object.keys(sceneFiles(projectDir))[0];
  const scenePath = path.join(folder, scene);
  writeFileSync(scenePath, readFileSync(scenePath, 'utf8').replace('\nstatus:', '\nmood: grey\nstatus:'));
  writeFileSync(path.join(folder, '_meta.yaml'), `${readFileSync(path.join(folder, '_meta.yaml'), 'utf8').trimEnd()}\nreviewer: Ann\n`);

  const opened = await a.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().reopenProject(${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  assert.equal(opened, true);
  await a.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  await typeAtEnd(a, ' After the other tool.');
  await until(whileFilesMove(() => /After the other tool\./.test(allScenes(projectDir))), 'the typed words on disk');
  await savedClean(a);
  await a.run(`const done = arguments[arguments.length - 1]; window.__proselane.persistence.getState().save('all').then(done, (e) => done(String(e)));`);
  await savedClean(a);

  const saved = JSON.parse(readFileSync(manifestPath, 'utf8'));
  const keys = Object.keys(saved);
  assert.equal(keys[0], 'otherToolFirst');
  assert.equal(keys[keys.indexOf('settings') + 1], 'otherTool');
  assert.equal(keys.at(-1), 'afterStructure');
  assert.deepEqual(saved.otherTool, big);
  assert.deepEqual(saved.settings.otherSetting, { deep: [true, null, 1.5] });
  assert.equal(saved.settings.ai.otherAi, 'kept');
  const sceneText = readFileSync(scenePath, 'utf8');
  assert.match(sceneText, /After the other tool\./);
  assert.match(sceneText, /\nmood: grey\nstatus:/);
  assert.match(readFileSync(path.join(folder, '_meta.yaml'), 'utf8'), /^reviewer: Ann$/m);
});

test('a project folder moved while open is never made again by a save: the author is told, and the words reach the folder once it is back', { timeout: 240000 }, async () => {
  const sandbox = makeSandbox('moved-folder');
  const container = path.join(sandbox.dir, 'books');
  mkdirSync(container);
  const a = await start('moved-folder', sandbox);
  const projectDir = await newProject(a, container, 'Before the move.');
  const movedDir = path.join(container, 'orchard-elsewhere');
  renameSync(projectDir, movedDir);

  await typeAtEnd(a, ' Typed after the move.');
  await a.waitForText("This project's folder was moved or deleted", 'h2');
  assert.match(await dialogText(a), /was moved, renamed or deleted by another program while the project was open, so nothing is being saved, and nothing is written at its old place/);
  assert.equal(existsSync(projectDir), false, 'nothing made at the old place');
  await dismissDialog(a);
  assert.match(await a.client.executeScript(`return document.querySelector('.ProseMirror').textContent`, []), /Typed after the move\./);
  assert.doesNotMatch(allScenes(movedDir), /Typed after the move/);
  await a.client.executeScript(
    `const e = window.__proselane.editor.getState();
     e.updateSceneContent(e.scenes[0].id, e.scenes[0].content.replace('</p>', ' And more.</p>'), 9); return true;`,
    [],
  );
  assert.equal(existsSync(projectDir), false, 'still nothing at the old place');

  // Put back, the folder takes the words by itself (autosave tries again).
  renameSync(movedDir, projectDir);
  await until(whileFilesMove(() => /Typed after the move\..*And more\./s.test(allScenes(projectDir))), 'the words in the folder put back', 120000);
  await savedClean(a, 120000);
});
