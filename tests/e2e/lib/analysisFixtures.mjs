// The two-chapter lamp manuscript and the fake provider's answers that the analysis runs of the
// end-to-end tests share.
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { analysisCompletionRoute, startFakeService } from '../../fakes/makerService.mjs';
import { appDataDir, launch, makeSandbox, menu, ownKeySettings, setOwnAIKey, unlockedKeyring } from './app.mjs';

export const M2 = { synopsis: 'Mara crosses the harbour.', characters_present: [], pov_character: null, scene_purpose: ['Introduction'], tension_level: 6, narrative_beats: ['arrives'], continuity_facts: [{ detail: 'The lamp is red', category: 'object', evidence: 'red lamp' }], inferred_location: null, inferred_date: null, inferred_timeline_position: null };
export const M3 = { synopsis: 'The crossing.', arc_summary: 'It builds.', tension_curve: [3, 5, 7], pacing: 'moderate', continuity_facts: [], character_tracking: {}, narrative_voice: 'third-person limited', tone: ['tense'], pacing_classification: 'flowing', style_consistency: true, anomalies: [], chapter_style_summary: 'Clean.' };
export const VOICE = { narrative_voice: 'third-person limited', tone_classification: ['tense'], style_consistency_flags: [], stylistic_anomalies: [], chapter_style_summary: 'Clean.' };
export const PASSIVE = { charactersPresent: [], povCharacter: null, scenePurpose: [], tensionLevel: 5, sceneType: 'exposition', narrativeBeats: ['waits'] };
export const PROSE = [
  'Mara carried the red lamp down to the harbour before the tide turned.',
  'The fishermen watched her pass the broken pier without a single word.',
  'At noon the ship left the bay, its sails grey against the winter sky.',
  'Jon counted the crates twice and still found one of them missing.',
];

/** Two chapters of two scenes each, never analysed; passive analysis on unless `settings` say otherwise. */
export function writeLampProject(dir, { id = 'p-lamp', title = 'Lamp', settings = { ai: { mode: 'passive' } } } = {}) {
  const put = (rel, text) => {
    mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    writeFileSync(path.join(dir, rel), text);
  };
  const scene = (id, file) => ({ type: 'scene', id, file });
  put('project.json', JSON.stringify({
    id, title, version: '2.0', settings,
    structure: {
      frontMatter: [],
      body: [
        { type: 'chapter', id: 'c1', dir: 'arrival', children: [scene('s1', '001--dawn.md'), scene('s2', '002--pier.md')] },
        { type: 'chapter', id: 'c2', dir: 'departure', children: [scene('s3', '001--noon.md'), scene('s4', '002--crates.md')] },
      ],
      backMatter: [],
    },
  }, null, 2));
  put('content/body/arrival/_meta.yaml', 'id: c1\ntitle: Arrival\n');
  put('content/body/departure/_meta.yaml', 'id: c2\ntitle: Departure\n');
  const files = [['arrival/001--dawn.md', 's1', 'Dawn'], ['arrival/002--pier.md', 's2', 'Pier'], ['departure/001--noon.md', 's3', 'Noon'], ['departure/002--crates.md', 's4', 'Crates']];
  files.forEach(([file, id, title], i) => put(`content/body/${file}`, `---\nid: ${id}\ntitle: ${title}\n---\n\n${PROSE[i]}\n`));
}

/** The own-key analysis answers by the head of their system prompt; the scene's, the continuity verification's, the coach's and the consistency check's may be given. */
export function ownKeyAnalysisAnswers({ scene = M2, continuity = { conflicts: [] }, coach = { domains: {} }, consistency = '[]' } = {}) {
  return [
    ["You are a precise narrative-analysis assistant for a novel-writing application.\nYour sole task is to extract structured metadata from a scene's prose.", scene],
    ["You are a precise narrative-analysis assistant for a novel-writing application.\nYour task is to extract structured metadata from a chapter's prose", M3],
    ['You are a precise narrative-analysis assistant for a novel-writing application.\nYour sole task is to analyze the narrative voice', VOICE],
    ['You are a precise continuity-verification assistant', continuity],
    ['You are a narrative coach', coach],
    ['You are a continuity editor', consistency],
    ['You are a deterministic metadata extraction engine', PASSIVE],
  ];
}

/**
 * The lamp project opened with an own key against a fake provider that gives `answers` (see
 * `analysisCompletionRoute`); the project's `settings` as `writeLampProject` takes them.
 */
export async function openLampWithOwnKey(name, answers, settings) {
  const sandbox = makeSandbox(name);
  unlockedKeyring(sandbox);
  const dir = path.join(sandbox.dir, 'books', 'lamp');
  writeLampProject(dir, settings ? { settings } : {});
  const fake = await startFakeService();
  fake.route('POST', '/v1/chat/completions', analysisCompletionRoute(answers));
  mkdirSync(appDataDir(sandbox), { recursive: true });
  ownKeySettings(sandbox);
  const app = await launch(name, { PROSELANE_TEST_HOOKS: '1', PROSELANE_SERVICE_URL: fake.url, PROSELANE_AI_HOSTS: JSON.stringify({ openai: fake.url }) }, { sandbox });
  await app.waitForText('Get Started', 'button');
  await setOwnAIKey(app);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().scenes.length === 4`);
  return { sandbox, dir, fake, app };
}

/** From an insights view that offers it, the whole manuscript analysed until the run says it is done. */
export async function analyzeWholeManuscript(app) {
  await app.clickButton('Analyze Entire Manuscript');
  await app.waitForText('Analyze Manuscript', 'h2');
  await app.clickButton('Continue');
  await app.waitFor(`return window.__proselane.toasts.getState().toasts.some((t) => t.message === 'Analysis complete')`, 90000);
}
