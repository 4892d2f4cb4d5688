// The feedback dialog in the real window against a fake of the maker's service on 127.0.0.1:
// opened from the Help menu before any project is open, filled and sent through the pointer and
// the keys; a refused report keeps the form for another try, and reopening empties it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, pointerClick, pointerClickButton, unlockedKeyring } from './lib/app.mjs';

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
let fake;
let app;

before(async () => {
  fake = await startFakeService();
});
after(async () => {
  await app?.close();
  await fake?.close();
});

const dialog = `document.querySelector('dialog[open] .feedback-modal')`;
const submitDisabled = () =>
  app.client.executeScript(`return [...${dialog}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Submit').disabled`, []);

async function field(selector) {
  const found = await app.client.findElement('css selector', `dialog[open] .feedback-modal ${selector}`);
  return found[ELEMENT] ?? Object.values(found)[0];
}

async function openFeedback() {
  await menu(app, 'help_send_feedback');
  await app.waitForText('Send Feedback', 'dialog[open] h2');
}

const typeTrigger = `${dialog}.querySelector('[aria-label="What kind of feedback?"]')`;
const typeShown = () => app.client.executeScript(`return ${typeTrigger}.textContent.trim()`, []);

async function fill(label, subject) {
  // The drop-down is opened and its entry chosen through the pointer, as the author picks it.
  await pointerClick(app, typeTrigger);
  await pointerClick(app, `[...document.querySelectorAll('[role=option]')].find((o) => o.textContent.trim() === ${JSON.stringify(label)})`);
  await app.waitFor(`return ${typeTrigger}.textContent.trim() === ${JSON.stringify(label)}`);
  await app.client.elementSendKeys(await field('input'), subject);
}

const toastShown = (text) => app.waitForText(text, '.ui-toast-message', 15000);

test('a report goes out with its fields; a refused one keeps the form, and reopening empties it', async () => {
  fake.route('POST', '/api/v1/stabilization/feedback', [
    { json: { id: 'fb-1' } },
    { status: 503, json: { error: { code: 'closed', message: 'Feedback is closed for maintenance', retryable: true } } },
  ]);
  // A keyring of its own: no session stored by an earlier program is restored, so nobody is signed in.
  const sandbox = makeSandbox('feedback');
  unlockedKeyring(sandbox);
  app = await launch('feedback', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openFeedback();
  assert.equal(await typeShown(), '');
  assert.equal(await submitDisabled(), true);
  // A subject of blanks keeps Submit off.
  await fill('Bug Report', '   ');
  assert.equal(await submitDisabled(), true);
  await app.client.elementClear(await field('input'));
  await app.client.elementSendKeys(await field('input'), '  Export hangs at 90%  ');
  await app.client.elementSendKeys(await field('textarea'), 'It stops on the last chapter.\n');
  assert.equal(await submitDisabled(), false);
  await pointerClickButton(app, 'Submit');
  await toastShown('Feedback sent — thank you!');
  await app.waitFor(`return !${dialog}`);

  const [sent] = fake.requestsTo('/api/v1/stabilization/feedback');
  assert.deepEqual(Object.keys(sent.json), ['type', 'subject', 'body', 'page', 'app_version', 'platform']);
  assert.equal(sent.json.type, 'bug_report');
  assert.equal(sent.json.subject, 'Export hangs at 90%');
  assert.equal(sent.json.body, 'It stops on the last chapter.');
  assert.match(sent.json.app_version, /^\d+\.\d+\.\d+/);
  assert.ok(typeof sent.json.platform === 'string' && sent.json.platform.length > 0, `platform: ${sent.json.platform}`);
  assert.equal(sent.headers.authorization, undefined, 'nobody is signed in: the report is anonymous');

  // The service refuses the second report: its message is shown and the form stays as it was.
  await openFeedback();
  await fill('Feature Request', 'Dark mode for the PDF preview');
  await pointerClickButton(app, 'Submit');
  await toastShown('Failed to send feedback: Feedback is closed for maintenance');
  assert.ok(await app.client.executeScript(`return !!${dialog}`, []), 'the dialog stays open');
  assert.equal(await app.client.executeScript(`return ${dialog}.querySelector('input').value`, []), 'Dark mode for the PDF preview');
  assert.equal(await typeShown(), 'Feature Request');
  assert.equal(await submitDisabled(), false);

  // Cancel closes it, and it opens empty again.
  await pointerClickButton(app, 'Cancel');
  await app.waitFor(`return !${dialog}`);
  await openFeedback();
  assert.deepEqual(
    await app.client.executeScript(`const d = ${dialog}; return [${typeTrigger}.textContent.trim(), d.querySelector('input').value, d.querySelector('textarea').value]`, []),
    ['', '', ''],
  );
  await pointerClick(app, `[...${dialog}.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Cancel')`);
  await app.waitFor(`return !${dialog}`);
  assert.equal(fake.requestsTo('/api/v1/stabilization/feedback').length, 2);
});
