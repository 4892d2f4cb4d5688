// The Write view's previews in the real window: a front-matter section's page with its corner
// ornaments in the page's corners, and a chapter's scene header written as the book export writes it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, inPage, launch, makeSandbox, pointerClick } from './lib/app.mjs';
import { pressKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('design_previews');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'harbour');
const page = (a, expr) => a.client.executeScript(`return (${expr});`, []);

before(async () => {
  app = await launch('design_previews', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  assert.equal(await inPage(app, `async (s) => s.persistence.getState().createProject('Harbour', ${JSON.stringify(projectDir)})`), true);
  await inPage(app, `async (s) => { s.onboarding.getState().dismissOnboarding(); }`);
  await app.waitFor(`return !!document.querySelector('[data-testid="tree-section"], .tree-row')`, 20000);
  // The preview pane, opened by its key.
  pressKeys(app, 'ctrl+shift+p');
  await app.waitFor(`return window.__proselane.editor.getState().previewOpen === true`, 10000);
});

test('a section page draws its corner ornament in the four corners of the page box', async () => {
  await inPage(app, `async (s) => {
    s.editor.getState().addSection('front', 'dedication');
    const id = s.editor.getState().frontMatter.at(-1).id;
    s.editor.getState().updateSection?.(id, { content: '<p>For the keepers of the light.</p>' });
    s.style.getState().setOverride('dedication', 'ornamentation', 'cornerOrnament', 'classic-fleuron');
  }`);
  const group = (title) => `[...document.querySelectorAll('button[aria-expanded]')].find((b) => b.textContent.includes(${JSON.stringify(title)}))`;
  await pointerClick(app, group('Front Matter'));
  await pointerClick(app, `[...document.querySelectorAll('[data-testid="tree-section"]')].find((el) => el.textContent.includes('Dedication'))`);
  await app.waitFor(`return document.querySelectorAll('.section-preview .preview-page > .corner-ornament').length === 4`, 15000);
  const placed = await page(app, `(() => {
    const box = document.querySelector('.section-preview .preview-page').getBoundingClientRect();
    const at = (corner) => document.querySelector('.section-preview .corner-' + corner).getBoundingClientRect();
    const near = (a, b) => Math.abs(a - b) < 1.5;
    return {
      tl: near(at('tl').left, box.left) && near(at('tl').top, box.top),
      tr: near(at('tr').right, box.right) && near(at('tr').top, box.top),
      bl: near(at('bl').left, box.left) && near(at('bl').bottom, box.bottom),
      br: near(at('br').right, box.right) && near(at('br').bottom, box.bottom),
    };
  })()`);
  assert.deepEqual(placed, { tl: true, tr: true, bl: true, br: true });
});

test("a scene's location in the chapter preview is title-cased as the book export writes it", async () => {
  await inPage(app, `async (s) => {
    s.locations.getState().loadLocations([{ id: 'quay', name: 'harbour/north quay' }]);
    const scene = s.editor.getState().scenes[0];
    s.editor.getState().updateScene(scene.id, { locationId: 'quay' });
  }`);
  await pointerClick(app, `[...document.querySelectorAll('button[aria-expanded]')].find((b) => b.textContent.includes('Body Matter'))`);
  await pointerClick(app, `document.querySelector('[data-testid="tree-chapter"]')`);
  await app.waitFor(`return document.querySelector('.manuscript-preview .scene-header-location')?.textContent === 'Harbour/North Quay'`, 15000);
});

test('an ornament in the text is drawn at its size, the shapes of a drawing without a size of its own left as drawn', async () => {
  await inPage(app, `async (s) => {
    const svg = (root) => '<svg xmlns="http://www.w3.org/2000/svg" ' + root + '><rect width="8" height="4" fill="#336699"/></svg>';
    const ornament = (id, root) => ({ id, name: id, type: 'svg', value: svg(root), previewText: '~', tags: [], defaultSize: 1, defaultSpacingAbove: '0pt', defaultSpacingBelow: '0pt' });
    s.ornaments.setState({ customOrnaments: [ornament('e2e-sized', 'width="40" height="20"'), ornament('e2e-unsized', 'viewBox="0 0 40 20"')] });
    // The chapter's preview shows (the test before opened it through the tree).
    if (!s.editor.getState().activeChapterId) s.editor.getState().setActiveChapter(s.editor.getState().chapters[0].id);
    const e = s.editor.getState();
    const scene = e.scenes.find((x) => x.chapterId === e.activeChapterId);
    e.updateSceneContent(scene.id, '<p>Rain.</p>' +
      '<div class="ornament-block" data-ornament-id="e2e-sized" data-ornament-size="2"></div>' +
      '<div class="ornament-block" data-ornament-id="e2e-unsized" data-ornament-size="2"></div>', 1);
  }`);
  const drawn = (id) => `document.querySelector('.manuscript-preview [data-ornament-id="${id}"] svg')`;
  await app.waitFor(`return !!${drawn('e2e-sized')} && !!${drawn('e2e-unsized')}`, 15000);
  const sizes = await page(app, `[${drawn('e2e-sized')}, ${drawn('e2e-unsized')}].map((svg) => {
    const rect = svg.querySelector('rect');
    return [svg.getAttribute('width'), svg.getAttribute('height'), rect.getAttribute('width'), rect.getAttribute('height'), getComputedStyle(rect).fill === getComputedStyle(svg.parentElement).color];
  })`);
  assert.deepEqual(sizes, [['80', '40', '8', '4', true], [null, null, '8', '4', true]]);
});
