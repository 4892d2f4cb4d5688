// Starts the real program under WebKitWebDriver and gives tests a WebDriver session on it.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdtempSync, mkdirSync, openSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import WebDriver from 'webdriver';
import { typeKeys } from './keys.mjs';

const root = path.resolve(import.meta.dirname, '../../..');
export const buildDir = path.resolve(root, process.env.PROSELANE_BUILD ?? 'build');
export const program = path.join(buildDir, 'bin', 'proselane');
export const outputDir = path.join(buildDir, 'e2e-output');

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

export async function waitForPort(port, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => { s.end(); resolve(true); });
      s.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start listening');
}

// Waits until `check()` (run here, not in the page: a file, a child process) returns something
// truthy, and returns it.
export async function until(check, what, timeoutMs = 45000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() >= deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Whether the page's session has ended (the program quit, or its window went) within the time.
export function sessionEnded(a, timeoutMs = 45000) {
  return until(() => a.client.executeScript('return 1', []).then(() => false, () => true), 'the session to end', timeoutMs)
    .catch(() => false);
}

// Folders of one test run: home, XDG data/config/cache/runtime, and a dialog answer file.
export function makeSandbox(name) {
  const dir = mkdtempSync(path.join(os.tmpdir(), `proselane-e2e-${name}-`));
  const env = {
    HOME: path.join(dir, 'home'),
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
    PROSELANE_TEST_DIALOGS: path.join(dir, 'dialogs.txt'),
    PROSELANE_TEST_OPENER_LOG: path.join(dir, 'opened.txt'),
  };
  for (const key of ['HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR'])
    mkdirSync(env[key], { recursive: true, mode: 0o700 });
  writeFileSync(env.PROSELANE_TEST_DIALOGS, '');
  return { dir, env };
}

// Writes files below `dir`, each given by its relative path and text, with their folders.
export function writeTree(dir, files) {
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  }
}

// A project of one chapter: `scenes` are [id, file name, title, text].
export function writeChapterProject(dir, { id, title, chapter, scenes }) {
  writeTree(dir, {
    'project.json': JSON.stringify({
      id, title, version: '2.0', settings: {},
      structure: { frontMatter: [], body: [{ type: 'chapter', id: chapter.id, dir: chapter.dir, children: scenes.map(([sid, file]) => ({ type: 'scene', id: sid, file })) }], backMatter: [] },
    }, null, 2),
    [`content/body/${chapter.dir}/_meta.yaml`]: `id: ${chapter.id}\ntitle: ${chapter.title}\n`,
    ...Object.fromEntries(scenes.map(([sid, file, stitle, text]) => [`content/body/${chapter.dir}/${file}`, `---\nid: ${sid}\ntitle: ${stitle}\n---\n\n${text}\n`])),
  });
}

// A new sandbox named `name` with the project "Harbour" of one chapter in its "books/harbour";
// `scenes` as `writeChapterProject` takes them.
export function harbourSandbox(name, scenes = [['s1', '001--dawn.md', 'Dawn', 'The boats came in at dawn.']]) {
  const sandbox = makeSandbox(name);
  const books = path.join(sandbox.dir, 'books');
  const dir = path.join(books, 'harbour');
  writeChapterProject(dir, { id: 'p-harbour', title: 'Harbour', chapter: { id: 'c1', dir: 'arrival', title: 'Arrival' }, scenes });
  return { sandbox, books, dir };
}

// Opens the project folder `dir` through the menu, as the folder dialog answers.
export async function openProjectFolder(a, dir, sceneId) {
  await a.waitForText('Get Started', 'button');
  appendFileSync(a.sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.editor.getState().activeSceneId === ${JSON.stringify(sceneId)}`);
}

// Writes a project of one short scene into the sandbox's "books/notes" and opens it: the open
// scene that the AI notices (the way a signed-out author signs in) need. Gives its folder.
export async function openNotesProject(a) {
  const dir = path.join(a.sandbox.dir, 'books', 'notes');
  writeChapterProject(dir, {
    id: 'p-notes',
    title: 'Notes',
    chapter: { id: 'c-notes', dir: 'notes', title: 'Notes' },
    scenes: [['s-notes', '001--first.md', 'First', 'The lamp was lit at dusk.']],
  });
  await openProjectFolder(a, dir, 's-notes');
  return dir;
}

// Starts the program with its test hooks in a new sandbox named `name` and opens the project that
// `write(dir, sandbox)` puts into the sandbox's "books/<folder>", once the scene `sceneId` is open.
export async function launchWithProject(name, folder, write, sceneId = 's1') {
  const sandbox = makeSandbox(name);
  const dir = path.join(sandbox.dir, 'books', folder);
  write(dir, sandbox);
  const app = await launch(name, { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await openProjectFolder(app, dir, sceneId);
  return { app, sandbox, dir };
}

// The store files of a sandbox live in the application-data folder.
export function appDataDir(sandbox) {
  return path.join(sandbox.env.XDG_DATA_HOME, 'com.proselane.app');
}

/**
 * The recovery journal's texts by project folder and item, as the program reads its files: each a
 * log of whole texts and changes (UTF-16 offsets) after a line naming the project, read up to a torn line.
 */
export function journalTexts(sandbox) {
  const folder = path.join(appDataDir(sandbox), 'edit-journal');
  if (!existsSync(folder)) return {};
  const out = {};
  // Texts set aside (".kept.jsonl") are out of the journal.
  for (const name of readdirSync(folder).filter((n) => n.endsWith('.jsonl') && !n.endsWith('.kept.jsonl'))) {
    const lines = readFileSync(path.join(folder, name), 'utf8').split('\n');
    lines.pop();
    let project = null;
    const texts = {};
    for (const line of lines) {
      let record;
      try { record = JSON.parse(line); } catch { break; }
      if (project === null) { project = record.project; continue; }
      const held = texts[record.scene];
      if (typeof record.html === 'string') texts[record.scene] = { html: record.html, seq: record.seq };
      else if (held && held.seq === record.base) texts[record.scene] = { html: held.html.slice(0, record.at) + record.text + held.html.slice(record.at + record.removed), seq: record.seq };
    }
    if (project !== null) out[project] = Object.fromEntries(Object.entries(texts).map(([k, v]) => [k, v.html]));
  }
  return out;
}

// Settings of a writer who brings an own OpenAI key, written before the program starts.
export function ownKeySettings(sandbox) {
  const dir = appDataDir(sandbox);
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, 'proselane-settings.json'), JSON.stringify({ aiBillingMode: 'byok', aiProvider: 'openai', aiModel: 'gpt-4o' }));
}

// The session's secret service with an unlocked login keyring of this sandbox: credential
// writes (the account session, a key) then need no password prompt, which no one could answer.
export function unlockedKeyring(sandbox) {
  const r = spawnSync('gnome-keyring-daemon', ['--replace', '--unlock', '--components=secrets', '--daemonize'], {
    input: 'e2e',
    env: { ...process.env, ...sandbox.env },
    encoding: 'utf8',
  });
  assert.equal(r.status, 0, `gnome-keyring-daemon: ${r.stderr}`);
}

// Waits until no program holds the single-instance lock of the sandbox, so that a new
// launch does not hand itself over to one that is still shutting down.
async function waitForInstanceGone(sandbox, timeoutMs = 30000) {
  const lock = path.join(sandbox.env.XDG_RUNTIME_DIR, 'com.proselane.app', 'instance.lock');
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (!existsSync(lock) || spawnSync('flock', ['-n', lock, 'true']).status === 0) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the earlier program still holds its instance lock');
}

// Process ids of the programs started on this sandbox's folders.
export function sandboxPrograms(sandbox) {
  const mark = `XDG_RUNTIME_DIR=${sandbox.env.XDG_RUNTIME_DIR}`;
  const pids = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('proselane')) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(mark)) pids.push(Number(pid));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return pids;
}

// Programs of this sandbox still running after their session ended (a driver that went away
// without closing its browser leaves one behind, which would hold the test runner open).
function killLeftovers(sandbox) {
  for (const pid of sandboxPrograms(sandbox)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // gone meanwhile
    }
  }
}

// `options.sandbox` starts the program again on the folders of an earlier launch;
// `options.output` sends the driver's and the program's output to that file.
export async function launch(name, extraEnv = {}, options = {}) {
  if (options.sandbox) await waitForInstanceGone(options.sandbox);
  const sandbox = options.sandbox ?? makeSandbox(name);
  const env = { ...process.env, ...sandbox.env, ...extraEnv };
  const port = await freePort();
  const out = options.output ? openSync(options.output, 'a') : 'inherit';
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', out, out] });
  await waitForPort(port, driver, 15000);
  let client;
  try {
    client = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      logLevel: 'error',
      // A call's answer may take longer than a minute only where the caller says so (a very long open).
      connectionRetryTimeout: options.requestTimeout ?? 60000,
      capabilities: {
        'webkitgtk:browserOptions': { binary: program, args: ['--automation'] },
      },
    });
  } catch (e) {
    driver.kill();
    throw e;
  }
  const app = {
    client,
    sandbox,
    env,
    // Runs an async function body in the page; `done(value)` ends it.
    run(body, ...args) {
      return client.executeAsyncScript(body, args);
    },
    // {ok, value} or {ok: false, error}. (A result with an "error" key would read as a
    // WebDriver error, so the page sends it as "failure".)
    async invoke(cmd, args) {
      const r = await client.executeAsyncScript(
        `const [cmd, args, done] = arguments;
         window.hostkit.invoke(cmd, args).then(
           (value) => done({ ok: true, value }),
           (failure) => done({ ok: false, failure }));`,
        [cmd, args],
      );
      return r.ok ? r : { ok: false, error: r.failure };
    },
    async waitFor(script, timeoutMs = 45000) {
      const deadline = Date.now() + timeoutMs;
      let last;
      while (Date.now() < deadline) {
        try {
          last = await client.executeScript(script, []);
          if (last) return last;
        } catch (e) {
          last = e;
        }
        await new Promise((r) => setTimeout(r, 200));
      }
      throw new Error(`timed out waiting for ${script} (last: ${last})`);
    },
    // Waits until an element whose text is exactly `text` is rendered.
    waitForText(text, selector = '*', timeoutMs = 45000) {
      return this.waitFor(
        `return [...document.querySelectorAll(${JSON.stringify(selector)})].some((el) => el.textContent.trim() === ${JSON.stringify(text)})`,
        timeoutMs,
      );
    },
    // Clicks the first shown button whose text, title or label is `text` through the pointer, as a
    // person would once the workspace has come in: after the sidebar is filled, and within a few
    // seconds of its showing. A covered button is tried again until the time is up.
    async clickButton(text, timeoutMs = 5000) {
      await this.waitFor(`return !document.querySelector('.sidebar[aria-busy="true"]')`, 10000);
      const deadline = Date.now() + timeoutMs;
      let refused;
      for (;;) {
        try {
          if (await clickFound(this, shownButton(text))) return;
        } catch (e) {
          // covered for now (a closing dialog, a toast): a person waits for it to go
          refused = e;
        }
        if (Date.now() >= deadline) throw refused ?? new Error(`no shown button "${text}"`);
        await new Promise((r) => setTimeout(r, 200));
      }
    },
    async screenshot(file) {
      mkdirSync(outputDir, { recursive: true });
      // A page painted without compositing gives its picture at its next paint, which a page at
      // rest never makes: a pixel that nobody sees changes until the picture has come.
      await client.executeScript(
        `const d = document.createElement('div');
         d.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; opacity: 0.01; pointer-events: none';
         document.body.appendChild(d);
         let n = 0;
         window.__screenshotNudge = { d, timer: setInterval(() => { d.style.left = (n++ % 2) + 'px'; }, 50) };`,
        [],
      );
      let taken;
      try {
        taken = await client.takeScreenshot();
      } finally {
        await client.executeScript(`const n = window.__screenshotNudge; if (n) { clearInterval(n.timer); n.d.remove(); } delete window.__screenshotNudge;`, []).catch(() => {});
      }
      const png = Buffer.from(taken, 'base64');
      const out = path.join(outputDir, file);
      writeFileSync(out, png);
      return { out, png };
    },
    // Ends the program itself (its last window goes), then the session; for tests that
    // start the program again on the same sandbox.
    async quit() {
      await client.executeScript(`window.hostkit.invoke('plugin:window|destroy', { label: 'main' })`, []).catch(() => {});
      await waitForInstanceGone(sandbox, 30000).catch(() => {});
      await this.close();
    },
    async close() {
      try { await client.deleteSession(); } catch { /* the program may be gone already */ }
      driver.kill();
      await waitForInstanceGone(sandbox, 5000).catch(() => killLeftovers(sandbox));
    },
  };
  await app.waitFor("return !!window.hostkit && document.readyState === 'complete'");
  return app;
}

// Clicks the first shown button whose text, title or label is `text` through the pointer (a
// WebDriver element click, which a covered control does not take).
export async function pointerClickButton(a, text) {
  await pointerClick(a, shownButton(text));
}

// Clicks, through the pointer, the element that the page expression `find` gives once it gives
// one that is shown: a WebDriver element click, which a covered, hidden or not yet drawn control
// does not take. A covered element is tried again until the time is up.
export async function pointerClick(a, find, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let refused;
  for (;;) {
    try {
      if (await clickFound(a, find)) return;
    } catch (e) {
      refused = e;
    }
    if (Date.now() >= deadline) throw refused ?? new Error(`nothing shown to click: ${find}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The page expression of the first shown button whose text, title or label is `text`.
function shownButton(text) {
  const t = JSON.stringify(text);
  return `[...document.querySelectorAll('button')].find((el) =>
    (el.textContent.trim() === ${t} || el.title === ${t} || el.getAttribute('aria-label') === ${t}) && el.getClientRects().length > 0)`;
}

// One try of `pointerClick`: false when `find` gives no shown element. The page marks the
// element for the driver to find, and counts the pointer's events that reach it from then on: a
// busy page can replace the element between the driver's finding it and its press (a row that
// is drawn again), and the driver then answers for a click that no part of the page received.
// Such a click is thrown as refused, to be made again; one that arrived is never repeated.
async function clickFound(a, find) {
  const marked = await a.client.executeScript(
    `for (const el of document.querySelectorAll('[data-e2e-click]')) el.removeAttribute('data-e2e-click');
     const el = (${find});
     if (!el || !el.isConnected || !el.getClientRects().length) return false;
     // The Getting Started card stands over the window's bottom-right corner: a person closes it
     // to reach what lies under it.
     const r = el.getBoundingClientRect();
     const card = document.querySelector('[aria-label="Getting Started"]');
     const hit = card && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
     if (hit && card.contains(hit) && !card.contains(el)) {
       card.querySelector('button[title="Dismiss"]').setAttribute('data-e2e-click', '');
       return 'card';
     }
     el.setAttribute('data-e2e-click', '');
     const seen = (window.__e2ePointer ??= (() => {
       const count = { events: 0 };
       for (const kind of ['pointerdown', 'mousedown', 'mouseup', 'click']) window.addEventListener(kind, () => { count.events += 1; }, true);
       return count;
     })());
     seen.events = 0;
     // A disabled control takes no pointer events at all.
     return el.closest(':disabled') ? 'disabled' : true;`,
    [],
  );
  if (!marked) return false;
  const found = await a.client.findElement('css selector', '[data-e2e-click]');
  await a.client.elementClick(found[ELEMENT_KEY] ?? Object.values(found)[0]);
  // The card is closed; the element itself is clicked at the next try.
  if (marked === 'card') return false;
  if (marked === 'disabled' || (await pressArrived(a))) return true;
  throw new Error(`the click reached nothing in the page: ${find}`);
}

// Whether the pointer's events of the click just made reached the page. The driver answers once
// the page has handled them, so they are there at once or never; a page that went away or shows
// a dialog of its own counts as reached. A few tries, for a page that is slow to answer.
async function pressArrived(a) {
  for (let i = 0; i < 5; i++) {
    let events;
    try {
      events = await a.client.executeScript('return window.__e2ePointer ? window.__e2ePointer.events : -1', []);
    } catch {
      return true;
    }
    if (events !== 0) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

// Runs `body`, an async function of the page's stores (`window.__proselane`), and gives back
// its value; a failure in the page is thrown here.
export async function inPage(a, body) {
  const r = await a.run(
    `const done = arguments[arguments.length - 1];
     (${body})(window.__proselane).then((value) => done({ value }), (e) => done({ failure: String(e && e.message || e) }));`,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

// Drags with the pointer from the viewport point `from` to `to`: presses, moves past an 8 px
// activation distance in small steps and on to `to`, rests there and lets go; then waits for the
// page condition `done`. A busy machine can drop a drag's moves: while the page condition
// `unmoved` still holds (nothing changed), the drag is made again.
export async function dragBetween(a, from, to, done, unmoved) {
  const steps = [];
  for (const d of [4, 10, 16]) steps.push({ type: 'pointerMove', duration: 50, origin: 'viewport', x: from.x + Math.sign(to.x - from.x || 1) * d, y: from.y + Math.sign(to.y - from.y) * d });
  const n = 8;
  for (let i = 1; i <= n; i++) steps.push({ type: 'pointerMove', duration: 50, origin: 'viewport', x: Math.round(from.x + ((to.x - from.x) * i) / n), y: Math.round(from.y + ((to.y - from.y) * i) / n) });
  steps.push({ type: 'pause', duration: 300 });
  for (let i = 0; i < 4; i++) {
    await a.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, origin: 'viewport', x: from.x, y: from.y },
      { type: 'pointerDown', button: 0 },
      { type: 'pause', duration: 100 },
      ...steps,
      { type: 'pointerUp', button: 0 }] }]);
    await a.client.releaseActions().catch(() => {});
    // The drop is taken once the page has settled on something other than the first state.
    if (!(await a.waitFor(`return !(() => { ${unmoved} })()`, 3000).then(() => false, () => true))) break;
  }
  await a.waitFor(done, 10000);
}

// The viewport middle of the element that the page expression `find` gives.
export function middleOf(a, find) {
  return a.client.executeScript(`const r = (${find}).getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, []);
}

// Activates a menu item through the program's test hook, as a click on it would.
export async function menu(a, id) {
  const r = await a.invoke('test_activate_menu_item', { id });
  assert.deepEqual(r, { ok: true, value: null }, `menu item ${id}`);
}

// Saves through the menu and waits until a save has finished since the request, with nothing of
// the manuscript, nor of the page condition `alsoClean` (another store's own flag), left unsaved.
// Without a save finished since, a state that is clean already (an autosave just ran, or the
// menu's save has not begun) would pass for the save before the files are on disk.
export async function saveFromMenu(a, alsoClean = 'true') {
  const before = await a.client.executeScript('return window.__proselane.persistence.getState().lastSavedAt', []);
  await menu(a, 'save');
  await a.waitFor(`const p = window.__proselane.persistence.getState(); const e = window.__proselane.editor.getState();
    return p.lastSavedAt !== ${JSON.stringify(before)} && !p.isSaving && !e.isDirty && (${alsoClean})`);
}

// The page expression of the export dialog's success line for `format` (its file extension): it
// names the open project's title (or "Untitled"), whatever file the save dialog chose.
export const exportedLine = (format) =>
  `('Successfully exported "' + (window.__proselane.editor.getState().projectTitle || 'Untitled') + '.${format}"')`;

// Exports the open book in the export dialog: opened from the menu, the format's button clicked
// through the pointer, `target` given in the save dialog; closed with "Done" once it says so.
export async function exportFromDialog(a, format, target, timeoutMs = 90000) {
  await menu(a, 'publish');
  await a.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`);
  appendFileSync(a.sandbox.env.PROSELANE_TEST_DIALOGS, `${target}\n`);
  await pointerClick(a, `document.querySelector('.export-option[data-format="${format}"]')`);
  await a.waitFor(`return [...document.querySelectorAll('*')].some((el) => { const t = el.textContent.trim(); return t.startsWith(${exportedLine(format)}) || /export failed: /i.test(t); })`, timeoutMs);
  const refusal = await a.client.executeScript(`return [...document.querySelectorAll('*')].map((el) => el.textContent.trim()).find((t) => /^(PDF |DOCX )?export failed: /i.test(t)) ?? null`, []);
  assert.equal(refusal, null, `${format} export`);
  await pointerClick(a, `[...document.querySelectorAll('[data-testid="export-modal"] button')].find((b) => b.textContent === 'Done')`);
  await a.waitFor(`return !document.querySelector('[data-testid="export-modal"]')`, 10000);
}

// Picks a folder in the program's folder dialog, as the user would; the program may then reach
// the folder and everything below it (and still can after a restart).
export async function chooseFolder(a, folder) {
  appendFileSync(a.sandbox.env.PROSELANE_TEST_DIALOGS, `${folder}\n`);
  const r = await a.invoke('plugin:dialog|open', { directory: true });
  assert.deepEqual(r, { ok: true, value: folder }, `folder dialog for ${folder}`);
}

// Types into the first element that `selector` finds.
export async function typeInto(a, selector, text) {
  const found = await a.client.findElement('css selector', selector);
  await a.client.elementSendKeys(found['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(found)[0], text);
}

// Opens the settings at one tab, runs `body` there and closes the settings again.
export async function inSettings(a, tab, body) {
  await menu(a, 'settings');
  await a.waitForText('Settings', 'h2');
  await a.clickButton(tab);
  await body();
  await pointerClick(a, `document.querySelector('.settings-modal [aria-label=Close]')`);
  await a.waitFor(`return !document.querySelector('.settings-modal[open]')`);
}

// Opens the sign-in screen as a signed-out author reaches it: the Proofread panel of the open
// scene, whose "Proofread Scene" says that the AI style check needs an account, and that
// notice's "Sign in", all through the pointer. Gives whether it opened the panel itself.
export async function openSignInScreen(a) {
  await a.waitFor(`return !!window.__proselane.editor.getState().activeSceneId`);
  const opened = !(await a.client.executeScript(`return !!document.querySelector('.proofread-panel')`, []));
  if (opened) await pointerClickButton(a, 'Proofread: Off');
  await pointerClick(a, `[...document.querySelectorAll('.proofread-panel .proofread-start button')].find((b) => /^Proofread (Scene|Selection)$/.test(b.textContent.trim()))`);
  await pointerClick(a, `[...document.querySelectorAll('.proofread-panel .ai-access-notice button')].find((b) => b.textContent.trim() === 'Sign in')`);
  await a.waitForText('Welcome');
  return opened;
}

// Types `text` through real key presses into the field that `selector` finds, focused by a
// pointer click.
export async function typeKeysInto(a, selector, text) {
  await pointerClick(a, `document.querySelector(${JSON.stringify(selector)})`);
  typeKeys(a, text);
  await a.waitFor(`return document.querySelector(${JSON.stringify(selector)})?.value === ${JSON.stringify(text)}`);
}

// Types the provider key into the AI settings, for requests with the author's own key.
export function setOwnAIKey(a, key = 'sk-e2e-key') {
  return inSettings(a, 'AI Writing', async () => {
    await a.waitForText('AI Configuration', 'h3');
    await typeInto(a, '.settings-key input[type=password]', key);
  });
}

// Signs in from the Proofread panel's account notice (a fake service answers the login), with
// real key presses and pointer clicks; a panel it opened is closed again. Needs an open scene.
export async function signInFromProofread(a, email = 'writer@example.test', password = 'correct horse') {
  const opened = await openSignInScreen(a);
  await typeKeysInto(a, '.auth-screen input[type=email]', email);
  await typeKeysInto(a, '.auth-screen input[type=password]', password);
  // The tab strip has a "Sign In" too: press the form's own button.
  await pointerClick(a, `document.querySelector('.auth-screen button[type=submit]:not(:disabled)')`);
  // The screen closes once a session exists.
  await a.waitFor(`return !document.querySelector('.auth-screen')`);
  if (opened) {
    await pointerClickButton(a, 'Proofread: On');
    await a.waitFor(`return !document.querySelector('.proofread-panel')`);
  }
}

// Imports a manuscript file through the import dialog, as a new project `name` in `container`
// (chapters as the import's second mode offers them), and waits until the project is saved.
export async function importAsProject(a, file, name, container) {
  await menu(a, 'import_manuscript');
  await a.waitForText('Import Manuscript', 'h2');
  appendFileSync(a.sandbox.env.PROSELANE_TEST_DIALOGS, `${file}\n`);
  await a.waitFor(`return document.querySelectorAll('.import-mode-choice').length === 2`);
  await pointerClick(a, `document.querySelectorAll('.import-mode-choice')[1]`);
  await a.waitForText('Import Summary', 'h2');
  const field = await a.client.findElement('css selector', '#import-project-name');
  const id = field['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(field)[0];
  await a.client.elementClear(id);
  await a.client.elementSendKeys(id, name);
  appendFileSync(a.sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await a.clickButton('Browse for folder');
  await a.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Create Project' && !b.disabled)`);
  await a.clickButton('Create Project');
  await waitForSavedProject(a, `!!p.projectHandle && !!p.lastSavedAt && !p.isCreatingProject`);
}

// Waits until the persistence store `p` meets `condition`; a timeout says what the store and the
// dialog on screen show, with a screenshot.
export async function waitForSavedProject(a, condition) {
  await a.waitFor(`const p = window.__proselane.persistence.getState(); return ${condition}`).catch(async (e) => {
    await a.screenshot(`project-not-saved-${Date.now()}.png`).catch(() => {});
    const shown = await a.client.executeScript(`const p = window.__proselane.persistence.getState();
      return { dialog: document.querySelector('[role=dialog], [role=alertdialog]')?.innerText ?? '',
               handle: p.projectHandle, saved: p.lastSavedAt, creating: p.isCreatingProject, error: p.saveError ?? null }`, []).catch((x) => String(x));
    throw new Error(`${e.message} (shown: ${JSON.stringify(shown)})`);
  });
}

const ELEMENT_KEY = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';

// Types at the end of the open scene, as the author does: a click in the editor, the caret put
// at the end through the editor itself, then the keys.
// Puts the caret at the end of the open scene's text, through the editor itself; the editor's element.
export async function caretAtEnd(a) {
  const found = await a.client.findElement('css selector', '.ProseMirror');
  const surface = found[ELEMENT_KEY] ?? Object.values(found)[0];
  await a.client.elementClick(surface);
  // (A range set on the page alone can be put back by the editor while the click's transaction is on its way.)
  await a.waitFor(
    `const ed = document.querySelector('.ProseMirror').editor;
     ed.commands.focus('end');
     const end = ed.state.doc.content.size - 1;
     return ed.isFocused && ed.state.selection.empty && ed.state.selection.from >= end - 1`,
  );
  return surface;
}

export async function typeAtEnd(a, text) {
  const surface = await caretAtEnd(a);
  await a.client.elementSendKeys(surface, text);
  await a.waitFor(`return document.querySelector('.ProseMirror').textContent.includes(${JSON.stringify(text.trim())})`);
}
