// Product-usage batches reach a loopback fake of the maker's service once the author has opted in;
// a failed batch is sent again.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { appDataDir, launch, makeSandbox } from './lib/app.mjs';

const posts = [];
const statuses = [500];
let server;
let app;

before(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Content-Type', 'Access-Control-Allow-Methods': 'POST' };
      if (req.method === 'OPTIONS') {
        res.writeHead(204, cors);
        res.end();
        return;
      }
      posts.push({ method: req.method, url: req.url, type: req.headers['content-type'], auth: req.headers.authorization, body: body ? JSON.parse(body) : null });
      res.writeHead(statuses.shift() ?? 204, cors);
      res.end();
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  // Usage events are off until the author turns them on in the Privacy settings.
  const sandbox = makeSandbox('analytics');
  mkdirSync(appDataDir(sandbox), { recursive: true });
  writeFileSync(path.join(appDataDir(sandbox), 'proselane-settings.json'), JSON.stringify({ usageEventsEnabled: true }));
  app = await launch('analytics', { PROSELANE_SERVICE_URL: `http://127.0.0.1:${server.address().port}` }, { sandbox });
});
after(async () => {
  await app?.close();
  server?.close();
});

async function waitForPosts(n, timeoutMs = 45000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const batches = posts.filter((p) => p.method === 'POST');
    if (batches.length >= n) return batches;
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.fail(`only ${posts.filter((p) => p.method === 'POST').length} of ${n} batches arrived`);
}

test('onboarding events go out in batches and a failed batch comes back in the next one', async () => {
  await app.waitForText('Get Started', 'button');
  await app.clickButton('Get Started');
  await app.waitForText('How Proselane Works', 'h2');
  await app.clickButton('Continue');
  await app.waitForText('Your Narrative Coach', 'h2');

  const [first] = await waitForPosts(1);
  assert.equal(first.url, '/api/v1/analytics/ingest/batch');
  assert.equal(first.type, 'application/json');
  assert.equal(first.auth, undefined, 'no credentials go with a batch');
  const names = first.body.events.map((e) => [e.event_name, e.properties]);
  assert.deepEqual(names, [['onboarding_started', { step: 'welcome' }], ['onboarding_started', { step: 'step_2' }]]);
  const [a, b] = first.body.events;
  assert.equal(a.source, 'flagship');
  assert.equal(a.session_id, b.session_id);
  assert.match(a.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

  // The fake answered 500, so the same records are sent again with the next batch.
  const second = (await waitForPosts(2))[1];
  assert.deepEqual(second.body.events.map((e) => e.timestamp), [a.timestamp, b.timestamp]);
});
