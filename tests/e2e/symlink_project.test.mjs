// A project changed by hand so that a chapter folder is a symbolic link to a folder outside it
// (a project shared in a zip keeps its links). Opening it, adding a scene, typing and saving
// leave the author's own notes outside the project exactly as they were, and the page either
// says why the linked chapter was left out or treats it as missing.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, lstatSync, mkdirSync, readFileSync, readdirSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { launch, makeSandbox, menu, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];

const sandbox = makeSandbox('symlink');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'shared-novel');
const outside = path.join(sandbox.dir, 'author-notes');
mkdirSync(container, { recursive: true });

/** Every entry below a folder without following links: relative name → kind and bytes. */
function snapshot(root) {
  const out = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      const rel = path.relative(root, full);
      const st = lstatSync(full);
      if (st.isSymbolicLink()) out[rel] = `link ${readlinkSync(full)}`;
      else if (st.isDirectory()) {
        out[rel] = 'folder';
        walk(full);
      } else out[rel] = `file ${st.mode & 0o7777} ${readFileSync(full).toString('base64')}`;
    }
  };
  walk(root);
  return out;
}

async function inPage(a, body, ...args) {
  const r = await a.run(
    `const done = arguments[arguments.length - 1];
     (${body})(window.__proselane, ...Array.from(arguments).slice(0, -1)).then((value) => done({ value }), (e) => done({ failure: String(e && e.message || e) }));`,
    ...args,
  );
  if (r.failure) throw new Error(r.failure);
  return r.value;
}

const EDITOR = '[data-editor-scroll] .ProseMirror';

async function typeAtEnd(a, text) {
  const surface = await a.client.findElement('css selector', EDITOR);
  // Focused by script: a notice of the page may lie over the editor's first line.
  await a.client.executeScript(
    `const pm = document.querySelector(${JSON.stringify(EDITOR)}); pm.focus(); const r = document.createRange(); r.selectNodeContents(pm); r.collapse(false);
     const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true`,
    [],
  );
  await a.client.elementSendKeys(elementId(surface), text);
  await a.waitFor(`return document.querySelector(${JSON.stringify(EDITOR)}).textContent.includes(${JSON.stringify(text.trim())})`);
}

test('a chapter folder linked to an outside folder never lets the program touch that folder', async () => {
  // A project made by the program, through the dialogs.
  app = await launch('symlink', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await menu(app, 'new_project');
  await app.waitForText('New Project', 'h2');
  const field = await app.client.findElement('css selector', 'input[aria-label="Project title"]');
  await app.client.elementSendKeys(elementId(field), 'Shared Novel');
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${container}\n`);
  await app.clickButton('Browse for folder');
  await app.waitFor(`return !document.querySelector('form[aria-label="New Project"] button[type=submit]').disabled`);
  await app.clickButton('Create');
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(projectDir)} && !!p.lastSavedAt`);
  await app.quit();

  // Changed by hand: a second chapter whose folder is a link to the author's own notes.
  mkdirSync(outside, { recursive: true });
  writeFileSync(path.join(outside, 'ideas.md'), '# Ideas\n\nThe lighthouse keeper knew all along.\n');
  writeFileSync(path.join(outside, 'letters.md'), 'Dear M., the second draft is due in May.\n');
  symlinkSync(outside, path.join(projectDir, 'content/body/notes'));
  // And in the real chapter, a scene file that is a link to /dev/zero and one that is a FIFO.
  const realChapter = path.join(projectDir, 'content/body/chapter');
  symlinkSync('/dev/zero', path.join(realChapter, '002--zero.md'));
  assert.equal(spawnSync('mkfifo', [path.join(realChapter, '003--fifo.md')]).status, 0, 'mkfifo');
  const manifestFile = path.join(projectDir, 'project.json');
  const manifest = JSON.parse(readFileSync(manifestFile, 'utf8'));
  const first = manifest.structure.body.find((e) => e.type === 'chapter' && e.dir === 'chapter');
  first.children.push({ type: 'scene', id: 'ZeroScene00000000001', file: '002--zero.md' },
    { type: 'scene', id: 'FifoScene00000000001', file: '003--fifo.md' });
  manifest.structure.body.push({ type: 'chapter', id: 'NotesChapter000000001', dir: 'notes', children: [] });
  writeFileSync(manifestFile, JSON.stringify(manifest, null, 2));
  const before = snapshot(outside);

  // Opened again from the recent projects after a restart: the chosen folder is remembered.
  app = await launch('symlink', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Shared Novel', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(projectDir)}`);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror') && !!window.__proselane.persistence.getState().lastSavedAt`);
  const opened = await inPage(app, `async (s) => {
    const p = s.persistence.getState();
    const e = s.editor.getState();
    return { warnings: p.loadWarnings ?? [], loadError: p.loadError, chapters: e.chapters.map((c) => ({ id: c.id, dir: c._dirname })) };
  }`);
  assert.equal(opened.loadError, null, 'the rest of the project opens');
  // The link to /dev/zero and the FIFO end the open at once, each with its reason.
  assert.ok(opened.warnings.some((w) => /002--zero\.md/.test(w) && /symbolic link/.test(w)), JSON.stringify(opened.warnings));
  assert.ok(opened.warnings.some((w) => /003--fifo\.md/.test(w) && /not a regular file/.test(w)), JSON.stringify(opened.warnings));
  const linked = opened.chapters.find((c) => c.dir === 'notes');
  const real = opened.chapters.find((c) => c.dir === 'chapter');
  assert.ok(real, 'the real chapter is there');
  if (linked) {
    // Still listed: nothing may have been read from the outside folder into it.
    const scenes = await inPage(app, `async (s, id) => s.editor.getState().scenes.filter((x) => x.chapterId === id).length`, linked.id);
    assert.equal(scenes, 0);
  }
  if (opened.warnings.some((w) => /notes/.test(w))) {
    // Kept as the substitute chapter, or left out, with a reason: it names the chapter and the link, and reaches the page.
    assert.ok(opened.warnings.some((w) => /notes/.test(w) && /symbolic link/.test(w)),
      `the page says why the linked chapter was left out: ${JSON.stringify(opened.warnings)}`);
    const page = await app.client.executeScript(`return document.body.textContent`, []);
    assert.match(page, /symbolic link/, 'the reason reaches the author on the page');
    await app.screenshot('symlink-project-left-out.png');
    await app.clickButton('OK');
    await app.waitFor(`return !document.body.textContent.includes('Parts of this project were left out')`);
  } else if (!linked) {
    // Treated as missing: no chapter of the linked folder, and nothing else left out.
    console.log('# the linked chapter was treated as missing; the page named no reason');
  }

  // The attack: a new scene in the linked chapter when the page kept it, else in the real one.
  const target = linked ?? real;
  await inPage(app, `async (s, id) => { s.editor.getState().addScene(id); }`, target.id);
  await app.waitFor(`return !!document.querySelector('[data-editor-scroll] .ProseMirror')`);
  await typeAtEnd(app, 'The ferry left without her.');
  await app.waitFor(`const e = window.__proselane.editor.getState(); return (e.scenes.find((s) => s.id === e.activeSceneId)?.content ?? '').includes('ferry')`);
  // The autosave ends in a save or in a save error; then one more save, orphan clean-up included.
  await app.waitFor(`const e = window.__proselane.editor.getState(); const p = window.__proselane.persistence.getState();
    return !p.isSaving && (!e.isDirty || !!p.saveError)`);
  const saved = await inPage(app, `async (s) => {
    try { await s.persistence.getState().saveProject(); return { ok: true }; }
    catch (e) { return { ok: false, error: String(e && e.message || e) }; }
  }`);

  assert.deepEqual(snapshot(outside), before, 'the outside folder is unchanged, byte for byte');
  assert.deepEqual(readdirSync(outside).sort(), ['ideas.md', 'letters.md']);
  assert.equal(readlinkSync(path.join(projectDir, 'content/body/notes')), outside, 'the link itself is left alone');
  assert.equal(readlinkSync(path.join(realChapter, '002--zero.md')), '/dev/zero');
  assert.ok(lstatSync(path.join(realChapter, '003--fifo.md')).isFIFO());
  // Nor can the page read a device by its own path.
  const zero = await app.invoke('plugin:fs|read_file', { path: '/dev/zero' });
  assert.deepEqual(zero, { ok: false, error: 'forbidden path: /dev/zero' });
  if (linked) {
    assert.equal(saved.ok, false, 'a scene of the linked chapter cannot be saved');
    assert.match(saved.error, /symbolic link/);
  } else {
    assert.deepEqual(saved, { ok: true });
    const body = path.join(projectDir, 'content/body/chapter');
    const texts = readdirSync(body).filter((f) => f.endsWith('.md') && lstatSync(path.join(body, f)).isFile())
      .map((f) => readFileSync(path.join(body, f), 'utf8'));
    assert.ok(texts.some((t) => t.includes('The ferry left without her.')), 'the scene is saved in the real chapter');
  }
});
