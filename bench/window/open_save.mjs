// Opening the 150,000-word project (600 scenes in 120 chapters, written by the program's own
// project store) and saving a one-scene edit, in the real window. For each open: the time to the
// first scene painted, to the whole open, and the longest stretch in which the page could not
// answer input (the greatest gap between two turns of the event loop). Prints medians and the
// spread of the runs; asserts only that the project opened whole. The save is timed right after
// the open and again once the page has settled.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox } from '../../tests/e2e/lib/app.mjs';
import { RUNS, afterPaintSource, inPage, spread, writeBenchProject } from './lib.mjs';

const CHAPTERS = 120;
const SCENES = 600;

const sandbox = makeSandbox('bench-open');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'bench-novel');

let app = await launch('bench-open', {}, { sandbox });
try {
  const words = await writeBenchProject(app, container, projectDir, { scenes: SCENES, chapters: CHAPTERS });

  const log = (text) => process.env.BENCH_VERBOSE && console.error(`${new Date().toISOString()} ${text}`);
  log('project written');
  const firstScene = [];
  const whole = [];
  const blocked = [];
  const saves = [];
  const rested = [];
  // Each open runs in a program of its own, as after a restart.
  await app.quit();
  for (let run = 0; run < RUNS; run++) {
    app = await launch('bench-open', {}, { sandbox });
    await app.client.setTimeouts(undefined, undefined, 600_000);
    await app.waitForText('Bench Novel', '.recent-project-title');
    const r = await inPage(
      app,
      `async (s, path) => {
         ${afterPaintSource}
         await afterPaint();
         let last = performance.now();
         let longest = 0;
         let longestEnd = 0;
         let probing = true;
         const probe = () => {
           const t = performance.now();
           if (t - last > longest) longestEnd = t - start;
           longest = Math.max(longest, t - last);
           last = t;
           if (probing) setTimeout(probe, 4);
         };
         setTimeout(probe, 4);
         const start = performance.now();
         let painted = null;
         const watch = () => {
           const dom = document.querySelector('[data-editor-scroll] .ProseMirror');
           if (dom && dom.textContent.length > 200) {
             const ch = new MessageChannel();
             ch.port1.onmessage = () => { ch.port1.close(); painted = performance.now() - start; };
             ch.port2.postMessage(0);
           } else requestAnimationFrame(watch);
         };
         requestAnimationFrame(watch);
         const ok = await s.persistence.getState().reopenProject(path);
         const opened = performance.now() - start;
         while (painted === null) await afterPaint();
         probing = false;
         const e = s.editor.getState();
         const timings = s.persistence.getState().loadTimings().at(-1);
         return { timings, ok, opened, painted, longest, longestEnd, chapters: e.chapters.length, scenes: e.scenes.length, words: e.getTotalWordCount() };
       }`,
      projectDir,
    );
    assert.ok(r.ok, 'the project opened');
    assert.equal(r.chapters, CHAPTERS);
    assert.equal(r.scenes, SCENES);
    firstScene.push(r.painted);
    whole.push(r.opened);
    blocked.push(r.longest);

    const saveMs = await inPage(
      app,
      `async (s, run) => {
         const e = s.editor.getState();
         const scene = e.scenes[e.scenes.length >> 1];
         e.updateSceneContent(scene.id, scene.content + '<p>One more line, ' + run + '.</p>', scene.wordCount + 3);
         const start = performance.now();
         await s.persistence.getState().saveDirty();
         const ms = performance.now() - start;
         if (s.editor.getState().dirtySceneIds.size !== 0) throw new Error('the scene was not saved');
         return { ms, phases: s.persistence.getState().saveTimings().at(-1) };
       }`,
      run,
    );
    saves.push(saveMs.ms);

    // The same once the page has settled after the open (its background work done).
    const restedMs = await inPage(
      app,
      `async (s, run) => {
         const tick = () => new Promise((r) => { const t = performance.now(); setTimeout(() => r(performance.now() - t), 20); });
         for (let calm = 0, waited = 0; calm < 10 && waited < 60000; ) { const ms = await tick(); waited += ms; calm = ms < 35 ? calm + 1 : 0; }
         const e = s.editor.getState();
         const scene = e.scenes[(e.scenes.length >> 1) + 1];
         e.updateSceneContent(scene.id, scene.content + '<p>Another line, ' + run + '.</p>', scene.wordCount + 3);
         const start = performance.now();
         await s.persistence.getState().saveDirty();
         const ms = performance.now() - start;
         if (s.editor.getState().dirtySceneIds.size !== 0) throw new Error('the scene was not saved');
         return { ms, phases: s.persistence.getState().saveTimings().at(-1) };
       }`,
      run,
    );
    rested.push(restedMs.ms);
    log(`run ${run + 1}: ${JSON.stringify(r)}, save ${saveMs.ms.toFixed(1)} ms ${JSON.stringify(saveMs.phases)}, at rest ${restedMs.ms.toFixed(1)} ms ${JSON.stringify(restedMs.phases)}`);
    await app.quit();
  }
  console.log(`open of the ${words.toLocaleString('en')}-word project (${CHAPTERS} chapters, ${SCENES} scenes), first scene painted: ${spread(firstScene)}`);
  console.log(`open of the ${words.toLocaleString('en')}-word project, whole open: ${spread(whole)}`);
  console.log(`open of the ${words.toLocaleString('en')}-word project, longest time the page did not answer: ${spread(blocked)}`);
  console.log(`save after a one-scene edit: ${spread(saves)}`);
  console.log(`save after a one-scene edit, the page at rest: ${spread(rested)}`);
} finally {
  await app.close();
}
