// The account in the real window against a fake of the maker's service on 127.0.0.1: signing in
// from the settings sends the form to the service and leaves the account signed in. (The
// restore at the next start is covered by the unit tests: the test keyring asks to be unlocked
// when a second program starts in the same session, which no one can answer here.)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, menu, pointerClick } from './lib/app.mjs';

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
  // The page listens for menu items once its first screen is up.
  await a.waitForText('Get Started', 'button');
  await menu(a, 'settings');
  await a.waitForText('Settings', 'h2');
  await a.clickButton('Account');
}

async function type(a, selector, text) {
  const element = await a.client.findElement('css selector', selector);
  await a.client.elementSendKeys(Object.values(element)[0], text);
}

test('signing in from the AI settings sends the form and signs the author in', async () => {
  app = await launch('account', env);
  await openAccountSettings(app);
  // Signed out, the Account section is empty; the hosted AI mode offers the sign-in.
  await app.waitFor(`const s = document.querySelector('.settings-modal section[aria-label="Account"]'); return !!s && s.innerHTML === ''`);
  await app.clickButton('AI Writing');
  await app.waitForText('AI Configuration', 'h3');
  await app.clickButton('Sign in');
  await app.waitForText('Welcome');
  await type(app, '.auth-screen input[type=email]', 'writer@example.test');
  await type(app, '.auth-screen input[type=password]', 'correct horse');
  // The tab strip has a "Sign In" too: press the form's own button.
  await pointerClick(app, `document.querySelector('.auth-screen button[type=submit]')`);
  await app.waitFor(`return !document.querySelector('.auth-screen')`);
  const login = fake.requestsTo('/api/v1/auth/login');
  assert.equal(login.length, 1);
  assert.deepEqual(login[0].json, { email: 'writer@example.test', password: 'correct horse' });
  // Signed in, the Account section holds the sign-out.
  await app.clickButton('Account');
  await app.waitForText('Sign out', 'button');
});
