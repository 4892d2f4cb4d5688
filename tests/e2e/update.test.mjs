// Update checks against a loopback feed: nothing newer, a signed newer release, a bad signature.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import crypto from 'node:crypto';
import { launch, until } from './lib/app.mjs';

// A minisign key pair and signatures made the way the minisign tool makes them.
function minisignKeys() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const pk = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyId = crypto.randomBytes(8);
  const keyIdHex = Buffer.from(keyId).reverse().toString('hex').toUpperCase();
  const keyFile = `untrusted comment: minisign public key ${keyIdHex}\n` +
    Buffer.concat([Buffer.from('Ed'), keyId, pk]).toString('base64') + '\n';
  const sign = (bytes) => {
    const sig = crypto.sign(null, bytes, privateKey);
    const trusted = 'timestamp:1765000000\tfile:proselane';
    const global = crypto.sign(null, Buffer.concat([sig, Buffer.from(trusted)]), privateKey);
    const file = 'untrusted comment: signature from proselane test key\n' +
      Buffer.concat([Buffer.from('Ed'), keyId, sig]).toString('base64') + '\n' +
      `trusted comment: ${trusted}\n` + global.toString('base64') + '\n';
    return Buffer.from(file).toString('base64');
  };
  return { pubkey: Buffer.from(keyFile).toString('base64'), sign };
}

const keys = minisignKeys();
const PACKAGE = Buffer.from('#!/bin/sh\necho not a real update\n');
let feed = null;
const requests = [];
let server;
let base;

before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    if (req.url === '/latest.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(feed));
    } else if (req.url === '/proselane.pkg') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': PACKAGE.length });
      res.end(PACKAGE);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;
});

let app;
after(async () => {
  await app?.close();
  server?.close();
});

function release(version, signature) {
  return {
    version,
    notes: 'Test release',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `${base}/proselane.pkg`, signature } },
  };
}

async function start(name) {
  await app?.close();
  requests.length = 0;
  app = await launch(name, { PROSELANE_UPDATE_ENDPOINT: `${base}/latest.json`, PROSELANE_UPDATE_PUBKEY: keys.pubkey });
  await app.waitFor("return document.querySelector('.app') !== null");
}

const menu = (id) => app.client.executeScript(
  `window.dispatchEvent(new CustomEvent('hostkit-menu', { detail: arguments[0] }))`, [id]);

test('the running version is the latest: the menu check says so', async () => {
  feed = release('0.3.15', keys.sign(PACKAGE));
  await start('update-latest');
  await until(() => requests.includes('/latest.json'), 'the feed request').catch(() => {});
  assert.ok(requests.includes('/latest.json'), 'the page checked the feed at start');
  await menu('help_check_for_updates');
  await app.waitForText('Checking for updates…');
  await app.waitForText("You're running the latest version");
  assert.equal(await app.client.executeScript("return document.querySelector('.update-card')", []), null);
  assert.ok(requests.filter((r) => r === '/latest.json').length >= 2, 'the menu asked the feed again');
});

test('a newer signed release shows its banner; Later moves it to the status bar', async () => {
  feed = release('9.9.9', keys.sign(PACKAGE));
  await start('update-newer');
  await app.waitForText('Version 9.9.9 available');
  await app.waitForText('Click to download and install');
  await app.waitForText('Update & Relaunch', 'button');
  await menu('help_check_for_updates');
  await app.waitForText('Update v9.9.9 is available — see the banner');
  await app.clickButton('Later');
  await app.waitForText('Update available', 'button');
  assert.equal(await app.client.executeScript("return document.querySelector('.update-card')", []), null);
  await app.clickButton('Update available');
  await app.waitForText('Version 9.9.9 available');
  assert.ok(!requests.includes('/proselane.pkg'), 'nothing is downloaded without consent');
});

test('a bad signature is refused before anything is installed', async () => {
  feed = release('9.9.9', keys.sign(Buffer.from('some other file')));
  await start('update-badsig');
  await app.waitForText('Update & Relaunch', 'button');
  await app.clickButton('Update & Relaunch');
  await app.waitForText('Update failed', '.update-error-title');
  const host = await app.client.executeScript('return window.__PROSELANE_CONFIG__.webSiteHost', []);
  await app.waitForText(
    `The downloaded update couldn't be verified. Please try again, or download the latest version manually from ${host}.`,
    '.update-error-text',
  );
  await app.waitForText('Update failed', 'button');
  assert.ok(requests.includes('/proselane.pkg'), 'the package was fetched');
  const state = await app.client.executeScript('const s = window.__proselane.update.getState(); return [s.isDownloading, s.updateAvailable]', []);
  assert.deepEqual(state, [false, true], 'the release stays offered for a retry');
});
