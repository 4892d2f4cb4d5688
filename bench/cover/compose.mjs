// One front cover of 1600 × 2560 whose title carries every effect at once (400 px: 240
// long-shadow copies, extrude depth 12 = 80 copies, the four neon layers, emboss, metallic
// fill, outline), composed and encoded as PNG on the real window's canvas. Prints the median
// and spread of the runs, with and without the PNG encoding, and of the same draw with every
// copy and shadow left to the canvas (in the same runs, so under the same load), then where the
// composition's time goes (from runs of their own, whose steps flush the canvas); asserts only
// the image's size.
import assert from 'node:assert/strict';
import os from 'node:os';
import { launch, makeSandbox } from '../../tests/e2e/lib/app.mjs';
import { RUNS, spread } from '../window/lib.mjs';

const SETTINGS = {
  titleFontSize: 400,
  titleLongShadow: true,
  titleLongShadowColor: 'rgba(0,0,0,0.5)',
  titleExtrude: true,
  titleExtrudeDepth: 12,
  titleExtrudeColor: '#553311',
  titleNeon: true,
  titleEmboss: true,
  titleMetallic: true,
  titleMetallicPreset: 'gold',
  titleOutline: true,
  titleOutlineWidth: 4,
  titleLetterSpacing: 4,
  bgOverlay: true,
  bgGradientOverlay: true,
};

const sandbox = makeSandbox('bench-cover');
const app = await launch('bench-cover', {}, { sandbox });
try {
  await app.client.setTimeouts(undefined, undefined, 600_000);
  await app.waitForText('Welcome to Proselane', 'h1');
  // Each run is its own page call, so no one call outlasts the driver's limits.
  const prepared = await app.run(
    `const done = arguments[arguments.length - 1];
     (async () => {
       window.__coverBench = { covers: await window.__proselaneCovers() };
       // A portrait base image like a concept's, made on a canvas of its own.
       const base = document.createElement('canvas');
       base.width = 1024;
       base.height = 1792;
       const g = base.getContext('2d');
       const fill = g.createLinearGradient(0, 0, 0, 1792);
       fill.addColorStop(0, '#203040');
       fill.addColorStop(1, '#a04020');
       g.fillStyle = fill;
       g.fillRect(0, 0, 1024, 1792);
       window.__coverBench.url = base.toDataURL('image/png');
       window.__coverBench.image = await new Promise((resolve, reject) => { const i = new Image(); i.onload = () => resolve(i); i.onerror = reject; i.src = window.__coverBench.url; });
       return true;
     })().then((v) => done({ value: v }), (e) => done({ failure: String((e && e.stack) || e) }));`,
  );
  if (prepared.failure) throw new Error(prepared.failure);
  const oneRun = (steps = false) =>
    app.run(
      `const [settings, steps, done] = arguments;
       (async () => {
         const { covers, image, url } = window.__coverBench;
         if (steps) {
           window.__coverSteps = {};
           const t = performance.now();
           await covers.compositeCoverWithText(url, 'THE LONG TIDE', 'Ann Lee', { ...settings, subtitleText: 'A Novel' });
           const all = performance.now() - t;
           const record = window.__coverSteps;
           delete window.__coverSteps;
           return { steps: { ...record, 'whole composition': all } };
         }
         const options = { ...settings, subtitleText: 'A Novel' };
         const canvas = document.createElement('canvas');
         canvas.width = 1600;
         canvas.height = 2560;
         const ctx = canvas.getContext('2d');
         const draw = (copies) => {
           const t0 = performance.now();
           covers.drawFrontCover(ctx, image, 'THE LONG TIDE', 'Ann Lee', options, 1600, 2560, copies);
           ctx.getImageData(0, 0, 1, 1);
           return performance.now() - t0;
         };
         const folded = draw('folded');
         const oneByOne = draw('one-by-one');
         const t1 = performance.now();
         const bytes = await covers.compositeCoverWithText(url, 'THE LONG TIDE', 'Ann Lee', options);
         return { draw: folded, oneByOne, total: performance.now() - t1, size: bytes.length };
       })().then((v) => done({ value: v }), (e) => done({ failure: String((e && e.stack) || e) }));`,
      SETTINGS,
      steps,
    );
  const compose = [];
  const drawnOneByOne = [];
  const total = [];
  let size = 0;
  for (let r = 0; r <= RUNS; r++) {
    const result = await oneRun();
    if (result.failure) throw new Error(result.failure);
    if (r === 0) continue; // the first run warms fonts and caches
    compose.push(result.value.draw);
    drawnOneByOne.push(result.value.oneByOne);
    total.push(result.value.total);
    size = result.value.size;
  }
  assert.ok(size > 0, 'the cover was encoded');
  const ratio = compose.map((t, i) => drawnOneByOne[i] / t);
  console.log(`front cover, every title effect (1600 × 2560): draw ${spread(compose)}; compose with load and PNG encoding ${spread(total)}; ${Math.round(size / 1024)} KiB`);
  console.log(`  machine load (1-minute average) at the end: ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
  console.log(`  the same draw with every copy and neon pass drawn by the canvas: ${spread(drawnOneByOne)}; ${spread(ratio).replace(/ ms/g, '×')} as long`);
  // The breakdown, where the build times its steps.
  const steps = {};
  for (let r = 0; r <= RUNS; r++) {
    const result = await oneRun(true);
    if (result.failure) throw new Error(result.failure);
    if (r === 0) continue;
    for (const [name, ms] of Object.entries(result.value.steps)) (steps[name] ??= []).push(ms);
  }
  if (Object.keys(steps).length > 1) {
    console.log('  where a composition spends its time (steps flush the canvas; indented steps are within the one above):');
    // In the order the composition runs them (the page's record comes back unordered).
    const order = ['whole composition', 'load', 'background', 'text title', '  copies', '    mask (in the first effect that folds)', '    copies folded', '    copies layer drawn', '  neon', '    neon folded', '    neon layer drawn', 'text subtitle', 'text author', 'encode', '  pixels', '  deflate in workers', '  assemble'];
    const rank = (name) => (order.includes(name) ? order.indexOf(name) : order.length);
    for (const [name, times] of Object.entries(steps).sort(([a], [b]) => rank(a) - rank(b))) console.log(`    ${name}: ${spread(times)}`);
  }
} finally {
  await app.close();
}
