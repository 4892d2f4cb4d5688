// Creating an account in the real window against a fake of the maker's service on 127.0.0.1:
// the sign-up form's own checks refuse a short or repeated-wrong password without a request, the
// code field takes six digits only, the code can be sent again, and the code signs the author in.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, openNotesProject, openSignInScreen, pointerClick, pointerClickButton, unlockedKeyring } from './lib/app.mjs';

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
let fake;
let app;

before(async () => {
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/signup', { json: {} });
  fake.route('POST', '/api/v1/auth/resend-signup-otp', { status: 404, json: { error: 'No such account' } });
  fake.route('POST', '/api/v1/auth/verify-signup-otp', { json: { user_id: 'u-new', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-new', email: 'new@example.test' } });
  fake.route('POST', '/api/v1/auth/send-reset-otp', { status: 500, json: {} });
  fake.route('POST', '/api/v1/auth/verify-reset-otp', [
    { status: 400, json: { error: 'Code expired' } },
    { json: { user_id: 'u-old', access_token: 'access-1', refresh_token: 'refresh-1' } },
  ]);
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
// A keyring of its own, so that no session stored by an earlier program is restored.
function freshSandbox(name) {
  const sandbox = makeSandbox(name);
  unlockedKeyring(sandbox);
  return { sandbox };
}
const value = (selector) => app.client.executeScript(`return ${screen}.querySelector(${JSON.stringify(selector)}).value`, []);

test('the sign-up form checks itself, the code field takes six digits, and the code signs in', async () => {
  app = await launch('signup', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, freshSandbox('signup'));
  await app.waitForText('Get Started', 'button');
  await openNotesProject(app);
  await openSignInScreen(app);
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
  await menu(app, 'settings');
  await app.waitForText('Sign out', 'button');
});

test('a forgotten password is reset with the code from the e-mail, which signs the author in', async () => {
  await app.close();
  app = await launch('reset', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, freshSandbox('reset'));
  await app.waitForText('Get Started', 'button');
  await openNotesProject(app);
  await openSignInScreen(app);
  await pointerClickButton(app, 'Forgot password?');
  await app.waitForText('Password reset', '.auth-screen .auth-welcome');
  await app.waitForText('Reset your password', '.auth-screen h2');
  assert.match(await app.client.executeScript(`return ${screen}.innerText`, []), /Enter the email address for your account and we’ll send a reset code\./);
  await submit();
  await app.waitFor(`return ${screen}.querySelector('.error-banner')?.textContent === 'Please enter your email address.'`);

  // The service fails to send, but the screen never tells whether the address has an account.
  await retype('input[type=email]', 'old@example.test ');
  await submit();
  await app.waitForText('Reset Password', '.auth-screen button');
  assert.deepEqual(fake.requestsTo('/api/v1/auth/send-reset-otp')[0].json, { email: 'old@example.test' });
  assert.equal(await app.client.executeScript(`return ${screen}.querySelector('p').textContent`, []), 'We sent a reset code to old@example.test.');
  assert.equal(await banner(), null);

  const reset = `[...${screen}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Reset Password')`;
  assert.equal(await app.client.executeScript(`return ${reset}.disabled`, []), true);
  await app.client.elementSendKeys(await field('.auth-code'), '654321');
  const [fresh, again] = ['label:nth-of-type(2) input', 'label:nth-of-type(3) input'];
  await retype(fresh, 'short');
  await retype(again, 'short');
  await pointerClick(app, reset);
  await app.waitFor(`return ${screen}.querySelector('.error-banner')?.textContent === 'Password must be at least 6 characters.'`);
  await retype(fresh, 'new horse');
  await retype(again, 'new house');
  await pointerClick(app, reset);
  await app.waitFor(`return ${screen}.querySelector('.error-banner')?.textContent === 'Passwords do not match.'`);
  assert.equal(fake.requestsTo('/api/v1/auth/verify-reset-otp').length, 0);

  // The service's own refusal shows as it comes; the second try signs in.
  await retype(again, 'new horse');
  await pointerClick(app, reset);
  await app.waitFor(`return ${screen}.querySelector('.error-banner')?.textContent === 'Code expired'`);
  await pointerClick(app, reset);
  await app.waitFor(`return !${screen}`);
  assert.deepEqual(fake.requestsTo('/api/v1/auth/verify-reset-otp')[1].json, { email: 'old@example.test', token: '654321', new_password: 'new horse' });
  await menu(app, 'settings');
  await app.waitForText('Sign out', 'button');
});
