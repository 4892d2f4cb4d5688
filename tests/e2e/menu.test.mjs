// Clicks on the native menu bar reach the page as "hostkit-menu" events.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './lib/app.mjs';

let app;
before(async () => {
  app = await launch('menu', { PROSELANE_TEST_HOOKS: '1' });
  await app.client.executeScript(
    "window.__menu = []; window.addEventListener('hostkit-menu', (e) => window.__menu.push(e.detail)); return true",
    [],
  );
});
after(async () => { await app?.close(); });

const click = (id) => app.invoke('test_activate_menu_item', { id });
const received = () => app.client.executeScript('return window.__menu.slice()', []);

test('an enabled item dispatches its id to the page', async () => {
  assert.deepEqual(await click('go_back'), { ok: true, value: null });
  assert.deepEqual(await click('help_about'), { ok: true, value: null });
  await app.waitFor('return window.__menu.length >= 2');
  assert.deepEqual(await received(), ['go_back', 'help_about']);
});

test('find follows set_find_enabled', async () => {
  await app.client.executeScript('window.__menu.length = 0; return true', []);
  // Items reach the page in the order of their clicks: an enabled item clicked after a disabled
  // one shows that the disabled one was handled, and sent nothing.
  await click('find');                       // disabled at start: nothing happens
  await app.invoke('set_find_enabled', { enabled: true });
  await click('find_and_replace');
  await app.waitFor('return window.__menu.length >= 1');
  assert.deepEqual(await received(), ['find_and_replace']);
  await app.invoke('set_find_enabled', { enabled: false });
  await click('find');
  await click('go_back');
  await app.waitFor('return window.__menu.length >= 2');
  assert.deepEqual(await received(), ['find_and_replace', 'go_back']);
});

test('the hook reads its argument like any command', async () => {
  // The hook is only there when PROSELANE_TEST_HOOKS is set; this run has it set.
  assert.deepEqual(await app.invoke('test_activate_menu_item', {}), {
    ok: false,
    error: 'invalid args `id` for command `test_activate_menu_item`: command test_activate_menu_item missing required key id',
  });
});
