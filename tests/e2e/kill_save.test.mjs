// Kill-safety of saving: the program is killed (SIGKILL) in the middle of a burst of saves, a
// few times over; every scene file on disk then holds one whole text that was saved, never a
// truncated one, and no scene goes missing. The last launch opens the project in the program.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, readlinkSync, realpathSync, watch } from 'node:fs';
import path from 'node:path';
import { chooseFolder, launch, makeSandbox, program, sandboxPrograms } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('kill-save');
const projectDir = path.join(sandbox.dir, 'books', 'orchard');
mkdirSync(path.dirname(projectDir), { recursive: true });

const ROUNDS = 3;
// Scene 5 is large, so that the writing of its file takes a while; the kill comes while a
// scene file is being written. The function goes to the page as it stands.
const sceneText = (round, save, index) => {
  const sentence = 'The rain kept falling on the orchard and nobody came to pick the apples.';
  return `Round ${round} save ${save} of scene ${index}. ${Array(index === 5 ? 1000 : 100).fill(sentence).join(' ')} The end.`;
};
const HEAD = /^Round (\d+) save (\d+) of scene (\d+)\. /;

// Runs `body` (an async function of the page's stores) and gives back its value.
async function inPage(a, body, ...args) {
  const r = await a.run(
    `const done = arguments[arguments.length - 1];
     const args = [...arguments].slice(0, -1);
     (${body})(window.__proselane, ...args).then((value) => done({ value }), (e) => done({ failure: String(e && e.message || e) }));`,
    ...args,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

/** Scene id → the text of its file, read straight from the disk; fails on any damaged file. */
function scenesOnDisk() {
  const manifest = JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8'));
  assert.equal(manifest.version, '2.0');
  const body = path.join(projectDir, 'content/body');
  const out = new Map();
  for (const rel of readdirSync(body, { recursive: true }).map(String).filter((f) => f.endsWith('.md'))) {
    const file = readFileSync(path.join(body, rel), 'utf8');
    const m = /^---\n([\s\S]*?)\n---\n\n([\s\S]*)\n$/.exec(file);
    assert.ok(m, `${rel} is a whole scene file`);
    const id = /^id: "?([^"\n]+)"?$/m.exec(m[1])?.[1];
    assert.ok(id, `${rel} names its scene`);
    assert.ok(!out.has(id), `scene ${id} is in one file only`);
    out.set(id, m[2]);
  }
  return out;
}

/** Kills the program of the sandbox at once, as a power cut or a crash would. */
function killProgram() {
  const exe = realpathSync(program);
  const pids = sandboxPrograms(sandbox).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === exe;
    } catch {
      return false;
    }
  });
  assert.ok(pids.length > 0, 'the program is running');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
}

/** Kills the program once `count` changes of scene files have been seen, or after `ms`. */
function killDuringWrites(count, ms) {
  const folders = readdirSync(path.join(projectDir, 'content/body')).map((d) => path.join(projectDir, 'content/body', d));
  return new Promise((resolve) => {
    let seen = 0;
    const watchers = [];
    const kill = () => {
      for (const w of watchers) w.close();
      clearTimeout(timer);
      killProgram();
      resolve();
    };
    const timer = setTimeout(kill, ms);
    for (const folder of folders) {
      watchers.push(watch(folder, (_event, name) => {
        if (String(name).includes('.md') && ++seen === count) kill();
      }));
    }
  });
}

let sceneIds = [];

test('a project of six scenes is saved', async () => {
  app = await launch('kill-save', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await chooseFolder(app, path.dirname(projectDir));
  sceneIds = await inPage(app, `async (s, dir) => {
    const sceneText = ${sceneText};
    await s.persistence.getState().createProject('Orchard', dir);
    const e = () => s.editor.getState();
    const second = e().addChapter();
    for (const chapter of [e().chapters[0].id, second]) {
      while (e().getScenesByChapter(chapter).length < 3) e().addScene(chapter);
    }
    const ids = e().chapters.flatMap((c) => e().getScenesByChapter(c.id).map((x) => x.id));
    ids.forEach((id, i) => e().updateSceneContent(id, '<p>' + sceneText(0, 0, i) + '</p>', 1));
    await s.persistence.getState().saveProject();
    return ids;
  }`, projectDir);
  assert.equal(sceneIds.length, 6);
  const disk = scenesOnDisk();
  assert.deepEqual([...disk.keys()].sort(), [...sceneIds].sort());
  sceneIds.forEach((id, i) => assert.equal(disk.get(id), sceneText(0, 0, i)));
});

for (let round = 1; round <= ROUNDS; round++) {
  test(`killed during a burst of saves (${round} of ${ROUNDS}): every scene is whole`, { timeout: 120000 }, async () => {
    if (round > 1) {
      app = await launch('kill-save', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
      // The burst below saves only into an open project: a refused open (the killed program's
      // lock not yet seen as stale) is said here, not read later as an old text on disk.
      const opened = await inPage(app, `async (s, dir) => {
        const ok = await s.persistence.getState().reopenProject(dir);
        return ok && s.persistence.getState().projectHandle === dir ? true : s.persistence.getState().openFailure ?? 'not opened';
      }`, projectDir);
      assert.equal(opened, true, 'the project opens again after the kill');
    }
    // Each step gives every scene a new text, then saves: the autosave's way and the full save.
    await app.client.executeScript(
      `const [ids, round] = arguments;
       const sceneText = ${sceneText};
       const s = window.__proselane;
       window.__burst = { done: 0, failure: null };
       (async () => {
         for (let save = 1; save <= 1000; save++) {
           ids.forEach((id, i) => s.editor.getState().updateSceneContent(id, '<p>' + sceneText(round, save, i) + '</p>', 1));
           await (save % 2 ? s.persistence.getState().saveDirty() : s.persistence.getState().saveProject());
           // The incremental save tells a failure by its error, not by throwing.
           const error = s.persistence.getState().saveError;
           if (error) throw new Error('save ' + save + ' failed: ' + error);
           window.__burst.done = save;
         }
       })().catch((e) => { window.__burst.failure = String(e && e.message || e); });
       return true;`,
      [sceneIds, round],
    );
    const saved = await app.waitFor(`const b = window.__burst; return b.failure ? 'failed: ' + b.failure : b.done >= 2 && b.done`, 60000);
    assert.equal(typeof saved, 'number', String(saved));
    // A different moment each round: the first, third, fifth … change of a scene file.
    await killDuringWrites(2 * round - 1, 10000);
    await app.close();
    app = undefined;

    const disk = scenesOnDisk();
    assert.deepEqual([...disk.keys()].sort(), [...sceneIds].sort(), 'no scene is missing');
    sceneIds.forEach((id, i) => {
      const text = disk.get(id);
      const m = HEAD.exec(text);
      assert.ok(m, `scene ${i} begins one of its texts`);
      assert.equal(text, sceneText(Number(m[1]), Number(m[2]), i), `scene ${i} holds one whole text of its own`);
      // A save that had finished before the kill is never undone.
      assert.equal(Number(m[1]), round, `scene ${i} holds a text of this round`);
      assert.ok(Number(m[2]) >= saved, `scene ${i} holds save ${m[2]}, saved before the kill: ${saved}`);
    });
  });
}

const temporaries = () => readdirSync(projectDir, { recursive: true }).map(String).filter((f) => f.includes('.pl-tmp'));

test('the program opens the project with the texts on disk', async () => {
  const disk = scenesOnDisk();
  const leftByKills = temporaries();
  app = await launch('kill-save', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  const loaded = await inPage(app, `async (s, dir) => {
    if (!(await s.persistence.getState().reopenProject(dir))) throw new Error(s.persistence.getState().openFailure ?? 'the project did not open');
    const e = s.editor.getState();
    return e.chapters.flatMap((c) => e.getScenesByChapter(c.id).map((x) => [x.id, x.content]));
  }`, projectDir);
  assert.deepEqual(loaded.map(([id]) => id), sceneIds);
  for (const [id, content] of loaded) assert.equal(content, `<p>${disk.get(id)}</p>`);
  // The open has swept the temporaries the kills left behind (its own background writes may
  // have new ones in flight).
  const stillThere = new Set(temporaries());
  assert.deepEqual(leftByKills.filter((f) => stillThere.has(f)), []);
});
