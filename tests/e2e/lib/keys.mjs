// Real key presses on the test display through the X test extension (xdotool), for shortcuts
// that the window's own accelerators see before the page does.
import { spawnSync } from 'node:child_process';
import { sandboxPrograms } from './app.mjs';

function xdotool(args) {
  const r = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 15000 });
  if (r.error?.code === 'ENOENT') throw new Error('xdotool is missing (scripts/setup installs it)');
  if (r.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${r.stderr}`);
  return r.stdout.trim();
}

// The program's main window, given the input focus.
function focusWindow(app) {
  for (const pid of sandboxPrograms(app.sandbox)) {
    let ids = '';
    try {
      ids = xdotool(['search', '--onlyvisible', '--pid', String(pid)]);
    } catch {
      continue;
    }
    const id = ids.split('\n').filter(Boolean).pop();
    if (id) {
      xdotool(['windowfocus', '--sync', id]);
      return id;
    }
  }
  throw new Error('no visible window of the program to press keys in');
}

// Presses each chord ("ctrl+i", "Escape", "ctrl+shift+i") in turn, as a keyboard would.
export function pressKeys(app, ...chords) {
  focusWindow(app);
  xdotool(['key', '--delay', '60', ...chords]);
}

// Types text through real key presses.
export function typeKeys(app, text) {
  focusWindow(app);
  xdotool(['type', '--delay', '40', text]);
}

// Types text through real key presses with no pause between them, then presses one chord at once.
export function typeThenPress(app, text, chord) {
  focusWindow(app);
  xdotool(['type', '--delay', '1', '--args', '1', text, 'key', '--delay', '0', chord]);
}

// Clicks the pointer at a point of the page (CSS pixels from the view's top left), as a mouse
// would: the web view stands at the bottom of the window, below the menu bar.
export async function mouseClickAt(app, x, y) {
  const id = focusWindow(app);
  const geometry = xdotool(['getwindowgeometry', '--shell', id]);
  const height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
  const inner = await app.client.executeScript('return [window.innerHeight, window.devicePixelRatio]', []);
  const top = height - inner[0] * inner[1];
  xdotool(['mousemove', '--window', id, String(Math.round(x * inner[1])), String(Math.round(top + y * inner[1])), 'click', '1']);
}

// Copies `text` with a real Ctrl+C from a field outside the editors, as plain text on the
// clipboard the way another program leaves it; the field is gone afterwards.
export async function copyFromOutside(app, text) {
  await app.client.executeScript(`window.__outsideCopied = false; const t = document.createElement('textarea'); t.id = 'outside-copy'; t.value = ${JSON.stringify(text)};
    document.body.append(t); t.addEventListener('copy', () => { window.__outsideCopied = true; }, { once: true }); t.focus(); t.select();`, []);
  await app.waitFor(`return document.activeElement?.id === 'outside-copy'`);
  pressKeys(app, 'ctrl+c');
  await app.waitFor('return window.__outsideCopied === true');
  await app.client.executeScript(`document.getElementById('outside-copy').remove()`, []);
}
