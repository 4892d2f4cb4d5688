// The account in the real window against a fake of the maker's service on 127.0.0.1: signing in
// from the AI notice of the Proofread panel sends the form to the service and leaves the account
// signed in. (The restore at the next start is covered by the unit tests: the test keyring asks
// to be unlocked when a second program starts in the same session, which no one can answer here.)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, menu, openNotesProject, pointerClick, signInFromProofread } from './lib/app.mjs';

let fake;
let app;
let env;

before(async () => {
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-42', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', (request) =>
    request.headers.authorization === `Bearer ${fake.auth.validAccess ?? 'access-0'}`
      ? { json: { user_id: 'u-42', email: 'writer@example.test' } }
      : { status: 401, json: { error: { code: 'unauthorized', message: 'Unauthorized', retryable: false } } });
  fake.route('POST', '/api/v1/auth/logout', { json: {} });
  env = { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url };
});
after(async () => {
  await app?.close();
  await fake?.close();
});

async function openAccountSettings(a) {
  await menu(a, 'settings');
  await a.waitForText('Settings', 'h2');
  await a.clickButton('Account');
}

test('signing in from the Proofread panel\'s account notice sends the form and signs the author in', async () => {
  app = await launch('account', env);
  // The page listens for menu items once its first screen is up.
  await app.waitForText('Get Started', 'button');
  await openNotesProject(app);
  // Signed out, the Account section is empty and the AI section offers no sign-in.
  await openAccountSettings(app);
  await app.waitFor(`const s = document.querySelector('.settings-modal section[aria-label="Account"]'); return !!s && s.innerHTML === ''`);
  await app.clickButton('AI Writing');
  await app.waitForText('No API key needed: requests go through your Proselane account.');
  assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('.settings-modal button')].some((b) => /sign in/i.test(b.textContent))`, []), false);
  await pointerClick(app, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await app.waitFor(`return !document.querySelector('.settings-modal[open]')`);

  // The AI style check of the Proofread panel says it needs an account, and its "Sign in" opens the screen.
  await signInFromProofread(app);
  const login = fake.requestsTo('/api/v1/auth/login');
  assert.equal(login.length, 1);
  assert.deepEqual(login[0].json, { email: 'writer@example.test', password: 'correct horse' });
  // Signed in, the Account section holds the sign-out.
  await openAccountSettings(app);
  await app.waitForText('Sign out', 'button');
});
