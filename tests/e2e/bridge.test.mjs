// The page talks to the native side through the command channel.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { appDataDir, launch, until } from './lib/app.mjs';

let app;
before(async () => { app = await launch('bridge'); });
after(async () => { await app?.close(); });

test('the page starts inside the shell and shows its window', async () => {
  await app.waitFor("return !!window.hostkit && document.querySelector('.app') !== null");
  assert.equal(await app.client.getTitle(), 'Proselane');
  let visible;
  await until(async () => (visible = await app.invoke('plugin:window|is_visible', { label: 'main' })).value === true, 'the window to show')
    .catch(() => {});
  assert.deepEqual(visible, { ok: true, value: true });
  const { png } = await app.screenshot('bridge-page.png');
  assert.ok(png.length > 2000, 'the screenshot has content');
});

test('program commands answer with values and exact error texts', async () => {
  const cases = [
    ['set_native_telemetry_enabled', { enabled: false }, { ok: true, value: null }],
    ['set_find_enabled', { enabled: true }, { ok: true, value: null }],
    ['set_find_enabled', {}, {
      ok: false,
      error: 'invalid args `enabled` for command `set_find_enabled`: command set_find_enabled missing required key enabled',
    }],
    ['Set_find_enabled', { enabled: true }, { ok: false, error: 'Command Set_find_enabled not found' }],
    ['no_such_command', {}, { ok: false, error: 'Command no_such_command not found' }],
    // A test hook of the program, absent unless its variable is set.
    ['test_activate_menu_item', { id: 'exit' }, { ok: false, error: 'Command test_activate_menu_item not found' }],
    ['plugin:fs|copy_file', { fromPath: '/a', toPath: '/b' }, { ok: false, error: 'Command plugin:fs|copy_file not allowed by ACL' }],
    ['plugin:os|hostname', {}, { ok: false, error: 'Command plugin:os|hostname not allowed by ACL' }],
    ['read_chapter_bundle', { projectPath: '/tmp', chapterDirname: '../x' }, {
      ok: false,
      error: { detail: 'chapter_dirname contains path separators or traversal: ../x', kind: 'invalid_path' },
    }],
  ];
  for (const [cmd, args, expected] of cases) {
    assert.deepEqual(await app.invoke(cmd, args), expected, cmd);
  }
  const wrongType = await app.invoke('set_find_enabled', { enabled: 'true' });
  assert.equal(wrongType.ok, false);
  assert.match(wrongType.error, /^invalid args `enabled` for command `set_find_enabled`: /);
});

test('a chapter bundle comes back with its scenes in byte order', async () => {
  const project = path.join(app.sandbox.dir, 'project');
  const chapter = path.join(project, 'content', 'body', 'chapter-one');
  mkdirSync(chapter, { recursive: true });
  writeFileSync(path.join(chapter, '_meta.yaml'), 'title: One\n');
  writeFileSync(path.join(chapter, 'b.md'), 'second');
  writeFileSync(path.join(chapter, 'B.md'), 'first');
  writeFileSync(path.join(chapter, 'notes.txt'), 'ignored');
  const r = await app.invoke('read_chapter_bundle', { projectPath: project, chapterDirname: 'chapter-one' });
  assert.deepEqual(r, {
    ok: true,
    value: {
      meta_yaml: 'title: One\n',
      scenes: [{ filename: 'B.md', content: 'first' }, { filename: 'b.md', content: 'second' }],
      errors: [],
    },
  });
});

test('the page server answers pages, assets and misses', async () => {
  const r = await app.run(`const done = arguments[arguments.length - 1];
    const paths = ['/', '/notes', '/assets/missing.js', '/ornaments/missing.svg'];
    Promise.all(paths.map(async (p) => {
      const res = await fetch(p);
      const body = await res.text();
      return [p, res.status, res.headers.get('content-type'), body.includes('<div id="root">')];
    })).then(done, (e) => done(String(e)));`);
  assert.deepEqual(r.map(([p, status]) => [p, status]), [
    ['/', 200], ['/notes', 200], ['/assets/missing.js', 404], ['/ornaments/missing.svg', 404],
  ]);
  for (const [p, , type, isPage] of r.slice(0, 2)) {
    assert.match(type, /^text\/html/, p);
    assert.ok(isPage, `${p} serves the page`);
  }
  assert.ok(!r[3][3], 'a missing ornament is never the page');
});

test('the fs and store plug-ins work through the bridge', async () => {
  // The program's own data folder: the page reaches it without a dialog.
  const file = path.join(appDataDir(app.sandbox), 'hello.txt');
  assert.deepEqual(await app.invoke('plugin:fs|write_text_file', { path: file, contents: 'héllo' }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('plugin:fs|read_text_file', { path: file }), { ok: true, value: 'héllo' });
  const rid = await app.invoke('plugin:store|load', { path: 'proselane-settings.json' });
  assert.equal(rid.ok, true);
  assert.deepEqual(await app.invoke('plugin:store|set', { rid: rid.value, key: 'theme', value: 'dark' }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('plugin:store|get', { rid: rid.value, key: 'theme' }), { ok: true, value: ['dark', true] });
});

test('a long-running command keeps the order of replies', async () => {
  // generate_pdf runs on a worker; the command sent after it must still answer after it.
  const order = await app.run(`const done = arguments[arguments.length - 1];
    const order = [];
    const a = window.hostkit.invoke('generate_pdf', { book: { title: 'T', chapters: [], parts: [] }, outputPath: '/nonexistent/x.pdf' })
      .then(() => order.push('pdf ok'), (e) => order.push('pdf: ' + e));
    const b = window.hostkit.invoke('set_duplicate_enabled', { enabled: false }).then(() => order.push('menu'));
    Promise.all([a, b]).then(() => done(order));`);
  assert.equal(order.length, 2);
  // The book typesets; the folder it is to go to does not exist.
  assert.match(order[0], /^pdf: Failed to write PDF: /);
  assert.equal(order[1], 'menu');
});

// The program's processes and WebKit's of this sandbox: [pid, name].
function windowProcesses() {
  const mark = `XDG_RUNTIME_DIR=${app.sandbox.env.XDG_RUNTIME_DIR}`;
  const found = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(mark)) found.push([pid, readFileSync(`/proc/${pid}/comm`, 'utf8').trim()]);
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found.filter(([, name]) => name === 'proselane' || name.startsWith('WebKit'));
}

test('no thread of the program or of its web view runs under a real-time policy', async () => {
  await app.waitFor("return !!window.hostkit && document.querySelector('.app') !== null");
  const processes = windowProcesses();
  assert.ok(processes.some(([, name]) => name.startsWith('WebKitWebProc')), `the web process is found: ${JSON.stringify(processes)}`);
  const realtime = [];
  for (const [pid, name] of processes) {
    for (const tid of readdirSync(`/proc/${pid}/task`)) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        // The policy is the 41st field; the name before the fields may hold spaces.
        const policy = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[38]);
        if (policy === 1 || policy === 2) realtime.push(`${name}: ${readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim()} (${policy === 1 ? 'FIFO' : 'RR'})`);
      } catch {
        // a thread that ended meanwhile
      }
    }
  }
  assert.deepEqual(realtime, []);
});
