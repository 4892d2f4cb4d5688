// Marketing in the real window: with an own key against a fake provider the blurbs are written
// and saved, a brief and three concepts are made, the approved concept becomes a 1600 × 2560
// front cover that the EPUB export embeds; signed in on a fake of the maker's service the blurbs
// are written and scored and the concepts come from the hosted cover path.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, hostedAnalysisRoute, startFakeService } from '../fakes/makerService.mjs';
import { readPng, solidPng } from './lib/png.mjs';
import { appDataDir, launch, makeSandbox, menu, ownKeySettings, pointerClick, setOwnAIKey, signInFromProofread, unlockedKeyring } from './lib/app.mjs';

let fake;
let app;
async function stop() {
  await app?.close();
  app = null;
  await fake?.close();
  fake = null;
}
after(stop);

const CONCEPT_COLOUR = [200, 40, 40];
const CONCEPT = solidPng(64, 112, CONCEPT_COLOUR).toString('base64');
const BLURBS = { back_cover: 'A harbour town waits for a ship that never comes.', retailer_description: 'For fans of quiet mysteries: a lamp, a tide, a secret.', tagline: 'Some lights are meant to warn you away.' };
const BRIEF = {
  mood: 'haunting, quiet',
  colorPalette: [{ hex: '#1a2b3c', role: 'dominant background' }, { hex: '#c82828', role: 'accent' }],
  imagery: 'A red lamp on a foggy pier at night.',
  composition: 'Lamp in the lower third, sky above for the title.',
  genreConventions: 'Moody literary mystery covers.',
  typographyDirection: 'Elegant serif, centred.',
};

function writeProject(dir) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const body = [1, 2].map((i) => ({ type: 'chapter', id: `c${i}`, dir: `ch${i}`, children: [{ type: 'scene', id: `s${i}`, file: '001--scene.md' }] }));
  put('project.json', JSON.stringify({ id: 'p-lamp', title: 'Café: Night', author: 'Ann Lee', version: '2.0', settings: { ai: { mode: 'passive' } }, structure: { frontMatter: [], body, backMatter: [] } }, null, 2));
  ['Mara arrives at the harbour with a red lamp.', 'The ship never comes; the lamp keeps burning.'].forEach((synopsis, i) => {
    put(`content/body/ch${i + 1}/_meta.yaml`, `id: c${i + 1}\ntitle: Chapter ${i + 1}\nsynopsis: ${synopsis}\n`);
    put(`content/body/ch${i + 1}/001--scene.md`, `---\nid: s${i + 1}\ntitle: Scene ${i + 1}\n---\n\nThe harbour lamp burned red through night number ${i + 1}.\n`);
  });
}

async function openProject(a, sandbox, dir) {
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(a, 'open_project');
  await a.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(dir)}`);
  await a.waitFor(`return window.__proselane.editor.getState().chapters.filter((c) => c.synopsis).length === 2`);
}

async function onDisk(read, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = read();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`${what} never reached the disk`);
}
const manifestOf = (dir) => {
  const file = path.join(dir, 'project.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : {};
};
const conceptFiles = (dir) => {
  const covers = path.join(dir, 'assets', 'covers');
  return existsSync(covers) ? readdirSync(covers).filter((n) => /^concept-\d+-[012]\.png$/.test(n)) : [];
};
const cardTexts = `return [...document.querySelectorAll('.blurb-card textarea')].map((t) => t.value)`;

async function openMarketing(a) {
  await a.clickButton('Marketing');
  await a.waitForText('Marketing Blurbs', 'h2');
  await a.waitForText('Cover Studio', 'button');
}

/** Brief, then three concepts, from the concepts mode of the studio. */
async function makeConcepts(a, dir) {
  await a.clickButton('Cover Studio');
  await a.waitForText('Generate Cover Brief', 'button');
  await a.clickButton('Generate Cover Brief');
  await a.waitForText('Generate Cover Concepts', 'button', 30000);
  await a.clickButton('Generate Cover Concepts');
  await a.waitFor(`return document.querySelectorAll('.cover-concept img').length === 3`, 60000);
  await a.waitFor(`return [...document.querySelectorAll('.cover-concept img')].every((img) => img.complete && img.naturalWidth === 64)`);
  assert.equal(conceptFiles(dir).length, 3);
}

/** A sandbox with an unlocked keyring, the project on disk and a started fake. */
async function setUp(name) {
  const sandbox = makeSandbox(name);
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeProject(dir);
  fake = await startFakeService();
  return { sandbox, dir };
}

test('with an own key: blurbs, a brief, three concepts and the EPUB cover', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('marketing-own-key');
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute([
    ['You are an expert book marketing copywriter', BLURBS],
    ['You are a professional book cover art director with deep knowledge', BRIEF],
  ]));
  fake.route('POST', '/v1/images/generations', { json: { created: 1, data: [{ b64_json: CONCEPT, revised_prompt: 'A red lamp, revised.' }] } });
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  app = await launch('marketing-own-key', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await setOwnAIKey(app);

  await openProject(app, sandbox, dir);
  await openMarketing(app);
  await app.clickButton('Generate Blurbs');
  await app.waitFor(`return document.querySelectorAll('.blurb-card textarea').length === 3`, 30000);
  assert.deepEqual(await app.client.executeScript(cardTexts, []), [BLURBS.back_cover, BLURBS.retailer_description, BLURBS.tagline]);
  await menu(app, 'save');
  const saved = await onDisk(() => manifestOf(dir).settings?.ai?.blurbs, 'the blurbs');
  assert.equal(saved.backCover, BLURBS.back_cover);
  assert.equal(saved.tagline, BLURBS.tagline);

  await makeConcepts(app, dir);
  const images = fake.requestsTo('/v1/images/generations');
  assert.equal(images.length, 3);
  assert.ok(images.every((r) => r.headers.authorization === 'Bearer sk-e2e-key' && r.json.model === 'dall-e-3' && r.json.n === 1 && r.json.size === '1024x1792'));
  assert.match(images[0].json.prompt, /Color palette: #1a2b3c \(dominant background\), #c82828 \(accent\)/);

  await pointerClick(app, `document.querySelector('.cover-concept')`);
  await app.waitFor(`return !!document.querySelector('.cover-concept-approved')`);
  await app.clickButton('Next: Front Cover');
  await app.waitFor(`return document.querySelector('.cover-preview-box img')?.naturalWidth === 1600`, 30000);
  await pointerClick(app, `[...document.querySelectorAll('label.cover-check')].find((l) => l.textContent.includes('Use as EPUB cover')).querySelector('input')`);
  await app.waitFor(`return window.__proselane.editor.getState().epubCoverSaved === true`, 30000);
  await app.run(`const done = arguments[0]; document.querySelector('.cover-preview-box img').decode().then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))), () => done(false));`);
  await app.screenshot('marketing-front-cover.png');
  const cover = readPng(readFileSync(path.join(dir, 'assets/covers/final-cover.png')));
  assert.deepEqual([cover.width, cover.height], [1600, 2560]);
  // The top-left corner lies outside every text: the concept's own colour, stretched.
  for (const [i, v] of CONCEPT_COLOUR.entries()) assert.ok(Math.abs(cover.first[i] - v) <= 2, `pixel ${cover.first} is the concept's colour`);

  const epub = path.join(sandbox.dir, 'lamp.epub');
  await menu(app, 'publish');
  await app.waitFor(`return !!document.querySelector('[data-testid="export-modal"]')`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${epub}\n`);
  await pointerClick(app, `document.querySelector('.export-option[data-format="epub"]')`);
  await onDisk(() => existsSync(epub), 'the EPUB');
  await app.waitFor(`return [...document.querySelectorAll('*')].some((el) => el.textContent.trim().startsWith('Successfully exported'))`);
  const listing = execFileSync('/usr/bin/python3', ['-c', 'import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); print("\\n".join(z.namelist())); sys.stdout.flush(); open(sys.argv[2],"wb").write(z.read("OEBPS/images/cover.png"))', epub, path.join(sandbox.dir, 'cover-in-epub.png')], { encoding: 'utf8' });
  assert.ok(listing.split('\n').includes('OEBPS/images/cover.png'), listing);
  assert.deepEqual(readFileSync(path.join(sandbox.dir, 'cover-in-epub.png')), readFileSync(path.join(dir, 'assets/covers/final-cover.png')));
});

test('signed in: hosted blurbs with a score and hosted concepts', async (t) => {
  t.after(stop);
  const { sandbox, dir } = await setUp('marketing-hosted');
  fake.route('POST', '/api/v1/auth/login', { json: { user_id: 'u-7', access_token: 'access-0', refresh_token: 'refresh-0' } });
  fake.route('GET', '/api/v1/account', { json: { user_id: 'u-7', email: 'writer@example.test' } });
  fake.route('POST', '/api/v1/ai/analyze', hostedAnalysisRoute({
    blurb_generation: BLURBS,
    blurb_analysis: { back_cover: { score: 8, strengths: ['A clear hook.'], suggestions: ['Name the secret sooner.'] } },
    cover_brief: BRIEF,
  }));
  fake.route('POST', '/api/v1/ai/cover-generate', { json: { images: [0, 1, 2].map((i) => ({ base64: CONCEPT, revisedPrompt: `hosted ${i}` })) } });
  app = await launch('marketing-hosted', { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url }, { sandbox });
  await app.waitForText('Get Started', 'button');

  await openProject(app, sandbox, dir);
  await signInFromProofread(app);
  await openMarketing(app);
  await app.clickButton('Generate Blurbs');
  await app.waitFor(`return document.querySelectorAll('.blurb-card textarea').length === 3`, 30000);
  await app.clickButton('Analyze');
  await app.waitForText('8/10', '.blurb-score', 30000);
  const card = await app.client.executeScript(`return document.querySelector('.blurb-card[aria-label="Back Cover"]').textContent`, []);
  assert.match(card, /A clear hook\./);
  const sent = fake.requestsTo('/api/v1/ai/analyze');
  assert.deepEqual(sent.map((r) => r.json.type), ['blurb_generation', 'blurb_analysis']);
  assert.equal(sent[0].json.payload.title, 'Café: Night');
  assert.deepEqual(sent[0].json.payload.chapterSynopses.map((c) => c.title), ['Chapter 1', 'Chapter 2']);
  assert.equal(sent[1].json.payload.blurbs.backCover, BLURBS.back_cover);
  assert.ok(sent.every((r) => r.headers.authorization === 'Bearer access-0'));

  await makeConcepts(app, dir);
  const generate = fake.requestsTo('/api/v1/ai/cover-generate');
  assert.equal(generate.length, 1);
  assert.deepEqual({ ...generate[0].json, prompt: undefined }, { prompt: undefined, colorPalette: ['#1a2b3c', '#c82828'], dimensions: { width: 1600, height: 2560 }, count: 3 });
  const concepts = await app.client.executeScript(`return window.__proselane.editor.getState().coverConcepts.concepts.map((c) => c.revisedPrompt)`, []);
  assert.deepEqual(concepts, ['hosted 0', 'hosted 1', 'hosted 2']);
});
