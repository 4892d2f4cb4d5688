// Typing in very large scenes, in the real window: a project of two chapters whose one scene each
// is 1 MB and 5 MB of the shared corpus. For each scene, in a program of its own: the open (from
// the open to the scene's last line in the editor's document and a frame painted; a windowed
// editor draws far paragraphs as placeholders), then BENCH_KEYS key presses through the X test
// extension (xdotool), one every BENCH_CADENCE_MS (200: five keys a second, an even typist), each
// timed from the moment the key was sent to the editor's document holding it (a mutation
// observer's time, on the same clock; a key that waits on the page waits in the figure), then a save
// from the menu (from the request to the file on disk, saved). The autosave runs while typing, as
// for the author, and its cost falls on the keys it holds up. Asserts that every typed key is in
// the saved file. `BENCH_SIZES=1,5` picks the scene sizes (MB), `BENCH_KEYS` the keys (200);
// BENCH_AUTOSAVE=0 types without the autosave, BENCH_PROFILE=1 as below; BENCH_FIRST_WAIT the pause
// (ms, 500) between the caret's placing and the first key; BENCH_FIND=term types with the find open;
// BENCH_FOCUS=paragraph|sentence types in that focus mode (the other blocks, or sentences, dimmed).
// BENCH_FRAME=1 also tells what the page's frames cost: a change inside a run of placeholders, a
// repaint, a letter's layout and paint (`FRAME_SCRIPT`), each key's parts (`KEY_PARTS_SCRIPT`) and
// the editor's reads at the caret (`READS_SCRIPT`).
// BENCH_FIND_NEXT=n, after the keys: the find opened on BENCH_FIND_TERM ("the") and Enter pressed n
// times in its field at the same cadence, each press timed from its sending to the next match's
// mark drawn (`FIND_NEXT_SCRIPT`).
// BENCH_TYPING=enter makes every sixth key Enter instead of a space, BENCH_TYPING=paste makes it
// Ctrl+V of a stretch over two paragraphs copied with Ctrl+C before the keys (one paste made then
// tells its growth of the document); the figures of those keys are also given on their own, and the
// saved file holds every paragraph they made; BENCH_PASTE=outside copies it as another program would.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createReadStream, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import path from 'node:path';
import { chooseFolder, launch, makeSandbox, menu, sandboxPrograms } from '../../tests/e2e/lib/app.mjs';
import { RUNS, corpusParagraphs, spread, stats } from './lib.mjs';

const sizes = (process.env.BENCH_SIZES ?? '1,5').split(',').map(Number);
const KEYS = Number(process.env.BENCH_KEYS ?? 200);
const CADENCE_MS = Number(process.env.BENCH_CADENCE_MS ?? 200);
const TYPING = process.env.BENCH_TYPING ?? 'letters';
assert.ok(['letters', 'enter', 'paste'].includes(TYPING), `BENCH_TYPING: letters, enter or paste, not ${TYPING}`);
// BENCH_PASTE=outside: the paste's text copied as plain text from a field outside the editor, as
// another program offers it, so that the editor's paste rules run on every paste.
const PASTE_OUTSIDE = process.env.BENCH_PASTE === 'outside';
// Every sixth key, and its chord.
const special = (k) => k % 6 === 5;
const SPECIAL_KEY = { letters: 'space', enter: 'Return', paste: 'ctrl+v' }[TYPING];
const MB = 1024 * 1024;
const sandbox = makeSandbox('bench-large-scene');
const container = path.join(sandbox.dir, 'books');
const projectDir = path.join(container, 'large-scenes');
const paragraphs = corpusParagraphs(200_000);

const chapterOf = (mb) => `scene-${mb}mb`;

// BENCH_PROFILE=1: where the page's time goes while typing. The editor's view updates and
// dispatches are timed (with the plug-ins their steps are for), work timed by hand for a run can
// call `window.__profAdd(name, start)`, and a chain of zero timeouts notes each stretch over 30 ms
// in which the page could not run a task; for each key that waited over 300 ms, what the page did
// in the second before it (keys that wait while the page did nothing waited on the program's own
// thread, which hands the keys to the page). The channel's posts, long texts made by
// JSON.stringify and TextEncoder, and reads of scrollTop and boxes that force a layout, are timed too.
const PROFILE = process.env.BENCH_PROFILE === '1';
// BENCH_PERF=1, with BENCH_PROFILE=1: `perf record` (software clock, call chains) of every thread
// of the program's processes (the program's and WebKit's) while typing; each key over SLOW_MS is
// then given the processor time of each thread in its wait and the functions of the busiest.
// perf itself takes about a core at 997 Hz with call chains; BENCH_PERF_HZ lowers it. BENCH_SCHED=1
// alone samples the scheduler's counters only (below), without perf. Either also gives the first two
// keys whole (from their sending to the document holding them): the main threads' time on a core,
// waiting for one and asleep, and the threads on the two cores.
const PERF = PROFILE && process.env.BENCH_PERF === '1';
const SCHED = PROFILE && (PERF || process.env.BENCH_SCHED === '1');
// BENCH_SLOW_MS: the keys the profile attributes one by one are those over this (ms, 50).
const SLOW_MS = Number(process.env.BENCH_SLOW_MS ?? 50);
const PROFILE_SCRIPT = `
  window.__prof = [];
  window.__stalls = [];
  window.__profAdd = (name, start) => window.__prof.push([name, start, performance.now() - start]);
  const view = document.querySelector('[data-editor-scroll] .ProseMirror').editor.view;
  for (const method of ['updateState', 'dispatch']) {
    const original = view[method].bind(view);
    view[method] = (arg) => {
      const start = performance.now();
      try { return original(arg); } finally {
        const metas = method === 'dispatch' ? Object.keys(arg.meta ?? {}).map((k) => k.replace(/\$\d*$/, '')).join('+') : '';
        window.__profAdd('view.' + method + (arg.docChanged ? ' (edit)' : '') + (metas ? ' ' + metas : ''), start);
      }
    };
  }
  // The view update's walk of the top-level blocks, and the scroll to the caret (which lays the page out).
  for (const [target, method, name] of [[view.docView, 'update', 'view: blocks walked'], [view, 'scrollToSelection', 'view: scroll to caret']]) {
    const original = target[method]?.bind(target);
    if (original) target[method] = (...args) => { const start = performance.now(); try { return original(...args); } finally { window.__profAdd(name, start); } };
  }
  // The stores' actions the typing sets off (the editor's write, the save, the spell checker's
  // feed), each timed to its first pause.
  for (const name of ['editor', 'persistence', 'spellCheck']) {
    const store = window.__proselane[name];
    const wrapped = {};
    for (const [key, value] of Object.entries(store.getState())) {
      if (typeof value !== 'function' || key.startsWith('get') || key.startsWith('is')) continue;
      wrapped[key] = (...args) => {
        const start = performance.now();
        try { return value(...args); } finally { if (performance.now() - start >= 1) window.__profAdd(name + '.' + key, start); }
      };
    }
    store.setState(wrapped);
  }
  // A key's way through the page: from the event's creation to its handler (queued behind other
  // work), from the keydown to the edit's dispatch, and from the dispatch to the next frame drawn.
  let keydownAt = 0;
  for (const type of ['keydown', 'beforeinput', 'input']) {
    view.dom.addEventListener(type, (e) => {
      window.__profAdd('key: ' + type + ' queued', e.timeStamp);
      if (type === 'keydown') keydownAt = performance.now();
    }, true);
  }
  const dispatchEdit = view.dispatch;
  view.dispatch = (tr) => {
    const start = performance.now();
    if (tr.docChanged && keydownAt) { window.__profAdd('key: keydown to dispatch', keydownAt); keydownAt = 0; }
    const result = dispatchEdit(tr);
    if (tr.docChanged) {
      const end = performance.now();
      requestAnimationFrame(() => { window.__profAdd('key: dispatch to frame', end); setTimeout(() => window.__profAdd('key: dispatch to after frame', end), 0); });
    }
    return result;
  };
  // The channel's messages and the long texts made for them.
  const handler = window.webkit.messageHandlers.hostkit;
  const post = handler.postMessage.bind(handler);
  // The characters posted by command (a long call's pieces counted to its command), and the times
  // of the journal's posts, for the journal's share of the channel while typing.
  window.__sent = [];
  const pieceCmd = new Map();
  handler.postMessage = (message) => {
    const start = performance.now();
    const piece = message.startsWith('piece ') ? /^piece \{"call":(\\d+)/.exec(message)?.[1] : undefined;
    let name = /"cmd":"([^"]*)"/.exec(message.slice(0, 400))?.[1] ?? '';
    if (piece !== undefined) { if (name) pieceCmd.set(piece, name); else name = pieceCmd.get(piece) ?? ''; }
    window.__sent.push([start, name, message.length]);
    try { return post(message); } finally {
      const cmd = /^\{"cmd":"([^"]*)"/.exec(message.slice(0, 200))?.[1] ?? '';
      window.__profAdd(message.startsWith('piece ') ? 'channel: post a piece' : message.length > 262144 ? 'channel: post a long message ' + cmd : 'channel: post ' + cmd, start);
    }
  };
  const stringify = JSON.stringify;
  JSON.stringify = (...args) => {
    const start = performance.now();
    const out = stringify(...args);
    if (out && out.length > 100000) window.__profAdd('JSON.stringify of a long text', start);
    return out;
  };
  const encode = TextEncoder.prototype.encode;
  TextEncoder.prototype.encode = function (text) {
    const start = performance.now();
    try { return encode.call(this, text); } finally { if (text && text.length > 100000) window.__profAdd('TextEncoder.encode of a long text', start); }
  };
  // Layouts the page forces: reads of a scroll position or a box that take 1 ms or more (an
  // update's restore of the scroll reads scrollTop after drawing blocks).
  const layoutRead = (proto, name, label) => {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    const timed = (fn) => function (...args) { const start = performance.now(); try { return fn.apply(this, args); } finally { if (performance.now() - start >= 1) window.__profAdd('layout: ' + label, start); } };
    Object.defineProperty(proto, name, d.get ? { ...d, get: timed(d.get), set: d.set && timed(d.set) } : { ...d, value: timed(d.value) });
  };
  layoutRead(Element.prototype, 'scrollTop', 'scrollTop');
  layoutRead(Element.prototype, 'getBoundingClientRect', 'getBoundingClientRect');
  // The page's workers: each one's start, the requests posted to it and its answers' handlers
  // (the automatic backup's packing, the spell checker's slices, the exports).
  const PageWorker = window.Worker;
  window.Worker = function (url, options) {
    const start = performance.now();
    const worker = new PageWorker(url, options);
    const name = String(url).replace(/^.*\\//, '').replace(/[-.].*$/, '');
    window.__profAdd('worker: start ' + name, start);
    const postTo = worker.postMessage.bind(worker);
    worker.postMessage = (...args) => { const t = performance.now(); try { return postTo(...args); } finally { window.__profAdd('worker: post to ' + name, t); } };
    const listen = worker.addEventListener.bind(worker);
    worker.addEventListener = (type, fn, ...rest) => listen(type, type === 'message' ? (e) => { const t = performance.now(); try { return fn(e); } finally { window.__profAdd('worker: answer of ' + name, t); } } : fn, ...rest);
    let onmessage = null;
    Object.defineProperty(worker, 'onmessage', { get: () => onmessage, set: (fn) => { onmessage = fn; listen('message', (e) => { if (onmessage !== fn || !fn) return; const t = performance.now(); try { fn(e); } finally { window.__profAdd('worker: answer of ' + name, t); } }); } });
    return worker;
  };
  window.Worker.prototype = PageWorker.prototype;
  // The page's own measures of its background work (the automatic backup's steps).
  if (typeof PerformanceObserver === 'function') new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__prof.push(['measure: ' + e.name, e.startTime, e.duration]); }).observe({ entryTypes: ['measure'] });
  // The parse of a long answer (the bridge script joins a long answer's pieces and parses it whole).
  const parse = JSON.parse;
  JSON.parse = (...args) => {
    const start = performance.now();
    try { return parse(...args); } finally { if (typeof args[0] === 'string' && args[0].length > 100000) window.__profAdd('JSON.parse of a long text', start); }
  };
  let last = performance.now();
  const tick = () => { const t = performance.now(); if (t - last > 30) window.__stalls.push([last, t - last]); last = t; setTimeout(tick, 0); };
  setTimeout(tick, 0);`;

// BENCH_PROFILE=1, each key on its own: the stamps of its way (keydown, beforeinput, input, the
// edit's dispatch and its end, the frames drawn after it), the page's long tasks where the engine
// reports them, and for every key over 50 ms what the page ran in its time.
const KEY_PROFILE_SCRIPT = `
  window.__keys = [];
  window.__longTasks = [];
  window.__entryTypes = (typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes) || [];
  if (window.__entryTypes.includes('longtask')) {
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longTasks.push([e.startTime, e.duration]); }).observe({ entryTypes: ['longtask'] });
  }
  const keyView = document.querySelector('[data-editor-scroll] .ProseMirror').editor.view;
  let current = null;
  keyView.dom.addEventListener('keydown', (e) => {
    current = { created: e.timeStamp, keydown: performance.now(), frames: [] };
    window.__keys.push(current);
    const key = current;
    const frame = (t) => { key.frames.push(performance.now()); if (key.frames.length < 4) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  }, true);
  for (const type of ['beforeinput', 'input']) keyView.dom.addEventListener(type, () => { if (current) current[type] = performance.now(); }, true);
  const keyDispatch = keyView.dispatch;
  keyView.dispatch = (tr) => {
    const start = performance.now();
    const result = keyDispatch(tr);
    if (tr.docChanged && current && current.dispatch === undefined) { current.dispatch = start; current.dispatched = performance.now(); }
    return result;
  };`;

// BENCH_PROFILE=1: each plug-in's part of a transaction (its state's step, its appended
// transactions, its decorations asked by the view, its view's update) and the editor's listeners.
const PLUGIN_PROFILE_SCRIPT = `
  const pluginView = document.querySelector('[data-editor-scroll] .ProseMirror').editor.view;
  const pluginEditor = document.querySelector('[data-editor-scroll] .ProseMirror').editor;
  const timed = (name, fn, self) => function (...args) {
    const start = performance.now();
    try { return fn.apply(self ?? this, args); } finally { if (performance.now() - start >= 0.5) window.__profAdd(name, start); }
  };
  const label = (key) => String(key).replace(/\\$\\d*$/, '');
  for (const field of pluginView.state.config.fields) field.apply = timed('plugin state: ' + label(field.name), field.apply, field);
  for (const plugin of pluginView.state.plugins) {
    if (plugin.spec.appendTransaction) plugin.spec.appendTransaction = timed('plugin appendTransaction: ' + label(plugin.key), plugin.spec.appendTransaction, plugin.spec);
    if (plugin.props.decorations) plugin.props.decorations = timed('plugin decorations: ' + label(plugin.key), plugin.props.decorations, plugin);
  }
  pluginView.pluginViews.forEach((pv, i) => { if (pv.update) pv.update = timed('plugin view update: ' + i + ' ' + (pv.constructor?.name ?? ''), pv.update, pv); });
  const emit = pluginEditor.emit.bind(pluginEditor);
  pluginEditor.emit = (event, ...args) => { const start = performance.now(); try { return emit(event, ...args); } finally { if (performance.now() - start >= 0.5) window.__profAdd('editor listeners: ' + event, start); } };`;

// BENCH_PROFILE=1, the first keys on their own: the stamps of each key's way from its keydown (the
// keydown's handlers, the engine's insertion of the character up to the editor's read of the
// change, that read, the dispatch, the input event, the next frames), to tell a first key's costs.
const FIRST_KEYS_SCRIPT = `
  window.__firstKeys = [];
  const firstView = document.querySelector('[data-editor-scroll] .ProseMirror').editor.view;
  let firstKey = null;
  firstView.dom.addEventListener('keydown', () => {
    if (window.__firstKeys.length >= 20) { firstKey = null; return; }
    firstKey = { keydown: performance.now() };
    window.__firstKeys.push(firstKey);
  }, true);
  document.addEventListener('keydown', () => { if (firstKey && firstKey.handled === undefined) firstKey.handled = performance.now(); });
  firstView.dom.addEventListener('input', () => { if (firstKey && firstKey.input === undefined) firstKey.input = performance.now(); }, true);
  const observer = firstView.domObserver;
  const flush = observer.flush.bind(observer);
  observer.flush = (...args) => {
    const start = performance.now();
    const before = firstView.state.doc;
    try { return flush(...args); } finally { if (firstKey && firstKey.flush === undefined && firstView.state.doc !== before) firstKey.flush = [start, performance.now()]; }
  };
  const firstDispatch = firstView.dispatch;
  firstView.dispatch = (tr) => {
    const start = performance.now();
    const result = firstDispatch(tr);
    if (tr.docChanged && firstKey && firstKey.dispatch === undefined) {
      const key = firstKey;
      key.dispatch = [start, performance.now()];
      requestAnimationFrame(() => { key.frame = performance.now(); setTimeout(() => { key.after = performance.now(); }, 0); });
    }
    return result;
  };`;

/** The first keys' stamps, from each key's keydown (ms). */
function firstKeysReport(keys, prof, tasks) {
  const at = (k, t) => (t === undefined ? '-' : (t - k.keydown).toFixed(1));
  // What the page ran in the 1.5 s before the first key.
  const first = keys[0]?.keydown ?? 0;
  const before = [...prof.filter(([n]) => !n.startsWith('key:')), ...tasks.map(([n, s0, d]) => ['task ' + n, s0, d])]
    .filter(([, s0, d]) => s0 + d >= first - 1500 && s0 <= first && d >= 3).sort((x, y) => x[1] - y[1])
    .map(([n, s0, d]) => `${n} ${(s0 - first).toFixed(0)}+${d.toFixed(0)}`);
  // What was timed in the first two keys' time, from the keydown to the frame after.
  const ran = (k) => prof.filter(([n, s0, d]) => !n.startsWith('key:') && d >= 1 && s0 >= k.keydown && s0 <= (k.after ?? k.keydown + 100))
    .map(([n, s0, d]) => `${n} ${(s0 - k.keydown).toFixed(0)}+${d.toFixed(0)}`).join(', ');
  return `before the first key: ${before.join(', ') || 'nothing timed'}\n` + keys.map((k, i) => `first key ${i}: handled ${at(k, k.handled)} flush ${at(k, k.flush?.[0])}–${at(k, k.flush?.[1])} dispatch ${at(k, k.dispatch?.[0])}–${at(k, k.dispatch?.[1])} input ${at(k, k.input)} frame ${at(k, k.frame)} after ${at(k, k.after)}` + (i < 2 ? `; ran ${ran(k) || 'nothing timed'}` : '')).join('\n');
}

// BENCH_FRAME=1: what the page's frames cost in the scene, medians in ms. A placeholder a quarter
// into the scene made a pixel taller and back: the layout the change forces (a read of the page's
// height) and the frame it is made in (from the frame's callback to the task after it: the page's
// style, layout and paint). Then the paint alone: a nearly clear box laid over the editor (outside
// its document, so that the editor's observer does not read it as an edit) that changes its shade,
// over a paragraph in view and over the whole view. And a letter put into the text of a paragraph
// in view and of one drawn off the view (the editor's observer paused meanwhile): its frame, and
// the same frame's layout apart from the rest (the paint). Each is done and undone nine times; the
// editor's height, its scroll and a paragraph's place are read before and after and must be alike.
const FRAME_SCRIPT = `
  const [done] = arguments;
  (async () => {
    const dom = document.querySelector('[data-editor-scroll] .ProseMirror');
    const view = dom.editor.view;
    const scroller = document.querySelector('[data-editor-scroll]');
    const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
    const nextFrame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    // The frame a change made in a frame's callback costs, and the part of it a forced layout takes.
    const frameOf = (change, split) => new Promise((r) => requestAnimationFrame(() => {
      change();
      const t0 = performance.now();
      if (split) document.body.offsetHeight;
      const t1 = performance.now();
      setTimeout(() => r([performance.now() - t0, t1 - t0]), 0);
    }));
    const children = [...dom.children];
    const placeholders = children.filter((c) => c.hasAttribute('data-window-placeholder'));
    const far = placeholders[placeholders.length >> 2];
    if (!far) return done(null);
    const sr = scroller.getBoundingClientRect();
    const drawn = children.filter((c) => !c.hasAttribute('data-window-placeholder') && c.textContent.length > 20);
    const inView = drawn.find((c) => { const q = c.getBoundingClientRect(); return q.top >= sr.top && q.bottom <= sr.bottom; });
    const offView = drawn.find((c) => { const q = c.getBoundingClientRect(); return q.bottom < sr.top || q.top > sr.bottom; });
    const where = () => ({ height: dom.offsetHeight, scrollTop: scroller.scrollTop, top: inView?.getBoundingClientRect().top });
    // The editor settled first: its height and scroll alike over half a second.
    let before = where();
    for (let i = 0; i < 20; i++) {
      await new Promise((r) => setTimeout(r, 500));
      const now = where();
      if (JSON.stringify(now) === JSON.stringify(before)) break;
      before = now;
    }
    const out = [];
    const measure = async (name, make, undo, split) => {
      const frames = [], layouts = [];
      for (let i = 0; i < 9; i++) {
        await nextFrame();
        const [frame, layout] = await frameOf(make, split);
        frames.push(frame); layouts.push(layout);
        undo();
        document.body.offsetHeight;
      }
      out.push(split ? { name, frame: median(frames), layout: median(layouts) } : { name, frame: median(frames) });
    };
    // A far placeholder a pixel taller: its layout read apart, then its frame.
    const base = far.style.height;
    const grow = () => { far.style.height = (parseFloat(base) + 1) + 'px'; };
    const back = () => { far.style.height = base; };
    await measure('placeholder', grow, back, true);
    // The paint of a box over a paragraph in view and over the whole view.
    const host = dom.parentNode, hr = host.getBoundingClientRect();
    for (const [name, box] of [['paragraph repaint', inView?.getBoundingClientRect()], ['view repaint', sr]]) {
      if (!box) continue;
      const cover = document.createElement('div');
      cover.style.cssText = \`position: absolute; pointer-events: none; left: \${box.left - hr.left}px; top: \${box.top - hr.top}px; width: \${box.width}px; height: \${box.height}px; background: rgba(0, 0, 0, 0.01)\`;
      host.append(cover);
      await measure(name, () => { cover.style.background = 'rgba(0, 0, 0, 0.02)'; }, () => { cover.style.background = 'rgba(0, 0, 0, 0.01)'; }, false);
      cover.remove();
    }
    // A letter in a paragraph's text, in view and off it.
    view.domObserver.stop();
    try {
      for (const [name, block] of [['letter in view', inView], ['letter off the view', offView]]) {
        const text = block && document.createTreeWalker(block, NodeFilter.SHOW_TEXT).nextNode();
        if (text) await measure(name, () => text.insertData(1, 'q'), () => text.deleteData(1, 1), true);
      }
    } finally {
      view.domObserver.start();
    }
    const after = where();
    done({ costs: out, before, after });
  })().catch((e) => done({ failure: String(e) }));`;

// BENCH_FRAME=1, while typing: each key's way through WebKit and the editor, from the keydown's
// first listener to the end of its last, to `beforeinput`, to the editor's read of the inserted
// letter (WebKit's insertion and the `input` event), and that read with its dispatch.
const KEY_PARTS_SCRIPT = `
  const view = document.querySelector('[data-editor-scroll] .ProseMirror').editor.view;
  const keys = (window.__keyParts = []);
  let key = null;
  window.addEventListener('keydown', () => { keys.push((key = { keydown: performance.now() })); }, true);
  window.addEventListener('keydown', () => { if (key) key.handled = performance.now(); });
  window.addEventListener('beforeinput', () => { if (key) key.beforeinput = performance.now(); }, true);
  const observer = view.domObserver;
  const flush = observer.flush.bind(observer);
  observer.flush = (...args) => {
    const start = performance.now();
    try { return flush(...args); } finally {
      if (key && key.beforeinput !== undefined && key.read === undefined) key.read = [start, performance.now()];
    }
  };`;
const KEY_PARTS_REPORT = `
  const keys = window.__keyParts.filter((k) => k.handled !== undefined && k.beforeinput !== undefined && k.read);
  const at = (a, f) => { a = a.sort((x, y) => x - y); return a[Math.min(a.length - 1, Math.floor(a.length * f))]; };
  const part = (fn) => { const a = keys.map(fn); return [at(a, 0.5), at(a, 0.95), at(a, 1)]; };
  return { n: keys.length, parts: [
    ['keydown listeners', part((k) => k.handled - k.keydown)],
    ['to beforeinput', part((k) => k.beforeinput - k.handled)],
    ["WebKit's insertion", part((k) => k.read[0] - k.beforeinput)],
    ["the editor's read and dispatch", part((k) => k.read[1] - k.read[0])],
  ] };`;

// BENCH_FRAME=1, after the keys: the editor's reads between the page and positions at the caret
// (mean ms of 50 calls each), which a key asks several times.
const READS_SCRIPT = `
  const view = document.querySelector('[data-editor-scroll] .ProseMirror').editor.view;
  const head = view.state.selection.head;
  const block = view.docView.children[view.state.selection.$head.index(0)];
  const { node, offset } = view.domAtPos(head);
  const mean = (read) => { read(); const start = performance.now(); for (let i = 0; i < 50; i++) read(); return (performance.now() - start) / 50; };
  return [
    ['posAtDOM', mean(() => view.posAtDOM(node, offset))],
    ['domAtPos', mean(() => view.domAtPos(head))],
    ["a block's posBefore", mean(() => block.posBefore)],
    ['coordsAtPos', mean(() => view.coordsAtPos(head))],
  ];`;

/** BENCH_FIND=term: the find panel open on `term` while typing, its marks in the scene. */
async function openFind(app, term) {
  await app.client.executeScript(`const f = window.__proselane.find.getState(); f.open(); f.setSearchTerm(${JSON.stringify(term)});`, []);
  await app.waitFor('return document.querySelectorAll(".search-match, .search-match-active").length > 0', 60_000);
}

// BENCH_FIND_NEXT: each drawing of a current match's mark with the match's number then.
const FIND_NEXT_SCRIPT = `
  window.__currentMarks = [];
  const dom = document.querySelector('[data-editor-scroll] .ProseMirror');
  const drawn = (n) => n.nodeType === 1 && (n.classList.contains('search-match-active') || !!n.querySelector('.search-match-active'));
  new MutationObserver((records) => {
    if (!records.some((r) => (r.type === 'attributes' ? drawn(r.target) : [...r.addedNodes].some(drawn)))) return;
    window.__currentMarks.push([performance.timeOrigin + performance.now(), window.__proselane.find.getState().activeMatchIndex]);
  }).observe(dom, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });`;

/** BENCH_FIND_NEXT=n: Enter pressed n times in the find's field; each press's time to its mark (ms). */
async function findNextPresses(app, id, n) {
  await openFind(app, process.env.BENCH_FIND_TERM ?? 'the');
  await app.client.executeScript(FIND_NEXT_SCRIPT + `document.querySelector('.find-panel input[aria-label="Find"]').focus();`, []);
  await app.waitFor(`return document.activeElement?.getAttribute('aria-label') === 'Find'`, 60_000);
  xdotool(['windowfocus', '--sync', id]);
  const first = await app.client.executeScript('return window.__proselane.find.getState().activeMatchIndex', []);
  const sent = [];
  for (let k = 0; k < n; k++) {
    const due = now() + CADENCE_MS;
    xdotool(['key', '--delay', '0', 'Return']);
    sent.push(now());
    await sleep(Math.max(0, due - now()));
  }
  await app.waitFor(`return window.__currentMarks.some(([, i]) => i === ${first + n})`, 300_000);
  const marks = await app.client.executeScript('return window.__currentMarks', []);
  const times = sent.map((t, k) => marks.find(([at, i]) => i === first + k + 1 && at >= t)?.[0] - t);
  assert.ok(times.every(Number.isFinite), `every press drew its match (${JSON.stringify(marks.slice(0, 40))})`);
  await app.client.executeScript(`window.__proselane.find.getState().close(); ${editorOf}.commands.focus()`, []);
  return times;
}

/** Each key over 50 ms with its way through the page and what the page ran meanwhile. */
function keyReport({ keys, longTasks, entryTypes, prof, stalls, origin }, sent, latencies) {
  const lines = [`entry types: ${entryTypes.join(' ') || 'none'}; long tasks reported: ${longTasks.length}`];
  const stamp = (t) => (t === undefined ? '-' : t.toFixed(0));
  const causes = new Map();
  for (const [k, t] of sent.entries()) {
    if (!(latencies[k] > SLOW_MS)) continue;
    const at = t - origin;
    const end = at + latencies[k];
    const key = keys.find((e) => e.keydown >= at - 5 && e.keydown <= end + 5);
    const way = key
      ? `created ${stamp(key.created - at)} keydown ${stamp(key.keydown - at)} input ${stamp(key.input - at)} dispatch ${stamp(key.dispatch - at)}–${stamp(key.dispatched - at)} frames ${key.frames.map((f) => stamp(f - at)).join(' ')}`
      : 'no keydown seen';
    const ran = prof.filter(([n, s0, d]) => s0 + d >= at && s0 <= end && d >= 2 && !n.startsWith('key:')).map(([n, s0, d]) => `${n} ${(s0 - at).toFixed(0)}+${d.toFixed(0)}`);
    const idle = stalls.filter(([s0, d]) => s0 + d >= at && s0 <= end).map(([s0, d]) => `${(s0 - at).toFixed(0)}+${d.toFixed(0)}`);
    const tasks = longTasks.filter(([s0, d]) => s0 + d >= at && s0 <= end).map(([s0, d]) => `${(s0 - at).toFixed(0)}+${d.toFixed(0)}`);
    lines.push(`slow key ${k} ${latencies[k].toFixed(0)} ms: ${way}; ran ${ran.join(', ') || 'nothing timed'}; stalls ${idle.join(' ') || 'none'}${tasks.length ? '; long tasks ' + tasks.join(' ') : ''}`);
    // The largest part of the key: before its keydown, WebKit's insertion, the dispatch, or after it.
    if (key) {
      const parts = { 'before keydown': key.keydown - at, 'keydown to input': (key.input ?? key.keydown) - key.keydown, 'input to dispatch': (key.dispatch ?? key.input ?? key.keydown) - (key.input ?? key.keydown), dispatch: (key.dispatched ?? 0) - (key.dispatch ?? 0), 'after the dispatch': end - (key.dispatched ?? end) };
      const [name] = Object.entries(parts).sort((a, b) => b[1] - a[1])[0];
      causes.set(name, (causes.get(name) ?? 0) + 1);
    }
  }
  lines.push(`slow keys by their largest part: ${[...causes].map(([n, c]) => `${n} ${c}`).join(', ') || 'none'}`);
  return lines.join('\n');
}

// BENCH_PROFILE=1, between the keys: each task of the page over 16 ms and what started it. The
// callbacks of timers, frames and message ports set after the profile begins are wrapped (the
// stack that set each kept, to name it); a stretch over 16 ms in which the page's chain of zero
// timeouts could not run is put down to the callbacks that began inside it (their own time, the
// rest being their promises' work or the engine's: a collection, a layout). WebKit's long-task
// entries and `performance.memory` are read where it has them.
const TASKS_SCRIPT = `
  window.__tasks = [];
  window.__gaps = [];
  window.__longtasks = [];
  window.__heap = [];
  const wrap = (label, fn) => {
    if (typeof fn !== 'function') return fn;
    const made = new Error();
    return function (...args) {
      const start = performance.now();
      const heap = performance.memory?.usedJSHeapSize;
      try { return fn.apply(this, args); } finally {
        const ms = performance.now() - start;
        if (ms >= 1) window.__tasks.push([label, start, ms, made.stack ?? '']);
        else window.__tasks.push([label, start, ms, made]);
        if (heap !== undefined && ms >= 8) window.__heap.push([start, heap, performance.memory.usedJSHeapSize]);
      }
    };
  };
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = (fn, ms, ...rest) => timeout(wrap('timeout', fn), ms, ...rest);
  const interval = window.setInterval.bind(window);
  window.setInterval = (fn, ms, ...rest) => interval(wrap('interval', fn), ms, ...rest);
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => frame(wrap('frame', fn));
  const onmessage = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', { configurable: true, get() { return onmessage.get.call(this); }, set(fn) { onmessage.set.call(this, wrap('message', fn)); } });
  window.__longtaskKinds = PerformanceObserver.supportedEntryTypes?.join(',') ?? '';
  try { new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__longtasks.push([e.startTime, e.duration]); }).observe({ type: 'longtask', buffered: true }); } catch {}
  let last = performance.now();
  const gap = () => { const t = performance.now(); if (t - last > 16) window.__gaps.push([last, t - last]); last = t; timeout(gap, 0); };
  timeout(gap, 0);`;

// BENCH_PROFILE=1: what the first keys set going. Every store's writes (after their other
// listeners: the subscriptions that re-render React trees or arm timers), the page's size
// observers' callbacks and the tasks the page's scheduler posts to itself (React's renders run in
// those, which the task wrappers do not reach), so that a stall after the first keys is told.
const EARLY_SCRIPT = `
  window.__proselaneMeasures = true;
  window.__openedReadsAtStart = window.__proselaneOpenedReads?.();
  for (const [name, store] of Object.entries(window.__proselane)) {
    store.subscribe((after, before) => {
      const keys = Object.keys(after).filter((k) => after[k] !== before[k]).join('+');
      window.__prof.push(['store: ' + name + ' ' + keys, performance.now(), 0]);
    });
  }
  // After each write of the scenes, the React components that rendered for it: each component's
  // hooks before the write against after the page's next tasks (a component that rendered has new
  // hook records), named by its first element's class.
  window.__renders = [];
  const rootEl = document.getElementById('root');
  const containerKey = rootEl && Object.keys(rootEl).find((k) => k.startsWith('__reactContainer$'));
  const fiberRoot = containerKey && rootEl[containerKey].stateNode;
  const hostName = (f) => { for (let c = f.child; c; c = c.child) if (typeof c.type === 'string') return c.type + (c.stateNode?.className ? '.' + String(c.stateNode.className).split(' ')[0] : ''); return '-'; };
  const components = () => {
    const found = [];
    const walk = (f) => { for (; f; f = f.sibling) { if (typeof f.type === 'function' || typeof f.type?.render === 'function' || typeof f.type?.type === 'function') found.push(f); walk(f.child); } };
    walk(fiberRoot?.current);
    return found;
  };
  if (fiberRoot) window.__proselane.editor.subscribe((after, before) => {
    if (after.scenes === before.scenes) return;
    const hooks = new Map();
    for (const f of components()) { hooks.set(f, f.memoizedState); if (f.alternate) hooks.set(f.alternate, f.memoizedState); }
    const t0 = performance.now();
    setTimeout(() => setTimeout(() => {
      const rendered = components().filter((f) => hooks.has(f) ? hooks.get(f) !== f.memoizedState : true);
      const names = new Map();
      for (const f of rendered) { const n = (f.type?.displayName || f.type?.name || '?') + ' ' + hostName(f); names.set(n, (names.get(n) ?? 0) + 1); }
      window.__renders.push([t0, performance.now() - t0, rendered.length, [...names].sort((a, b) => b[1] - a[1]).slice(0, 12).map(([n, c]) => n + ' x' + c).join(', ')]);
    }, 0), 0);
  });
  const Resize = window.ResizeObserver;
  if (Resize) window.ResizeObserver = function (fn) { return new Resize((...a) => { const t = performance.now(); try { return fn(...a); } finally { window.__profAdd('resize observer', t); } }); };
  const portPost = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...args) { const by = (new Error().stack ?? '').split('\\n').slice(1, 9).map((l) => l.replace(/@.*:(\\d+):(\\d+)$/, '@$2')).join(' < '); window.__prof.push(['scheduler: task posted by ' + by, performance.now(), 0]); return portPost.apply(this, args); };`;

/** The page's stretches over 16 ms in the first keys' time, each with what began in it or just before it. */
function earlyReport({ gaps, tasks, prof, renders = [], openedReads }, first, samples = [], origin0 = 0, keys = 6) {
  const early = first + keys * CADENCE_MS;
  const lines = [`the first ${keys} keys' stretches over 16 ms, and the later ones over 30 ms (ms from the first key):`];
  const origin = (stack) => (typeof stack === 'string' ? stack.split('\n').filter((l) => !l.includes('wrap') && l.trim()).slice(1, 3).join(' < ') : '');
  for (const [at, ms] of gaps.filter(([at, ms]) => at >= first - 50 && (at <= early || ms > 30))) {
    const inside = [...prof.map(([n, s0, d]) => [n, s0, d, '']), ...tasks]
      .filter(([n, s0, d]) => s0 + d >= at - 3 && s0 <= at + ms && (d >= 1 || /^(store|scheduler)/.test(n)))
      .sort((x, y) => x[1] - y[1])
      .map(([n, s0, d, st]) => `${n} ${(s0 - first).toFixed(0)}+${d.toFixed(0)}${st ? ' (' + origin(st) + ')' : ''}`);
    lines.push(`  at ${(at - first).toFixed(0)}: ${ms.toFixed(0)} ms: ${inside.join(', ') || 'nothing'}`);
    // With perf's samples: the threads busy in it and the web process's busiest functions.
    const within = samples.filter(([t]) => t >= at + origin0 && t < at + ms + origin0);
    if (within.length === 0) continue;
    const count = (key) => [...within.reduce((m, x) => m.set(key(x), (m.get(key(x)) ?? 0) + 1), new Map())].sort((a, b) => b[1] - a[1]);
    const threads = count(([, p, t]) => `${p}:${t}`).slice(0, 4).map(([n, c]) => `${n} ${c}`).join(', ');
    const fns = count(([, p, t, f]) => (p.startsWith('WebKitWebProc') && t.startsWith('WebKitWebProc') ? f : '')).filter(([f]) => f).slice(0, 10).map(([n, c]) => `${n} ${c}`).join(', ');
    lines.push(`    threads: ${threads}; the page's thread: ${fns}`);
  }
  // The spell checker's and the editor's store writes and the checker's timers up to the first keys.
  const story = [...prof.filter(([n, s0]) => /^store: (spellCheck|editor )|^spellCheck\./.test(n) && s0 <= early), ...tasks.filter(([, s0, , st]) => /checkInSlices|SpellCheck|schedule@/.test(st) && s0 <= early)]
    .sort((x, y) => x[1] - y[1]).map(([n, s0, d, st]) => `${n.slice(0, 80)} ${(s0 - first).toFixed(0)}+${d.toFixed(0)}${st ? ' (' + origin(st) + ')' : ''}`);
  lines.push(`the spell checker's story to the first keys: ${story.join(', ')}`);
  lines.push(`opened texts the editor had read whole before the keys: ${openedReads}`);
  for (const [t0, ms, n, names] of renders.slice(0, 8)) lines.push(`  scenes written at ${(t0 - first).toFixed(0)}: ${n} components rendered in ${ms.toFixed(0)} ms: ${names}`);
  return lines.join('\n');
}

/** The page's long stretches with the callbacks that began in them; the callbacks of a stack line alike summed. */
function taskReport({ tasks, gaps, longtasks, kinds, heap, keys }) {
  // The stack's first frame outside the wrapper: the code that set the callback.
  const origin = (stack) => (typeof stack === 'string' ? stack.split('\n').filter((l) => !l.includes('wrap') && l.trim()).slice(1, 3).join(' < ') : '?');
  const lines = [`tasks: long-task entries ${longtasks.length} (entry types: ${kinds || 'none'}), heap samples ${heap.length}`];
  const inKey = ([at, ms]) => keys.some(([k0, k1]) => at < k1 && at + ms > k0);
  const by = new Map();
  let i = 0;
  for (const [at, ms] of gaps) {
    while (i < tasks.length && tasks[i][1] < at - 1) i++;
    const inside = [];
    for (let j = i; j < tasks.length && tasks[j][1] <= at + ms; j++) if (tasks[j][2] >= 0.5) inside.push(tasks[j]);
    const top = inside.sort((a, b) => b[2] - a[2])[0];
    const name = top ? `${top[0]} ${origin(top[3])}` : 'no callback (the engine, an event or a microtask)';
    const e = by.get(name) ?? { n: 0, total: 0, own: 0, max: 0, keys: 0 };
    e.n += 1; e.total += ms; e.own += top?.[2] ?? 0; e.max = Math.max(e.max, ms); if (inKey([at, ms])) e.keys += 1;
    by.set(name, e);
  }
  lines.push(`stretches over 16 ms: ${gaps.length}, ${gaps.reduce((t, g) => t + g[1], 0).toFixed(0)} ms; by the callback that began in them (n, total, its own time, max, n that held a key):`);
  for (const [name, e] of [...by].sort((a, b) => b[1].total - a[1].total)) lines.push(`  ${e.n} ${e.total.toFixed(0)} ${e.own.toFixed(0)} ${e.max.toFixed(0)} ${e.keys}: ${name}`);
  for (const [at, before, after] of heap) lines.push(`  heap at ${at.toFixed(0)}: ${(before / 1e6).toFixed(0)} → ${(after / 1e6).toFixed(0)} MB`);
  return lines.join('\n');
}

function profileReport({ prof, stalls }) {
  const by = new Map();
  for (const [name, , ms] of prof) {
    const e = by.get(name) ?? { n: 0, total: 0, max: 0, all: [] };
    e.n += 1; e.total += ms; e.max = Math.max(e.max, ms); e.all.push(ms);
    by.set(name, e);
  }
  const lines = ['profile (ms): name n total median max'];
  for (const [name, e] of [...by].sort((a, b) => b[1].total - a[1].total)) {
    e.all.sort((a, b) => a - b);
    lines.push(`  ${name} ${e.n} ${e.total.toFixed(0)} ${e.all[Math.floor(e.n / 2)].toFixed(1)} ${e.max.toFixed(1)}`);
  }
  lines.push(`stalls over 30 ms: ${stalls.length}`);
  for (const [at, ms] of stalls) {
    const inside = prof.filter(([, s, d]) => s >= at - 1 && s + d <= at + ms + 1 && d >= 2).map(([n, , d]) => `${n} ${d.toFixed(0)}`);
    lines.push(`  ${ms.toFixed(0)} ms: ${inside.join(', ')}`);
  }
  return lines.join('\n');
}

/** The page's long stretches while typing, each key's wait marked (see `taskReport`). */
async function pageTasks(app, sent, latencies) {
  const page = await app.client.executeScript(
    `return { tasks: window.__tasks.filter((t) => t[2] >= 0.5).map(([n, s, d, st]) => [n, s, d, typeof st === 'string' ? st : st.stack ?? '']), gaps: window.__gaps,
      longtasks: window.__longtasks, kinds: window.__longtaskKinds, heap: window.__heap, origin: performance.timeOrigin }`, []);
  const keys = sent.map((t, k) => [t - page.origin, t - page.origin + latencies[k]]);
  const prof = await app.client.executeScript('return window.__prof', []);
  // What ran while each key over 50 ms waited, besides the key's own steps.
  const slow = keys.flatMap(([k0, k1], k) => {
    if (k1 - k0 <= SLOW_MS) return [];
    const inside = prof.filter(([n, s0, d]) => !n.startsWith('key:') && d >= 2 && s0 < k1 && s0 + d > k0 - 5).map(([n, s0, d]) => `${n} ${(s0 - k0).toFixed(0)}+${d.toFixed(0)}`);
    return [`  key ${k} ${(k1 - k0).toFixed(0)} ms: ${inside.join(', ')}`];
  });
  return [taskReport({ ...page, keys }), `keys over ${SLOW_MS} ms: ${slow.length}`, ...slow].join('\n');
}

// BENCH_PROFILE=1: the program's own output, each line stamped on arrival (the wall clock, as
// the keys' times): the main loop's long turns and key presses (PROSELANE_PROFILE_LOOP=1, lines
// "[loop] at T …" stamped by the program itself) and, with BENCH_GC=1, JavaScriptCore's
// collections (JSC_logGC), to find what held a key that came late to the page.
function programOutput() {
  const dir = mkdtempSync(path.join(sandbox.dir, 'out-'));
  const fifo = path.join(dir, 'output');
  spawnSync('mkfifo', [fifo]);
  const lines = [];
  const input = createReadStream(fifo);
  const reader = createInterface({ input });
  reader.on('line', (line) => lines.push([Date.now(), line]));
  // A helper the program started (the keyring daemon) may keep the pipe open after it quits.
  const close = () => {
    reader.close();
    input.destroy();
  };
  return { fifo, lines, close };
}

/** The program's processes (its own and WebKit's) of a sandbox: pid and name. */
function programProcesses(sandbox) {
  const mark = `XDG_RUNTIME_DIR=${sandbox.env.XDG_RUNTIME_DIR}`;
  const found = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      if (name !== 'proselane' && !name.startsWith('WebKitWebProc') && !name.startsWith('WebKitNetwork')) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(mark)) found.push([Number(pid), name]);
    } catch {
      // gone meanwhile, or not ours
    }
  }
  return found;
}

/** BENCH_PERF=1: perf record of the program's processes on the monotonic clock, until `stop`. */
function startPerf(app, dir) {
  const processes = programProcesses(app.sandbox);
  const file = path.join(dir, 'perf.data');
  const child = PERF ? spawn('perf', ['record', '-q', '-e', 'cpu-clock', '-F', process.env.BENCH_PERF_HZ ?? '997', '-g', '-k', 'CLOCK_MONOTONIC', '-p', processes.map(([p]) => p).join(','), '-o', file], { stdio: ['ignore', 'ignore', 'inherit'] }) : null;
  const exited = child ? new Promise((r) => child.on('exit', r)) : Promise.resolve();
  // The scheduler's counters of each process's main thread: on a core, runnable and waiting for one.
  // The same for all threads of those, and of every other process on the same cores (the X server,
  // this script, perf), and the cores' busy and idle ticks.
  const sampler = spawn('python3', [path.join(import.meta.dirname, 'schedstat_sampler.py'), '2', '10', ...processes.map(([p]) => String(p))], { stdio: ['ignore', 'pipe', 'inherit'] });
  const sched = [];
  createInterface({ input: sampler.stdout }).on('line', (line) => {
    const [at, kind, id, run, wait, ...name] = line.split(' ');
    if (kind === 'cpus') sched.push([Number(at), 'cpus', 0, Number(id), Number(run)]);
    else sched.push([Number(at), kind, Number(id), Number(run), Number(wait), name.join(' ')]);
  });
  const samplerExited = new Promise((r) => sampler.on('exit', r));
  // The wall clock of the keys (ms) less the monotonic clock of the samples (ms).
  const offset = now() - Number(process.hrtime.bigint()) / 1e6;
  return {
    processes,
    file,
    offset,
    sched,
    stop: async () => {
      child?.kill('SIGINT');
      sampler.kill('SIGTERM');
      await Promise.all([exited, samplerExited]);
      writeFileSync(path.join(dir, 'sched.json'), JSON.stringify({ offset, processes, sched }));
      console.log(`scheduler samples: ${path.join(dir, 'sched.json')}${PERF ? `, perf: ${file}` : ''}`);
    },
  };
}

/** The perf samples as [wall ms, process name, thread name, leaf function]. */
function perfSamples(perf) {
  const r = spawnSync('perf', ['script', '-i', perf.file, '-F', 'comm,pid,tid,time,ip,sym', '-G', '--ns'], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const names = new Map(perf.processes);
  const samples = [];
  for (const line of r.stdout.split('\n')) {
    const m = /^\s*(.+?)\s+(\d+)\/(\d+)\s+([\d.]+):\s+\S+\s*(.*)$/.exec(line);
    if (m) samples.push([Number(m[4]) * 1000 + perf.offset, names.get(Number(m[2])) ?? m[2], m[1], m[5].replace(/\+0x[0-9a-f]+$/, '') || '[unknown]']);
  }
  return samples;
}

/** A main thread's time in [from, to) (wall ms): on a core, runnable waiting for one, and the rest (asleep or blocked). */
function schedShare(perf, pid, from, to, kind = 'main') {
  const rows = perf.sched.filter(([, k, id]) => k === kind && id === pid).map(([at, , , run, wait]) => [at + perf.offset, run / 1e6, wait / 1e6]);
  const at = (t) => {
    // The counters at t, from the samples around it (they only move while the thread runs or waits).
    let before = rows[0];
    for (const r of rows) { if (r[0] > t) break; before = r; }
    return before;
  };
  const a = at(from);
  const b = at(to);
  if (!a || !b) return null;
  const run = b[1] - a[1];
  const wait = b[2] - a[2];
  return { run, wait, rest: Math.max(0, to - from - run - wait) };
}

/** The cores' use in [from, to): busy in all (ticks of 10 ms) and each sampled process's time on them. */
function coresReport(perf, from, to) {
  const ticks = perf.sched.filter(([, k]) => k === 'cpus').map(([at, , , busy, idle]) => [at + perf.offset, busy, idle]);
  const around = (t) => [ticks.filter(([at]) => at <= t).at(-1), ticks.find(([at]) => at >= t)];
  const [a] = around(from);
  const [, b] = around(to);
  const cores = a && b && b[1] + b[2] > a[1] + a[2] ? `the cores ${((100 * (b[1] - a[1])) / (b[1] - a[1] + b[2] - a[2])).toFixed(0)} % busy over ${(b[0] - a[0]).toFixed(0)} ms` : 'the cores - (not sampled then)';
  const names = new Map(perf.sched.filter(([, k]) => k === 'all').map(([, , id, , , name]) => [id, name]));
  const used = [...names].map(([id, name]) => [name, schedShare(perf, id, from, to, 'all')]).filter(([, x]) => x && x.run >= 1).sort((x, y) => y[1].run - x[1].run);
  const all = used.reduce((n, [, x]) => n + x.run, 0);
  const threadNames = new Map(perf.sched.filter(([, k]) => k === 'thread').map(([, , id, , , name]) => [id, name]));
  const byName = new Map();
  for (const [id, name] of threadNames) {
    const x = schedShare(perf, id, from, to, 'thread');
    if (x && x.run >= 0.5) byName.set(name, (byName.get(name) ?? 0) + x.run);
  }
  const threads = [...byName].sort((x, y) => y[1] - x[1]).slice(0, 6).map(([name, ms]) => `${name} ${ms.toFixed(0)}`);
  return `${cores}; on them ${all.toFixed(0)} ms of the sampled processes: ${used.slice(0, 7).map(([name, x]) => `${name} ${x.run.toFixed(0)}`).join(', ')}; the program's threads: ${threads.join(', ')}`;
}

/** The processes' main threads in [from, to): on a core, waiting for one, asleep (ms). */
function mainThreads(perf, from, to) {
  return perf.processes.map(([pid, name]) => {
    const share = schedShare(perf, pid, from, to);
    return share ? `${name} main thread: on a core ${share.run.toFixed(0)}, waiting for one ${share.wait.toFixed(0)}, asleep ${share.rest.toFixed(0)}` : '';
  }).filter(Boolean).join('; ');
}

/** Each key over SLOW_MS: the threads that ran in its wait (ms of samples), their share of the two cores, the busiest's functions. */
function perfReport(perf, samples, sent, latencies, keydowns = []) {
  const out = [`perf: ${samples.length} samples of the program's processes (1 ≈ 1 ms of a core)`];
  const busy = (from, to) => {
    const by = new Map();
    for (const s of samples) if (s[0] >= from && s[0] < to) {
      const key = `${s[1]}:${s[2]}`;
      const e = by.get(key) ?? { n: 0, fns: new Map() };
      e.n += 1; e.fns.set(s[3], (e.fns.get(s[3]) ?? 0) + 1);
      by.set(key, e);
    }
    return [...by].sort((a, b) => b[1].n - a[1].n);
  };
  const typing = busy(sent[0], sent.at(-1) + (latencies.at(-1) ?? 0));
  const span = sent.at(-1) - sent[0];
  out.push(`  while typing (${(span / 1000).toFixed(0)} s), ms of each thread: ${typing.slice(0, 12).map(([k, e]) => `${k} ${e.n}`).join(', ')}`);
  for (const [pid, name] of perf.processes) {
    const share = schedShare(perf, pid, sent[0], sent.at(-1));
    if (share) out.push(`  ${name} main thread while typing: on a core ${share.run.toFixed(0)} ms, waiting for one ${share.wait.toFixed(0)} ms, asleep ${share.rest.toFixed(0)} ms`);
  }
  out.push(`  while typing: ${coresReport(perf, sent[0], sent.at(-1))}`);
  const causes = new Map();
  for (const [k, t] of sent.entries()) {
    if (!(latencies[k] > SLOW_MS)) continue;
    // The wait before the keydown when the page saw it, else the whole key.
    const end = t + (keydowns[k] ?? latencies[k]);
    const threads = busy(t, end);
    const total = threads.reduce((n, [, e]) => n + e.n, 0);
    const top = threads.slice(0, 2).map(([name, e]) => `${name} ${e.n} (${[...e.fns].sort((a, b) => b[1] - a[1]).slice(0, 4).map(([f, n]) => `${f} ${n}`).join(', ')})`);
    out.push(`  key ${k} ${latencies[k].toFixed(0)} ms, ${keydowns[k] === undefined ? 'whole key' : `keydown at ${keydowns[k].toFixed(0)}`}: ${total} ms of threads in ${(end - t).toFixed(0)} ms (${((100 * total) / (2 * Math.max(1, end - t))).toFixed(0)} % of two cores): ${threads.slice(0, 6).map(([name, e]) => `${name} ${e.n}`).join(', ')}; busiest ${top.join('; ')}`);
    out.push(`    ${mainThreads(perf, t, end)}`);
    out.push(`    ${coresReport(perf, t, end)}`);
    if (threads[0]) causes.set(threads[0][0], (causes.get(threads[0][0]) ?? 0) + 1);
  }
  // The first two keys whole, from their sending to the document holding them.
  for (const k of [0, 1]) {
    if (!(k < sent.length)) continue;
    const t = sent[k];
    const end = t + latencies[k];
    out.push(`  first key ${k} whole, ${latencies[k].toFixed(0)} ms: ${mainThreads(perf, t, end)}; ${coresReport(perf, t, end)}`);
  }
  out.push(`slow keys by the busiest thread of their wait: ${[...causes].map(([n, c]) => `${n} ${c}`).join(', ') || 'none'}`);
  return out.join('\n');
}

/**
 * The page's stalls over 30 ms while the keys came, each at its time from the first key, and which
 * fell in the automatic backup's time (from its first file read to its archive's last piece posted).
 */
function typingStallsReport({ stalls, prof, origin }, posted, sent) {
  const from = sent[0] - origin, to = sent.at(-1) - origin;
  const files = posted.filter(([, n]) => n === 'plugin:fs|read_file').map(([t]) => t - origin);
  const writes = posted.filter(([, n]) => n === 'plugin:fs|write_file_atomic').map(([t]) => t - origin);
  const backup = files.length && writes.length ? [Math.min(...files), Math.max(...writes)] : null;
  const during = stalls.filter(([at]) => at >= from && at <= to);
  const inBackup = ([at, ms]) => backup && at + ms >= backup[0] && at <= backup[1];
  const lines = [`stalls over 30 ms while typing: ${during.length}, ${during.filter(inBackup).length} in the backup's time${backup ? ` (${(backup[0] - from).toFixed(0)}–${(backup[1] - from).toFixed(0)} ms)` : ' (none seen)'}; over 50 ms ${during.filter(([, ms]) => ms > 50).length}, ${during.filter((x) => x[1] > 50 && inBackup(x)).length} in it`];
  for (const [at, ms] of during) {
    const inside = prof.filter(([, st, d]) => st >= at - 1 && st + d <= at + ms + 1 && d >= 2).map(([n, , d]) => `${n} ${d.toFixed(0)}`);
    lines.push(`  at ${(at - from).toFixed(0)}: ${ms.toFixed(0)} ms${inBackup([at, ms]) ? ' (backup)' : ''}: ${inside.join(', ')}`);
  }
  return lines.join('\n');
}

/** What the page posted while typing, by command: messages and characters, and a minute's worth. */
function sentReport(posted, sent) {
  const typing = posted.filter(([at]) => at >= sent[0] && at <= sent.at(-1));
  const minutes = (sent.at(-1) - sent[0]) / 60000;
  const by = new Map();
  for (const [, name, len] of typing) {
    const e = by.get(name) ?? { n: 0, chars: 0 };
    e.n += 1; e.chars += len;
    by.set(name, e);
  }
  const kb = (n) => (n / 1024).toFixed(0);
  const lines = [`posted while typing (${(minutes * 60).toFixed(0)} s), by command: messages, K characters, K characters a minute`];
  for (const [name, e] of [...by].sort((a, b) => b[1].chars - a[1].chars)) lines.push(`  ${name || '?'}: ${e.n}, ${kb(e.chars)}, ${kb(e.chars / minutes)}`);
  const journal = typing.filter(([, n]) => n.startsWith('journal_')).reduce((t, [, , len]) => t + len, 0);
  lines.push(`the journal's characters a minute while typing: ${kb(journal / minutes)} K`);
  return lines.join('\n');
}

/** The main loop's turns and JavaScriptCore's pauses that overlap each key over 50 ms. */
function nativeReport(lines, sent, latencies, posts = []) {
  const turns = [];
  const presses = [];
  const others = [];
  const pauses = [];
  const requests = [];
  for (const [stamp, line] of lines) {
    const turn = /^\[loop\] at ([\d.]+) turn ([\d.]+) ms: (.*)$/.exec(line);
    if (turn) turns.push([Number(turn[1]), Number(turn[2]), turn[3]]);
    // When the loop had a key, when the web view's handler had it and the loop's handling.
    const press = /^\[loop\] at ([\d.]+) key press.*?(?:to the web view at \+([\d.]+) ms)?(?:, handled in ([\d.]+) ms)?$/.exec(line);
    if (press) presses.push([Number(press[1]), press[2] === undefined ? undefined : Number(press[2]), press[3] === undefined ? undefined : Number(press[3])]);
    // Another thread iterating the program's default context (its polls are not the main loop's turns).
    const other = /^\[loop\] at ([\d.]+) the default context polled by another thread/.exec(line);
    if (other) others.push([Number(other[1]), 0]);
    // A collection's end: its pause (p=) ends at about the line's arrival.
    const gc = /GC<(0x[0-9a-f]+)>: .*p=([\d.]+)ms \(max [\d.]+\), cycle ([\d.]+)ms END/.exec(line);
    if (gc) pauses.push([stamp - Number(gc[3]), Number(gc[3]), Number(gc[2]), gc[1]]);
    // What set a collection off: the bytes allocated since the last, small objects and large ones (long strings, arrays).
    const asked = /Requesting GC because bytes allocated this cycle: (\d+) exceed bytes allowed: (\d+) normal bytes: (\d+) oversized bytes: (\d+)/.exec(line);
    if (asked) requests.push([stamp, Number(asked[3]), Number(asked[4])]);
  }
  // The typing only: from the first key sent to the last one in.
  const from = sent[0] - 100;
  const to = sent.at(-1) + (latencies.at(-1) ?? 0) + 100;
  const typing = (list) => list.filter(([at, ms]) => at + ms >= from && at <= to);
  turns.splice(0, turns.length, ...typing(turns));
  pauses.splice(0, pauses.length, ...typing(pauses));
  const asked = requests.filter(([at]) => at >= from && at <= to);
  const mb = (n) => (n / 1048576).toFixed(0);
  const askedLine = `collections asked for by allocation while typing: ${asked.length}, after ${mb(asked.reduce((t, r) => t + r[1], 0))} MB of small objects and ${mb(asked.reduce((t, r) => t + r[2], 0))} MB of large ones`;
  const heaps = new Map();
  for (const [, , p, heap] of pauses) {
    const e = heaps.get(heap) ?? { n: 0, pause: 0, max: 0, over8: 0 };
    e.n += 1; e.pause += p; e.max = Math.max(e.max, p); if (p >= 8) e.over8 += 1;
    heaps.set(heap, e);
  }
  const out = [`native, while typing: ${turns.length} main-loop turns over 8 ms (${turns.reduce((t, x) => t + x[1], 0).toFixed(0)} ms), ${presses.length} key presses seen by the loop, ${pauses.length} collections (${pauses.filter((p) => p[2] >= 8).length} pausing >= 8 ms)`];
  const by = new Map();
  for (const [, ms, what] of turns) {
    const top = what.split(',')[0].replace(/ x\d+ [\d.]+ ms$/, '').trim();
    const e = by.get(top) ?? { n: 0, ms: 0, max: 0 };
    e.n += 1; e.ms += ms; e.max = Math.max(e.max, ms);
    by.set(top, e);
  }
  for (const [top, e] of [...by].sort((a, b) => b[1].ms - a[1].ms)) out.push(`  turns led by ${top}: ${e.n}, ${e.ms.toFixed(0)} ms, max ${e.max.toFixed(0)}`);
  out.push(`  ${askedLine}`);
  out.push(`  polls of the default context by another thread while typing: ${typing(others).length}`);
  out.push(`  turns of 100 ms or more: ${turns.filter(([, ms]) => ms >= 100).length}`);
  for (const [heap, e] of [...heaps].sort((a, b) => b[1].pause - a[1].pause)) out.push(`  collections of heap ${heap}: ${e.n}, paused ${e.pause.toFixed(0)} ms, max ${e.max.toFixed(0)}, ${e.over8} of 8 ms or more`);
  const long = pauses.filter(([, , p]) => p >= 30);
  out.push(`  collections pausing 30 ms or more while typing: ${long.length}${long.length ? ` (${long.map(([, , p]) => p.toFixed(0)).join(', ')} ms)` : ''}`);
  // The page's last journal post and last long piece before a moment, and how long before it.
  const lastPost = (t, which, none) => {
    const before = posts.filter(([at, n, len]) => at <= t && which(n, len));
    return before.length ? `${before.at(-1)[1]} of ${(before.at(-1)[2] / 1024).toFixed(0)} K chars ${(t - before.at(-1)[0]).toFixed(0)} ms before` : none;
  };
  const lastJournal = (t) => `${lastPost(t, (n) => n.startsWith('journal_'), 'no journal post before')}; last long piece: ${lastPost(t, (_n, len) => len > 200000, 'none')}`;
  for (const [at, ms, what] of turns) if (ms >= 30) out.push(`  long turn at ${(at - sent[0]).toFixed(0)} ms from the first key (${at.toFixed(1)} on the wall clock): ${ms.toFixed(0)} ms (${what.slice(0, 200)}); ${lastJournal(at)}`);
  const causes = { 'main loop': 0, collection: 0, neither: 0 };
  for (const [k, t] of sent.entries()) {
    if (!(latencies[k] > SLOW_MS)) continue;
    const end = t + latencies[k];
    const pressed = presses.find(([p]) => p >= t - 5 && p <= end);
    const press = pressed?.[0];
    const handoff = pressed?.[1] === undefined ? '' : ` (to the web view +${pressed[1].toFixed(1)}, handled in ${pressed[2].toFixed(1)} ms)`;
    const inTurns = turns.filter(([at, ms]) => at < end && at + ms > t).map(([at, ms, what]) => `${(at - t).toFixed(0)}+${ms.toFixed(0)} (${what.slice(0, 160)})`);
    const inGc = pauses.filter(([at, ms]) => at < end && at + ms > t - 20).map(([at, ms, p, heap]) => `${(at - t).toFixed(0)}+${ms.toFixed(0)} pause ${p.toFixed(0)} ${heap}`);
    out.push(`  key ${k} ${latencies[k].toFixed(0)} ms: the loop had it at ${press === undefined ? '-' : (press - t).toFixed(0)}${handoff}; turns ${inTurns.join('; ') || 'none'}; collections ${inGc.join('; ') || 'none'}; ${lastJournal(t)}`);
    const loopLate = press !== undefined && press - t > 20;
    causes[loopLate ? 'main loop' : inGc.some((g) => Number(g.split('pause ')[1].split(' ')[0]) >= 8) ? 'collection' : 'neither'] += 1;
  }
  out.push(`slow keys by the native side: ${Object.entries(causes).map(([n, c]) => `${n} ${c}`).join(', ')}`);
  // The main thread's stacks the program wrote in its turns of 250 ms or more.
  let inStack = false;
  for (const [, line] of lines) {
    if (line.startsWith('[loop] stack at')) inStack = true;
    if (inStack) out.push(`  ${line}`);
    if (line.startsWith('[loop] stack end')) inStack = false;
  }
  return out.join('\n');
}

/** Paragraphs of the corpus, over and over, to about `mb` MB. */
function prose(mb) {
  const body = [];
  let size = 0;
  for (let i = 0; size < mb * MB; i++) {
    const p = paragraphs[i % paragraphs.length];
    body.push(p);
    size += Buffer.byteLength(p) + 2;
  }
  return body.join('\n\n');
}

/** The project, opening on the scene of `mb` MB. */
function writeProject(openMb) {
  const manifest = {
    id: 'large', title: 'Large Scenes', version: '2.0',
    settings: { ai: { mode: 'passive' }, activeChapterId: `c-${openMb}`, activeSceneId: `s-${openMb}` },
    structure: {
      frontMatter: [],
      body: sizes.map((mb) => ({ type: 'chapter', id: `c-${mb}`, dir: chapterOf(mb), children: [{ type: 'scene', id: `s-${mb}`, file: '001--scene.md' }] })),
      backMatter: [],
    },
  };
  writeFileSync(path.join(projectDir, 'project.json'), JSON.stringify(manifest, null, 2));
}

for (const mb of sizes) {
  const dir = path.join(projectDir, 'content/body', chapterOf(mb));
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, '_meta.yaml'), `id: c-${mb}\ntitle: ${mb} MB\nstatus: draft\n`);
  writeFileSync(path.join(dir, '001--scene.md'), `---\nid: s-${mb}\ntitle: Scene\nstatus: draft\n---\n\n${prose(mb)}\n\nThe last line of the long scene.\n`);
}

function xdotool(args) {
  const r = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 15000 });
  if (r.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${r.stderr}`);
  return r.stdout.trim();
}

function programWindow(app) {
  for (const pid of sandboxPrograms(app.sandbox)) {
    const ids = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' }).stdout.trim().split('\n').filter(Boolean);
    if (ids.length > 0) return ids.at(-1);
  }
  throw new Error('no visible window of the program');
}

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const figures = Object.fromEntries(sizes.map((mb) => [mb, { open: [], p50: [], p95: [], max: [], save: [], specialP50: [], specialP95: [], specialMax: [] }]));
const editorOf = `document.querySelector('[data-editor-scroll] .ProseMirror').editor`;

for (let run = 1; run <= RUNS; run++) {
  for (const mb of sizes) {
    writeProject(mb);
    const sceneFile = path.join(projectDir, 'content/body', chapterOf(mb), '001--scene.md');
    const qsBefore = (readFileSync(sceneFile, 'utf8').match(/q/g) ?? []).length;
    const breaks = (text) => (text.match(/\n\n/g) ?? []).length;
    const breaksBefore = breaks(readFileSync(sceneFile, 'utf8'));
    const output = PROFILE ? programOutput() : null;
    const profileEnv = PROFILE ? { PROSELANE_PROFILE_LOOP: '1', ...(process.env.BENCH_GC === '1' ? { JSC_logGC: '1' } : {}) } : {};
    const app = await launch('bench-large-scene', { PROSELANE_TEST_HOOKS: '1', ...profileEnv }, { sandbox, requestTimeout: 600_000, ...(output ? { output: output.fifo } : {}) });
    try {
      await app.client.setWindowRect(null, null, 1600, 900).catch(() => {});
      await app.client.setTimeouts(undefined, undefined, 600_000);
      await app.waitForText('Welcome to Proselane', 'h1');
      await chooseFolder(app, container);
      // Spell checking is on, as for the author; BENCH_SPELL_CHECK=0 measures without it.
      await app.waitFor('return !!window.__proselane.spellCheck');
      await app.client.executeScript(`window.__proselane.spellCheck.getState().setEnabled(${process.env.BENCH_SPELL_CHECK !== '0'})`, []);
      // BENCH_AUTOSAVE=0: without the autosave (the menu's save at the end writes the scene).
      if (process.env.BENCH_AUTOSAVE === '0') await app.client.executeScript('window.__proselane.persistence.setState({ autosaveEnabled: false })', []);
      const opened = await app.run(
        `const [dir, done] = arguments;
         (async () => {
           const s = window.__proselane;
           s.onboarding.getState().dismissOnboarding?.();
           const start = performance.now();
           const opening = s.persistence.getState().reopenProject(dir);
           for (;;) {
             // The scene's last line in the editor's document, and a frame painted with it.
             const last = document.querySelector('[data-editor-scroll] .ProseMirror')?.editor?.state.doc.lastChild?.textContent ?? '';
             if (last === 'The last line of the long scene.') {
               await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
               break;
             }
             const p = s.persistence.getState();
             if (p.loadWarnings.length > 0 || p.openFailure) throw new Error(p.loadWarnings.join('; ') || String(p.openFailure));
             await new Promise((r) => setTimeout(r, 5));
           }
           const shown = performance.now() - start;
           await opening;
           while (s.persistence.getState().loadingChapters) await new Promise((r) => setTimeout(r, 20));
           done({ shown });
         })().catch((e) => done({ failure: String(e) }));`,
        projectDir,
      );
      if (opened.failure) throw new Error(opened.failure);

      if (process.env.BENCH_FIND) await openFind(app, process.env.BENCH_FIND);
      if (process.env.BENCH_FOCUS) await app.client.executeScript(`window.__proselane.editor.getState().setFocusHighlight(${JSON.stringify(process.env.BENCH_FOCUS)});`, []);
      // The caret in the middle of the scene, and the page's clock on the changes.
      await app.client.executeScript(
        `const dom = document.querySelector('[data-editor-scroll] .ProseMirror');
         const ed = dom.editor;
         ed.commands.setTextSelection(Math.floor(ed.state.doc.content.size / 2));
         ed.commands.focus(null, { scrollIntoView: true });
         // Each change with the document's size then: a key is in once the size has grown by one more.
         window.__changes = [];
         new MutationObserver(() => window.__changes.push([performance.timeOrigin + performance.now(), ed.state.doc.content.size])).observe(dom, { childList: true, subtree: true, characterData: true });`,
        [],
      );
      if (process.env.BENCH_FRAME === '1') {
        const cost = await app.run(FRAME_SCRIPT);
        if (cost?.failure) throw new Error(cost.failure);
        const ms = (t) => t.toFixed(1);
        console.log(`run ${run}, ${mb} MB scene: ` + (cost ? cost.costs.map((c) => `${c.name} frame ${ms(c.frame)}${c.layout === undefined ? '' : ` (layout ${ms(c.layout)})`} ms`).join(', ') : 'no placeholders'));
        if (cost) assert.deepEqual(cost.after, cost.before, `the frames' changes leave the editor's height, scroll and paragraphs in place (${JSON.stringify(cost.before)}, ${JSON.stringify(cost.after)})`);
        await app.client.executeScript(KEY_PARTS_SCRIPT, []);
      }
      if (PROFILE) await app.client.executeScript(PROFILE_SCRIPT + KEY_PROFILE_SCRIPT + PLUGIN_PROFILE_SCRIPT, []);
      if (PROFILE) await app.client.executeScript(TASKS_SCRIPT, []);
      if (PROFILE) await app.client.executeScript(FIRST_KEYS_SCRIPT, []);
      if (PROFILE) await app.client.executeScript(EARLY_SCRIPT, []);
      const id = programWindow(app);
      xdotool(['windowfocus', '--sync', id]);
      // BENCH_TYPING=paste: a stretch from the middle of the paragraph after the caret's to the middle
      // of the next copied with the keys, the caret put back, and one paste to learn its growth.
      let pasted = null;
      if (TYPING === 'paste') {
        pasted = await app.client.executeScript(
          `const ed = ${editorOf}, doc = ed.state.doc, caret = ed.state.selection.from;
           const $c = doc.resolve(caret), next = $c.after(1);
           const from = next + 1 + Math.floor(doc.nodeAt(next).content.size / 2);
           const after = next + doc.nodeAt(next).nodeSize;
           const to = after + 1 + Math.floor(doc.nodeAt(after).content.size / 2);
           ed.commands.setTextSelection({ from, to });
           window.__copied = false;
           document.addEventListener('copy', () => { window.__copied = true; }, { once: true });
           return { caret, text: doc.textBetween(from, to, '\\n\\n') };`, []);
        if (PASTE_OUTSIDE) {
          // The same text as plain text, copied from a field outside the editor.
          await app.client.executeScript(
            `const t = document.createElement('textarea'); t.id = 'outside-copy'; t.value = ${JSON.stringify(pasted.text)};
             document.body.append(t); t.focus(); t.select();`, []);
          await app.waitFor(`return document.activeElement?.id === 'outside-copy'`, 60_000);
        }
        xdotool(['windowfocus', '--sync', id]);
        xdotool(['key', '--delay', '0', 'ctrl+c']);
        await app.waitFor('return window.__copied', 60_000);
        if (PASTE_OUTSIDE) await app.client.executeScript(`document.getElementById('outside-copy').remove(); ${editorOf}.commands.focus()`, []);
        await app.client.executeScript(`${editorOf}.commands.setTextSelection(${pasted.caret})`, []);
        const beforePaste = await app.client.executeScript(`return ${editorOf}.state.doc.content.size`, []);
        xdotool(['key', '--delay', '0', 'ctrl+v']);
        await app.waitFor(`return ${editorOf}.state.doc.content.size > ${beforePaste}`, 60_000);
        pasted.growth = (await app.client.executeScript(`return ${editorOf}.state.doc.content.size`, [])) - beforePaste;
      }
      // Begun before the pause, so that the samples cover the first key.
      const perf = SCHED ? startPerf(app, mkdtempSync(path.join(sandbox.dir, 'perf-'))) : null;
      await sleep(Number(process.env.BENCH_FIRST_WAIT ?? 500));
      const size0 = await app.client.executeScript(`window.__changes = []; return window.__proselane && ${editorOf}.state.doc.content.size`, []);
      // What each key adds to the document: a letter or a space one, an Enter two (a paragraph's end and start).
      const growth = (k) => (!special(k) || TYPING === 'letters' ? 1 : TYPING === 'enter' ? 2 : pasted.growth);
      const expected = [];
      for (let k = 0, total = size0; k < KEYS; k++) expected.push((total += growth(k)));

      const sent = [];
      for (let k = 0; k < KEYS; k++) {
        const due = now() + CADENCE_MS;
        xdotool(['key', '--delay', '0', special(k) ? SPECIAL_KEY : 'q']);
        sent.push(now());
        await sleep(Math.max(0, due - now()));
      }
      // Every key is in the document.
      await app.waitFor(`return window.__changes.length > 0 && window.__changes.at(-1)[1] >= ${expected.at(-1)}`, 300_000);
      const changes = await app.client.executeScript('return window.__changes', []);
      await perf?.stop();
      // Key k is in at the first change after which the document has grown by all the keys up to it.
      let at = 0;
      const latencies = sent.map((t, k) => {
        while (at < changes.length && changes[at][1] < expected[k]) at++;
        return at < changes.length ? changes[at][0] - t : NaN;
      });
      assert.ok(latencies.every(Number.isFinite), `every key changed the document (${changes.length} changes for ${sent.length} keys; ${JSON.stringify(latencies.map((l) => Math.round(l)))})`);
      if (process.env.BENCH_VERBOSE) console.log(`latencies (ms): ${latencies.map((l) => Math.round(l)).join(' ')}`);
      if (process.env.BENCH_MISS) { const o = await app.client.executeScript('return performance.timeOrigin', []); const m = await app.client.executeScript('return window.__fastMiss ?? []', []); for (const e of m) console.log('miss', (e.t + o - sent[0]).toFixed(0), JSON.stringify(e)); }
      if (process.env.BENCH_FRAME === '1') {
        const { n, parts } = await app.client.executeScript(KEY_PARTS_REPORT, []);
        console.log(`run ${run}, ${mb} MB scene, ${n} keys (p50 / p95 / max ms): ` + parts.map(([name, p]) => `${name} ${p.map((t) => t.toFixed(1)).join(' / ')}`).join('; '));
        const reads = await app.client.executeScript(READS_SCRIPT, []);
        console.log(`run ${run}, ${mb} MB scene, reads at the caret (ms, mean of 50): ` + reads.map(([name, t]) => `${name} ${t.toFixed(3)}`).join(', '));
      }
      const specials = sent.filter((_t, k) => special(k)).length;
      const typed = sent.length - specials + (pasted ? (specials + 1) * (pasted.text.match(/q/g) ?? []).length : 0);
      if (PROFILE) {
        const page = await app.client.executeScript('return { prof: window.__prof, stalls: window.__stalls, origin: performance.timeOrigin }', []);
        console.log(profileReport(page));
        const posted = await app.client.executeScript('return window.__sent', []);
        const posts = posted.map(([t, n, len]) => [t + page.origin, n, len]);
        console.log(sentReport(posts, sent));
        console.log(typingStallsReport(page, posts, sent));
        console.log(firstKeysReport(await app.client.executeScript('return window.__firstKeys', []), page.prof, await app.client.executeScript('return window.__tasks.filter((t) => t[2] >= 3).map(([n, s, d]) => [n, s, d])', [])));
        console.log(keyReport({ ...page, ...(await app.client.executeScript('return { keys: window.__keys, longTasks: window.__longTasks, entryTypes: window.__entryTypes }', [])) }, sent, latencies));
        console.log(await pageTasks(app, sent, latencies));
        console.log(earlyReport(await app.client.executeScript(
          `return { openedReads: window.__openedReadsAtStart, renders: window.__renders, gaps: window.__gaps, prof: window.__prof, tasks: window.__tasks.filter((t) => t[2] >= 1).map(([n, s, d, st]) => [n, s, d, typeof st === 'string' ? st : ''] ) }`, []), sent[0] - page.origin, PERF && perf ? perfSamples(perf) : [], page.origin));
        console.log(nativeReport(output.lines, sent, latencies, posts));
        // BENCH_NATIVE_LOG=file: the program's lines as they came (arrival, line), and the keys' sending and latencies.
        if (process.env.BENCH_NATIVE_LOG) writeFileSync(process.env.BENCH_NATIVE_LOG, [`keys ${JSON.stringify(sent.map((t, k) => [t, Math.round(latencies[k])]))}`, ...output.lines.map(([at, line]) => `${at} ${line}`)].join('\n') + '\n');
        if (perf) {
          // Each slow key's keydown on the page, from its sending (ms).
          const pageKeys = await app.client.executeScript('return window.__keys.map((k) => k.keydown)', []);
          const keydowns = sent.map((t, k) => {
            if (!(latencies[k] > SLOW_MS)) return undefined;
            const at = pageKeys.find((d) => d + page.origin >= t - 5 && d + page.origin <= t + latencies[k] + 5);
            return at === undefined ? undefined : at + page.origin - t;
          });
          console.log(perfReport(perf, PERF ? perfSamples(perf) : [], sent, latencies, keydowns));
        }
        // What the page did in the second before each key that waited over 300 ms.
        for (const [k, t] of sent.entries()) {
          if (!(latencies[k] > 300) || latencies[k - 1] > 300) continue;
          const at = t - page.origin;
          const before = page.prof.filter(([, s0, d]) => s0 + d >= at - 1000 && s0 <= at + latencies[k] && d >= 1).map(([n, s0, d]) => `${n} ${(s0 - at).toFixed(0)}+${d.toFixed(0)}`);
          console.log(`key ${k} waited ${latencies[k].toFixed(0)} ms; the page around it: ${before.join(', ')}`);
        }
      }

      if (PROFILE) {
        // A pause in the typing: the spell checker's feed after it (its store's steps, timed by the profile).
        const pauseAt = await app.client.executeScript('return performance.now()', []);
        await sleep(1500);
        const fed = (await app.client.executeScript('return window.__prof', [])).filter(([n, s0]) => n.startsWith('spellCheck.') && s0 >= pauseAt);
        console.log(`the spell checker's feed after a pause: ${fed.map(([n, , d]) => `${n} ${d.toFixed(1)} ms`).join(', ') || 'nothing over 1 ms'}`);
        // The store's step alone: the checked paragraphs kept as after a letter typed into the middle one, five times, the state put back after.
        const kept = await app.client.executeScript(
          `const store = window.__proselane.spellCheck;
           const state = store.getState();
           const keys = [...state._checkedHashes.keys()];
           const mid = Math.floor(keys.length / 2);
           const times = [];
           for (let round = 0; round < 5; round++) {
             const pairs = [];
             keys.forEach((k, i) => { if (i !== mid) pairs.push([k, String(Number(k) + (i > mid ? round + 1 : 0))]); });
             store.setState({ misspelledWords: state.misspelledWords, _checkedHashes: state._checkedHashes });
             const start = performance.now();
             store.getState().keepParagraphs(pairs);
             times.push(performance.now() - start);
           }
           store.setState({ misspelledWords: state.misspelledWords, _checkedHashes: state._checkedHashes });
           return { n: keys.length, findings: state.misspelledWords.size, times };`, []);
        console.log(`keepParagraphs of ${kept.n - 1} paragraphs (${kept.findings} with findings): ${kept.times.map((t) => t.toFixed(1)).join(' ')} ms`);
      }
      const FIND_NEXT = Number(process.env.BENCH_FIND_NEXT ?? 0);
      if (FIND_NEXT > 0) {
        const presses = await findNextPresses(app, id, FIND_NEXT);
        const fs = stats(presses);
        (figures[mb].findNext ??= []).push(Number(fs.p50));
        console.log(`run ${run}, ${mb} MB scene: find next (Enter in the find, "${process.env.BENCH_FIND_TERM ?? 'the'}") p50 ${fs.p50} ms, p95 ${fs.p95} ms, max ${fs.max} ms (${fs.n} presses: ${presses.map((t) => t.toFixed(0)).join(' ')})`);
      }
      const before = await app.client.executeScript('return window.__proselane.persistence.getState().lastSavedAt', []);
      const savePageStart = PROFILE ? await app.client.executeScript('return performance.now()', []) : 0;
      const saveStart = Date.now();
      await menu(app, 'save');
      await app.waitFor(`const p = window.__proselane.persistence.getState(); const e = window.__proselane.editor.getState();
        return p.lastSavedAt !== ${JSON.stringify(before)} && !p.isSaving && !e.isDirty`, 300_000);
      const save = Date.now() - saveStart;
      if (PROFILE) {
        // The save's messages on the page's clock: the long calls' pieces and the other posts.
        const posts = (await app.client.executeScript('return window.__prof', [])).filter(([n, s0]) => n.startsWith('channel:') && s0 >= savePageStart);
        const line = posts.map(([n, s0, d]) => `${n.replace('channel: post', '').trim() || 'post'} ${(s0 - savePageStart).toFixed(0)}+${d.toFixed(0)}`);
        console.log(`save: ${posts.length} posts after the request (ms from it): ${line.join(', ')}`);
      }
      const file = readFileSync(sceneFile, 'utf8');
      assert.ok(file.endsWith('The last line of the long scene.\n'), 'the saved scene is whole');
      assert.equal((file.match(/q/g) ?? []).length - qsBefore, typed, 'every typed key is in the saved file');
      // Each Enter made a paragraph, and each paste as many as it held breaks.
      const made = TYPING === 'enter' ? specials : TYPING === 'paste' ? (specials + 1) * breaks(pasted.text) : 0;
      assert.equal(breaks(file) - breaksBefore, made, 'every paragraph made is in the saved file');

      const s = stats(latencies);
      const f = figures[mb];
      f.open.push(opened.shown);
      f.p50.push(Number(s.p50));
      f.p95.push(Number(s.p95));
      f.max.push(Number(s.max));
      f.save.push(save);
      const sp = stats(latencies.filter((_l, k) => special(k)));
      f.specialP50.push(Number(sp.p50));
      f.specialP95.push(Number(sp.p95));
      f.specialMax.push(Number(sp.max));
      console.log(`run ${run}, ${mb} MB scene: shown after ${opened.shown.toFixed(0)} ms; key to document p50 ${s.p50} ms, p95 ${s.p95} ms, max ${s.max} ms (${s.n} keys); ${SPECIAL_KEY} p50 ${sp.p50} ms, p95 ${sp.p95} ms, max ${sp.max} ms (${sp.n}); keys over 50 ms ${latencies.filter((l) => l > 50).length}; first key ${latencies[0].toFixed(1)} ms; save ${save} ms`);
    } finally {
      await app.quit();
      output?.close();
    }
  }
}

console.log(`large scenes over ${RUNS} runs:`);
for (const mb of sizes) {
  const f = figures[mb];
  console.log(`  ${mb} MB scene: open ${spread(f.open)}`);
  console.log(`  ${mb} MB scene: key p50 ${spread(f.p50)}`);
  console.log(`  ${mb} MB scene: key p95 ${spread(f.p95)}`);
  console.log(`  ${mb} MB scene: key max ${spread(f.max)}`);
  console.log(`  ${mb} MB scene: ${SPECIAL_KEY} p50 ${spread(f.specialP50)}`);
  console.log(`  ${mb} MB scene: ${SPECIAL_KEY} p95 ${spread(f.specialP95)}`);
  console.log(`  ${mb} MB scene: ${SPECIAL_KEY} max ${spread(f.specialMax)}`);
  console.log(`  ${mb} MB scene: save ${spread(f.save)}`);
  if (f.findNext) console.log(`  ${mb} MB scene: find next p50 ${spread(f.findNext)}`);
}
// The pipes of the program's output may be held open by helpers it started: the figures are out.
if (PROFILE) process.exit(0);
