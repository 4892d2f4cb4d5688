// Naming a record just created in the real window: "New Character" typed over as "Jonah" takes
// the name without asking to rename "New Character" throughout the manuscript; renaming the
// named character later asks.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, makeSandbox, openProjectFolder, writeChapterProject } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const click = async (a, using, value) => a.client.elementClick(elementId(await a.client.findElement(using, value)));


const dialogShown = `return !!document.querySelector('[role=alertdialog], [role=dialog]') && /Replace all occurrences/.test(document.body.innerText)`;

test('a character just created is named without the rename question', async () => {
  const sandbox = makeSandbox('naming-records');
  const dir = path.join(sandbox.dir, 'books', 'quay');
  writeChapterProject(dir, { id: 'p-quay', title: 'Quay', chapter: { id: 'c1', dir: 'quay', title: 'Quay' }, scenes: [['s1', '001--quay.md', 'Quay', 'Jonah waited on the quay.']] });
  app = await launch('naming-records', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, 's1');
  await app.client.executeScript(`window.__proselane.editor.getState().navigateToView('characters')`, []);
  await app.waitFor(`return !!document.querySelector('button[aria-label="Add Character"]')`);

  await click(app, 'css selector', 'button[aria-label="Add Character"]');
  await app.waitFor(`return document.querySelector('input[placeholder="Character name"]')?.value === 'New Character'`);
  await click(app, 'css selector', 'input[placeholder="Character name"]');
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Jonah');
  await app.waitFor(`return document.querySelector('input[placeholder="Character name"]').value === 'Jonah'`);
  // Leaving the field, as the author does: a click on the list pane.
  await click(app, 'css selector', '.sb-list-header');
  await app.waitFor(`return window.__proselane.characters.getState().characters.some((c) => c.name === 'Jonah')`);
  assert.equal(await app.client.executeScript(dialogShown, []), false, 'no rename question for a new record');
  assert.equal(await app.client.executeScript(`return window.__proselane.toasts.getState().toasts.some((t) => /occurrence/.test(t.message))`, []), false);
  assert.match(await app.client.executeScript(`return window.__proselane.editor.getState().scenes[0].content`, []), /Jonah waited/);

  // A named character renamed later is asked about.
  await click(app, 'css selector', 'input[placeholder="Character name"]');
  pressKeys(app, 'End');
  typeKeys(app, 's');
  await click(app, 'css selector', '.sb-list-header');
  await app.waitFor(dialogShown);
  assert.match(await app.client.executeScript(`return document.body.innerText`, []), /Replace all occurrences of "Jonah" with "Jonahs" throughout the manuscript\?/);
});
