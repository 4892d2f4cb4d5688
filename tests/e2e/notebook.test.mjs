// Add to Notebook in the real window: a selection of the scene, the editor's context menu, a new
// note "Research" with the task, the toast's "View" opening the notebook on it, and its file.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { dragBetween, launch, launchWithProject, makeSandbox, middleOf, pointerClick, writeChapterProject } from './lib/app.mjs';
import { copyFromOutside, pressKeys, typeKeys } from './lib/keys.mjs';
import { solidPng } from './lib/png.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('notebook');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'harbour');
mkdirSync(container, { recursive: true });

test('selection → "Add to Notebook" → New Note "Research" → the task in the notebook and on disk', async () => {
  app = await launch('notebook', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await app.invoke('test_activate_menu_item', { id: 'new_project' });
  await app.waitForText('New Project', 'h2');
  const title = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(elementId(title), 'Harbour');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder', 45000);
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create', 45000);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`, 120000);

  // Typed once the new scene is open (its empty paragraph shows the placeholder), then the paragraph selected.
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror p.is-editor-empty')`);
  const surface = elementId(await app.client.findElement('css selector', '[data-editor-scroll] .ProseMirror'));
  await app.client.elementClick(surface);
  await app.client.elementSendKeys(surface, 'Check the <tide> tables');
  await app.waitFor(`return document.querySelector('[data-editor-scroll] .ProseMirror').textContent.includes('tables')`);
  // The paragraph is selected through the editor itself: a range set on the page alone is put
  // back by the editor whenever a transaction of the typing is still on its way (a loaded
  // machine can keep that up for longer than any wait), so it is set again until it holds.
  await app.waitFor(
    `if (!String(window.getSelection()).includes('Check the')) {
       const pm = document.querySelector('[data-editor-scroll] .ProseMirror');
       const ed = pm.editor;
       ed.commands.focus();
       ed.commands.setTextSelection({ from: 1, to: 1 + ed.state.doc.firstChild.content.size });
       return false;
     }
     return true;`, 60000);

  // A right-click on the selected text opens the editor's menu. (A pointer action of the
  // driver's would leave its keyboard typing lower case afterwards, so the event is sent.) A menu
  // that opened while the editor had not yet taken the selection has no notebook entry: it is
  // closed and the right-click made again.
  await app.waitFor(
    `const entry = document.querySelector('[data-testid=ctx-add-to-notebook]');
     if (entry && !entry.disabled) return true;
     if (document.querySelector('[data-testid=editor-context-menu]')) {
       document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
       return false;
     }
     const pm = document.querySelector('[data-editor-scroll] .ProseMirror');
     const ed = pm.editor;
     if (ed.state.selection.empty) {
       ed.commands.focus();
       ed.commands.setTextSelection({ from: 1, to: 1 + ed.state.doc.firstChild.content.size });
       return false;
     }
     const r = window.getSelection().rangeCount ? window.getSelection().getRangeAt(0).getBoundingClientRect() : pm.getBoundingClientRect();
     const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
     document.elementFromPoint(x, y).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));
     return false;`, 120000);
  await pointerClick(app, `document.querySelector('[data-testid=ctx-add-to-notebook]')`, 45000);

  await app.waitFor(`return !!document.querySelector('[data-testid=add-to-notebook-dialog]')`);
  const shown = await app.client.executeScript(`return document.querySelector('[data-testid=add-to-notebook-dialog] .atn-task').textContent`, []);
  assert.equal(shown, 'Check the <tide> tables');
  await pointerClick(app, `[...document.querySelectorAll('[data-testid=add-to-notebook-dialog] [role=tab]')].find((t) => t.textContent === 'New Note')`, 45000);
  await app.waitFor(`return document.activeElement?.placeholder === 'Note title...'`);
  const noteTitle = elementId(await app.client.findElement('css selector', 'input[placeholder="Note title..."]'));
  await app.client.elementSendKeys(noteTitle, 'Research');
  // A click on a button that is still disabled would go nowhere: the title must have arrived.
  await app.waitFor(`const b = [...document.querySelectorAll('[data-testid=add-to-notebook-dialog] button')].find((x) => x.textContent.trim() === 'Add Task'); return !!b && !b.disabled`);
  await app.clickButton('Add Task', 45000);

  await app.waitForText('Task added to Notebook', '.ui-toast-message');
  await pointerClick(app, `[...document.querySelectorAll('.ui-toast')].find((t) => t.textContent.includes('Task added to Notebook')).querySelector('.ui-toast-action')`);

  // The notebook opens with "Research" active and its task unchecked (its view loads on first use,
  // which a busy machine can take a while over).
  await app.waitFor(`return !!document.querySelector('[data-testid=notebook-item-editor] ul[data-type=taskList] > li')`);
  const view = await app.client.executeScript(
    `const li = document.querySelector('[data-testid=notebook-item-editor] ul[data-type=taskList] > li');
     return { view: window.__proselane.editor.getState().activeView, title: document.querySelector('.notebook-title-field').value,
              checked: li.getAttribute('data-checked'), box: li.querySelector('input[type=checkbox]')?.checked ?? null, text: li.querySelector('p').textContent };`, []);
  assert.deepEqual(view, { view: 'notebook', title: 'Research', checked: 'false', box: false, text: 'Check the <tide> tables' });
  await app.screenshot('notebook-task.png');

  // Autosave writes the note into knowledge/notebook.
  await app.waitFor(`const n = window.__proselane.notebook.getState(); return n.dirtyItemIds.size === 0 && !window.__proselane.persistence.getState().isSaving`, 120000);
  const dir = path.join(projectDir, 'knowledge', 'notebook');
  const id = await app.client.executeScript(`return window.__proselane.notebook.getState().items[0].id`, []);
  assert.deepEqual(readdirSync(dir), [`research-${id.slice(0, 6)}.json`]);
  const file = JSON.parse(readFileSync(path.join(dir, `research-${id.slice(0, 6)}.json`), 'utf8'));
  assert.equal(file.title, 'Research');
  assert.equal(file.content, '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Check the &lt;tide&gt; tables</p></li></ul>');
});

test('real keys in the notebook: Ctrl+Alt+N makes a note, Ctrl+Backspace deletes a word in its text and, outside it, the note at once', async () => {
  await app?.close();
  ({ app } = await launchWithProject('notebook-keys', 'tides', (dir) => writeChapterProject(dir, { id: 'p-tides', title: 'Tides', chapter: { id: 'c1', dir: 'ch1', title: 'Low Water' }, scenes: [['s1', '001--scene.md', 'Ebb', 'The water went out.']] })));
  await app.clickButton('Notebook');
  await app.waitForText('No items yet', 'p');

  pressKeys(app, 'ctrl+alt+n');
  await app.waitFor(`return document.querySelectorAll('[data-testid=notebook-item-row]').length === 1 && !!document.querySelector('[data-testid=notebook-item-editor] .ProseMirror')`);

  await pointerClick(app, `document.querySelector('[data-testid=notebook-item-editor] .ProseMirror')`);
  await app.waitFor(`return !!document.activeElement?.closest('[data-testid=notebook-item-editor] .ProseMirror')`);
  typeKeys(app, 'tide tables');
  await app.waitFor(`return document.querySelector('[data-testid=notebook-item-editor] .ProseMirror').textContent === 'tide tables'`);
  pressKeys(app, 'ctrl+BackSpace');
  await app.waitFor(`return document.querySelector('[data-testid=notebook-item-editor] .ProseMirror').textContent.trim() === 'tide'`);
  assert.equal(await app.client.executeScript(`return document.querySelectorAll('[data-testid=notebook-item-row]').length`, []), 1);
  assert.equal(await app.client.executeScript(`return !!document.querySelector('[role=dialog], [role=alertdialog]')`, []), false);

  // Outside the text the key deletes the note at once.
  await pointerClick(app, `document.querySelector('[data-testid=notebook-item-row]')`);
  await app.waitFor(`return !document.activeElement?.closest('.ProseMirror, input, textarea')`);
  pressKeys(app, 'ctrl+BackSpace');
  await app.waitForText('No items yet', 'p');
  assert.equal(await app.client.executeScript(`return !!document.querySelector('[role=dialog], [role=alertdialog]')`, []), false);
});

test('a research file with a capital MD extension is copied into assets/research and previewed as text', async () => {
  await app?.close();
  const researchIn = (sandbox) => path.join(sandbox.dir, 'Tide Tables.MD');
  const opened = await launchWithProject('notebook-attach', 'tides', (dir, sandbox) => {
    writeChapterProject(dir, { id: 'p-tides-2', title: 'Tides', chapter: { id: 'c1', dir: 'ch1', title: 'Low Water' }, scenes: [['s1', '001--scene.md', 'Ebb', 'The water went out.']] });
    writeFileSync(researchIn(sandbox), '# Tides\n\nHigh water at 06:12, low at 12:30.\n');
  });
  app = opened.app;
  const { dir, sandbox: fileSandbox } = opened;
  const research = researchIn(fileSandbox);
  await app.clickButton('Notebook');
  await app.clickButton('New Note');
  await app.waitFor(`return !!document.querySelector('[data-testid=notebook-item-editor] .ProseMirror')`);

  appendFileSync(fileSandbox.env.PROSELANE_TEST_DIALOGS, `${research}\n`);
  await app.clickButton('Attach Research File');
  await app.waitFor(`return document.querySelector('.notebook-attachment-name')?.textContent === 'Tide Tables.MD'`);
  await app.waitFor(`return document.querySelector('.notebook-text-preview')?.textContent.includes('High water at 06:12')`);
  const bar = await app.client.executeScript(`return document.querySelector('.notebook-attachment-bar').textContent`, []);
  assert.match(bar, /Tide Tables\.MD\s*4\d B/);
  const copied = readdirSync(path.join(dir, 'assets', 'research'));
  assert.equal(copied.length, 1);
  assert.match(copied[0], /^\d{13}-Tide Tables\.MD$/);
  assert.equal(readFileSync(path.join(dir, 'assets', 'research', copied[0]), 'utf8'), readFileSync(research, 'utf8'));
  const item = await app.client.executeScript(`const i = window.__proselane.notebook.getState().items.find((x) => x.itemType === 'attachment'); return i && { title: i.title, mime: i.attachment.mimeType, size: i.attachment.size }`, []);
  assert.deepEqual(item, { title: 'Tide Tables.MD', mime: 'text/markdown', size: readFileSync(research).length });
});

test('an item dragged by its handle onto another folder goes to its end, and that folder is shown', async () => {
  await app?.close();
  const item = (id, title, folderId, order) => JSON.stringify({ id, title, content: `<p>${title} notes</p>`, tags: [], linkedSceneIds: [], folderId, order, createdAt: '2026-01-02T03:04:05.000Z', modifiedAt: '2026-01-02T03:04:05.000Z' }, null, 2);
  const folder = (id, name, order) => ({ id, name, parentId: null, order, createdAt: '2026-01-02T03:04:05.000Z' });
  ({ app } = await launchWithProject('notebook-drag', 'tides', (dir) => {
    writeChapterProject(dir, { id: 'p-tides-3', title: 'Tides', chapter: { id: 'c1', dir: 'ch1', title: 'Low Water' }, scenes: [['s1', '001--scene.md', 'Ebb', 'The water went out.']] });
    const manifest = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));
    manifest.settings.notebookFolders = [folder('fa', 'Tides', 0), folder('fb', 'Boats', 1)];
    writeFileSync(path.join(dir, 'project.json'), JSON.stringify(manifest, null, 2));
    mkdirSync(path.join(dir, 'knowledge', 'notebook'), { recursive: true });
    writeFileSync(path.join(dir, 'knowledge', 'notebook', 'moon-aaaaaa.json'), item('aaaaaa-moon', 'Moon', 'fa', 0));
    writeFileSync(path.join(dir, 'knowledge', 'notebook', 'hull-bbbbbb.json'), item('bbbbbb-hull', 'Hull', 'fb', 0));
  }));
  await app.clickButton('Notebook');
  await pointerClick(app, `document.querySelector('[data-testid=notebook-folder-fa]')`);
  await app.waitFor(`return [...document.querySelectorAll('[data-testid=notebook-item-row] .notebook-item-title')].map((t) => t.textContent).join() === 'Moon'`);

  const moved = `const n = window.__proselane.notebook.getState(); return n.items.find((i) => i.id === 'aaaaaa-moon').folderId === 'fb' && n.activeFolderId === 'fb'`;
  const unmoved = `return window.__proselane.notebook.getState().items.find((i) => i.id === 'aaaaaa-moon').folderId === 'fa'`;
  await dragBetween(app, await middleOf(app, `document.querySelector('[data-testid=notebook-item-row] .ui-drag-handle')`), await middleOf(app, `document.querySelector('[data-testid=notebook-folder-fb] .notebook-folder-name')`), moved, unmoved);
  await app.waitFor(`return [...document.querySelectorAll('[data-testid=notebook-item-row] .notebook-item-title')].map((t) => t.textContent).join() === 'Hull,Moon'`);
  assert.equal(await app.client.executeScript(`return window.__proselane.notebook.getState().items.find((i) => i.id === 'aaaaaa-moon').order`, []), 1);
});

test('an image inserted from the toolbar is copied into assets/images and shown in the note, and an ornament goes in as a block', async () => {
  await app?.close();
  const pictureIn = (sandbox) => path.join(sandbox.dir, 'tide chart.png');
  const opened = await launchWithProject('notebook-image', 'tides', (dir, sandbox) => {
    writeChapterProject(dir, { id: 'p-tides-4', title: 'Tides', chapter: { id: 'c1', dir: 'ch1', title: 'Low Water' }, scenes: [['s1', '001--scene.md', 'Ebb', 'The water went out.']] });
    writeFileSync(pictureIn(sandbox), solidPng(30, 20, [10, 90, 160]));
  });
  app = opened.app;
  const { dir, sandbox: imageSandbox } = opened;
  await app.clickButton('Notebook');
  await app.clickButton('New Note');
  await pointerClick(app, `document.querySelector('[data-testid=notebook-item-editor] .ProseMirror')`);
  appendFileSync(imageSandbox.env.PROSELANE_TEST_DIALOGS, `${pictureIn(imageSandbox)}\n`);
  await app.clickButton('Insert Image');
  const shown = await app.waitFor(`const img = document.querySelector('[data-testid=notebook-item-editor] .ProseMirror img'); return img && img.complete && img.naturalWidth > 0 && { w: img.naturalWidth, alt: img.alt }`);
  assert.deepEqual(shown, { w: 30, alt: 'tide chart.png' });
  assert.deepEqual(readFileSync(path.join(dir, 'assets', 'images', 'tide chart.png')), readFileSync(pictureIn(imageSandbox)));
  await app.waitFor(`return /<img[^>]+alt="tide chart.png"/.test(window.__proselane.notebook.getState().items[0].content)`);

  // An ornament chosen in the picker goes in as a block of size 1.
  await app.clickButton('Insert Ornament');
  await app.waitFor(`return !!document.querySelector('.ornament-picker-popup')`);
  // A picker whose sections are folded shows its tiles once a section's header is pressed.
  if (!(await app.client.executeScript(`return !!document.querySelector('.ornament-picker-popup .ornament-tile')`, []))) {
    await pointerClick(app, `document.querySelector('.ornament-picker-popup .ornament-section-header')`);
  }
  await app.waitFor(`return !!document.querySelector('.ornament-picker-popup .ornament-tile')`);
  const chosen = await app.client.executeScript(`return document.querySelector('.ornament-picker-popup .ornament-tile').getAttribute('aria-label')`, []);
  await pointerClick(app, `document.querySelector('.ornament-picker-popup .ornament-tile')`);
  await app.waitFor(`return !document.querySelector('.ornament-insert-overlay') && /data-ornament-id="[^"]+"/.test(window.__proselane.notebook.getState().items[0].content)`);
  const block = await app.client.executeScript(`const d = document.createElement('div'); d.innerHTML = window.__proselane.notebook.getState().items[0].content; const b = d.querySelector('[data-ornament-id]'); return { size: b.dataset.ornamentSize, tag: b.tagName }`, []);
  assert.deepEqual(block, { size: '1', tag: 'DIV' }, `the ornament ${chosen} as a block`);
});

test('text from another program pasted into a note with real Ctrl+C and Ctrl+V: its bold and its whole URL marked, and so in its file', async () => {
  await app?.close();
  let dir;
  ({ app, dir } = await launchWithProject('notebook-paste', 'tides', (d) => writeChapterProject(d, { id: 'p-tides-5', title: 'Tides', chapter: { id: 'c1', dir: 'ch1', title: 'Low Water' }, scenes: [['s1', '001--scene.md', 'Ebb', 'The water went out.']] })));
  await app.clickButton('Notebook');
  await app.clickButton('New Note');
  await pointerClick(app, `document.querySelector('[data-testid=notebook-item-editor] .ProseMirror')`);
  await app.waitFor(`return !!document.activeElement?.closest('[data-testid=notebook-item-editor] .ProseMirror')`);
  typeKeys(app, 'tides see');
  await app.waitFor(`return document.querySelector('[data-testid=notebook-item-editor] .ProseMirror').textContent === 'tides see'`);

  // Plain text on the clipboard, copied from a field outside the editor, that ends as the note does.
  const OUTSIDE = ' with **care** at https://example.org/see';
  await copyFromOutside(app, OUTSIDE);
  await app.waitFor(`const ed = document.querySelector('[data-testid=notebook-item-editor] .ProseMirror').editor;
    ed.commands.focus('end'); return ed.state.selection.from === ed.state.doc.content.size - 1 && !!document.activeElement?.closest('[data-testid=notebook-item-editor] .ProseMirror')`);
  pressKeys(app, 'ctrl+v');
  await app.waitFor(`return document.querySelector('[data-testid=notebook-item-editor] .ProseMirror').textContent === 'tides see with care at https://example.org/see'`);
  const marks = await app.client.executeScript(`const out = [];
    document.querySelector('[data-testid=notebook-item-editor] .ProseMirror').editor.state.doc.descendants((n) => { for (const m of n.marks) out.push([n.text, m.type.name, m.attrs.href ?? null]); }); return out;`, []);
  assert.deepEqual(marks, [['care', 'bold', null], ['https://example.org/see', 'link', 'https://example.org/see']]);

  // Autosave writes the note into knowledge/notebook.
  await app.waitFor(`const n = window.__proselane.notebook.getState(); return n.items.length === 1 && n.items[0].content.includes('care') && n.dirtyItemIds.size === 0 && !window.__proselane.persistence.getState().isSaving`, 120000);
  const notes = path.join(dir, 'knowledge', 'notebook');
  const files = readdirSync(notes);
  assert.equal(files.length, 1);
  const { content } = JSON.parse(readFileSync(path.join(notes, files[0]), 'utf8'));
  assert.equal(content.replace(/ style="text-align: left;"/g, ''), '<p>tides see with <strong>care</strong> at <a target="_blank" rel="noopener noreferrer nofollow" href="https://example.org/see">https://example.org/see</a></p>');
});
