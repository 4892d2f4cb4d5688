// The page's process dies while the author types (its WebKit web process is killed by id): the
// window comes back with the project open, says what happened, and has the text that the page
// had handed to the program before it died, though no save had written it.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, journalTexts, launch, makeSandbox, program, sandboxPrograms } from './lib/app.mjs';
import { typeKeys } from './lib/keys.mjs';

const sandbox = makeSandbox('page-crash');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'orchard');
const output = path.join(sandbox.dir, 'program-output.txt');
mkdirSync(container, { recursive: true });

let app;
after(async () => { await app?.close(); });

const inPage = (a, script) => a.client.executeScript(script, []);

/** The program's WebKit web processes: its children named WebKitWebProcess. */
function webProcesses() {
  const exe = realpathSync(program);
  const programs = new Set(sandboxPrograms(sandbox).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === exe;
    } catch {
      return false;
    }
  }));
  const out = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (name.startsWith('WebKitWebProces') && programs.has(parent)) out.push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

function journalText() {
  return Object.values(journalTexts(sandbox)).flatMap((texts) => Object.values(texts)).join('\n');
}

const sceneFiles = () => {
  const body = path.join(projectDir, 'content/body');
  return readdirSync(body, { recursive: true }).map(String).filter((f) => f.endsWith('.md')).map((f) => readFileSync(path.join(body, f), 'utf8')).join('\n');
};

test('a page process killed during typing comes back with the project open, a notice and the typed text', { timeout: 180000 }, async () => {
  app = await launch('page-crash', { PROSELANE_TEST_HOOKS: '1', PROSELANE_CONSOLE: '1' }, { sandbox, output });
  await chooseFolder(app, container);
  await app.run(
    `const done = arguments[arguments.length - 1];
     window.__proselane.persistence.getState().createProject('Orchard', ${JSON.stringify(projectDir)}).then(done, (e) => done(String(e)));`,
  );
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  // No save may write the text: what comes back can only come from the journal.
  await inPage(app, `window.__proselane.persistence.setState({ autosaveEnabled: false }); return true;`);
  await inPage(app, `document.querySelector('.ProseMirror').focus(); return true;`);
  typeKeys(app, 'The apples fell all night');
  // The editor's content write has reached the store, and with it the program's journal.
  await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('fell all night')`);
  const deadline = Date.now() + 45000;
  while (!journalText().includes('The apples fell all night') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.match(journalText(), /The apples fell all night/);
  assert.doesNotMatch(sceneFiles(), /apples/);

  const victims = webProcesses();
  assert.ok(victims.length > 0, 'the program has a web process');
  for (const pid of victims) process.kill(pid, 'SIGKILL');

  // The WebDriver session ends with the page it drove; what follows is read from the page's
  // log, which the program writes out, and from the disk.
  const until = async (what, check, ms = 60000) => {
    const deadline = Date.now() + ms;
    while (!check()) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 200));
    }
  };
  const log = () => (existsSync(output) ? readFileSync(output, 'utf8') : '');
  await until('the notice', () => /\[recovery\] The window's page stopped unexpectedly/.test(log()));
  assert.match(log(), /reopening \S*orchard/);
  assert.match(log(), /\[recovery\] The window's page stopped unexpectedly and was reloaded\. “Orchard” was opened again\. The unsaved text of 1 scene was restored from the recovery journal and saved\./);
  // Restored into the reopened project and saved; the journal is empty again.
  await until('the restored text on disk', () => /The apples fell all night/.test(sceneFiles()), 30000);
  await until('an empty journal', () => !journalText().includes('apples'), 30000);
  const fresh = webProcesses();
  assert.ok(fresh.length > 0 && fresh.every((pid) => !victims.includes(pid)), 'a new web process runs the page');
});
