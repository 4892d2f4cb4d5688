// A toast that comes while a modal dialog is open takes the click on its action button in the
// real window (everything outside a modal dialog takes none).
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, menu, until } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const elementId = (found) => Object.values(found)[0];

const DIALOGS = [
  { item: 'help_about', title: 'About Proselane' },
  { item: 'settings', title: 'Settings' },
];

test('the action of a toast shown over a modal dialog runs when clicked', async () => {
  app = await launch('toast-in-dialog', { PROSELANE_TEST_HOOKS: '1' });
  await app.waitForText('Welcome to Proselane', 'h1');
  for (const [n, { item, title }] of DIALOGS.entries()) {
    await menu(app, item);
    await app.waitFor(`const d = [...document.querySelectorAll('dialog[open]')].find((x) => x.matches(':modal'));
      return !!d && d.textContent.includes(${JSON.stringify(title)})`);
    const label = `Undo ${n}`;
    // Shown until clicked: a busy machine can take longer than a toast's time over the screenshot.
    await app.client.executeScript(`
      window.__toastActions = window.__toastActions ?? [];
      window.__proselane.toasts.getState().addToast('Scene moved', 'info', { label: arguments[0], onClick: () => window.__toastActions.push(arguments[0]) }, { duration: 600000 });`, [label]);
    const button = `.ui-toast-action`;
    await app.waitFor(`return [...document.querySelectorAll(${JSON.stringify(button)})].some((b) => b.textContent === ${JSON.stringify(label)} && b.getBoundingClientRect().width > 0)`);
    await app.screenshot(`toast-in-dialog-${item}.png`);
    // The driver reads a toast's text only once it is drawn, which a busy machine can delay.
    let target = null;
    await until(async () => {
      for (const id of (await app.client.findElements('css selector', button)).map(elementId))
        if ((await app.client.getElementText(id)) === label) target = id;
      return target !== null;
    }, `a toast action "${label}" the driver can read`);
    // The WebDriver click lands where a person's would, and fails when another element takes it.
    await app.client.elementClick(target);
    await app.waitFor(`return (window.__toastActions ?? []).includes(${JSON.stringify(label)})`, 10000);
    await app.waitFor(`return ![...document.querySelectorAll(${JSON.stringify(button)})].some((b) => b.textContent === ${JSON.stringify(label)})`);
    // The dialog stays open under it.
    assert.equal(await app.client.executeScript(`return [...document.querySelectorAll('dialog[open]')].some((x) => x.matches(':modal'))`, []), true);
    pressKeys(app, 'Escape');
    await app.waitFor(`return document.querySelectorAll('dialog[open]').length === 0`);
  }
  assert.deepEqual(await app.client.executeScript(`return window.__toastActions`, []), DIALOGS.map((_, n) => `Undo ${n}`));
});
