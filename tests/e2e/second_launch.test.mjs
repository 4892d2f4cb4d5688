// A second launch hands its arguments to the running program and exits 0.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { launch, program } from './lib/app.mjs';

let app;
before(async () => { app = await launch('second'); });
after(async () => { await app?.close(); });

function launchAgain(...args) {
  return spawnSync(program, args, { env: app.env, timeout: 20000, encoding: 'utf8' });
}

test('a deep link given to a second launch reaches the page', async () => {
  await app.run(`const done = arguments[arguments.length - 1];
    window.__links = [];
    window.hostkit.listen('deep-link://new-url', (urls) => window.__links.push(urls)).then(() => done(true));`);
  const r = launchAgain('PROSELANE://auth/callback?access_token=a&refresh_token=b');
  assert.equal(r.status, 0, r.stderr);
  await app.waitFor('return window.__links.length === 1');
  assert.deepEqual(await app.client.executeScript('return window.__links', []), [
    ['proselane://auth/callback?access_token=a&refresh_token=b'],
  ]);
});

test('other arguments bring the window forward without an event', async () => {
  for (const args of [[], ['https://example.com/x'], ['proselane://auth/callback', 'extra']]) {
    const r = launchAgain(...args);
    assert.equal(r.status, 0, `${args}: ${r.stderr}`);
  }
  // Launches are handed over one after another: once a later deep link has arrived, the
  // launches before it have been handled, and they added nothing.
  const r = launchAgain('proselane://auth/callback?access_token=c&refresh_token=d');
  assert.equal(r.status, 0, r.stderr);
  await app.waitFor('return window.__links.length >= 2');
  assert.deepEqual(await app.client.executeScript('return window.__links', []), [
    ['proselane://auth/callback?access_token=a&refresh_token=b'],
    ['proselane://auth/callback?access_token=c&refresh_token=d'],
  ]);
});
