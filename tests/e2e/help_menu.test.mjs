// The Help menu and the guidance panel's links in the real window: the documentation, FAQ and
// support items open their addresses with the system's opener, "Keyboard Shortcuts" opens the
// reference PDF shipped beside the program, and the guidance panel's two links do the same.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu } from './lib/app.mjs';

let app;
let sandbox;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const opened = () => {
  const file = sandbox.env.PROSELANE_TEST_OPENER_LOG;
  return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
};
async function openedNext(count) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const lines = opened();
    if (lines.length >= count) return lines;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`the opener saw ${opened().length} of ${count} requests: ${opened().join(', ')}`);
}

before(async () => {
  sandbox = makeSandbox('help-menu');
  app = await launch('help-menu', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Get Started', 'button');
});

test('the Help items open the documentation, the FAQ, a mail to support and the shortcuts PDF', async () => {
  for (const id of ['help_documentation', 'help_faq', 'help_contact_support', 'help_keyboard_shortcuts']) await menu(app, id);
  const lines = await openedNext(4);
  assert.match(lines[0], /https:\/\/[^/]+\/docs$/);
  assert.match(lines[1], /https:\/\/[^/]+\/faq$/);
  assert.match(lines[2], /mailto:[^@\s]+@[^@\s]+$/);
  assert.ok(lines[3].endsWith(`${path.sep}resources${path.sep}Proselane Keyboard Shortcuts.pdf`), lines[3]);
  assert.ok(existsSync(lines[3]), `${lines[3]} is there`);
});

test("the guidance panel's Keyboard Shortcuts and Full Documentation links open the PDF and the documentation", async () => {
  await app.client.executeScript('window.__proselane.editor.getState().toggleGuidancePanel()', []);
  const link = async (text) => elementId(await app.client.findElement('xpath', `//button[normalize-space()=${JSON.stringify(text)}]`));
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Keyboard Shortcuts')`, 10000);
  const before = opened().length;
  await app.client.elementClick(await link('Keyboard Shortcuts'));
  await app.client.elementClick(await link('Full Documentation'));
  const lines = (await openedNext(before + 2)).slice(before);
  assert.ok(lines[0].endsWith('Proselane Keyboard Shortcuts.pdf'), lines[0]);
  assert.match(lines[1], /https:\/\/[^/]+\/docs$/);
});
