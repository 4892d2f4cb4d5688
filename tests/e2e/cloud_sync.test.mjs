// Encrypted cloud sync in the real window, signed in on a fake of the maker's service on
// 127.0.0.1: with a passphrase set, a save uploads the project as a container that the passphrase
// and the sent salt open to the project's ZIP archive with the sent hash; a project whose cloud
// copy differs opens with the conflict dialog: "Keep Local Version" uploads it again, and "Use Cloud
// Version" writes the cloud files over the project and shows them.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createDecipheriv, createHash, pbkdf2Sync } from 'node:crypto';
import { appendFileSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, openProjectFolder, pointerClick, signInFromProofread, typeAtEnd, unlockedKeyring, until, writeChapterProject } from './lib/app.mjs';

const PASSPHRASE = 'tide and lantern';
const TITLE = 'Harbour Nights — Été';
let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

// One entry of a ZIP archive, read by Python's zipfile (the archive's entries are deflated).
function unzipEntry(archive, name) {
  const r = spawnSync('/usr/bin/python3', ['-c', 'import sys, io, zipfile; sys.stdout.write(zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())).read(sys.argv[1]).decode())', name], { input: archive, encoding: 'utf8' });
  assert.equal(r.status, 0, `python3 zipfile: ${r.stderr}`);
  return r.stdout;
}

function openContainer(body, saltHex) {
  const key = pbkdf2Sync(PASSPHRASE, Buffer.from(saltHex, 'hex'), 100000, 32, 'sha256');
  const decipher = createDecipheriv('aes-256-gcm', key, body.subarray(0, 12));
  decipher.setAuthTag(body.subarray(body.length - 16));
  return Buffer.concat([decipher.update(body.subarray(12, body.length - 16)), decipher.final()]);
}

test('a save uploads the encrypted project; a differing cloud copy asks; keeping the local one uploads it, using the cloud one puts it back', async () => {
  const sandbox = makeSandbox('cloud-sync');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'harbour');
  const sceneFile = path.join(dir, 'content/body/arrival/001--pier.md');
  writeChapterProject(dir, {
    id: 'p-sync',
    title: TITLE,
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--pier.md', 'Pier', 'The ferry came in late, its lamps low over the water.']],
  });
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-sync', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-sync', email: 'writer@example.test' } });
  let cloud = { exists: false };
  fake.route('GET', '/api/v1/sync/status/p-sync', () => ({ json: cloud }));
  let uploads = 0;
  fake.route('POST', '/api/v1/sync/upload', () => ({ json: { version: ++uploads, synced_at: '2026-05-01T12:00:00.000Z' } }));
  app = await launch('cloud-sync', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  // A signed-out author opens the project and signs in from its Proofread panel; the next open
  // checks the cloud copy with the account.
  await openProjectFolder(app, dir, 's1');
  await signInFromProofread(app);
  await menu(app, 'close_project');
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === null`);
  const checksBefore = fake.requestsTo('/api/v1/sync/status/p-sync').length;
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
  await until(() => fake.requestsTo('/api/v1/sync/status/p-sync').length === checksBefore + 1, 'the check at open');
  assert.equal(fake.requestsTo('/api/v1/sync/status/p-sync').at(-1).headers.authorization, 'Bearer access-0', 'the check at open is the signed-in account\'s');
  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.clickButton('Project');
  await app.clickButton('Cloud Sync');
  const field = await app.client.findElement('css selector', '.settings-modal input[autocomplete=new-password]');
  const id = Object.values(field)[0];
  await app.client.elementSendKeys(id, PASSPHRASE);
  await app.client.elementSendKeys(id, '\uE007');
  await app.waitFor(`return document.querySelector('.settings-modal input[autocomplete=new-password]').placeholder === 'Saved on this device — type to replace'`);
  await pointerClick(app, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);

  // An edit is saved, and the save uploads the project.
  await typeAtEnd(app, ' A gull cried once.');
  await until(() => fake.requestsTo('/api/v1/sync/upload').length === 1, 'the upload after the save', 60000).catch(async (e) => {
    const shown = await app.client.executeScript(`return { saved: window.__proselane.persistence.getState().lastSavedAt, status: [...document.querySelectorAll('.status-item')].map((s) => s.textContent + ' ' + s.title) }`, []);
    throw new Error(`${e.message} (${JSON.stringify(shown)}; requests: ${JSON.stringify(fake.requests.map((r) => r.method + ' ' + r.path))})`);
  });
  const [upload] = fake.requestsTo('/api/v1/sync/upload');
  assert.equal(upload.headers['content-type'], 'application/octet-stream');
  assert.equal(upload.headers.authorization, 'Bearer access-0');
  assert.equal(upload.headers['x-project-id'], 'p-sync');
  assert.equal(upload.headers['x-project-title'], encodeURIComponent(TITLE));
  assert.match(upload.headers['x-content-hash'], /^[0-9a-f]{64}$/);
  assert.match(upload.headers['x-encryption-salt'], /^[0-9a-f]{32}$/);
  const archive = openContainer(upload.body, upload.headers['x-encryption-salt']);
  assert.equal(upload.body.length, archive.length + 28);
  assert.equal(archive.subarray(0, 2).toString('latin1'), 'PK', 'the container holds a ZIP archive');
  assert.equal(createHash('sha256').update(archive).digest('hex'), upload.headers['x-content-hash']);
  const scene = unzipEntry(archive, 'content/body/arrival/001--pier.md');
  assert.match(scene, /The ferry came in late, its lamps low over the water\. A gull cried once\./, 'the archive holds the saved edit');
  await app.waitForText('Synced', '.status-item');

  // The cloud copy now differs: opening the project again asks which one to keep.
  await menu(app, 'close_project');
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === null`);
  cloud = { exists: true, content_hash: 'f'.repeat(64), version: 4, synced_at: '2026-05-02T09:30:00.000Z', encryption_salt: upload.headers['x-encryption-salt'] };
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitForText('Cloud Sync Conflict', 'dialog[open] h2');
  const shown = await app.client.executeScript(`return document.querySelector('dialog[open] .ui-dialog-body').innerText`, []);
  const date = await app.client.executeScript(`return new Date('2026-05-02T09:30:00.000Z').toLocaleString()`, []);
  assert.match(shown, /Your local project and the cloud version have different content\. Which version would you like to keep\?/);
  assert.ok(shown.includes(`Download the cloud version (synced ${date}) and replace your local project.`), shown);
  assert.ok(shown.includes(`Cloud version 4 · Synced ${date}`), shown);
  await pointerClick(app, `[...document.querySelectorAll('dialog[open] .choice-card')].find((b) => b.querySelector('strong')?.textContent === 'Keep Local Version')`);
  await until(() => fake.requestsTo('/api/v1/sync/upload').length === 2, 'the upload of the local version');
  await app.waitFor(`return !document.querySelector('dialog[open] #sync-conflict-title')`);
  const second = fake.requestsTo('/api/v1/sync/upload')[1];
  assert.equal(openContainer(second.body, second.headers['x-encryption-salt']).subarray(0, 2).toString('latin1'), 'PK');

  // A later edit; then the cloud holds the first upload again. "Use Cloud Version" fetches it
  // from the download address without the token, decrypts it and writes it over the project's
  // own folder, which is loaded again.
  await app.waitFor(`return document.querySelector('.ProseMirror')?.isContentEditable && !document.querySelector('.sidebar[aria-busy="true"]')`);
  await typeAtEnd(app, ' Then rain.');
  await until(() => readFileSync(sceneFile, 'utf8').includes('Then rain.'), 'the local edit on disk');
  await menu(app, 'close_project');
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === null`);
  cloud = { exists: true, content_hash: upload.headers['x-content-hash'], version: 5, synced_at: '2026-05-03T07:00:00.000Z', encryption_salt: upload.headers['x-encryption-salt'] };
  fake.route('GET', '/api/v1/sync/download/p-sync', { json: { url: `${fake.url}/blobs/p-sync-1` } });
  fake.route('GET', '/blobs/p-sync-1', { headers: { 'content-type': 'application/octet-stream' }, body: upload.body });
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitForText('Cloud Sync Conflict', 'dialog[open] h2');
  await pointerClick(app, `[...document.querySelectorAll('dialog[open] .choice-card')].find((b) => b.querySelector('strong')?.textContent === 'Use Cloud Version')`);
  await app.waitFor(`return !document.querySelector('dialog[open] #sync-conflict-title')`);
  await app.waitFor(`const t = document.querySelector('.ProseMirror')?.textContent ?? ''; return t.includes('A gull cried once.') && !t.includes('Then rain.')`, 20000).catch(async (e) => {
    const shown = await app.client.executeScript(`return { editor: document.querySelector('.ProseMirror')?.textContent, store: window.__proselane.editor.getState().scenes.map((s) => s.content), status: [...document.querySelectorAll('.status-item')].map((s) => s.textContent + ' | ' + s.title), dialogs: [...document.querySelectorAll('dialog[open]')].map((d) => d.innerText.slice(0, 200)) }`, []);
    throw new Error(`${e.message} (${JSON.stringify(shown)}; file: ${JSON.stringify(readFileSync(sceneFile, 'utf8'))}; requests: ${JSON.stringify(fake.requests.map((r) => r.method + ' ' + r.path))})`);
  });
  assert.doesNotMatch(readFileSync(sceneFile, 'utf8'), /Then rain\./);
  // The reload does not ask the same question again.
  assert.equal(await app.client.executeScript(`return !!document.querySelector('dialog[open] #sync-conflict-title')`, []), false);
  assert.ok(!(await app.client.executeScript(`return [...document.querySelectorAll('.status-item')].map((s) => s.textContent).join(' ')`, [])).includes('Conflict'));
  const [download] = fake.requestsTo('/api/v1/sync/download/p-sync');
  assert.equal(download.headers.authorization, 'Bearer access-0');
  const [blob] = fake.requestsTo('/blobs/p-sync-1');
  assert.equal(blob.headers.authorization, undefined, 'the container is fetched without the token');
});
