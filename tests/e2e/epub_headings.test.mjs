// An EPUB whose chapter headings the author has turned blank in the style editor (no label, no
// number, no title): each chapter keeps a name in the reader's table of contents and in its file,
// and the package passes epubcheck.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';
import { chooseFolder, inPage, launch, makeSandbox, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('epub_headings');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'tides');

const page = (a, expr) => a.client.executeScript(`return (${expr});`, []);
const epubcheckJar = ['/usr/bin/epubcheck', '/usr/share/java/epubcheck.jar'].find((p) => existsSync(p));
const readZip = (file, name) => execFileSync('python3', ['-c', 'import zipfile,sys; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())', file, name], { encoding: 'utf8' });

test('chapters whose headings show nothing are named by their place in the EPUB', async () => {
  app = await launch('epub_headings', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  assert.equal(await inPage(app, `async (s) => s.persistence.getState().createProject('Tides', ${JSON.stringify(projectDir)})`), true);
  await inPage(app, `async (s) => {
    s.onboarding.getState().dismissOnboarding();
    localStorage.removeItem('proselane-style-active-target');
    const e = s.editor.getState();
    const first = e.chapters[0].id;
    e.updateSceneContent(e.getScenesByChapter(first)[0].id, '<p>The tide went out.</p>', 4);
    const second = s.editor.getState().addChapter();
    const again = s.editor.getState();
    const chapter = again.chapters.find((c) => c.id !== first);
    again.updateSceneContent(again.getScenesByChapter(chapter.id)[0].id, '<p>The tide came back.</p>', 4);
    return second;
  }`);
  assert.equal(await page(app, `window.__proselane.editor.getState().chapters.length`), 2);

  // The chapter title's heading panel: label, number and title unticked with the pointer.
  await app.clickButton('Style');
  await app.waitForText('Chapter Title', '.style-property-heading h2');
  await pointerClick(app, `[...document.querySelectorAll('.style-section-header')].find((b) => b.textContent.trim() === 'Heading')`);
  for (const box of ['Show Label', 'Show Number', 'Show Title']) {
    const input = `document.querySelector('input[type=checkbox][aria-label="${box}"]')`;
    await app.waitFor(`return ${input}?.checked === true`, 10000);
    await pointerClick(app, input);
    await app.waitFor(`return ${input}.checked === false`, 10000);
  }
  await app.waitFor(`const s = window.__proselane.style.getState();
    return ['showLabel', 'showNumber', 'showTitle'].every((f) => s.resolveValue('chapter_title', 'chapterHeading', f) === false)`, 10000);

  const epub = path.join(sandbox.dir, 'tides.epub');
  assert.deepEqual(await app.invoke('test_activate_menu_item', { id: 'publish' }), { ok: true, value: null });
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${epub}\n`);
  await pointerClick(app, `document.querySelector('.export-option[data-format="epub"]')`);
  await app.waitFor(`return [...document.querySelectorAll('*')].some((el) => { const t = el.textContent.trim(); return t.startsWith('Successfully exported "tides.epub"') || /export failed: /i.test(t); })`, 60000);
  await pointerClick(app, `[...document.querySelectorAll('[data-testid="export-modal"] button')].find((b) => b.textContent === 'Done')`);

  const nav = readZip(epub, 'OEBPS/nav.xhtml');
  assert.deepEqual([...nav.matchAll(/<a href="chapter-\d\.xhtml">([^<]*)<\/a>/g)].map((m) => m[1]), ['Chapter 1', 'Chapter 2'], nav);
  for (const n of [1, 2]) {
    const chapter = readZip(epub, `OEBPS/chapter-${n}.xhtml`);
    assert.match(chapter, new RegExp(`<title>Chapter ${n}</title>`));
    assert.match(chapter, n === 1 ? /The tide went out\./ : /The tide came back\./);
  }
  assert.ok(epubcheckJar, 'epubcheck (Debian packages epubcheck, default-jre-headless) is not installed; the test needs it');
  const check = spawnSync('java', ['-jar', epubcheckJar, epub], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
});
