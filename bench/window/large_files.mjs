// Opening projects with one very large file, in the real window: a scene of 0.25, 0.95, 5, 30 and 60 MB
// and a chapter title of 20 MB. For each: the time from the open to the scene shown in the editor
// (or to the message that left the file out), and the longest stretch in which the page could not
// answer input. `BENCH_SIZES=0.25,1` picks the scene sizes (MB); `BENCH_LIMIT_MS` (120,000) is
// how long an open is waited for.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, launch, makeSandbox } from '../../tests/e2e/lib/app.mjs';
import { afterPaintSource, corpusParagraphs } from './lib.mjs';

const sizes = (process.env.BENCH_SIZES ?? '0.25,0.95,5,30,60').split(',').map(Number);
const sandbox = makeSandbox('bench-large');
const container = path.join(sandbox.dir, 'books');
const paragraphs = corpusParagraphs(200_000);

/** A project of one chapter with one scene whose body is about `mb` MB, or whose chapter title is. */
function writeProject(name, { sceneMb = 0.01, titleMb = 0 }) {
  const dir = path.join(container, name);
  const chapter = path.join(dir, 'content/body/chapter');
  mkdirSync(chapter, { recursive: true });
  const body = [];
  let size = 0;
  for (let i = 0; size < sceneMb * 1024 * 1024; i++) {
    const p = paragraphs[i % paragraphs.length];
    body.push(p);
    size += p.length + 2;
  }
  const title = titleMb ? 'Long '.repeat(Math.ceil((titleMb * 1024 * 1024) / 5)) : 'One';
  writeFileSync(path.join(dir, 'project.json'), JSON.stringify({
    id: 'big', title: name, version: '2.0', settings: { ai: { mode: 'passive' } },
    structure: { frontMatter: [], body: [{ type: 'chapter', id: 'c1', dir: 'chapter', children: [{ type: 'scene', id: 's1', file: '001--scene.md' }] }], backMatter: [] },
  }, null, 2));
  writeFileSync(path.join(chapter, '_meta.yaml'), `id: c1\ntitle: ${title}\nstatus: draft\n`);
  writeFileSync(path.join(chapter, '001--scene.md'), `---\nid: s1\ntitle: Scene\nstatus: draft\n---\n\n${body.join('\n\n')}\n`);
  return dir;
}

const cases = [...sizes.map((mb) => ({ name: `scene-${mb}mb`, sceneMb: mb })), { name: 'title-20mb', titleMb: 20 }];
for (const c of cases) c.dir = writeProject(c.name, c);

for (const c of cases) {
  const app = await launch('bench-large', {}, { sandbox });
  try {
    await app.client.setTimeouts(undefined, undefined, 900_000);
    await chooseFolder(app, container);
    const r = await app.run(
      `const [dir, LIMIT, done] = arguments;
       ${afterPaintSource}
       (async () => {
         const s = window.__proselane;
         await afterPaint();
         let last = performance.now();
         let longest = 0;
         let probing = true;
         const probe = () => { const t = performance.now(); longest = Math.max(longest, t - last); last = t; if (probing) setTimeout(probe, 4); };
         setTimeout(probe, 4);
         const start = performance.now();
         const opening = s.persistence.getState().reopenProject(dir);
         let answered = null;
         let how = '';
         let inStore = null;
         while (answered === null) {
           await afterPaint();
           if (inStore === null && s.editor.getState().scenes.length > 0) inStore = performance.now() - start;
           const p = s.persistence.getState();
           const text = document.querySelector('[data-editor-scroll] .ProseMirror')?.textContent ?? '';
           if (p.loadWarnings.length > 0 || p.openFailure) { answered = performance.now() - start; how = 'message'; }
           else if (text.length > 1000 || (!p.isOpeningProject && p.projectHandle && text.length > 0)) { answered = performance.now() - start; how = 'shown'; }
           if (performance.now() - start > LIMIT) { answered = -1; how = 'timed out'; }
         }
         await opening;
         probing = false;
         done({ answered, how, longest, inStore, timings: s.persistence.getState().loadTimings().at(-1) ?? null });
       })().catch((e) => done({ failure: String(e) }));`,
      c.dir,
      Number(process.env.BENCH_LIMIT_MS ?? 120000),
    );
    console.log(`${c.name}: ${r.how} after ${r.answered.toFixed(0)} ms (in the store after ${r.inStore?.toFixed(0) ?? '-'} ms); longest stretch without input ${r.longest.toFixed(0)} ms`);
    if (process.env.BENCH_VERBOSE) console.log(JSON.stringify(r.timings));
  } finally {
    await app.quit();
  }
}
