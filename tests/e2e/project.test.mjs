// The project store in the real window: a project made through the new-project dialog,
// reopened after a restart, and a save stopped in the middle by the program's end.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, menu, until, pointerClick, saveFromMenu } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

// Every file and folder below `root`, relative, folders with a trailing "/".
function tree(root) {
  const out = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const full = path.join(dir, name);
      const rel = path.relative(root, full);
      if (statSync(full).isDirectory()) {
        out.push(`${rel}/`);
        walk(full);
      } else out.push(rel);
    }
  };
  walk(root);
  return out.sort();
}

// Runs `body` (an async function of the page's stores) and gives back its value.
async function inPage(a, body) {
  const r = await a.run(
    `const done = arguments[arguments.length - 1];
     const s = window.__proselane;
     (${body})(s).then((value) => done({ value }), (e) => done({ failure: String(e && e.message || e) }));`,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

const manuscript = (a) =>
  inPage(a, `async (s) => {
    const e = s.editor.getState();
    return e.chapters.map((c) => ({ id: c.id, title: c.title, dir: c._dirname,
      scenes: e.getScenesByChapter(c.id).map((x) => ({ id: x.id, title: x.title, content: x.content })) }));
  }`);

const sandbox = makeSandbox('project');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'winter-tale');
mkdirSync(container, { recursive: true });

test('the new-project dialog creates exactly the project folder', async () => {
  app = await launch('project', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(field['element-6066-11e4-a23a-4a52-b6e1bd5b26c3'] ?? Object.values(field)[0], 'Winter Tale');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return document.querySelector('.project-location')?.textContent.endsWith('winter-tale/')`);
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  // The handle is set first; the folder is complete once the creation has saved.
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);
  assert.deepEqual(tree(projectDir), [
    'content/',
    'content/body/',
    'content/body/chapter/',
    'content/body/chapter/001--scene-1.md',
    'content/body/chapter/_meta.yaml',
    'project.json',
    // The lock of the program that has the project open.
    'proselane-lock.json',
    'reference/',
    'reference/characters/',
    'reference/locations/',
    'styles/',
  ]);
  const json = JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8'));
  assert.equal(json.title, 'Winter Tale');
  assert.equal(json.version, '2.0');
});

test('after a restart the recent list reopens the same manuscript', async () => {
  await inPage(app, `async (s) => {
    const e = s.editor.getState();
    const c1 = e.chapters[0].id;
    e.updateChapter(c1, { title: 'Arrival' });
    e.updateScene(e.scenes[0].id, { title: 'Dawn' });
    e.updateSceneContent(e.scenes[0].id, '<p>Snow <em>fell</em> on the <strong>harbour</strong>.</p>', 5);
    const c2 = s.editor.getState().addChapter();
    s.editor.getState().updateChapter(c2, { title: 'Departure' });
    const sc = s.editor.getState().scenes.find((x) => x.chapterId === c2).id;
    s.editor.getState().updateSceneContent(sc, '<p>Gone.</p><div class="ornament-block" data-ornament-id="fleuron" data-ornament-size="1"></div>', 1);
    s.onboarding.getState().dismissOnboarding();
  }`);
  await saveFromMenu(app, `window.__proselane.editor.getState().chapters.every((c) => c._dirname !== 'chapter')`);
  const before = await manuscript(app);
  assert.deepEqual(before.map((c) => c.dir), ['arrival', 'departure']);
  await app.quit();

  app = await launch('project', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Winter Tale', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return window.__proselane.editor.getState().chapters.length === 2`);
  assert.deepEqual(await manuscript(app), before);
});

test('HTML from a scene file is sanitised before it reaches the page', async () => {
  const sceneFile = readdirSync(path.join(projectDir, 'content/body/departure')).find((f) => f.endsWith('.md'));
  const file = path.join(projectDir, 'content/body/departure', sceneFile);
  const text = readFileSync(file, 'utf8');
  writeFileSync(file, `${text.trimEnd()}\n\n<img src="x.png" onerror="window.__hacked = 1">\n\n<script>window.__hacked = 2</script>\n\n[link](javascript:alert(1))\n`);
  await inPage(app, `async (s) => { await s.persistence.getState().closeProject(); return s.persistence.getState().reopenProject(${JSON.stringify(projectDir)}); }`);
  const content = await inPage(app, `async (s) => s.editor.getState().scenes.find((x) => x.content.includes('Gone')).content`);
  assert.doesNotMatch(content, /onerror|<script|javascript:/);
  // The picture kept, at the address of the file it names in the project folder.
  const picture = `asset://localhost${`${projectDir}/x.png`.split('/').map(encodeURIComponent).join('/')}`;
  assert.ok(content.includes(`<img src="${picture}">`), content);
  assert.match(content, /class="ornament-block"/);
});

test('a save stopped in the middle loses nothing and the next open reports it', async () => {
  const before = await manuscript(app);
  await app.quit();

  // This run ends by itself after the third file of its next save.
  app = await launch('project', { PROSELANE_TEST_HOOKS: '1', PROSELANE_TEST_FAULT: 'exit-after-save-writes=3' }, { sandbox });
  await inPage(app, `async (s) => { await s.persistence.getState().reopenProject(${JSON.stringify(projectDir)}); }`);
  await inPage(app, `async (s) => {
    const e = s.editor.getState();
    e.updateChapter(e.chapters[0].id, { title: 'Coming' });
    e.updateChapter(e.chapters[1].id, { title: 'Going' });
    for (const x of s.editor.getState().scenes) s.editor.getState().updateScene(x.id, { title: 'Retitled ' + x.title, content: '<p>New text of ' + x.id + '</p>' });
    s.persistence.getState().saveProject().catch(() => {});
  }`).catch(() => {});
  const lock = path.join(sandbox.env.XDG_RUNTIME_DIR, 'com.proselane.app', 'instance.lock');
  await until(async () => !existsSync(lock) || !(await app.invoke('plugin:window|is_visible', { label: 'main' }).catch(() => ({ ok: false }))).ok,
    'the program to end').catch(() => {});
  await app.close();

  // No half-written file: every write went through a temporary and a rename.
  const files = tree(projectDir);
  assert.ok(files.includes('proselane-txn.json'), 'the marker of the interrupted save is on disk');
  assert.deepEqual(files.filter((f) => f.includes('.pl-tmp')), []);
  for (const f of files.filter((f) => f.endsWith('.md'))) {
    const text = readFileSync(path.join(projectDir, f), 'utf8');
    assert.match(text, /^---\n[\s\S]*\n---\n\n[\s\S]*\n$/, f);
  }
  JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8'));

  app = await launch('project', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await inPage(app, `async (s) => { await s.persistence.getState().reopenProject(${JSON.stringify(projectDir)}); }`);
  const marker = await inPage(app, `async (s) => s.persistence.getState().interruptedTransaction`);
  assert.equal(marker?.operation, 'saveProject');
  const afterCrash = await manuscript(app);
  const ids = (m) => m.flatMap((c) => c.scenes.map((x) => x.id)).sort();
  assert.deepEqual(ids(afterCrash), ids(before));
  for (const chapter of afterCrash) {
    for (const scene of chapter.scenes) {
      const old = before.flatMap((c) => c.scenes).find((x) => x.id === scene.id);
      assert.ok(scene.content === old.content || scene.content === `<p>New text of ${scene.id}</p>`, `scene ${scene.id} holds its old or its new text`);
    }
  }
  await inPage(app, `async (s) => s.persistence.getState().acknowledgeInterruptedTransaction()`);
  assert.ok(!existsSync(path.join(projectDir, 'proselane-txn.json')));
});
