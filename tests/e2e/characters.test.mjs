// The characters view in the real window: a new character takes its first name without asking, a
// later rename offers "Replace All" across the manuscript, aliases are added with Tab, Escape
// clears the alias field, and the character's file reaches the project folder.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launchWithProject, pointerClick, until, writeChapterProject } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(() => app?.close());

const field = (placeholder) => `document.querySelector(${JSON.stringify(`.sb-detail [placeholder=${JSON.stringify(placeholder)}]`)})`;
const json = (file) => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
};

test('a character named, renamed across the manuscript and given an alias', async () => {
  const opened = await launchWithProject('characters', 'pier', (dir, sandbox) => {
    writeChapterProject(dir, { id: 'p-pier', title: 'Pier', chapter: { id: 'c1', dir: 'ch1', title: 'Landing' }, scenes: [['s1', '001--scene.md', 'Arrival', 'Ann met Anna at the pier. Ann waved.']] });
  });
  app = opened.app;
  const { dir } = opened;

  await app.clickButton('Structure');
  await app.clickButton('Characters');
  await app.waitForText('No characters yet.', 'p');
  await app.clickButton('Add your first character');
  await app.waitFor(`return ${field('Character name')}?.value === 'New Character'`);

  // The first name of a new character asks nothing.
  await pointerClick(app, field('Character name'));
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Ann');
  await app.waitFor(`return ${field('Character name')}.value === 'Ann'`);
  await pointerClick(app, field("Who is this character? What's their role in the story?"));
  typeKeys(app, 'Harbour pilot.');
  await app.waitFor(`return ${field("Who is this character? What's their role in the story?")}.value === 'Harbour pilot.'`);
  assert.equal(await app.client.executeScript(`return !!document.querySelector('[role=dialog], [role=alertdialog]')`, []), false);

  // A later rename asks, and Replace All changes the whole words only.
  await pointerClick(app, field('Character name'));
  pressKeys(app, 'End');
  typeKeys(app, 'e');
  await app.waitFor(`return ${field('Character name')}.value === 'Anne'`);
  await pointerClick(app, field('Additional notes, backstory details, reminders...'));
  await app.waitForText('Replace all occurrences of "Ann" with "Anne" throughout the manuscript?', '[role=dialog] *, [role=alertdialog] *', 10000);
  await app.clickButton('Replace All');
  await app.waitForText('Replaced 2 occurrences across 1 scene', '.ui-toast-message', 10000);
  const text = await app.client.executeScript(`return window.__proselane.editor.getState().scenes.find((s) => s.id === 's1').content`, []);
  assert.match(text, /Anne met Anna at the pier\. Anne waved\./);

  // Tab adds an alias; Escape clears the field.
  await pointerClick(app, field('Add alias...'));
  typeKeys(app, 'Annie');
  pressKeys(app, 'Tab');
  await app.waitFor(`return [...document.querySelectorAll('.sb-detail .sb-chip-text')].map((c) => c.textContent).join() === 'Annie'`);
  assert.equal(await app.client.executeScript(`return ${field('Add alias...')}.value`, []), '');
  await pointerClick(app, field('Add alias...'));
  typeKeys(app, 'Nan');
  pressKeys(app, 'Escape');
  await app.waitFor(`return ${field('Add alias...')}.value === ''`);

  await app.invoke('test_activate_menu_item', { id: 'save' });
  const file = await until(() => {
    const f = json(path.join(dir, 'reference', 'characters', 'anne.json'));
    return f?.aliases?.length ? f : null;
  }, 'reference/characters/anne.json');
  assert.deepEqual(Object.keys(file), ['id', 'type', 'name', 'aliases', 'created', 'modified', 'source', 'confirmed', 'profile', 'appearances', 'lastAnalyzedAt', 'aiSummary', 'aiObservations', 'aiAliases']);
  assert.deepEqual([file.name, file.aliases, file.profile.description, file.source, file.confirmed], ['Anne', ['Annie'], 'Harbour pilot.', 'user-created', true]);
});
