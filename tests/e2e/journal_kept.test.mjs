// A recovery journal whose text cannot be rebuilt exactly (its scene file now builds another
// text) is told at the open and moved, as it is, to the file of texts kept aside: typing in that
// scene and saving afterwards leave it there, and nothing of it goes into the project.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { appDataDir, caretAtEnd, harbourSandbox, launch, openProjectFolder, pointerClickButton, saveFromMenu, until } from './lib/app.mjs';
import { typeKeys } from './lib/keys.mjs';

const { sandbox, dir } = harbourSandbox('journal-kept');
const journalDir = path.join(appDataDir(sandbox), 'edit-journal');
const LOST = 'Forgotten harbour words';

// The journal's file name: a 64-bit FNV-1a of the project's path, from the program's own basis.
function fnv1a64(text) {
  let h = 1469598103934665603n;
  for (const b of Buffer.from(text, 'utf8')) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}

// A journal left by an earlier program: the scene held as its file, whose build was one unit
// long, and a change typed into it.
mkdirSync(journalDir, { recursive: true });
const sceneFile = readFileSync(path.join(dir, 'content/body/arrival/001--dawn.md'), 'utf8');
writeFileSync(path.join(journalDir, `${fnv1a64(dir)}.jsonl`), [
  { project: dir },
  { scene: 'scene:s1', seq: 5, source: sceneFile, fingerprint: '1:00000000', length: 1 },
  { scene: 'scene:s1', seq: 6, base: 5, at: 0, removed: 0, text: LOST, length: 1 + LOST.length },
].map((r) => `${JSON.stringify(r)}\n`).join(''));

let app;
after(async () => { await app?.close(); });

const filesText = (folder, suffix) => existsSync(folder)
  ? readdirSync(folder, { recursive: true }).map(String).filter((f) => f.endsWith(suffix)).map((f) => readFileSync(path.join(folder, f), 'utf8')).join('\n')
  : '';
const kept = () => filesText(journalDir, '.kept.jsonl');
const journal = () => readdirSync(journalDir).filter((f) => f.endsWith('.jsonl') && !f.endsWith('.kept.jsonl')).map((f) => readFileSync(path.join(journalDir, f), 'utf8')).join('\n');

test('a journal that cannot be restored exactly is told, kept aside, and outlives typing and a save', { timeout: 180000 }, async () => {
  app = await launch('journal-kept', { PROSELANE_TEST_HOOKS: '1', PROSELANE_CONSOLE: '1' }, { sandbox, output: path.join(sandbox.dir, 'program-output.txt') });
  await openProjectFolder(app, dir, 's1');
  await app.waitFor(`return [...document.querySelectorAll('[role=alertdialog]')].some((d) =>
    d.querySelector('h2')?.textContent.trim() === 'Recovered after a problem' && d.textContent.includes('could not be restored exactly; it was kept as it is in'))`);
  assert.match(kept(), new RegExp(LOST));
  assert.doesNotMatch(journal(), new RegExp(LOST));
  assert.doesNotMatch(filesText(path.join(dir, 'content'), '.md'), new RegExp(LOST));

  await pointerClickButton(app, 'OK');
  await caretAtEnd(app);
  typeKeys(app, ' The gulls rose');
  await app.waitFor(`return document.querySelector('.ProseMirror').textContent.includes('The gulls rose')`);
  await until(() => journal().includes('The gulls rose'), 'the typing in the journal');
  await saveFromMenu(app);
  await until(() => !journal().includes('The gulls rose'), 'the journal cleared by the save');
  assert.match(filesText(path.join(dir, 'content'), '.md'), /The boats came in at dawn\. The gulls rose/);
  assert.doesNotMatch(filesText(path.join(dir, 'content'), '.md'), new RegExp(LOST));
  assert.match(kept(), new RegExp(LOST), 'what was kept aside is still there');
});
