// The narration settings' voice preview in the real window, signed in on a fake of the maker's
// service: the preview request goes to the service with the account's token.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeService } from '../fakes/makerService.mjs';
import { launch, makeSandbox, menu, openNotesProject, signInFromProofread, unlockedKeyring } from './lib/app.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

test('the hosted voice preview is asked for with the signed-in account', async () => {
  const sandbox = makeSandbox('narration-preview');
  unlockedKeyring(sandbox);
  fake = await startFakeService();
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-7', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-7', email: 'writer@example.test' } });
  fake.route('POST', '/api/v1/ai/narrate/preview', { headers: { 'content-type': 'audio/mpeg' }, body: Buffer.from([0xff, 0xfb, 0x90, 0x00]) });
  app = await launch('narration-preview', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openNotesProject(app);
  await signInFromProofread(app);

  const byXpath = async (xpath) => elementId(await app.client.findElement('xpath', xpath));
  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.client.elementClick(await byXpath('//dialog[@open]//nav//button[normalize-space()="Narration"]'));
  await app.waitForText('Narration', 'dialog[open] h3');
  await app.client.elementClick(await byXpath('//dialog[@open]//button[@title="Preview voice"]'));
  const deadline = Date.now() + 15000;
  while (fake.requestsTo('/api/v1/ai/narrate/preview').length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  const [request] = fake.requestsTo('/api/v1/ai/narrate/preview');
  assert.ok(request, 'the preview was asked for');
  assert.equal(request.headers.authorization, 'Bearer access-0');
  assert.deepEqual(Object.keys(request.json), ['voice']);
});
