// A project folder that cannot be written: the first failed save says so in words, and Close
// Project (Ctrl+W, pressed on the X display) asks whether to discard the unsaved changes, then
// closes. The folder is made read-only by a read-only bind mount when the test runs as root
// (root writes through missing write permission), else by taking the write permission away.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, launch, makeSandbox } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

const sandbox = makeSandbox('read-only');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'orchard');
mkdirSync(container, { recursive: true });

let app;
let undo = () => {};
after(async () => {
  await app?.close();
  undo();
});

const run = (cmd, args) => spawnSync(cmd, args, { encoding: 'utf8' });

function writable(dir) {
  const probe = path.join(dir, `.probe-${process.pid}`);
  try {
    writeFileSync(probe, 'x');
    rmSync(probe);
    return true;
  } catch {
    return false;
  }
}

/** Makes the project folder read-only; answers how, or null when this machine allows no way. */
function makeReadOnly(dir) {
  if (process.getuid?.() !== 0) {
    const folders = [dir, ...readdirSync(dir, { recursive: true, withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => path.join(e.parentPath ?? e.path, e.name))];
    for (const f of folders) chmodSync(f, 0o555);
    undo = () => folders.forEach((f) => chmodSync(f, 0o755));
    return writable(dir) ? null : 'folders without write permission';
  }
  if (run('mount', ['--bind', dir, dir]).status !== 0) return null;
  undo = () => run('umount', [dir]);
  if (run('mount', ['-o', 'remount,ro,bind', dir]).status !== 0) return null;
  return writable(dir) ? null : 'a read-only bind mount';
}

const inPage = (a, script) => a.client.executeScript(script, []);

test('a read-only project folder is named at the first failed save, and Ctrl+W closes after the author discards', { timeout: 180000 }, async (t) => {
  app = await launch('read-only', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await chooseFolder(app, container);
  await app.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().createProject('Orchard', ${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(projectDir)}`);
  const manifest = readFileSync(path.join(projectDir, 'project.json'), 'utf8');

  const how = makeReadOnly(projectDir);
  if (!how) return t.skip('this machine cannot make a folder read-only for the program');
  t.diagnostic(`read-only through ${how}`);

  await inPage(app, `const e = window.__proselane.editor.getState();
    e.updateSceneContent(e.scenes[0].id, '<p>The apples fell all night.</p>', 5); return true;`);
  // The autosave runs by itself and fails; the author is told in words.
  await app.waitForText("This project's folder cannot be written", 'h2', 30000);
  const message = await inPage(app, `return document.querySelector('[role=alertdialog] .ui-dialog-message').textContent`);
  assert.match(message, /cannot be written to .*nothing is being saved/);
  assert.match(message, new RegExp(projectDir.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')));
  await app.clickButton('OK');
  await app.waitFor(`return !document.querySelector('[role=alertdialog]')`);

  pressKeys(app, 'ctrl+w');
  await app.waitForText('Discard unsaved changes?', 'h2', 30000);
  // Keeping it open keeps the project.
  await app.clickButton('Keep Open');
  await app.waitFor(`return !document.querySelector('[role=alertdialog]')`);
  assert.equal(await inPage(app, `return window.__proselane.persistence.getState().projectHandle`), projectDir);

  pressKeys(app, 'ctrl+w');
  await app.waitForText('Discard unsaved changes?', 'h2', 30000);
  await app.clickButton('Discard and Close');
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === null`);
  await app.waitForText('Welcome to Proselane', 'h1', 30000);
  // Nothing was written into the folder.
  assert.equal(readFileSync(path.join(projectDir, 'project.json'), 'utf8'), manifest);
});
