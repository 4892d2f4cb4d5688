// Front covers whose titles carry long shadows, extrusions and neon, painted in the real window
// twice: with the offset copies and the small neon blurs folded in one pass, and with each copy
// and pass drawn by the canvas, as the effects say. The two must agree pixel for pixel up to the
// rounding of the many blends.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, makeSandbox } from './lib/app.mjs';

let app;
after(async () => {
  await app?.close();
});

const EVERY_EFFECT = {
  titleFontSize: 400, titleLongShadow: true, titleLongShadowColor: 'rgba(0,0,0,0.5)', titleExtrude: true, titleExtrudeDepth: 12,
  titleExtrudeColor: '#553311', titleNeon: true, titleEmboss: true, titleMetallic: true, titleMetallicPreset: 'gold', titleOutline: true,
  titleOutlineWidth: 4, titleLetterSpacing: 4, bgOverlay: true, bgGradientOverlay: true,
};

// [what, options, width, height, largest difference allowed in one channel]
const COVERS = [
  ['every effect at 400 px', EVERY_EFFECT, 1600, 2560, 8],
  ['default shadow and extrusion', { titleLongShadow: true, titleExtrude: true }, 1600, 2560, 64],
  ['stacked words at 0.7 opacity, an extruded subtitle', { titleStacked: true, titleLongShadow: true, titleLongShadowColor: '#102030', titleOpacity: 0.7, titleWordStyles: [null, { FontSize: 200 }], subtitleExtrude: true, subtitleExtrudeColor: '#336699' }, 1600, 2560, 64],
  ['neon at 400 px in its own colour at 0.6 opacity', { titleFontSize: 400, titleNeon: true, titleNeonColor: '#40e0d0', titleOpacity: 0.6 }, 1600, 2560, 8],
  ['neon at 300 px, whose glyphs are too small to fold and keep the canvas shadows', { titleFontSize: 300, titleNeon: true }, 1600, 2560, 0],
  ['deep italic extrusion, an author shadow past the bottom edge', { titleFontSize: 300, titleItalic: true, titleExtrude: true, titleExtrudeDepth: 20, titleExtrudeColor: '#ffffff', authorLongShadow: true, authorY: 0.99 }, 1600, 2560, 64],
];

test('folded long shadows, extrusions and neon paint what drawing each copy and pass paints', async () => {
  const sandbox = makeSandbox('marketing-effects');
  // The canvas of a composited page, as with a graphics device: a page painted on the processor
  // draws its canvases there too, whose 8-bit blends round each of the long shadow's 240 copies on
  // its own, and the copies drawn one by one drift from the fold (by up to 15 at 400 px).
  app = await launch('marketing-effects', { PROSELANE_COMPOSITING: '1' }, { sandbox });
  await app.client.setTimeouts(undefined, undefined, 600_000);
  await app.waitForText('Welcome to Proselane', 'h1');
  for (const [what, options, width, height, most] of COVERS) {
    const result = await app.run(
      `const [options, width, height, done] = arguments;
       (async () => {
         const covers = await window.__proselaneCovers();
         const image = document.createElement('canvas');
         image.width = 64;
         image.height = 112;
         const g = image.getContext('2d');
         const fill = g.createLinearGradient(0, 0, 0, 112);
         fill.addColorStop(0, '#203040');
         fill.addColorStop(1, '#a04020');
         g.fillStyle = fill;
         g.fillRect(0, 0, 64, 112);
         const paint = (copies) => {
           const canvas = document.createElement('canvas');
           canvas.width = width;
           canvas.height = height;
           const ctx = canvas.getContext('2d');
           covers.drawFrontCover(ctx, image, 'THE LONG TIDE', 'Ann Lee', { ...options, subtitleText: 'A Novel' }, width, height, copies);
           return ctx.getImageData(0, 0, width, height).data;
         };
         const folded = paint('folded');
         const drawn = paint('one-by-one');
         let sum = 0, most = 0, over4 = 0;
         for (let i = 0; i < folded.length; i++) {
           const d = Math.abs(folded[i] - drawn[i]);
           sum += d;
           if (d > most) most = d;
           if (d > 4) over4++;
         }
         return { mean: sum / folded.length, most, over4, values: folded.length };
       })().then((v) => done({ value: v }), (e) => done({ failure: String((e && e.stack) || e) }));`,
      options, width, height,
    );
    if (result.failure) throw new Error(result.failure);
    const { mean, most: largest, over4, values } = result.value;
    console.log(`# ${what}: mean ${mean.toFixed(4)}, largest ${largest}, ${over4} of ${values} channel values differ by more than 4`);
    assert.ok(mean < 0.25, `${what}: mean channel difference ${mean}`);
    assert.ok(largest <= most, `${what}: a channel differs by ${largest}`);
    assert.ok(over4 < values * 0.0005, `${what}: ${over4} of ${values} channel values differ by more than 4`);
  }
});
