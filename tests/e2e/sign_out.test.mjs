// Signing out from the menu in the real window, signed in on a fake of the maker's service on
// 127.0.0.1: the open project is saved, with the words just typed, before the sign-out request
// goes out with the session's token; afterwards the Account settings are empty and the Proofread
// panel offers "Sign in" again, while the project stays open.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startFakeService } from '../fakes/makerService.mjs';
import { inSettings, launch, makeSandbox, menu, openProjectFolder, openSignInScreen, signInFromProofread, typeAtEnd, unlockedKeyring, until, writeChapterProject } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

test('sign-out saves the project with its last words first, then revokes the session', async () => {
  const sandbox = makeSandbox('sign-out');
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'quay');
  writeChapterProject(dir, {
    id: 'p-quay',
    title: 'Quay',
    chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' },
    scenes: [['s1', '001--quay.md', 'Quay', 'The quay was empty at dawn.']],
  });
  const sceneFile = path.join(dir, 'content/body/arrival/001--quay.md');
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-out', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-out', email: 'writer@example.test' } });
  fake.route('GET', '/api/v1/sync/status/p-quay', { json: { exists: false } });
  let onDiskAtSignOut = null;
  fake.route('POST', '/api/v1/auth/logout', () => {
    onDiskAtSignOut = readFileSync(sceneFile, 'utf8');
    return { json: {} };
  });
  app = await launch('sign-out', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openProjectFolder(app, dir, 's1');
  await signInFromProofread(app);

  await app.waitFor(`return document.querySelector('.ProseMirror')?.isContentEditable && !document.querySelector('.sidebar[aria-busy="true"]')`);
  await typeAtEnd(app, ' Gulls only.');
  await menu(app, 'sign_out');
  await until(() => fake.requestsTo('/api/v1/auth/logout').length === 1, 'the sign-out request');
  const [logout] = fake.requestsTo('/api/v1/auth/logout');
  assert.equal(logout.headers.authorization, 'Bearer access-0', 'the session is revoked with its own token');
  assert.deepEqual(logout.json, {});
  assert.match(onDiskAtSignOut, /The quay was empty at dawn\. Gulls only\./, 'the words just typed were saved before the sign-out request');

  await inSettings(app, 'Account', async () => {
    await app.waitFor(`const s = document.querySelector('.settings-modal section[aria-label="Account"]'); return !!s && s.innerHTML === ''`);
  });
  // Signed out again, the AI style check offers the sign-in once more.
  assert.equal(await openSignInScreen(app), true, 'the Proofread panel was closed after the sign-in');
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.auth-screen')`);
  assert.equal(await app.client.executeScript(`return window.__proselane.persistence.getState().projectHandle`, []), dir, 'the project stays open');
});
