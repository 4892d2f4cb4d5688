// No edit is lost: typed text reaches the disk by itself (autosave), and quitting through the
// menu item "exit" or Ctrl+Q right after typing first flushes the editor's buffers and saves; a
// Ctrl+Q pressed on the keyboard a millisecond after the last key still asks, and saves every key.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { caretAtEnd, launch, makeSandbox, menu, pointerClickButton, typeAtEnd, pointerClick } from './lib/app.mjs';
import { typeThenPress } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('autosave');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'night-train');
mkdirSync(container, { recursive: true });

/** The text of every scene file of the project. */
function sceneFiles() {
  const body = path.join(projectDir, 'content/body');
  return readdirSync(body, { recursive: true })
    .map(String)
    .filter((f) => f.endsWith('.md'))
    .map((f) => readFileSync(path.join(body, f), 'utf8'))
    .join('\n');
}

async function relaunchAndOpen() {
  app = await launch('autosave', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Night Train', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')?.textContent`);
  return app.client.executeScript(`return document.querySelector('.ProseMirror').textContent`, []);
}

/** Waits until the program has ended by itself (its window was destroyed). */
async function programEnded(a) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    try {
      await a.client.executeScript('return 1', []);
    } catch {
      return;
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error('the program did not end');
}

test('typed text is saved without asking and is there after a restart', async () => {
  app = await launch('autosave', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(elementId(field), 'Night Train');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);

  await typeAtEnd(app, 'The train left at midnight.');
  await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('midnight')`);
  // No save command: the autosave writes the scene within a few seconds.
  await app.waitFor(`const e = window.__proselane.editor.getState(); const p = window.__proselane.persistence.getState(); return !e.isDirty && !p.isSaving`);
  assert.match(sceneFiles(), /The train left at midnight\./);
  await app.quit();

  const text = await relaunchAndOpen();
  assert.equal(text.trim(), 'The train left at midnight.');
});

test('quitting through the menu item "exit" right after typing saves the text first', async () => {
  await typeAtEnd(app, ' Nobody waved.');
  // At once: the text is still in the editor's buffer, not in the store.
  await menu(app, 'exit');
  await app.waitForText('Unsaved Changes');
  await pointerClickButton(app, 'Save and Quit');
  await programEnded(app);
  await app.close();
  assert.match(sceneFiles(), /Nobody waved\./);

  const text = await relaunchAndOpen();
  assert.equal(text.trim(), 'The train left at midnight. Nobody waved.');
});

test('Ctrl+Q right after typing goes through the same guard', async () => {
  await typeAtEnd(app, ' The lamps flickered.');
  // WebDriver delivers the keys to the page (the window's accelerator of "exit" is tested above
  // through the menu item); the page answers Ctrl+Q with the same close request.
  await app.client.performActions([
    {
      type: 'key',
      id: 'keyboard',
      actions: [
        { type: 'keyDown', value: '\uE009' },
        { type: 'keyDown', value: 'q' },
        { type: 'keyUp', value: 'q' },
        { type: 'keyUp', value: '\uE009' },
      ],
    },
  ]);
  await app.waitForText('Unsaved Changes', '*');
  await pointerClickButton(app, 'Save and Quit');
  await programEnded(app);
  await app.close();
  assert.match(sceneFiles(), /The lamps flickered\./);

  const text = await relaunchAndOpen();
  assert.equal(text.trim(), 'The train left at midnight. Nobody waved. The lamps flickered.');
});

test('Ctrl+Q on the keyboard a millisecond after the last key asks, and Save and Quit saves every key', async () => {
  await caretAtEnd(app);
  // Real key presses, one after another with no pause, then Ctrl+Q: the window's shortcut comes
  // while the page has not had the last keys yet.
  typeThenPress(app, ' The bell rang twice.', 'ctrl+q');
  await app.waitForText('Unsaved Changes', '*');
  await pointerClickButton(app, 'Save and Quit');
  await programEnded(app);
  await app.close();
  assert.match(sceneFiles(), /The bell rang twice\./);

  const text = await relaunchAndOpen();
  assert.equal(text.trim(), 'The train left at midnight. Nobody waved. The lamps flickered. The bell rang twice.');
  await app.quit();
});
