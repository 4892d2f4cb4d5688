// A novel imported as one file without headings is one very large scene. A 5 MB scene opens in
// the editor, and what is typed into it with real keys is saved to its file whole (at its start,
// in its middle after paging down, at its end; the paragraphs the wheel scrolls to are drawn); the program's find
// shows a match far away; Ctrl+A and a letter replace the whole scene and nothing else; a scene over
// 50 MB (counted in bytes, as the message says) is named with how to split it, and its file stays
// byte for byte as it was while the rest of the project is edited and saved. Enter, Backspace at a
// paragraph's start, a paste of two paragraphs' ends and a paste from another program (its
// Markdown marks and a URL made marks), with real keys, reach the file. The recovery journal takes
// the scene by change (typed into before the editor read it whole, and after a recovery replayed it),
// and a program killed with SIGKILL brings back every typed word.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { appendFileSync, existsSync, readFileSync, readdirSync, readlinkSync, realpathSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { appDataDir, caretAtEnd, launch, makeSandbox, menu, program, sandboxPrograms, saveFromMenu, until, writeChapterProject } from './lib/app.mjs';
import { copyFromOutside, pressKeys, typeKeys } from './lib/keys.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('large-scene');
const books = path.join(sandbox.dir, 'books');
const MB = 1024 * 1024;
const LAST = 'The last line of the long scene.';

/** Numbered paragraphs of plain prose, about `bytes` long in all. */
function prose(bytes, sentence = 'The rain kept falling on the orchard and nobody came to pick the apples that year.') {
  const paragraphs = [];
  for (let i = 0, size = 0; size < bytes; i++) {
    const p = `Paragraph ${i + 1}: ${sentence}`;
    paragraphs.push(p);
    size += Buffer.byteLength(p) + 2;
  }
  return paragraphs.join('\n\n');
}

const digest = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

async function openThroughDialog(dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
}

// The open scene's last paragraph on the page (reading the whole text of a long scene in each poll
// would hold the page), and in the editor's document (a long scene's far paragraphs are drawn as
// placeholders until they come near the view).
const lastParagraph = `(document.querySelector('[data-editor-scroll] .ProseMirror')?.lastElementChild?.textContent ?? '')`;
const lastBlock = `(document.querySelector('[data-editor-scroll] .ProseMirror')?.editor?.state.doc.lastChild?.textContent ?? '')`;
const editorDoc = `document.querySelector('[data-editor-scroll] .ProseMirror').editor.state.doc`;

test('a 5 MB scene opens, and the words typed into it with real keys are saved to its file whole', async (t) => {
  app = await launch('large-scene', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  // Letters of two, three and four UTF-8 bytes (a pair of UTF-16 units), wherever the pieces of the save's message end.
  const body = `${prose(5 * MB, 'The rain kept falling on the orchard — “nobody” came to pick the apples, Fluß, café, 😀.')}\n\n${LAST}`;
  const dir = path.join(books, 'one-long-scene');
  writeChapterProject(dir, { id: 'p-long', title: 'One Long Scene', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--novel.md', 'Novel', body]] });
  const file = path.join(dir, 'content/body/novel/001--novel.md');
  assert.ok(statSync(file).size > 5 * MB);

  const start = Date.now();
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST)}`, 120_000);
  t.diagnostic(`shown after ${Date.now() - start} ms`);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isOpeningProject && !p.loadingChapters`, 60_000);
  assert.deepEqual(await app.client.executeScript('return window.__proselane.persistence.getState().loadWarnings', []), []);

  // The characters of the scene file's writes the page sends from here on (a long call's pieces counted to it).
  await app.client.executeScript(`const h = window.webkit.messageHandlers.hostkit, post = h.postMessage.bind(h), calls = new Map();
    window.__posted = 0; h.postMessage = (m) => {
      const call = m.startsWith('piece ') ? /^piece \\{"call":(\\d+)/.exec(m)?.[1] : undefined;
      let cmd = /"cmd":"([^"]*)"/.exec(m.slice(0, 400))?.[1] ?? '';
      if (call !== undefined) { if (cmd) calls.set(call, cmd); else cmd = calls.get(call) ?? ''; }
      if (cmd === 'plugin:fs|write_text_file_atomic') window.__posted += m.length;
      return post(m); };`, []);
  const typed = ' The harbour lights came on, one by one.';
  await caretAtEnd(app);
  typeKeys(app, typed);
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(LAST + typed)}`, 120_000);
  await saveFromMenu(app);
  const posted = await app.client.executeScript('return window.__posted', []);

  const [, header, savedBody] = /^---\n([\s\S]*?)\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'));
  assert.match(header, /^id: s1\ntitle: Novel\n/);
  assert.ok(savedBody === `${body}${typed}\n`, 'the saved scene is the whole text with the typed words at its end');
  // The first save after the open sent the file's changes from the text the program read, not the scene.
  assert.ok(posted < body.length / 20, `the page sent ${posted} characters for a scene of ${body.length}`);
});

// The paragraph of the editor's document that holds `text`, with its index, and whether the page draws it.
const blockHolding = (text) => `const doc = ${editorDoc}; let found = null;
  doc.forEach((b, _o, i) => { if (!found && b.textContent.includes(${JSON.stringify(text)})) found = i; });
  const el = found === null ? null : document.querySelector('[data-editor-scroll] .ProseMirror').children[found];
  return found === null ? null : { index: found, count: doc.childCount, text: doc.child(found).textContent, drawn: !!el && el.textContent === doc.child(found).textContent };`;

// Whether the element is within the editor's visible area.
const inView = (el) => `(() => { const el = ${el}; if (!el) return false; const r = el.getBoundingClientRect(), a = document.querySelector('[data-editor-scroll]').getBoundingClientRect();
  return r.height > 0 && r.bottom > a.top && r.top < a.bottom; })()`;

// Until the page answers at once again (after an open its readers of the long scene run for a while).
async function settled() {
  await app.run(`const done = arguments[arguments.length - 1];
    (async () => { for (let calm = 0; calm < 5; ) { const t = performance.now(); await new Promise((r) => setTimeout(r, 100)); calm = performance.now() - t < 150 ? calm + 1 : 0; } })().then(() => done(true));`);
}

test('in a 5 MB scene real keys reach the file at its start, middle and end; find shows a far match; Ctrl+A and a letter replace only the scene', async (t) => {
  // A word found nowhere else, four fifths of the way down (each letter typed into the find box
  // is searched for at once: a common one would mark most of the scene).
  const paragraphs = prose(5 * MB).split('\n\n');
  paragraphs.splice(Math.floor(paragraphs.length * 0.8), 0, 'Zanzibar was far away.');
  const body = `${paragraphs.join('\n\n')}\n\n${LAST}`;
  const dir = path.join(books, 'typed-through');
  writeChapterProject(dir, { id: 'p-through', title: 'Typed Through', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--novel.md', 'Novel', body], ['s2', '002--coda.md', 'Coda', 'The coda stays as it is.']] });
  const file = path.join(dir, 'content/body/novel/001--novel.md');
  const coda = path.join(dir, 'content/body/novel/002--coda.md');
  const codaBefore = readFileSync(coda, 'utf8');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST)}`, 120_000);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isOpeningProject && !p.loadingChapters`, 60_000);
  const blocks = await app.client.executeScript(`return ${editorDoc}.childCount`, []);
  const drawn = await app.client.executeScript(`return document.querySelectorAll('[data-editor-scroll] .ProseMirror > :not([data-window-placeholder])').length`, []);
  t.diagnostic(`${blocks} paragraphs, ${drawn} drawn with their text`);
  assert.ok(drawn < blocks / 10, 'the far paragraphs are placeholders');

  // The start: the editor pressed, Ctrl+Home, words.
  await settled();
  await caretAtEnd(app);
  pressKeys(app, 'ctrl+Home');
  typeKeys(app, 'START ');
  await app.waitFor(`return ${editorDoc}.firstChild.textContent.startsWith('START Paragraph 1:')`, 60_000);

  // The middle: pages down with the keys, then words where the caret is.
  pressKeys(app, ...Array(60).fill('Next'));
  typeKeys(app, 'PAGED ');
  await app.waitFor(`const b = (() => { ${blockHolding('PAGED ')} })(); return !!b && b.drawn`, 60_000);
  const paged = await app.client.executeScript(blockHolding('PAGED '), []);
  assert.ok(paged.index > 60, `the pages went down (${paged.index})`);

  // Further down with the wheel: the paragraphs it comes to are drawn with their text.
  const win = spawnSync('xdotool', ['getactivewindow'], { encoding: 'utf8' }).stdout.trim();
  const area = await app.client.executeScript(`const r = document.querySelector('[data-editor-scroll]').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`, []);
  spawnSync('xdotool', ['mousemove', '--window', win, String(area[0]), String(area[1])]);
  const scrolledFrom = await app.client.executeScript(`return document.querySelector('[data-editor-scroll]').scrollTop`, []);
  spawnSync('xdotool', ['click', '--repeat', '300', '--delay', '5', '5']);
  await app.waitFor(`return document.querySelector('[data-editor-scroll]').scrollTop > ${scrolledFrom} + 5000`, 60_000);
  // Once the paragraphs around the view are drawn with their text.
  const shownHere = `[...document.querySelectorAll('[data-editor-scroll] .ProseMirror > p:not([data-window-placeholder])')].find((p) => ${inView('p')} && p.textContent.startsWith('Paragraph ') && !p.textContent.includes('PAGED'))`;
  await app.waitFor(`return !!${shownHere}`, 60_000);
  const shown = await app.client.executeScript(`return ${shownHere}.textContent`, []);
  t.diagnostic(`after the wheel: ${shown.slice(0, 40)}`);
  assert.ok(Number(/^Paragraph (\d+):/.exec(shown)[1]) > paged.index, 'the wheel went further down, and the paragraphs there are drawn');

  // Every placeholder is as tall as the height it was given, and each block begins where the one
  // before it ends (a placeholder has no margins; a drawn block's own margin lies below it).
  const geometry = await app.client.executeScript(`
    const blocks = [...document.querySelector('[data-editor-scroll] .ProseMirror').children];
    let placeholders = 0, wrongHeight = 0, gaps = 0;
    for (let i = 0; i < blocks.length; i++) {
      const el = blocks[i], r = el.getBoundingClientRect();
      if (el.hasAttribute('data-window-placeholder')) {
        placeholders++;
        if (Math.abs(r.height - parseFloat(el.style.height)) > 0.5) wrongHeight++;
      }
      if (i > 0) {
        const prev = blocks[i - 1], p = prev.getBoundingClientRect();
        const below = prev.hasAttribute('data-window-placeholder') ? 0 : Math.max(parseFloat(getComputedStyle(prev).marginBottom) || 0, el.hasAttribute('data-window-placeholder') ? 0 : parseFloat(getComputedStyle(el).marginTop) || 0);
        if (Math.abs(r.top - (p.bottom + below)) > 0.5) gaps++;
      }
    }
    return { placeholders, wrongHeight, gaps };`, []);
  t.diagnostic(`placeholders ${JSON.stringify(geometry)}`);
  assert.ok(geometry.placeholders > 0);
  assert.deepEqual({ wrongHeight: geometry.wrongHeight, gaps: geometry.gaps }, { wrongHeight: 0, gaps: 0 }, 'the placeholders keep their heights and lie end to end');

  // The end: Ctrl+End and words.
  pressKeys(app, 'ctrl+End');
  typeKeys(app, ' END');
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(`${LAST} END`)}`, 60_000);

  await saveFromMenu(app);
  const saved = /^---\n[\s\S]*?\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'))[1];
  assert.ok(saved.startsWith('START Paragraph 1:'), 'the start');
  assert.ok(saved.endsWith(`${LAST} END\n`), 'the end');
  assert.ok(saved.includes(`\n\n${paged.text}\n\n`), 'the middle');
  assert.ok(saved.replace('START ', '').replace('PAGED ', '') === `${body} END\n`, 'every other word as it was');

  // The program's find: a paragraph far below the caret, its match current and in view.
  const far = 'Zanzibar';
  await settled();
  pressKeys(app, 'ctrl+Home');
  pressKeys(app, 'ctrl+f');
  await app.waitFor(`return document.activeElement?.tagName === 'INPUT'`);
  typeKeys(app, far);
  await app.waitFor(`const m = document.querySelector('.search-match-active'); return !!m && m.textContent === ${JSON.stringify(far)} && ${inView('m')}`, 60_000);
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.search-match-active')`);

  // Ctrl+A and a letter: the scene is the letter, the rest of the project as it was.
  await settled();
  await caretAtEnd(app);
  pressKeys(app, 'ctrl+a');
  typeKeys(app, 'Z');
  await app.waitFor(`return ${editorDoc}.childCount === 1 && ${editorDoc}.textContent === 'Z'`, 60_000);
  await saveFromMenu(app);
  assert.equal(/^---\n[\s\S]*?\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'))[1], 'Z\n');
  assert.equal(readFileSync(coda, 'utf8'), codaBefore, 'the other scene is untouched');
  const manifest = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));
  assert.match(JSON.stringify(manifest.structure), /001--novel\.md[\s\S]*002--coda\.md/, 'both scenes stay listed');
});

test('a scene over 50 MB in UTF-8 is named with how to split it, and stays byte for byte while the rest is edited and saved', async () => {
  // 46 million characters, 52 MB: two euro signs of three bytes each in every sentence.
  const big = prose(52 * MB, 'Le prix était de 12 €, et pas de 13 € comme on le disait.');
  const dir = path.join(books, 'too-long');
  writeChapterProject(dir, { id: 'p-too-long', title: 'Too Long', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--start.md', 'Start', 'It began in the spring.'], ['s2', '002--rest.md', 'Rest', big]] });
  const file = path.join(dir, 'content/body/novel/002--rest.md');
  assert.ok(readFileSync(file, 'utf8').length < 50 * MB && statSync(file).size > 50 * MB, 'fewer characters than 50 MB, more bytes');
  const before = digest(file);
  const manifestBefore = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));

  await openThroughDialog(dir);
  const notice = `document.querySelector('[role="alertdialog"][aria-label="Parts of this project were left out"]')`;
  const words = 'The scene file “novel/002--rest.md” could not be read (it is too large: 52.0 MB, larger than the 50.0 MB a scene or section may have. To edit its text, split a copy of the file in a text editor into files of less than 50.0 MB each and bring them in together with Import Manuscript, where each “# ” heading starts a chapter and each “* * *” line a scene).';
  await app.waitFor(`return ${notice}?.textContent.includes(${JSON.stringify(words)})`, 120_000).catch(async (e) => {
    const shown = await app.client.executeScript(`return document.querySelector('[role="alertdialog"]')?.textContent ?? null`, []).catch(() => null);
    throw new Error(`${e.message} (shown: ${shown})`);
  });
  await app.clickButton('OK');
  await app.waitFor(`return !${notice}`);

  // The scene that opened is edited with real keys and the project saved.
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
  await caretAtEnd(app);
  typeKeys(app, ' Then summer came.');
  await app.waitFor(`return ${lastParagraph} === 'It began in the spring. Then summer came.'`);
  await saveFromMenu(app);
  assert.match(readFileSync(path.join(dir, 'content/body/novel/001--start.md'), 'utf8'), /It began in the spring\. Then summer came\.\n$/);

  assert.equal(digest(file), before, 'the large scene file is unchanged');
  const manifest = JSON.parse(readFileSync(path.join(dir, 'project.json'), 'utf8'));
  // (The save may hold the chapter in a part of its own.)
  const chapter = (m) => m.structure.body.flatMap((entry) => entry.children?.some((c) => c.type === 'chapter') ? entry.children : [entry]).find((c) => c.id === 'c1');
  assert.deepEqual(chapter(manifest).children, chapter(manifestBefore).children, 'the large scene stays listed in its place');
});

test('in a 5 MB scene Enter, Backspace at a paragraph\'s start, a paste of two paragraphs\' ends and a paste from another program, with real keys, reach the file', async () => {
  const paragraphs = prose(5 * MB).split('\n\n');
  const body = `${paragraphs.join('\n\n')}\n\n${LAST}`;
  const dir = path.join(books, 'split-and-joined');
  writeChapterProject(dir, { id: 'p-split', title: 'Split and Joined', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--novel.md', 'Novel', body]] });
  const file = path.join(dir, 'content/body/novel/001--novel.md');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST)}`, 120_000);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isOpeningProject && !p.loadingChapters`, 60_000);
  await settled();

  // The caret at the end of a paragraph in the middle of the scene, drawn where it is.
  const at = Math.floor(paragraphs.length / 2);
  const texts = (from, n) => `const doc = ${editorDoc}; return Array.from({ length: ${n} }, (_, k) => doc.child(${from} + k).textContent);`;
  await caretAtEnd(app);
  await app.waitFor(`const ed = document.querySelector('[data-editor-scroll] .ProseMirror').editor; let pos = 0;
    for (let i = 0; i <= ${at}; i++) pos += ed.state.doc.child(i).nodeSize;
    ed.commands.setTextSelection(pos - 1); ed.commands.focus(null, { scrollIntoView: true });
    return ed.state.selection.from === pos - 1`);
  typeKeys(app, ' ALPHA');
  pressKeys(app, 'Return');
  typeKeys(app, 'BETA');
  pressKeys(app, 'Return');
  typeKeys(app, 'GAMMA');
  await app.waitFor(`const t = (() => { ${texts(at, 3)} })(); return t[1] === 'BETA' && t[2] === 'GAMMA'`, 60_000);
  // Backspace at the start of the last paragraph joins it to the one before.
  pressKeys(app, 'Home', 'BackSpace');
  await app.waitFor(`const t = (() => { ${texts(at + 1, 2)} })(); return t[0] === 'BETAGAMMA'`, 60_000);

  // Two paragraphs' ends copied with Ctrl+C (from the middle of the one after next to the middle
  // of the one after it), pasted with Ctrl+V between BETA and GAMMA.
  const copied = await app.client.executeScript(`const ed = document.querySelector('[data-editor-scroll] .ProseMirror').editor, doc = ed.state.doc;
    let start = 0; for (let i = 0; i < ${at + 3}; i++) start += doc.child(i).nodeSize;
    const a = doc.child(${at + 3}), b = doc.child(${at + 4});
    const from = start + 1 + Math.floor(a.content.size / 2), to = start + a.nodeSize + 1 + Math.floor(b.content.size / 2);
    ed.commands.setTextSelection({ from, to });
    return { tail: a.textContent.slice(Math.floor(a.content.size / 2)), head: b.textContent.slice(0, Math.floor(b.content.size / 2)), from, to };`, []);
  await app.waitFor(`const s = ${editorDoc.replace('.state.doc', '.state.selection')}; return s.from === ${copied.from} && s.to === ${copied.to}`);
  pressKeys(app, 'ctrl+c');
  await app.waitFor(`const ed = document.querySelector('[data-editor-scroll] .ProseMirror').editor; let pos = 0;
    for (let i = 0; i <= ${at}; i++) pos += ed.state.doc.child(i).nodeSize;
    ed.commands.setTextSelection(pos + 1 + 'BETA'.length); return ed.state.selection.from === pos + 5`);
  pressKeys(app, 'ctrl+v');
  await app.waitFor(`const t = (() => { ${texts(at + 1, 2)} })(); return t[0] === ${JSON.stringify(`BETA${copied.tail}`)} && t[1] === ${JSON.stringify(`${copied.head}GAMMA`)}`, 60_000);

  // The page draws what the document holds: one element a block, the blocks around the caret with their text.
  const page = await app.client.executeScript(`const dom = document.querySelector('[data-editor-scroll] .ProseMirror'), doc = dom.editor.state.doc;
    const near = []; for (let i = ${at - 2}; i <= ${at + 4}; i++) near.push(dom.children[i].textContent === doc.child(i).textContent);
    return { elements: dom.children.length, blocks: doc.childCount, near };`, []);
  assert.deepEqual(page, { elements: paragraphs.length + 3, blocks: paragraphs.length + 3, near: Array(7).fill(true) });

  // Text from another program (plain text on the clipboard, copied from a field outside the
  // editor) pasted at the end of a paragraph that ends as it does: its bold and its whole URL marked.
  const OUTSIDE = ' with **care** at https://example.org/see';
  await copyFromOutside(app, OUTSIDE);
  await app.waitFor(`const ed = document.querySelector('[data-editor-scroll] .ProseMirror').editor; let pos = 0;
    for (let i = 0; i <= ${at + 3}; i++) pos += ed.state.doc.child(i).nodeSize;
    ed.commands.setTextSelection(pos - 1); ed.commands.focus(null, { scrollIntoView: true });
    return ed.state.selection.from === pos - 1 && !!document.activeElement?.closest('[data-editor-scroll] .ProseMirror')`);
  typeKeys(app, ' see');
  await app.waitFor(`const t = (() => { ${texts(at + 3, 1)} })(); return t[0].endsWith(' see')`, 60_000);
  pressKeys(app, 'ctrl+v');
  const outsideText = `${paragraphs[at + 1]} see with care at https://example.org/see`;
  await app.waitFor(`const t = (() => { ${texts(at + 3, 1)} })(); return t[0] === ${JSON.stringify(outsideText)}`, 60_000);
  const marks = await app.client.executeScript(`const doc = ${editorDoc}, out = [];
    doc.child(${at + 3}).forEach((n) => { for (const m of n.marks) out.push([n.text, m.type.name, m.attrs.href ?? null]); }); return out;`, []);
  assert.deepEqual(marks, [['care', 'bold', null], ['https://example.org/see', 'link', 'https://example.org/see']]);

  await saveFromMenu(app);
  const expected = [...paragraphs];
  expected.splice(at, 2, `${paragraphs[at]} ALPHA`, `BETA${copied.tail}`, `${copied.head}GAMMA`, `${paragraphs[at + 1]} see with **care** at [https://example.org/see](https://example.org/see)`);
  const saved = /^---\n[\s\S]*?\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'))[1];
  assert.ok(saved === `${expected.join('\n\n')}\n\n${LAST}\n`, 'the saved scene holds the new paragraphs in their place and every other word as it was');
});

/** The journal's records of `project`: the scene file it copied and the changes after it, by scene. */
function journalOf(project) {
  const folder = path.join(appDataDir(sandbox), 'edit-journal');
  for (const name of existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.jsonl')) : []) {
    const records = [];
    for (const line of readFileSync(path.join(folder, name), 'utf8').split('\n').slice(0, -1)) {
      try { records.push(JSON.parse(line)); } catch { break; }
    }
    if (records[0]?.project === project) return records.slice(1);
  }
  return [];
}

// Counts the characters of the journal's calls the page sends from here on (a long call's pieces counted to it).
const countJournal = `const h = window.webkit.messageHandlers.hostkit, post = h.postMessage.bind(h), calls = new Map();
  window.__journaled = 0; h.postMessage = (m) => {
    const call = m.startsWith('piece ') ? /^piece \\{"call":(\\d+)/.exec(m)?.[1] : undefined;
    let cmd = /"cmd":"([^"]*)"/.exec(m.slice(0, 400))?.[1] ?? '';
    if (call !== undefined) { if (cmd) calls.set(call, cmd); else cmd = calls.get(call) ?? ''; }
    if (cmd.startsWith('journal_write') || cmd === 'journal_change') window.__journaled += m.length;
    return post(m); };`;

/** Waits until the journal holds the editor's text of s1 by change only, with `words` in its changes, sent in under `limit` characters. */
async function journaledByChange(t, dir, words, limit) {
  const length = await app.client.executeScript(`return window.__proselane.editor.getState().scenes.find((s) => s.id === 's1').content.length`, []);
  await until(() => {
    const records = journalOf(dir).filter((r) => r.scene === 'scene:s1');
    return records.at(-1)?.length === length && records.map((r) => r.text ?? '').join('').includes(words);
  }, 'the typed words in the journal', 120_000);
  assert.ok(journalOf(dir).filter((r) => r.scene === 'scene:s1').every((r) => r.html === undefined), 'no whole text in the journal');
  const journaled = await app.client.executeScript('return window.__journaled', []);
  t.diagnostic(`the journal was sent ${journaled} characters`);
  assert.ok(journaled < limit, `the page sent the journal ${journaled} characters, not under ${limit}`);
}

/** Kills the sandbox's program as a power cut would, and its WebDriver (or it keeps this file's process alive). */
async function kill() {
  const exe = realpathSync(program);
  const pids = sandboxPrograms(sandbox).filter((pid) => { try { return readlinkSync(`/proc/${pid}/exe`) === exe; } catch { return false; } });
  assert.ok(pids.length > 0, 'the program is running');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
  await until(() => sandboxPrograms(sandbox).every((pid) => !pids.includes(pid)), 'the killed program gone');
  const killed = app;
  app = null;
  await killed.close();
}

test('typing in a 5 MB scene journals only what changed, and a program killed before the save brings back every typed word', async (t) => {
  const body = `${prose(5 * MB, 'The tide went out — “far” out, past the Fluß and the café, 😀.')}\n\n${LAST}`;
  const dir = path.join(books, 'journal-long-scene');
  writeChapterProject(dir, { id: 'p-journal', title: 'Tide', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--tide.md', 'Tide', body]] });
  const file = path.join(dir, 'content/body/novel/001--tide.md');
  const before = readFileSync(file, 'utf8');
  // The save is held before it writes the scene file, until the program is killed.
  const gate = path.join(sandbox.dir, 'never-released');
  await app?.close();
  app = await launch('large-scene-journal', { PROSELANE_TEST_HOOKS: '1', PROSELANE_TEST_PAUSE_WRITE: `001--tide.md=${gate}` }, { sandbox });
  await app.waitFor(`return !!window.__proselane?.persistence && !!document.querySelector('.app')`);
  // A new program reads the dialogs' answers from the first.
  writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST)}`, 120_000);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return p.projectHandle === ${JSON.stringify(dir)} && !p.isOpeningProject && !p.loadingChapters`, 60_000);

  await app.client.executeScript(countJournal, []);
  const typed = ' The boats lay on the sand. Gulls walked between them — “slowly”.';
  // The journal takes the scene from its file once the editor has read the opened text whole.
  await app.waitFor('return window.__proselaneOpenedReads() > 0', 120_000);
  await caretAtEnd(app);
  typeKeys(app, typed);
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(LAST + typed)}`, 120_000);
  await until(() => existsSync(`${gate}.waiting`), 'the save held before it writes the scene file', 60_000);
  // Every typed word in the journal: its last change leaves the text as long as the editor's, and the changes hold the words.
  await journaledByChange(t, dir, 'Gulls walked between them', body.length / 20);
  assert.equal(journalOf(dir).filter((r) => r.scene === 'scene:s1')[0].source, before, 'the journal holds the scene file as it was read');

  // Killed, as a power cut would; the scene file is as it was.
  await kill();
  assert.equal(readFileSync(file, 'utf8'), before);

  // The next program's open builds the text again from the journal, shows it and saves it.
  app = await launch('large-scene-journal-again', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitFor(`return !!window.__proselane?.persistence && !!document.querySelector('.app')`);
  // A new program reads the dialogs' answers from the first.
  writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST + typed)}`, 120_000);
  await until(() => readFileSync(file, 'utf8').endsWith(`${LAST}${typed}\n`), 'the restored words saved', 120_000);
  const [, savedBody] = /^---\n[\s\S]*?\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'));
  assert.ok(savedBody === `${body}${typed}\n`, 'the saved scene is the whole text with every typed word');
});

test('a 5 MB scene typed into before the editor read it whole, and again after the recovery, is journaled by change; each kill loses no word', async (t) => {
  const body = `${prose(5 * MB, 'The tide went out — “far” out, past the Fluß and the café, 😀.')}\n\n${LAST}`;
  const dir = path.join(books, 'journal-first-key');
  writeChapterProject(dir, { id: 'p-first-key', title: 'Tide', chapter: { id: 'c1', dir: 'novel', title: 'Novel' }, scenes: [['s1', '001--tide.md', 'Tide', body]] });
  const file = path.join(dir, 'content/body/novel/001--tide.md');
  const before = readFileSync(file, 'utf8');
  // The save is held before it writes the scene file, until the program is killed.
  const gate = path.join(sandbox.dir, 'never-released-first-key');
  await app?.close();
  app = await launch('journal-first-key', { PROSELANE_TEST_HOOKS: '1', PROSELANE_TEST_PAUSE_WRITE: `001--tide.md=${gate}` }, { sandbox });
  await app.waitFor(`return !!window.__proselane?.persistence && !!document.querySelector('.app')`);
  // The editor's read of the opened scene reaches the journal only after the typing.
  await app.client.executeScript('window.__proselaneHoldOpenedReads(true)', []);
  writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST)}`, 120_000);
  await app.client.executeScript(countJournal, []);
  const typed = ' The boats lay on the sand. Gulls walked between them — “slowly”.';
  await caretAtEnd(app);
  typeKeys(app, typed);
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(LAST + typed)}`, 120_000);
  await app.waitFor(`return window.__proselane.editor.getState().scenes.find((s) => s.id === 's1').content.includes('them — “slowly”.')`, 60_000);
  assert.equal(await app.client.executeScript('return window.__proselaneOpenedReads()', []), 0, 'typed before the editor read the scene');
  await app.client.executeScript('window.__proselaneHoldOpenedReads(false)', []);
  await journaledByChange(t, dir, 'Gulls walked between them', body.length / 20);
  assert.equal(journalOf(dir).filter((r) => r.scene === 'scene:s1')[0].source, before, 'the journal holds the scene file as it was read');
  await until(() => existsSync(`${gate}.waiting`), 'the save held before it writes the scene file', 60_000);
  await kill();
  assert.equal(readFileSync(file, 'utf8'), before);

  // The next program replays and saves the text, and the author types on with the autosave off.
  app = await launch('journal-first-key-again', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitFor(`return !!window.__proselane?.persistence && !!document.querySelector('.app')`);
  writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST + typed)}`, 120_000);
  await until(() => readFileSync(file, 'utf8').endsWith(`${LAST}${typed}\n`), 'the restored words saved', 120_000);
  await app.waitFor(`const p = window.__proselane.persistence.getState(); return !p.isSaving && !p.loadingChapters`, 60_000);
  await app.client.executeScript('window.__proselane.persistence.setState({ autosaveEnabled: false })', []);
  await app.waitFor(`return [...document.querySelectorAll('[role=alertdialog]')].some((d) => /restored from the recovery journal/.test(d.textContent))`, 60_000);
  // The notices after the recovery (and the save the kill interrupted) are closed by their buttons.
  await app.waitFor(`const d = document.querySelector('[role=alertdialog]'); if (!d) return true;
    (window.__notices ??= []).push(d.getAttribute('aria-label')); [...d.querySelectorAll('.ui-dialog-buttons button')].at(-1).click(); return false;`, 60_000);
  t.diagnostic(`notices: ${await app.client.executeScript('return (window.__notices ?? []).join(" | ")', [])}`);
  await app.client.executeScript(countJournal, []);
  const more = ' A dog ran along the water’s edge — “home”.';
  await caretAtEnd(app);
  typeKeys(app, more);
  await app.waitFor(`return ${lastParagraph} === ${JSON.stringify(LAST + typed + more)}`, 120_000);
  await app.waitFor(`return window.__proselane.editor.getState().scenes.find((s) => s.id === 's1').content.includes('edge — “home”.')`, 60_000);
  await journaledByChange(t, dir, 'water’s edge', body.length / 20);
  await kill();
  assert.ok(readFileSync(file, 'utf8').endsWith(`${LAST}${typed}\n`), 'the file holds what the replay saved');

  // The third program's open brings back every word of both and saves them.
  app = await launch('journal-first-key-third', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitFor(`return !!window.__proselane?.persistence && !!document.querySelector('.app')`);
  writeFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, '');
  await openThroughDialog(dir);
  await app.waitFor(`return ${lastBlock} === ${JSON.stringify(LAST + typed + more)}`, 120_000);
  await until(() => readFileSync(file, 'utf8').endsWith(`${LAST}${typed}${more}\n`), 'the restored words saved', 120_000);
  const [, savedBody] = /^---\n[\s\S]*?\n---\n\n([\s\S]*)$/.exec(readFileSync(file, 'utf8'));
  assert.ok(savedBody === `${body}${typed}${more}\n`, 'the saved scene is the whole text with every typed word');
});
