// The editor's own panels in the real window: a comment made from the selection toolbar and
// kept in reference/comments.json, its popover reopened by a click on the marked text and
// closed by Escape without storing; the continuation card of an empty scene, gone once the
// first word is typed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { caretAtEnd, launch, makeSandbox, menu, openProjectFolder, pointerClick, pointerClickButton, writeChapterProject } from './lib/app.mjs';
import { pressKeys, typeKeys, typeThenPress } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('editor-panels');
const projectDir = path.join(sandbox.dir, 'lamp-tale');
writeChapterProject(projectDir, {
  id: 'proj-lamp', title: 'Lamp Tale',
  chapter: { id: 'ch-night', dir: '001--night', title: 'Night' },
  scenes: [
    ['sc-storm', '001--storm.md', 'Storm', 'The storm came at night'],
    ['sc-after', '002--after.md', 'After', ''],
  ],
});

const state = (expr) => app.client.executeScript(`const s = window.__proselane; return ${expr}`, []);
const popover = () => state(`(() => { const p = document.querySelector('.comment-popover');
  return p && { title: p.querySelector('.comment-popover-title').textContent,
    placeholder: p.querySelector('textarea').placeholder, focused: document.activeElement === p.querySelector('textarea'),
    value: p.querySelector('textarea').value, hint: p.querySelector('.comment-popover-hint')?.textContent,
    buttons: [...p.querySelectorAll('button')].map((b) => b.title || b.textContent) }; })()`);

// A press of `button` (0 left, 2 right) at the centre of the box the page expression gives.
async function pressAt(box, button) {
  const at = await state(`(() => { const r = (${box}); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; })()`);
  await app.client.performActions([{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', x: at.x, y: at.y, duration: 0 }, { type: 'pointerDown', button }, { type: 'pointerUp', button }],
  }]);
  await app.client.releaseActions();
}

before(async () => {
  app = await launch('editor-panels', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, projectDir, 'sc-storm');
});

test('a comment made from the selection toolbar is written to reference/comments.json; Escape drops an edit', async () => {
  // The window takes the input focus first (the first key after that focus change can be lost).
  pressKeys(app, 'End');
  await caretAtEnd(app);
  // The last word selected with real keys; the toolbar shows over it.
  pressKeys(app, 'ctrl+shift+Left');
  await app.waitFor(`const ed = document.querySelector('.ProseMirror').editor; return !ed.state.selection.empty`);
  await app.waitFor(`return !!document.querySelector('.selection-toolbar button[title="Add Comment"]')`);
  await pointerClick(app, `document.querySelector('.selection-toolbar button[title="Add Comment"]')`);
  await app.waitFor(`return !!document.querySelector('.comment-popover')`);
  const fresh = await popover();
  assert.equal(fresh.title, 'New Comment');
  assert.equal(fresh.placeholder, 'Add a note...');
  assert.equal(fresh.hint, 'Ctrl+↵ to save');
  assert.ok(!fresh.buttons.includes('Delete comment') && !fresh.buttons.includes('Resolve'));
  await app.waitFor(`return document.activeElement === document.querySelector('.comment-popover textarea')`);
  typeKeys(app, 'Check the moon');
  await app.waitFor(`return document.querySelector('.comment-popover textarea').value === 'Check the moon'`);
  pressKeys(app, 'ctrl+Return');
  await app.waitFor(`return !document.querySelector('.comment-popover')`);
  // The 200 ms buffer brings the marked text into the store.
  await app.waitFor(`return window.__proselane.editor.getState().scenes.find((x) => x.id === 'sc-storm').content.includes('comment-highlight')`);
  const html = await state(`s.editor.getState().scenes.find((x) => x.id === 'sc-storm').content`);
  const [, id, marked] = html.match(/<span class="comment-highlight" data-comment-id="([^"]+)">([^<]*)<\/span>/) ?? [];
  assert.equal(marked, 'night', html);

  await menu(app, 'save');
  const file = path.join(projectDir, 'reference/comments.json');
  await app.waitFor(`return !window.__proselane.persistence.getState().isSaving && !window.__proselane.comments.getState().dirty`);
  assert.ok(existsSync(file), 'reference/comments.json is written');
  const saved = JSON.parse(readFileSync(file, 'utf8'));
  assert.equal(saved.type, 'comments');
  assert.deepEqual(saved.scenes['sc-storm'].map((c) => [c.id, c.text, c.resolved]), [[id, 'Check the moon', false]]);
  assert.deepEqual(Object.keys(saved.scenes['sc-storm'][0]), ['id', 'text', 'createdAt', 'modifiedAt', 'resolved']);

  // A click on the marked text opens the stored comment: its own header, Resolve and Delete, and
  // the caret after its text. (The pointer goes there through actions: WebKit's driver gives an
  // element click on an inline span inside the editor no click at all.)
  await pressAt(`document.querySelector('.ProseMirror span.comment-highlight').getBoundingClientRect()`, 0);
  await app.waitFor(`return !!document.querySelector('.comment-popover')`);
  const stored = await popover();
  assert.equal(stored.title, 'Comment');
  assert.equal(stored.value, 'Check the moon');
  assert.ok(stored.buttons.includes('Resolve') && stored.buttons.includes('Delete comment'), JSON.stringify(stored.buttons));
  await app.waitFor(`return document.activeElement === document.querySelector('.comment-popover textarea')`);
  typeKeys(app, ' twice');
  await app.waitFor(`return document.querySelector('.comment-popover textarea').value === 'Check the moon twice'`);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.comment-popover')`);
  const text = await state(`Object.values(s.comments.getState().sceneComments['sc-storm'])[0].text`);
  assert.equal(text, 'Check the moon');
});

test('a right-click on a selected word offers its formatting, notebook and search entries and counts it', async () => {
  await caretAtEnd(app);
  pressKeys(app, 'ctrl+shift+Left');
  await app.waitFor(`const ed = document.querySelector('.ProseMirror').editor; return !ed.state.selection.empty`);
  await pressAt(`window.getSelection().getRangeAt(0).getBoundingClientRect()`, 2);
  await app.waitFor(`return !!document.querySelector('.ctx-menu')`);
  const menuState = await state(`[...document.querySelectorAll('.ctx-menu .ctx-item, .ctx-menu .ui-menu-info')].filter((b) => !b.closest('.ctx-flyout')).map((b) => (b.querySelector('.ctx-label') ?? b).textContent.trim() + (b.disabled ? ' (off)' : ''))`);
  assert.ok(menuState.some((t) => t.startsWith('Cut') && !t.endsWith('(off)')), JSON.stringify(menuState));
  for (const entry of ['Format', 'Insert Scene Break', 'Insert', 'Add to Notebook', 'Find All Occurrences', '1 word selected'])
    assert.ok(menuState.some((t) => t.startsWith(entry)), `${entry} in ${JSON.stringify(menuState)}`);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.ctx-menu')`);
});

test('an empty scene after another shows where the story left off until its first word', async () => {
  await pointerClick(app, `document.querySelector('[data-testid=tree-scene][data-id="sc-after"]')`);
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 'sc-after'`);
  await app.waitFor(`return !!document.querySelector('[data-testid=scene-continuation-card]')`);
  const card = await state(`(() => { const c = document.querySelector('[data-testid=scene-continuation-card]');
    return { header: c.querySelector('.continuation-header').textContent, titles: [...c.querySelectorAll('.continuation-section-title')].map((t) => t.textContent) }; })()`);
  assert.equal(card.header, 'Scene Context (where you left off)');
  assert.deepEqual(card.titles, ['Picking up from Scene 1 (Storm) of Chapter 1 (Night)']);
  await pointerClick(app, `document.querySelector('.continuation-section-title')`);
  await app.waitFor(`return document.querySelector('.continuation-details')?.textContent === 'No narrative beats detected — run Analyze to populate'`);

  await caretAtEnd(app);
  typeKeys(app, 'Dawn');
  await app.waitFor(`return !document.querySelector('[data-testid=scene-continuation-card]')`);
  await app.screenshot('editor-panels-after.png');
});

test('a snapshot taken from its panel, the scene changed, then restored: the editor shows the old text and both snapshots reach the disk', async () => {
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 'sc-after' && document.querySelector('.ProseMirror').textContent === 'Dawn'`);
  pressKeys(app, 'ctrl+shift+s');
  await app.waitFor(`return !!document.querySelector('section.snapshot-panel')`);
  await app.waitForText('No snapshots yet', '.snapshot-empty div');
  await pointerClickButton(app, 'Take first snapshot');
  await app.waitFor(`return document.querySelectorAll('[data-testid=snapshot-item]').length === 1`);
  // The new snapshot is open and the scene has not changed since.
  await app.waitForText('No changes since this snapshot', '.snapshot-diff-none');
  assert.equal(await state(`document.querySelector('.snapshot-panel-title').textContent`), 'Snapshots (1)');

  await caretAtEnd(app);
  typeKeys(app, ' came late');
  await app.waitFor(`return window.__proselane.editor.getState().scenes.find((x) => x.id === 'sc-after').content.includes('came late')`);
  await app.waitFor(`return document.querySelector('.snapshot-diff-added')?.textContent === '+2 words'`);
  await pointerClickButton(app, 'Restore this snapshot');
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent === 'Dawn'`);
  await app.waitFor(`return document.querySelectorAll('[data-testid=snapshot-item]').length === 2`);
  const labels = await state(`[...document.querySelectorAll('.snapshot-item-label')].map((l) => l.textContent)`);
  assert.match(labels[0], /^Before restore: /, JSON.stringify(labels));
  await app.waitFor(`return window.__proselane.editor.getState().scenes.find((x) => x.id === 'sc-after').content === '<p style="text-align: left;">Dawn</p>'`);

  await menu(app, 'save');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isSaving && !window.__proselane.editor.getState().isDirty`);
  const folder = path.join(projectDir, 'snapshots/sc-after');
  const files = readdirSync(folder).sort();
  assert.equal(files.filter((f) => f.endsWith('.md')).length, 2, files.join(', '));
  assert.ok(files.includes('index.json'));
  const restored = files.filter((f) => f.endsWith('.md')).map((f) => readFileSync(path.join(folder, f), 'utf8')).find((t) => t.includes('trigger: auto-before-restore'));
  assert.ok(restored?.includes('came late'), restored);
});

test('the reference pane from Ctrl+\\: the open scene is refused, another scene is shown beside the editor', async () => {
  pressKeys(app, 'ctrl+backslash');
  await app.waitFor(`return !!document.querySelector('.split-editor[data-split] .reference-pane')`);
  await app.waitForText('No reference selected', '.reference-pane *');
  await pointerClickButton(app, 'Change reference content');
  await app.waitFor(`return document.activeElement === document.querySelector('.reference-picker input[placeholder="Search..."]')`);
  const groups = await state(`[...document.querySelectorAll('.reference-picker .picker-group')].map((g) => [g.querySelector('.picker-group-label').textContent,
    ...[...g.querySelectorAll('.picker-entry')].map((e) => e.textContent)])`);
  assert.deepEqual(groups, [['Chapter 1', 'Storm5 words', 'After1 words']]);
  await pointerClick(app, `[...document.querySelectorAll('.reference-picker .picker-entry')].find((e) => e.textContent.startsWith('After'))`);
  await app.waitForText('Scene already open', '.reference-pane *');
  await pointerClickButton(app, 'Change reference content');
  typeKeys(app, 'sto');
  await app.waitFor(`return document.querySelectorAll('.reference-picker .picker-entry').length === 1`);
  await pointerClick(app, `document.querySelector('.reference-picker .picker-entry')`);
  await app.waitFor(`return document.querySelector('.reference-pane .ProseMirror')?.textContent === 'The storm came at night'`);
  assert.equal(await state(`document.querySelector('.reference-pane .ProseMirror').getAttribute('contenteditable')`), 'false');
  await app.screenshot('editor-panels-split.png');
});

test('Ctrl+F with a word selected searches it at once; the project results list it with its preview; Escape gives the editor back', async () => {
  pressKeys(app, 'ctrl+backslash');
  await app.waitFor(`return !document.querySelector('.reference-pane')`);
  await pointerClick(app, `document.querySelector('[data-testid=tree-scene][data-id="sc-storm"]')`);
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent === 'The storm came at night'`);
  await caretAtEnd(app);
  pressKeys(app, 'Home', 'ctrl+Right', 'Right', 'ctrl+shift+Right');
  await app.waitFor(`const ed = document.querySelector('.ProseMirror').editor; const { from, to } = ed.state.selection; return ed.state.doc.textBetween(from, to) === 'storm'`);
  pressKeys(app, 'ctrl+f');
  await app.waitFor(`return document.querySelector('.find-input')?.value === 'storm'`);
  await app.waitFor(`return document.querySelector('[data-testid=find-count]').textContent === '1 of 1'`);
  assert.ok(await state(`document.activeElement === document.querySelector('.find-input') && document.activeElement.selectionStart === 0 && document.activeElement.selectionEnd === 5`));
  assert.equal(await state(`document.querySelector('.find-input').spellcheck`), false);

  const scope = await app.client.findElement('css selector', '.find-panel select[aria-label=Scope] option[value=all]');
  await app.client.elementClick(Object.values(scope)[0]);
  await app.waitFor(`return window.__proselane.find.getState().scope === 'all'`);
  await app.waitFor(`return document.querySelector('.project-search-heading')?.textContent === '1 result across 1 section'`);
  const preview = await state(`document.querySelector('.project-search-preview').innerHTML`);
  assert.equal(preview, 'The <mark class="project-search-highlight">storm</mark> came at night');

  await pointerClick(app, `document.querySelector('.find-input')`);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.find-panel')`);
  await app.waitFor(`return document.activeElement === document.querySelector('.ProseMirror')`);
});

test('typing in an editable reference pane and then opening its scene in the editor keeps the typing', async () => {
  await pointerClick(app, `document.querySelector('[data-testid=tree-scene][data-id="sc-after"]')`);
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 'sc-after'`);
  pressKeys(app, 'ctrl+backslash');
  await app.waitFor(`return document.querySelector('.reference-pane .ProseMirror')?.textContent === 'The storm came at night'`);
  await pointerClickButton(app, 'Enable editing');
  await app.waitFor(`return document.querySelector('.reference-pane .ProseMirror').getAttribute('contenteditable') === 'true'`);
  const pane = await app.client.findElement('css selector', '.reference-pane .ProseMirror');
  await app.client.elementClick(Object.values(pane)[0]);
  await app.waitFor(`const ed = document.querySelector('.reference-pane .ProseMirror').editor; ed.commands.focus('end'); return ed.isFocused`);
  typeThenPress(app, ' again', 'End');
  await app.waitFor(`return document.querySelector('.reference-pane .ProseMirror').textContent.endsWith('again')`);
  await pointerClick(app, `document.querySelector('[data-testid=tree-scene][data-id="sc-storm"]')`);
  await app.waitForText('Scene already open', '.reference-pane *');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent === 'The storm came at night again'`);
  // The pane wrote the whole scene back with the comment's anchor still on "night".
  const stored = await state(`s.editor.getState().scenes.find((x) => x.id === 'sc-storm').content`);
  assert.match(stored, /<span class="comment-highlight" data-comment-id="[^"]+">night/);
  assert.match(stored, / again(<\/span>)?<\/p>$/);
});
