// New Project and Import Manuscript after a project was opened, in the real window: the folder
// the dialogs offer is one the program may write, or they ask for one; a create in a folder that
// cannot be written (a read-only bind mount, chosen through the folder chooser) says so in words,
// makes nothing there and leaves the open project open. The mount needs root; without it the
// test fails and says so.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { harbourSandbox, launch, menu, openProjectFolder, pointerClick, pointerClickButton, typeKeysInto } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
const unmounts = [];
after(async () => {
  await app?.close();
  for (const undo of unmounts.reverse()) undo();
});

const run = (cmd, args) => spawnSync(cmd, args, { encoding: 'utf8' });

/** `dir` made read-only for everyone, root included, until the test ends. */
function readOnly(dir) {
  assert.equal(process.getuid?.(), 0, 'a read-only bind mount needs root (the e2e suite runs as root)');
  assert.equal(run('mount', ['--bind', dir, dir]).status, 0, 'mount --bind');
  unmounts.push(() => run('umount', [dir]));
  assert.equal(run('mount', ['-o', 'remount,ro,bind', dir]).status, 0, 'remount read-only');
}

const locationBox = `document.querySelector('[role=dialog] .project-location, dialog[open] .project-location')`;
const shownLocation = (a) => a.client.executeScript(`const b = ${locationBox}; return b ? { text: b.textContent.trim(), folder: b.title } : null`, []);
const alertText = `document.querySelector('[role=alert].settings-warning')?.textContent ?? ''`;
const CANNOT_WRITE = (folder) => new RegExp(`^The folder “${folder.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}” cannot be written to \\(.*(Read-only file system|os error 30).*\\)\\. Choose another folder with Browse…, then create the project again\\.$`);

/** What the dialog offers is a folder the program may write, or nothing: then it asks for one. */
async function offeredFolderIsWritableOrAsked(a) {
  await a.waitFor(`const b = ${locationBox}; return !!b`);
  const shown = await shownLocation(a);
  if (!shown.folder) {
    assert.equal(shown.text, 'Choose a folder to save the project');
    return null;
  }
  const writable = await a.invoke('plugin:fs|exists', { path: shown.folder });
  assert.deepEqual(writable, { ok: true, value: true }, `the offered folder ${shown.folder} is one the program may reach`);
  return shown.folder;
}

test('after an open, New Project and Import Manuscript offer a folder they may write or ask for one, and a read-only folder is refused in words', { timeout: 300000 }, async (t) => {
  const { sandbox, books, dir } = harbourSandbox('create-folder');
  const projectJson = readFileSync(path.join(dir, 'project.json'), 'utf8');
  const locked = path.join(sandbox.dir, 'locked');
  mkdirSync(locked);
  readOnly(locked);
  const manuscript = path.join(sandbox.dir, 'winter.md');
  writeFileSync(manuscript, '# Chapter One\n\nSnow fell on the harbour.\n');

  app = await launch('create-folder', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');

  // New Project: the parent of the project just opened was never chosen, so it is not offered.
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const offered = await offeredFolderIsWritableOrAsked(app);
  t.diagnostic(`New Project after the open offers: ${offered ?? 'nothing, it asks'}`);
  await typeKeysInto(app, 'input[aria-label="Project title"]', 'Winter Tales');
  if (offered === null) {
    assert.equal((await shownLocation(app)).text, 'Choose a folder to save the project');
    assert.equal(await app.client.executeScript(`return document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`, []), true, 'nothing to create in yet');
  }
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${locked}\n`);
  await pointerClickButton(app, 'Browse for folder');
  await app.waitFor(`return (${locationBox})?.title === ${JSON.stringify(path.join(locked, 'winter-tales'))}`);
  await pointerClick(app, `document.querySelector('form[aria-label="New Project"] button[type=submit]:not(:disabled)')`);
  await app.waitFor(`return ${alertText} !== ''`);
  assert.match(await app.client.executeScript(`return ${alertText}`, []), CANNOT_WRITE(locked));
  assert.deepEqual(readdirSync(locked), [], 'nothing made in the read-only folder');
  await pointerClickButton(app, 'Cancel');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"]')`);

  // Import Manuscript: the same offer, the same refusal in words.
  await menu(app, 'import_manuscript');
  await app.waitForText('Import Manuscript', 'h2');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${manuscript}\n`);
  await pointerClick(app, `[...document.querySelectorAll('.import-mode-choice')].find((b) => b.textContent.includes('Select Files'))`);
  await app.waitForText('Import Summary', 'h2');
  await offeredFolderIsWritableOrAsked(app);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${locked}\n`);
  await pointerClickButton(app, 'Browse for folder');
  await app.waitFor(`const b = ${locationBox}; return !!b && (b.title === ${JSON.stringify(locked)} || b.title.startsWith(${JSON.stringify(`${locked}/`)}))`);
  // The project's name, typed over whatever the import proposed.
  await pointerClick(app, `document.querySelector('#import-project-name')`);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Winter');
  await app.waitFor(`return document.querySelector('#import-project-name').value === 'Winter' && (${locationBox})?.title === ${JSON.stringify(path.join(locked, 'winter'))}`);
  await pointerClick(app, `[...document.querySelectorAll('button[type=submit]')].find((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await app.waitFor(`return ${alertText} !== ''`);
  assert.match(await app.client.executeScript(`return ${alertText}`, []), CANNOT_WRITE(locked));
  assert.deepEqual(readdirSync(locked), [], 'nothing made in the read-only folder');

  // The project opened first is still the open one, its files as they were.
  assert.equal(await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle`, []), dir);
  assert.equal(readFileSync(path.join(dir, 'project.json'), 'utf8'), projectJson);
  assert.equal(existsSync(path.join(books, 'winter-tales')), false);
  assert.equal(existsSync(path.join(books, 'winter')), false);
  await pointerClickButton(app, 'Cancel');
  await app.waitFor(`return !document.querySelector('#import-project-name')`);

  // A folder chosen through the chooser takes a new project; the next New Project offers a folder
  // it may write (that one), or asks, and a project made where it offers is on disk.
  const shelf = path.join(sandbox.dir, 'shelf');
  mkdirSync(shelf);
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  await typeKeysInto(app, 'input[aria-label="Project title"]', 'Spring');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${shelf}\n`);
  await pointerClickButton(app, 'Browse for folder');
  await app.waitFor(`return (${locationBox})?.title === ${JSON.stringify(path.join(shelf, 'spring'))}`);
  await pointerClick(app, `document.querySelector('form[aria-label="New Project"] button[type=submit]:not(:disabled)')`);
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(path.join(shelf, 'spring'))} && !document.querySelector('form[aria-label="New Project"]')`);
  assert.ok(existsSync(path.join(shelf, 'spring', 'project.json')));

  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const next = await offeredFolderIsWritableOrAsked(app);
  t.diagnostic(`New Project after a create offers: ${next ?? 'nothing, it asks'}`);
  await typeKeysInto(app, 'input[aria-label="Project title"]', 'Summer');
  if (next === null) {
    appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${shelf}\n`);
    await pointerClickButton(app, 'Browse for folder');
  }
  const summer = path.join(next ?? shelf, 'summer');
  await app.waitFor(`return (${locationBox})?.title === ${JSON.stringify(summer)}`);
  await pointerClick(app, `document.querySelector('form[aria-label="New Project"] button[type=submit]:not(:disabled)')`);
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(summer)} && !document.querySelector('form[aria-label="New Project"]')`);
  assert.ok(existsSync(path.join(summer, 'project.json')), 'the project made where the dialog offered');
});
