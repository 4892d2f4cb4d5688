// Creating an account in the real window against a fake of the maker's service on 127.0.0.1:
// the sign-up form's own checks refuse a short or repeated-wrong password without a request, the
// code field takes six digits only, the code can be sent again, and the code signs the author in.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, menu, pointerClick, pointerClickButton } from './lib/app.mjs';

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
let fake;
let app;

before(async () => {
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/signup', { json: {} });
  fake.route('POST', '/api/v1/auth/resend-signup-otp', { status: 404, json: { error: 'No such account' } });
  fake.route('POST', '/api/v1/auth/verify-signup-otp', { json: { user_id: 'u-new', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-new', email: 'new@example.test' } });
});
after(async () => {
  await app?.close();
  await fake?.close();
});

const screen = `document.querySelector('.auth-screen')`;
async function field(selector) {
  const found = await app.client.findElement('css selector', `.auth-screen ${selector}`);
  return found[ELEMENT] ?? Object.values(found)[0];
}
async function retype(selector, text) {
  const el = await field(selector);
  await app.client.elementClear(el);
  await app.client.elementSendKeys(el, text);
}
const submit = () => pointerClick(app, `${screen}.querySelector('button[type=submit]')`);
const banner = () => app.client.executeScript(`return ${screen}.querySelector('.error-banner')?.textContent ?? null`, []);
const value = (selector) => app.client.executeScript(`return ${screen}.querySelector(${JSON.stringify(selector)}).value`, []);

test('the sign-up form checks itself, the code field takes six digits, and the code signs in', async () => {
  app = await launch('signup', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url });
  await app.waitForText('Get Started', 'button');
  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.clickButton('Account');
  await app.clickButton('Sign in');
  await app.waitForText('Welcome');
  await pointerClick(app, `[...${screen}.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Sign Up')`);
  await app.waitForText('Create Account', '.auth-screen button');
  assert.match(await app.client.executeScript(`return ${screen}.innerText`, []), /By creating an account you agree to our Terms of Service and Privacy Policy\./);

  await retype('input[type=email]', '  new@example.test ');
  const [password, confirm] = ['input[autocomplete=new-password]', 'label:nth-of-type(3) input'];
  await retype(password, 'abcde');
  await retype(confirm, 'abcde');
  await submit();
  await app.waitFor(`return ${screen}.querySelector('.error-banner')?.textContent === 'Password must be at least 6 characters.'`);
  await retype(password, 'abcdef');
  await retype(confirm, 'abcdeg');
  await submit();
  await app.waitFor(`return ${screen}.querySelector('.error-banner')?.textContent === 'Passwords do not match.'`);
  assert.equal(fake.requestsTo('/api/v1/auth/signup').length, 0, 'the screen refused both without a request');

  await retype(confirm, 'abcdef');
  await submit();
  await app.waitForText('Verify & Sign In', '.auth-screen button');
  assert.deepEqual(fake.requestsTo('/api/v1/auth/signup')[0].json, { email: 'new@example.test', password: 'abcdef' });
  assert.equal(await app.client.executeScript(`return ${screen}.querySelector('p').textContent`, []), 'We sent a 6-digit code to new@example.test.');
  assert.equal(await banner(), null);

  // Letters are dropped; the button waits for the sixth digit; digits past it are cut off.
  const verify = `[...${screen}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Verify & Sign In')`;
  await app.client.elementSendKeys(await field('.auth-code'), '12ab3');
  await app.waitFor(`return ${screen}.querySelector('.auth-code').value === '123'`);
  assert.equal(await app.client.executeScript(`return ${verify}.disabled`, []), true);
  await app.client.elementSendKeys(await field('.auth-code'), '4x567');
  await app.waitFor(`return ${screen}.querySelector('.auth-code').value === '123456'`);
  assert.equal(await value('.auth-code'), '123456');
  assert.equal(await app.client.executeScript(`return ${verify}.disabled`, []), false);

  // Sending the code again says so, whatever the service answers.
  await pointerClickButton(app, 'Resend code');
  await app.waitForText('Code resent', '.auth-screen button');
  assert.deepEqual(fake.requestsTo('/api/v1/auth/resend-signup-otp')[0].json, { email: 'new@example.test' });
  assert.equal(await banner(), null);

  await pointerClick(app, verify);
  await app.waitFor(`return !${screen}`);
  assert.deepEqual(fake.requestsTo('/api/v1/auth/verify-signup-otp')[0].json, { email: 'new@example.test', token: '123456' });
  await app.waitForText('Sign out', 'button');
});
