// The application frame in the real window: start-up, onboarding, settings, menu, close guard.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { appDataDir, launch, menu, pointerClickButton, sessionEnded, until, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const settingsFile = (sandbox) => path.join(appDataDir(sandbox), 'proselane-settings.json');
const readSettings = (sandbox) => JSON.parse(readFileSync(settingsFile(sandbox), 'utf8'));

function windowVisible(a) {
  return until(async () => {
    const r = await a.invoke('plugin:window|is_visible', { label: 'main' });
    return r.ok && r.value === true;
  }, 'the window to show').catch(() => false);
}

// Clicks the real GTK menu item (a test hook of the program).

// Waits until the settings file holds `key` with `value` (writes are in the background).
function waitForSetting(sandbox, key, value) {
  return until(() => {
    try {
      const s = readSettings(sandbox);
      return JSON.stringify(s[key]) === JSON.stringify(value) && s;
    } catch {
      return false; // not written yet
    }
  }, `settings to hold ${key} = ${JSON.stringify(value)}`);
}

test('a fresh start shows the welcome screen with the bundled interface font', async () => {
  app = await launch('frame', { PROSELANE_TEST_HOOKS: '1' });
  await app.waitForText('Welcome to Proselane', 'h1');
  await app.waitForText('Get Started', 'button');
  assert.ok(await windowVisible(app), 'the window is shown after the first paint');
  const font = await app.run(`const done = arguments[arguments.length - 1];
    document.fonts.load('500 16px Inter').then((faces) => done({
      loaded: faces.length,
      family: getComputedStyle(document.body).fontFamily,
      remote: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href).filter((h) => !h.startsWith(location.origin)),
    }), (e) => done({ error: String(e) }));`);
  assert.ok(font.loaded > 0, `Inter is served by the page: ${JSON.stringify(font)}`);
  assert.match(font.family, /^Inter/);
  assert.deepEqual(font.remote, []);
  assert.equal(await app.client.executeScript('return document.documentElement.dataset.theme', []), 'dark');
  // The first start seeds the last seen version and the measurement system.
  const s = await waitForSetting(app.sandbox, 'update', { lastSeenVersion: '0.3.15' });
  assert.equal(s.measurementSystem, 'imperial');
});

test('onboarding walks through its pages and ends on the checklist', async () => {
  await app.clickButton('Get Started');
  for (const [title, button] of [['How Proselane Works', 'Continue'], ['Your Narrative Coach', 'Continue'], ['About the AI', 'Let’s Begin']]) {
    await app.waitForText(title, 'h2');
    await app.clickButton(button);
  }
  await app.waitForText('Ready to begin', 'h2');
  await app.clickButton('Skip to main screen');
  await app.waitForText('Getting Started');
  await app.waitForText('0 of 1 complete');
});

test('a native menu click runs the page action', async () => {
  await menu(app, 'help_about');
  await app.waitForText('Version 0.3.15');
  await app.clickButton('Done');
  await menu(app, 'settings');
  await app.waitForText('Settings', 'h2');
  await app.waitFor(`return document.querySelector('[role=tab][aria-selected=true]')?.textContent === 'App'`);
});

test('theme and onboarding survive a restart', async () => {
  // The settings dialog is open on its App tab from the test before.
  await app.clickButton('Appearance');
  await app.clickButton('Theme');
  await pointerClick(app, `[...document.querySelectorAll('[role=option]')].find((o) => o.textContent.includes('Light'))`);
  await app.waitFor(`return document.documentElement.dataset.theme === 'light'`);
  const written = await waitForSetting(app.sandbox, 'theme', 'light');
  assert.equal(written.onboarding.onboardingDismissed, true);
  const sandbox = app.sandbox;
  await app.quit();

  app = await launch('frame', {}, { sandbox });
  await app.waitFor(`return document.documentElement.dataset.theme === 'light'`);
  await app.waitForText('Getting Started');
  const onboarding = await app.client.executeScript(`return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Get Started'))`, []);
  assert.equal(onboarding, false, 'onboarding does not start again');
});

test('closing with unsaved changes asks first; Cancel keeps the window, Save and Quit saves first and stays when the save fails', async () => {
  await app.client.executeScript(`
    window.__proselane.persistence.setState({ projectHandle: '/books/draft' });
    window.__proselane.editor.setState({ isDirty: true });`, []);
  assert.deepEqual(await app.invoke('plugin:window|close', { label: 'main' }), { ok: true, value: null });
  await app.waitForText('Unsaved Changes', 'h2');
  // The question says what its button does.
  await app.waitForText('You have unsaved changes. Proselane saves them, then quits.');
  await app.waitForText('Save and Quit', 'button');
  await app.clickButton('Cancel');
  await app.waitFor(`return !document.querySelector('dialog[open] [role=alertdialog]')`);
  assert.ok(await windowVisible(app), 'Cancel keeps the window');

  await app.invoke('plugin:window|close', { label: 'main' });
  await app.waitForText('Unsaved Changes', 'h2');
  // Quitting destroys the window, which ends the program and with it the session, possibly
  // before the click's own script has answered.
  // The project here is a folder that does not exist, so the save fails: the window stays and
  // says so, and only Quit Without Saving closes it.
  await pointerClickButton(app, 'Save and Quit');
  await app.waitForText('Your changes could not be saved', 'h2');
  assert.ok(await windowVisible(app), 'a failed save keeps the window');
  await pointerClickButton(app, 'Quit Without Saving').catch(() => {});
  const gone = await sessionEnded(app);
  assert.ok(gone, 'the window closed');
});

test('without unsaved changes a close request closes at once', async () => {
  await app.close();
  app = await launch('frame-close');
  await app.waitForText('Welcome to Proselane', 'h1');
  // The window goes at once, so the call's own reply may never come.
  await app.invoke('plugin:window|close', { label: 'main' }).catch(() => {});
  const gone = await sessionEnded(app);
  assert.ok(gone, 'the window closed without asking');
});
