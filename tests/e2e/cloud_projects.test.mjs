// The cloud projects dialog in the real window, signed in on a fake of the maker's service on
// 127.0.0.1: it lists the cloud copies with version, date and size, refuses to restore into a
// folder that already holds the project's name, and deletes a copy at once; a list request that meets
// 401 with an expired access token refreshes the session once and is repeated with the new token.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, pointerClick, openNotesProject, signInFromProofread, unlockedKeyring, until } from './lib/app.mjs';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const dialog = `[...document.querySelectorAll('dialog[open]')].find((d) => d.querySelector('#cloud-projects-title'))`;
const rowButton = (title, name) =>
  `[...${dialog}.querySelectorAll('.cloud-project-row')].find((r) => r.textContent.includes(${JSON.stringify(name)})).querySelector('button[title=${JSON.stringify(title)}]')`;

test('the cloud copies are listed, a restore into an existing folder is refused, a copy is deleted, and an expired token is refreshed once', async () => {
  const sandbox = makeSandbox('cloud-projects');
  unlockedKeyring(sandbox);
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-9', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-9', email: 'writer@example.test' } });
  const harbour = { project_id: 'p-harbour', project_title: 'Harbour Lights', version: 3, synced_at: '2026-03-05T10:00:00.000Z', encrypted_size: 1536 };
  const atlas = { project_id: 'p atlas', project_title: '', version: 12, synced_at: '2026-04-01T08:30:00.000Z', encrypted_size: 5 * 1048576 };
  fake.route('GET', '/api/v1/sync/projects', [{ json: { projects: [harbour, atlas] } }, { json: { projects: [harbour] } }]);
  fake.route('DELETE', '/api/v1/sync/projects/p%20atlas', { json: {} });
  app = await launch('cloud-projects', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openNotesProject(app);
  await signInFromProofread(app);

  await menu(app, 'cloud_projects');
  await app.waitFor(`return ${dialog}?.querySelectorAll('.cloud-project-row').length === 2`);
  const rows = await app.client.executeScript(`return [...${dialog}.querySelectorAll('.cloud-project-row')].map((r) => r.innerText.split('\\n').map((l) => l.trim()).filter(Boolean))`, []);
  const dateOf = (iso) => app.client.executeScript(`return new Date(${JSON.stringify(iso)}).toLocaleDateString()`, []);
  assert.deepEqual(rows, [
    ['Harbour Lights', `v3 · ${await dateOf(harbour.synced_at)} · 1.5 KB`],
    ['Untitled', `v12 · ${await dateOf(atlas.synced_at)} · 5.0 MB`],
  ]);

  // A folder of the project's name already stands where the author chose: nothing is downloaded.
  const place = path.join(sandbox.dir, 'restore');
  mkdirSync(path.join(place, 'Harbour Lights'), { recursive: true });
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${place}\n`);
  await pointerClick(app, rowButton('Download to this device', 'Harbour Lights'));
  await app.waitForText('A folder named "Harbour Lights" already exists at this location.', '.error-banner');
  assert.equal(fake.requestsTo('/api/v1/sync/status/p-harbour').length, 0);
  assert.equal(fake.requestsTo('/api/v1/sync/download/p-harbour').length, 0);

  // Deleting goes at once, without a question, and the list is fetched again.
  await pointerClick(app, rowButton('Delete cloud copy', 'Untitled'));
  await app.waitFor(`return ${dialog}.querySelectorAll('.cloud-project-row').length === 1`);
  const deleted = fake.requestsTo('/api/v1/sync/projects/p%20atlas');
  assert.equal(deleted.length, 1);
  assert.equal(deleted[0].method, 'DELETE');
  assert.equal(deleted[0].headers.authorization, 'Bearer access-0');
  assert.equal(fake.requestsTo('/api/v1/sync/projects').length, 2);

  await pointerClick(app, `[...${dialog}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Done')`);
  await app.waitFor(`return !${dialog}`);

  // The access token has expired meanwhile: the list request meets 401, the client refreshes the
  // session once and asks again with the new token.
  fake.signIn('access-0', 'refresh-0');
  fake.expireAccess();
  await menu(app, 'cloud_projects');
  await until(() => fake.requestsTo('/api/v1/sync/projects').length === 4, 'the list asked again after the refresh');
  await app.waitFor(`return ${dialog}?.querySelectorAll('.cloud-project-row').length === 1`);
  const lists = fake.requestsTo('/api/v1/sync/projects');
  assert.equal(lists[2].headers.authorization, 'Bearer access-0');
  assert.equal(fake.auth.refreshCalls, 1);
  assert.deepEqual(fake.requestsTo('/api/v1/auth/refresh')[0].json, { refresh_token: 'refresh-0' });
  assert.equal(lists[3].headers.authorization, `Bearer ${fake.auth.validAccess}`);
  assert.notEqual(fake.auth.validAccess, 'access-0');
});
