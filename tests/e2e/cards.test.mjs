// The cards view in the real window: cards dragged by their handles with the pointer reorder
// chapters and move a scene into another chapter at the target's place, and deleting a chapter
// of several scenes waits for the author's switch.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { dragBetween, launchWithProject, middleOf, pointerClick, writeTree } from './lib/app.mjs';

let app;
after(() => app?.close());

const card = (kind, title) => `//div[@data-testid="${kind}-card"][.//span[contains(@class,"organize-card-title") and normalize-space()="${title}"]]`;

/** The page expression of the drag handle of the card `title`. */
const handleOf = (kind, title) =>
  `document.evaluate(${JSON.stringify(`${card(kind, title)}//span[contains(@class,"ui-drag-handle")]`)}, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue`;
/** Drags the card `from` by its handle onto the handle of the card `onto`. */
const drag = async (kind, from, onto, done, unmoved) => dragBetween(app, await middleOf(app, handleOf(kind, from)), await middleOf(app, handleOf(kind, onto)), done, unmoved);

function writeProject(dir) {
  const chapters = [['c1', 'Harbour', [['s1', 'Dawn'], ['s2', 'Noon']]], ['c2', 'Market', [['s3', 'Stalls']]], ['c3', 'Lighthouse', [['s4', 'Lamp'], ['s5', 'Stairs'], ['s6', 'Top']]]];
  const files = {
    'project.json': JSON.stringify({
      id: 'p-cards', title: 'Cards', version: '2.0', settings: {},
      structure: { frontMatter: [], body: chapters.map(([id, , scenes]) => ({ type: 'chapter', id, dir: id, children: scenes.map(([sid], i) => ({ type: 'scene', id: sid, file: `00${i + 1}--scene.md` })) })), backMatter: [] },
    }, null, 2),
  };
  for (const [id, title, scenes] of chapters) {
    files[`content/body/${id}/_meta.yaml`] = `id: ${id}\ntitle: ${title}\n`;
    scenes.forEach(([sid, stitle], i) => {
      files[`content/body/${id}/00${i + 1}--scene.md`] = `---\nid: ${sid}\ntitle: ${stitle}\n---\n\nWords of ${stitle.toLowerCase()} here.\n`;
    });
  }
  writeTree(dir, files);
}

/**
 * Clicks the tab `name` until the board shows it: for a moment after a drop the drag library
 * swallows clicks (so that the drop's own click does not reach a card), a moment a busy page can
 * stretch, and a person whose click went nowhere clicks again.
 */
async function openTab(name, shown) {
  for (let i = 0; i < 3; i++) {
    await pointerClick(app, `[...document.querySelectorAll('[data-testid=cards-view] [role=tab]')].find((t) => t.textContent === ${JSON.stringify(name)})`);
    if (await app.waitFor(shown, 3000).then(() => true, () => false)) return;
  }
  await app.waitFor(shown, 5000);
}

const chapterOrder = `return window.__proselane.editor.getState().chapters.map((c) => c.id).join()`;
const scenesOf = (chapterId) => `return window.__proselane.editor.getState().scenes.filter((s) => s.chapterId === '${chapterId}').sort((a, b) => a.order - b.order).map((s) => s.id).join()`;

test('chapters and scenes dragged by their handles, and a guarded chapter delete', async () => {
  ({ app } = await launchWithProject('cards', 'cards', writeProject));
  await app.clickButton('Structure');
  await app.clickButton('Cards');
  await app.waitFor(`return document.querySelectorAll('[data-testid=chapter-card]').length === 3`);

  await drag('chapter', 'Market', 'Harbour', `${chapterOrder} === 'c2,c1,c3'`, `${chapterOrder} === 'c1,c2,c3'`);
  await app.waitFor(`${chapterOrder} === 'c2,c1,c3'`, 10000);
  assert.equal(await app.client.executeScript(`return window.__proselane.editor.getState().activeView`, []), 'cards');

  await openTab('Scenes', `return document.querySelectorAll('[data-testid=scene-card]').length === 6`);
  await drag('scene', 'Stalls', 'Noon', `${scenesOf('c1')} === 's1,s3,s2'`, `${scenesOf('c1')} === 's1,s2'`);
  await app.waitFor(`${scenesOf('c1')} === 's1,s3,s2'`, 10000);
  assert.equal(await app.client.executeScript(scenesOf('c2'), []), '');

  // A chapter of three scenes goes only once the switch is on.
  await openTab('Chapters', `return document.querySelectorAll('[data-testid=chapter-card]').length === 3`);
  // The delete button shows while the pointer is over the card.
  const lighthouse = await middleOf(app, handleOf('chapter', 'Lighthouse'));
  await app.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 0, origin: 'viewport', x: lighthouse.x + 60, y: lighthouse.y + 40 }] }]);
  await app.waitFor(`return getComputedStyle([...document.querySelectorAll('[data-testid=chapter-card]')].find((c) => c.textContent.includes('Lighthouse')).querySelector('.organize-delete')).visibility === 'visible'`, 5000);
  await pointerClick(app, `[...document.querySelectorAll('[data-testid=chapter-card]')].find((c) => c.textContent.includes('Lighthouse')).querySelector('.organize-delete')`);
  await app.waitFor(`return !!document.querySelector('[role=alertdialog]')`, 5000);
  const dialog = await app.client.executeScript(`const d = document.querySelector('[role=alertdialog]'); return { text: d.textContent, disabled: [...d.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Delete').disabled }`, []);
  assert.match(dialog.text, /Are you sure you want to delete \u201cLighthouse\u201d\? This action cannot be undone\./);
  assert.match(dialog.text, /I understand this will permanently delete 3 scenes and 12 words/);
  assert.equal(dialog.disabled, true);
  await pointerClick(app, `document.querySelector('[role=alertdialog] input[type=checkbox], [role=alertdialog] [role=switch]')`);
  await app.waitFor(`return ![...document.querySelectorAll('[role=alertdialog] button')].find((b) => b.textContent.trim() === 'Delete').disabled`, 5000);
  await pointerClick(app, `[...document.querySelectorAll('[role=alertdialog] button')].find((b) => b.textContent.trim() === 'Delete')`);
  await app.waitFor(`${chapterOrder} === 'c2,c1'`, 10000);
});
