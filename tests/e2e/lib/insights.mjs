// Checks of the insights views shared by their end-to-end tests.

/** Waits until the chart `svg` fills its scroll area to the bottom, at least `minHeight` tall, with nothing to scroll. */
export async function waitForChartToFill(app, svg, minHeight) {
  const find = `const svg = document.querySelector(${JSON.stringify(svg)}); const area = svg?.closest('.insights-scroll');`;
  await app.waitFor(`${find} if (!svg) return false; const a = svg.getBoundingClientRect(), b = area.getBoundingClientRect();
    return a.height >= ${minHeight} && Math.abs(a.bottom - b.bottom) <= 2 && area.scrollHeight <= area.clientHeight;`).catch(async (e) => {
    const seen = await app.client.executeScript(`${find} return [svg?.getBoundingClientRect().height, svg?.getBoundingClientRect().bottom, area?.getBoundingClientRect().bottom, area?.scrollHeight, area?.clientHeight]`, []);
    throw new Error(`${e.message}; chart height, bottom, area bottom, scroll and client heights: ${JSON.stringify(seen)}`);
  });
}
