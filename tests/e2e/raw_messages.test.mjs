// Malformed messages on the command channel get an error answer; the program keeps running.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, sandboxPrograms } from './lib/app.mjs';

let app;
before(async () => { app = await launch('raw-messages'); });
after(async () => { await app?.close(); });

// Posts `text` to the channel exactly as the bridge does and gives the parsed answer.
function postRaw(text) {
  return app.run(
    `const [text, done] = arguments;
     const handler = window.webkit.messageHandlers.hostkit;
     Promise.resolve()
       .then(() => handler.postMessage(text))
       .then((answer) => done({ answer: JSON.parse(answer) }), (e) => done({ thrown: String(e) }));`,
    text,
  );
}

async function stillRunning() {
  assert.ok(sandboxPrograms(app.sandbox).length > 0, 'the program is running');
  assert.deepEqual(await app.invoke('set_find_enabled', { enabled: false }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('plugin:window|title', { label: 'main' }), { ok: true, value: 'Proselane' });
  assert.equal(await app.client.getTitle(), 'Proselane');
}

const deep = '['.repeat(100000) + ']'.repeat(100000);

test('each malformed message gets an error answer', async () => {
  const cases = [
    ['{"cmd":"read_chapter_bundle","bytes":"yes"}', /`bytes` is string "yes", expected a boolean/],
    ['{"cmd":"plugin:event|listen","args":{"event":5,"handler":1}}',
      /^invalid args `event` for command `listen`: invalid type: integer `5`, expected a string$/],
    ['{"cmd":"plugin:event|unlisten","args":{"event":"x","eventId":"y"}}',
      /^invalid args `eventId` for command `unlisten`: invalid type: string "y", expected an integer$/],
    [deep, /nests deeper than 512 levels/],
    [`{"cmd":"plugin:store|set","args":{"rid":1,"key":"k","value":${deep}}}`, /nests deeper than 512 levels/],
    ['{"cmd":', /not valid JSON/],
    ['{"cmd":5}', /`cmd` is integer `5`, expected a string/],
    ['{"cmd":"set_find_enabled","args":[true]}', /`args` is sequence/],
    ['{"cmd":"plugin:window|show","args":{"label":7}}',
      /^invalid args `label` for command `show`: invalid type: integer `7`, expected a string$/],
    ['{"cmd":"plugin:event|emit","args":{"event":[]}}', /^invalid args `event` for command `emit`/],
  ];
  for (const [text, error] of cases) {
    const r = await postRaw(text);
    const label = text.slice(0, 80);
    assert.equal(r.thrown, undefined, label);
    assert.equal(r.answer.ok, false, label);
    assert.equal(typeof r.answer.error, 'string', label);
    assert.match(r.answer.error, error, label);
  }
  await stillRunning();
});

test('a message that is not a text gets an error answer', async () => {
  for (const value of ['5', '{ cmd: "set_find_enabled", args: { enabled: true } }', 'null']) {
    const r = await app.run(
      `const done = arguments[0];
       Promise.resolve()
         .then(() => window.webkit.messageHandlers.hostkit.postMessage(${value}))
         .then((answer) => done({ answer: JSON.parse(answer) }), (e) => done({ thrown: String(e) }));`,
    );
    assert.equal(r.thrown, undefined, value);
    assert.deepEqual(r.answer, {
      ok: false, error: 'invalid message on the command channel: the message is not a JSON text',
    }, value);
  }
  await stillRunning();
});

test('the bridge rejects wrong arguments of listen, unlisten and invoke', async () => {
  const r = await app.run(`const done = arguments[0];
    const h = window.hostkit;
    const calls = [
      () => h.listen(5, () => {}),
      () => h.listen('', () => {}),
      () => h.listen('a', 5),
      () => h.unlisten('x', 'y'),
      () => h.unlisten(7, 1),
      () => h.invoke(5),
      () => h.invoke('set_find_enabled', [true]),
      () => h.invoke('set_find_enabled', null),
      () => h.invoke('set_find_enabled', { enabled: 10n }),
    ];
    Promise.all(calls.map((call) => {
      let p;
      try { p = call(); } catch (e) { return { threw: String(e) }; }
      return p.then((value) => ({ resolved: value }), (error) => ({ rejected: error }));
    })).then(done);`);
  assert.equal(r.length, 9);
  for (const [i, outcome] of r.entries()) {
    assert.equal(typeof outcome.rejected, 'string', `call ${i}: ${JSON.stringify(outcome)}`);
    assert.match(outcome.rejected, /^hostkit\.(listen|unlisten|invoke): /, `call ${i}`);
  }
  assert.match(r[0].rejected, /the event must be a non-empty string, not number/);
  assert.match(r[3].rejected, /the listener id must be an integer, not string/);
  // A listener whose registration failed is not kept: a later one for the same event works.
  const ok = await app.run(`const done = arguments[0];
    window.hostkit.listen('raw-test-event', () => {}).then((id) => done({ id }), (e) => done({ e: String(e) }));`);
  assert.equal(typeof ok.id, 'number', JSON.stringify(ok));
  await stillRunning();
});
