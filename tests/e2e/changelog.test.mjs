// "What’s New" opens once after an update; the Help menu shows the whole history.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { appDataDir, launch, makeSandbox, until } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const whatsNewShown = () => app.client.executeScript(
  `return [...document.querySelectorAll('dialog[open] h2')].some((h) => h.textContent === 'What’s New in v0.3.15')`, []);

test('after an update the running version’s notes open once, and closing stores the version', async () => {
  const sandbox = makeSandbox('changelog');
  const dir = appDataDir(sandbox);
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'proselane-settings.json');
  writeFileSync(file, JSON.stringify({ update: { lastSeenVersion: '0.3.14' }, onboarding: { isFirstRun: false, onboardingDismissed: true } }));

  app = await launch('changelog', {}, { sandbox });
  await app.waitForText('What’s New in v0.3.15', 'h2');
  // Only the running version's section is shown.
  const text = await app.client.executeScript(`return document.querySelector('dialog[open] .changelog').innerHTML`, []);
  assert.doesNotMatch(text, /0\.3\.14/);
  assert.match(text, /<strong>/);
  await app.clickButton('Got it');
  await until(() => JSON.parse(readFileSync(file, 'utf8')).update?.lastSeenVersion === '0.3.15', 'the version stored').catch(() => {});
  assert.equal(JSON.parse(readFileSync(file, 'utf8')).update.lastSeenVersion, '0.3.15');
  assert.equal(await whatsNewShown(), false);

  await app.client.executeScript(`window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: 'help_release_notes' }))`, []);
  await app.waitForText('Release Notes', 'h2');
  const versions = await app.client.executeScript(
    `return [...document.querySelectorAll('dialog[open] .changelog h2')].map((h) => h.textContent)`, []);
  assert.deepEqual(versions.slice(0, 2), ['v0.3.15', 'v0.3.14']);
  await app.clickButton('Done');

  await app.quit();
  app = await launch('changelog', {}, { sandbox });
  await app.waitFor("return document.querySelector('.app') !== null");
  await app.waitForText('No project open');
  assert.equal(await whatsNewShown(), false, 'the notes do not open again for the same version');
});
