// A social sign-in in the real window against a fake of the maker's service on 127.0.0.1: the
// provider's button opens the web site's prepare page in the system browser with the provider,
// the scheme and a fresh nonce, and the program asks the token relay under that nonce until the
// tokens are there, then confirms them and signs the author in.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, openNotesProject, openSignInScreen, pointerClick, unlockedKeyring, until } from './lib/app.mjs';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

test('"Continue with Google" opens the prepare page and the relay\'s tokens sign the author in', async () => {
  const sandbox = makeSandbox('social-sign-in');
  unlockedKeyring(sandbox);
  fake = await startFakeService();
  fake.route('GET', '/api/v1/account', (request) =>
    request.headers.authorization === 'Bearer relay-access'
      ? { json: { user_id: 'u-social', email: 'social@example.test' } }
      : { status: 401, json: { error: { code: 'unauthorized', message: 'Unauthorized', retryable: false } } });
  app = await launch('social-sign-in', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await openNotesProject(app);
  await openSignInScreen(app);
  const titles = await app.client.executeScript(`return [...document.querySelectorAll('.auth-social-buttons button')].map((b) => b.title)`, []);
  assert.deepEqual(titles, ['Google', 'Microsoft', 'Facebook', 'Apple', 'LinkedIn', 'X'].map((l) => `Continue with ${l}`));
  await pointerClick(app, `document.querySelector('.auth-social-buttons button[title="Continue with Google"]')`);

  const log = sandbox.env.PROSELANE_TEST_OPENER_LOG;
  const opened = await until(() => existsSync(log) && readFileSync(log, 'utf8').split('\n').find((l) => l.includes('/auth/prepare')), 'the prepare page in the browser');
  const match = /^https:\/\/[^/]+\/auth\/prepare\?provider=google&scheme=proselane&nonce=([0-9a-f-]{36})$/.exec(opened.trim());
  assert.ok(match, `prepare address: ${opened}`);
  const relayPath = `/api/v1/auth/token-relay/${match[1]}`;
  // Until the web site hands the tokens over, the relay has none: the program keeps asking.
  await until(() => fake.requestsTo(relayPath).length >= 1, 'the first relay request');
  fake.route('GET', relayPath, { json: { access_token: 'relay-access', refresh_token: 'relay-refresh' } });
  await app.waitFor(`return !document.querySelector('.auth-screen')`, 20000);
  assert.ok(fake.requestsTo(relayPath).length >= 2, 'asked again after the first "not yet"');
  const status = fake.requestsTo('/api/v1/account').at(-1);
  assert.equal(status.headers.authorization, 'Bearer relay-access');
  await menu(app, 'settings');
  await app.waitForText('Sign out', 'button');
});
