// The project's Auto-Backup settings in the real window: the location box says "No directory
// selected" while no folder is chosen, and shows the folder picked with Browse.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, pointerClick, writeChapterProject } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const folderShown = () => app.client.executeScript(`return document.querySelector('.settings-modal .backup-folder')?.textContent ?? null`, []);

test('the backup location reads "No directory selected" until a folder is chosen', async () => {
  const sandbox = makeSandbox('backup-settings');
  const dir = path.join(sandbox.dir, 'harbour');
  const backups = path.join(sandbox.dir, 'safe place');
  mkdirSync(backups, { recursive: true });
  writeChapterProject(dir, {
    id: 'harbour', title: 'Harbour', chapter: { id: 'c1', dir: '001--arrival', title: 'Arrival' },
    scenes: [['s1', '001--dawn.md', 'Dawn', 'The boats came in at dawn.']],
  });
  app = await launch('backup-settings', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');

  // The rail's Settings opens the project tab; its Auto-Backup section.
  await pointerClick(app, `[...document.querySelectorAll('.rail-item')].find((b) => b.textContent.trim() === 'Settings')`, 45000);
  await app.waitFor(`return !!document.querySelector('.settings-modal[open]')`);
  await pointerClick(app, `[...document.querySelectorAll('.settings-modal button')].find((b) => b.textContent.trim() === 'Auto-Backup')`, 45000);
  await app.waitForText('No directory selected', '.settings-modal .backup-folder');
  assert.equal(await app.client.executeScript(`return window.__proselane.editor.getState().autoBackup.directory`, []), '');

  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${backups}\n`);
  await pointerClick(app, `[...document.querySelectorAll('.settings-modal button')].find((b) => b.textContent.trim() === 'Browse')`, 45000);
  await app.waitForText(backups, '.settings-modal .backup-folder');
  assert.equal(await app.client.executeScript(`return window.__proselane.editor.getState().autoBackup.directory`, []), backups);
  assert.notEqual(await folderShown(), 'No directory selected');
});
