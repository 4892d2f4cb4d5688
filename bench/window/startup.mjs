// Start-up to the first screen, in the real window: from asking WebKitWebDriver for a session on
// the program to the welcome heading painted, beside the same for a bare WebKitGTK page (the
// MiniBrowser of WebKitGTK with a page holding only a heading), run after run on the same display.
// Prints medians and the spread of the runs, and their ratio.
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { freePort, makeSandbox, program, waitForPort } from '../../tests/e2e/lib/app.mjs';
import { RUNS, spread } from './lib.mjs';

// The WebDriver client of the end-to-end tests.
const client = await import(createRequire(path.resolve(import.meta.dirname, '../../tests/e2e/lib/app.mjs')).resolve('webdriver'));
const WebDriver = client.default?.newSession ? client.default : client.default.default;

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
if (!existsSync(MINIBROWSER)) throw new Error(`bench/window: ${MINIBROWSER} is missing (package libwebkit2gtk-4.1-0)`);
const bare = path.join(os.tmpdir(), 'proselane-bench-bare.html');
writeFileSync(bare, '<!doctype html><html><body><h1>Welcome</h1></body></html>');

// Milliseconds from the session request to `heading` painted in the page of `binary`.
async function startOnce(binary, heading, env, navigate) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  try {
    await waitForPort(port, driver, 15000);
    const start = performance.now();
    const client = await WebDriver.newSession({
      hostname: '127.0.0.1', port, logLevel: 'error', connectionRetryTimeout: 60000,
      capabilities: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
    });
    try {
      if (navigate) await client.navigateTo(navigate);
      for (;;) {
        const shown = await client.executeAsyncScript(
          `const [text, done] = arguments;
           const found = [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === text);
           if (!found) return done(false);
           requestAnimationFrame(() => setTimeout(() => done(true), 0));`,
          [heading],
        ).catch(() => false);
        if (shown) return performance.now() - start;
        await new Promise((r) => setTimeout(r, 10));
      }
    } finally {
      await client.deleteSession().catch(() => {});
    }
  } finally {
    driver.kill();
  }
}

const ours = [];
const plain = [];
for (let run = 0; run < RUNS; run++) {
  const sandbox = makeSandbox('bench-startup');
  plain.push(await startOnce(MINIBROWSER, 'Welcome', { ...process.env, ...sandbox.env }, `file://${bare}`));
  ours.push(await startOnce(program, 'Welcome to Proselane', { ...process.env, ...sandbox.env }));
}
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
console.log(`start-up to the welcome screen: ${spread(ours)}`);
console.log(`start-up of a bare WebKitGTK page: ${spread(plain)}`);
console.log(`start-up, ratio of the medians: ${(median(ours) / median(plain)).toFixed(2)}`);
