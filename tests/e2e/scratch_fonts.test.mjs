import { after, before, test } from 'node:test';
import { launch, makeSandbox } from './lib/app.mjs';
import { writeFileSync } from 'node:fs';
let app;
after(async () => { await app?.close(); });
const sandbox = makeSandbox('scratch_fonts');
before(async () => {
  app = await launch('scratch_fonts', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
});
test('probe', async () => {
  const r = await app.client.executeAsyncScript(`const done = arguments[arguments.length-1]; (async () => {
    const st = document.createElement('style');
    st.textContent = "@font-face { font-family: 'PL Garamond'; font-style: italic; src: local('EB Garamond 12 Italic'); }" +
      "@font-face { font-family: 'PL Garamond2'; font-style: italic; src: local('EBGaramond12-Italic'); }";
    document.head.appendChild(st);
    const ink = (font, text) => { const c = document.createElement('canvas'); c.width = 600; c.height = 60; const x = c.getContext('2d');
      x.fillStyle = '#fff'; x.fillRect(0,0,600,60); x.fillStyle='#000'; x.font = font; x.fillText(text, 5, 40);
      const d = x.getImageData(0,0,600,60).data; let n = 0; for (let i = 0; i < d.length; i += 4) if (d[i] < 128) n++; return n; };
    const out = {};
    for (const f of ["'EB Garamond'", "'EB Garamond 12'", "'PL Garamond'", "'PL Garamond2'", "'TeX Gyre Schola'", "serif", "'Nonexistent Zz'"]) {
      try { await document.fonts.load('italic 30px ' + f, 'αλήθεια'); } catch (e) {}
      out[f] = [ink('italic 30px ' + f, 'αλήθεια'), ink('italic 30px ' + f, 'тоска'), ink('italic 30px ' + f, 'Hello'), ink('30px ' + f, 'αλήθεια'), document.fonts.check('italic 30px ' + f, 'α')];
    }
    return out; })().then(done, (e) => done(String(e)));`, []);
  writeFileSync("/tmp/hf-probe.json", JSON.stringify(r, null, 1));
});
