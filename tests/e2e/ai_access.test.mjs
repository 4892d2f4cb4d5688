// A novelist without a Proselane account, in the real window: proofreading lists nothing before an
// AI style analysis, shows its "Proofread Scene" button, and at its click says in words what the
// AI style check needs, with a way to sign in or set a key; the chat keeps its "needs an
// account" answer across a switch of views and closes with the project; the blurbs without
// synopses show only their analysis recommendation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { appDataDir, launch, makeSandbox, menu, writeChapterProject } from './lib/app.mjs';
import { pressKeys, typeKeys } from './lib/keys.mjs';

const ELEMENT = 'element-6066-11e4-a23a-4a52-b6e1bd5b26c3';
const elementId = (found) => found[ELEMENT] ?? Object.values(found)[0];
const QUESTION = 'Who carries my story';

let app;
const sandbox = makeSandbox('ai-access');
const dir = path.join(sandbox.dir, 'books', 'harbour');

before(async () => {
  writeChapterProject(dir, {
    id: 'p-harbour',
    title: 'Harbour',
    chapter: { id: 'c1', dir: '001-arrival', title: 'Arrival' },
    scenes: [['s1', '001--dawn.md', 'Dawn', 'She walked to teh harbour and and waited there for the boat. The rain came down over the grey water.']],
  });
  // A writer past the getting-started card (it would lie over the chat's input); no account, no key.
  mkdirSync(appDataDir(sandbox), { recursive: true });
  writeFileSync(path.join(appDataDir(sandbox), 'proselane-settings.json'), JSON.stringify({ onboarding: { isFirstRun: false, onboardingDismissed: true, celebrationDismissed: true, isActivated: true } }));
  app = await launch('ai-access', { PROSELANE_TEST_HOOKS: '1' }, { sandbox });
  await app.waitFor(`return !!window.__proselane?.editor && !!document.querySelector('.app')`);
  appendFileSync(sandbox.env.PROSELANE_TEST_DIALOGS, `${dir}\n`);
  await menu(app, 'open_project');
  await app.waitFor(`return window.__proselane.editor.getState().activeSceneId === 's1'`);
});
after(async () => {
  await app?.close();
});

/** The first enabled button inside `scope` whose text, title or label is `text`, once there. */
function findButton(a, text, scope = 'body', timeoutMs = 10000) {
  return a.waitFor(
    `const t = ${JSON.stringify(text)};
     return [...document.querySelectorAll(${JSON.stringify(`${scope} button`)})].find((el) => !el.disabled && (el.textContent.trim() === t || el.title === t || el.getAttribute('aria-label') === t)) ?? null`,
    timeoutMs,
  );
}

/** Clicks it as a person would: a pointer click of the WebDriver on the element. */
async function click(a, text, scope) {
  await a.client.elementClick(elementId(await findButton(a, text, scope)));
}

async function closeSettings(a) {
  await a.client.elementClick(elementId(await a.client.findElement('css selector', '.settings-modal .dialog-header [aria-label=Close]')));
  await a.waitFor(`return !document.querySelector('.settings-modal[open]')`, 10000).catch(async (e) => {
    await a.screenshot('ai-access-settings.png');
    throw e;
  });
}

const textOf = (a, selector) => a.client.executeScript(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`, []);

test('proofreading without an account lists nothing before an AI style analysis, and its button says what that needs', async () => {
  await app.waitFor(`return window.__proselane.spellCheck.getState().ready`, 30000);
  await app.waitFor(`return !!document.querySelector('.spelling-marker')`);
  await click(app, 'Proofread: Off');

  // The local grammar check has run and found the repeated word; the panel lists no group until a
  // style analysis has completed, and the spelling layer waits for it as well.
  await app.waitFor(`const p = window.__proselane.proofread.getState(); return p.grammarLastAnalyzedAt !== null && p.grammarIssues.some((i) => /\\band\\b/i.test(i.span))`);
  assert.equal(await textOf(app, '.proofread-status'), 'Proofreading...');
  assert.equal(await app.client.executeScript(`return window.__proselane.proofread.getState().spellingIssues.length`, []), 0);
  assert.equal(await app.client.executeScript(`return document.querySelectorAll('[data-proofread-card], .proofread-group, .proofread-count, .proofread-clean').length`, []), 0);
  // The editor underlines every issue of the merged list while the panel is open: the grammar one.
  await app.waitFor(`return [...document.querySelectorAll('.ProseMirror .proofread-marker')].map((m) => m.textContent).join('|') === 'and and'`);

  // Only the AI part needs an account: its button stands, and a click says what it needs, with
  // the ways forward.
  assert.equal(await textOf(app, '.proofread-panel .ai-access-notice p'), null);
  await click(app, 'Proofread Scene', '.proofread-panel');
  await app.waitFor(`return !!document.querySelector('.proofread-panel .ai-access-notice p')`);
  const notice = await textOf(app, '.proofread-panel .ai-access-notice p');
  assert.match(notice ?? '', /^The AI style check needs a Proselane account: sign in to use it, or add your own AI provider key/);
  await app.screenshot('ai-access-proofread.png');
  await click(app, 'Sign in', '.proofread-panel');
  await app.waitForText('Welcome');
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.auth-screen')`);
  await click(app, 'AI Settings', '.proofread-panel');
  await app.waitForText('AI Configuration', 'h3');
  await closeSettings(app);
  await click(app, 'Proofread: On');
  await app.waitFor(`return !document.querySelector('.proofread-panel')`);
});

const answered = `return !!document.querySelector('.chat-message-user') && /^AI Chat needs a Proselane account: sign in to use it/.test(document.querySelector('.ai-chat-error')?.textContent ?? '')`;

/** The chat panel, opened from the rail unless it is open. */
async function openChat(a) {
  if (!(await a.client.executeScript(`return !!document.querySelector('.ai-chat-panel')`, []))) await click(a, 'AI Chat', '.icon-rail');
  await a.waitFor(`return !!document.querySelector('.ai-chat-panel textarea')`);
}

test('the chat keeps its "needs an account" answer, with the way forward, across a switch of views', async () => {
  await openChat(app);
  await app.client.elementClick(elementId(await app.client.findElement('css selector', '.ai-chat-panel textarea')));
  typeKeys(app, QUESTION);
  await app.waitFor(`return document.querySelector('.ai-chat-panel textarea').value === ${JSON.stringify(QUESTION)}`);
  pressKeys(app, 'Return');
  await app.waitFor(answered);

  // Another view, and back: the question keeps its answer and the way forward.
  for (const [rail, heading] of [['Marketing', 'Marketing Blurbs'], ['Manuscript', null]]) {
    await click(app, rail, '.icon-rail');
    if (heading) await app.waitForText(heading, 'h2');
    else await app.waitFor(`return window.__proselane.editor.getState().activeView === 'write'`);
    await app.waitFor(`return !!document.querySelector('.ai-chat-panel')`);
    await app.waitFor(answered, 5000).catch(async (e) => {
      const chat = await app.client.executeScript(`const c = window.__proselane.chat?.getState(); if (!c) return "(not exposed)"; return JSON.stringify({ active: c.activeConversationId, errors: c.sendErrors, running: c.runningConversationId, n: c.conversations.length })`, []);
      throw new Error(`${e.message}; in ${rail} the chat shows: ${await textOf(app, '.ai-chat-panel')}; store: ${chat}`);
    });
    assert.equal(await textOf(app, '.chat-message-user .chat-message-content'), QUESTION);
    await findButton(app, 'Sign in', '.ai-chat-error');
  }
  await click(app, 'Sign in', '.ai-chat-error');
  await app.waitForText('Welcome');
  pressKeys(app, 'Escape');
  await app.waitFor(`return !document.querySelector('.auth-screen')`);
});

test('without synopses the blurbs show only their header and the analysis recommendation, with no access notice', async () => {
  await click(app, 'Marketing', '.icon-rail');
  await app.waitForText('Marketing Blurbs', 'h2');
  const warning = await textOf(app, '.marketing-warning');
  assert.match(warning ?? '', /^Analysis recommended/);
  assert.equal(await app.client.executeScript(`return document.querySelectorAll('.marketing-panel .ai-access-notice, .marketing-warning button, .marketing-panel textarea, .marketing-panel input').length`, []), 0);
  await app.screenshot('ai-access-blurbs.png');
  await click(app, 'Manuscript', '.icon-rail');
  await app.waitFor(`return window.__proselane.editor.getState().activeView === 'write'`);
});

test('Close Project closes the chat: the start screen has none', async () => {
  await openChat(app);
  await menu(app, 'close_project');
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === null && !document.querySelector('.icon-rail')`);
  await app.waitFor(`return !document.querySelector('.ai-chat-panel')`, 5000).catch(async (e) => {
    throw new Error(`${e.message}; the AI Chat panel is still open on the start screen`);
  });
});
