// Book design in the real window: a style change is saved with the project and is there
// again after a restart.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { chooseFolder, inPage, launch, makeSandbox, pointerClick } from './lib/app.mjs';

let app;
after(async () => { await app?.close(); });

const sandbox = makeSandbox('design');
const container = path.join(sandbox.dir, 'books');
mkdirSync(container, { recursive: true });
const projectDir = path.join(container, 'harbour');

test('a paragraph font size survives a save and a restart', async () => {
  app = await launch('design', {}, { sandbox });
  await app.waitForText('Welcome to Proselane', 'h1');
  await chooseFolder(app, container);
  const created = await inPage(app, `async (s) => s.persistence.getState().createProject('Harbour', ${JSON.stringify(projectDir)})`);
  assert.equal(created, true);
  await inPage(app, `async (s) => {
    s.style.getState().setOverride('paragraph', 'typography', 'fontSize', '13pt');
    await s.persistence.getState().saveProject();
    s.onboarding.getState().dismissOnboarding();
  }`);
  const json = JSON.parse(readFileSync(path.join(projectDir, 'project.json'), 'utf8'));
  // Overrides are kept per template.
  assert.equal(json.settings.styleOverrides['builtin-classic'].paragraph.typography.fontSize, '13pt');
  await app.quit();

  app = await launch('design', {}, { sandbox });
  await app.waitForText('Harbour', '.recent-project-title');
  await pointerClick(app, `document.querySelector('.recent-project-open')`);
  await app.waitFor(`return window.__proselane.persistence.getState().projectHandle === ${JSON.stringify(projectDir)}`);
  const size = await app.waitFor(`const s = window.__proselane.style.getState();
    const v = s.resolveValue('paragraph', 'typography', 'fontSize');
    return v === '13pt' ? v : null;`);
  assert.equal(size, '13pt');
});
