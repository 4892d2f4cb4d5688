// A whole-manuscript analysis with an own key, in the real window, over a project that already has
// insight summaries and a follow-up thread: the new summary replaces the old one whole, so the
// tension view's "Dig deeper" starts an empty thread; a question asked there goes to the provider
// with each analysed chapter's words, scenes and dialogue line, and its answer is saved alone.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { menu } from './lib/app.mjs';
import { analyzeWholeManuscript, openLampWithOwnKey, ownKeyAnalysisAnswers } from './lib/analysisFixtures.mjs';

const OLD = {
  generatedAt: '2026-01-01T00:00:00.000Z',
  domains: { tensionPlot: { description: 'Old tension summary.', guidance: null } },
  guidance: {},
  followUps: { tensionPlot: [{ question: 'Old question?', answer: 'Old answer.', generatedAt: '2026-01-01T00:00:00.000Z' }] },
};
const COACH = { domains: { tensionPlot: { description: 'New tension summary.', guidance: 'Keep it taut.' } } };
const ANSWER = 'Tighten the pier scene.';
const SUGGESTED = 'What specific techniques could raise tension in the flat sections?';

let fake;
let app;
after(async () => {
  await app?.close();
  await fake?.close();
});

const textsOf = (selector) => `return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent)`;

test('a new summary drops the old follow-up thread, and a new question is asked over the analysed chapters', async () => {
  let dir;
  ({ dir, fake, app } = await openLampWithOwnKey('insights-resummary', [['You are a narrative coach helping an author', ANSWER], ...ownKeyAnalysisAnswers({ coach: COACH })], { ai: { mode: 'passive', insightsSummaries: OLD } }));

  // The stored summary and its thread, as opened.
  await app.clickButton('Insights');
  await app.clickButton('Tension');
  await app.waitForText('Old tension summary.', 'p');
  await app.clickButton('Dig deeper');
  await app.waitFor(`${textsOf('.insights-thread-answer')}.join('|') === 'Old answer.'`);

  await app.clickButton('Consistency');
  await app.waitForText('Cross-chapter contradictions, timeline conflicts, and factual inconsistencies', 'p');
  await analyzeWholeManuscript(app);

  await app.clickButton('Tension');
  await app.waitForText('New tension summary.', 'p');
  await app.clickButton('Dig deeper');
  await app.waitFor(`return document.querySelector('.insights-follow-up textarea')?.value === ${JSON.stringify(SUGGESTED)}`);
  assert.deepEqual(await app.client.executeScript(textsOf('.insights-thread-answer'), []), []);
  await app.clickButton('Ask');
  await app.waitFor(`${textsOf('.insights-thread-answer')}.join('|') === ${JSON.stringify(ANSWER)}`, 30000);
  assert.deepEqual(await app.client.executeScript(textsOf('.insights-thread-question'), []), [SUGGESTED]);

  const asked = fake.requestsTo('/v1/chat/completions').filter((r) => r.json.messages[0].content.startsWith('You are a narrative coach helping an author'));
  assert.equal(asked.length, 1);
  const prompt = asked[0].json.messages[1].content;
  assert.match(prompt, /^--- DOMAIN: Tension Plot ---\n\nGenre: Not specified\n\n--- YOUR PREVIOUS SUMMARY ---\nNew tension summary\. Keep it taut\.\n\n--- GUIDANCE CARDS ---\nNo guidance cards\.\n\n--- CHAPTER DATA ---\n/);
  assert.match(prompt, /Chapter 1: "Arrival"\n {2}Words: \d+, Scenes: 2, Dialogue: unknown\n {2}Pacing: moderate\n/);
  assert.match(prompt, /Chapter 2: "Departure"\n {2}Words: \d+, Scenes: 2, Dialogue: unknown\n {2}Pacing: moderate\n/);

  await menu(app, 'save');
  const deadline = Date.now() + 30000;
  let saved;
  while (Date.now() < deadline) {
    const file = path.join(dir, 'project.json');
    saved = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')).settings?.ai?.insightsSummaries : undefined;
    if (saved?.followUps?.tensionPlot?.some((e) => e.answer === ANSWER)) break;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.equal(saved?.domains?.tensionPlot?.description, 'New tension summary.');
  assert.deepEqual(saved.followUps.tensionPlot.map((e) => [e.question, e.answer]), [[SUGGESTED, ANSWER]]);
});
