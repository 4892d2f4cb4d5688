// Every id of the ornament catalogue has its artwork in the program's own asset table: the page
// fetches "/ornaments/<id>.svg" for the whole catalogue, blanks in ids percent-encoded.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { getOrnamentCatalogue } from '../../web/libs/shared/src/models/ornamentCatalogue.mjs';
import { launch } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

test('the whole catalogue is served, the ids the design documents name included', async () => {
  const ids = getOrnamentCatalogue().map((entry) => entry.id);
  assert.equal(ids.length, 4163);
  for (const named of ['forest animals-007', 'bears-3-012']) assert.ok(ids.includes(named), named);

  app = await launch('ornament-assets');
  const missing = await app.run(`const [ids, done] = arguments;
    (async () => {
      const bad = [];
      for (let i = 0; i < ids.length; i += 50) {
        await Promise.all(ids.slice(i, i + 50).map(async (id) => {
          const r = await fetch('/ornaments/' + encodeURIComponent(id) + '.svg');
          const text = r.ok ? await r.text() : '';
          const type = r.headers.get('content-type') ?? '';
          if (!r.ok || !type.startsWith('image/svg+xml') || !/^<([?]xml|svg)/.test(text)) bad.push(id + ' ' + r.status + ' ' + type);
        }));
      }
      return bad;
    })().then(done, (e) => done(['failed: ' + e]));`, ids);
  assert.deepEqual(missing, []);
  // The check can fail: an id outside the catalogue is not served as artwork.
  const bogus = await app.run(`const done = arguments[0];
    fetch('/ornaments/' + encodeURIComponent('forest animals-099') + '.svg').then((r) => done([r.status, r.headers.get('content-type')]), (e) => done(['failed', String(e)]));`);
  assert.notEqual(bogus[1]?.startsWith('image/svg+xml') && bogus[0] === 200, true, `a missing id answers ${bogus}`);
});
