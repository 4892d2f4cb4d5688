// The chapter's tension per scene as a line graph on a 0–10 scale.

export const GRAPH_WIDTH = 280;
export const GRAPH_HEIGHT = 130;
const PAD = { top: 12, right: 16, bottom: 34, left: 28 };
const PLOT_W = GRAPH_WIDTH - PAD.left - PAD.right;
const PLOT_H = GRAPH_HEIGHT - PAD.top - PAD.bottom;
const GRID = [0, 2, 4, 6, 8, 10];

const clamp = (v: number) => Math.min(10, Math.max(0, v));

/** Where value i of n lies in the graph's coordinate box. */
export function plotPoint(i: number, n: number, value: number): { x: number; y: number } {
  const x = n <= 1 ? PAD.left + PLOT_W / 2 : PAD.left + (i / (n - 1)) * PLOT_W;
  const y = PAD.top + PLOT_H - (PLOT_H * clamp(value)) / 10;
  return { x, y };
}

export function TensionPlotGraph({ plot }: { plot: unknown }) {
  const values = Array.isArray(plot) ? plot.filter((v): v is number => typeof v === "number" && Number.isFinite(v)) : [];
  if (values.length === 0) return <p className="insights-text">No tension data available.</p>;
  const n = values.length;
  const points = values.map((v, i) => plotPoint(i, n, v));
  const bottom = PAD.top + PLOT_H;
  const line = points.map((p) => `${p.x},${p.y}`).join(" ");
  const area = `${points[0]!.x},${bottom} ${line} ${points[n - 1]!.x},${bottom}`;
  const labelled = new Set<number>([0]);
  if (n >= 3) labelled.add(Math.floor((n - 1) / 2));
  if (n >= 2) labelled.add(n - 1);
  return (
    <svg className="tension-graph" viewBox={`0 0 ${GRAPH_WIDTH} ${GRAPH_HEIGHT}`} role="img" aria-label="Tension plot">
      {GRID.map((g) => {
        const y = PAD.top + PLOT_H - (PLOT_H * g) / 10;
        return (
          <g key={g}>
            <line className="grid" x1={PAD.left} x2={PAD.left + PLOT_W} y1={y} y2={y} />
            <text className="axis-label" x={PAD.left - 6} y={y + 3} textAnchor="end">
              {g}
            </text>
          </g>
        );
      })}
      <polygon className="area" points={area} />
      {n > 1 && <polyline className="line" points={line} />}
      {points.map((p, i) => (
        <circle key={i} className="dot" cx={p.x} cy={p.y} r={3} data-index={i}>
          <title>{`Scene ${i + 1}: ${values[i]}/10`}</title>
        </circle>
      ))}
      {[...labelled].map((i) => (
        <text key={i} className="axis-label scene-number" x={points[i]!.x} y={bottom + 12} textAnchor="middle">
          {i + 1}
        </text>
      ))}
      <text className="axis-label" x={PAD.left + PLOT_W / 2} y={GRAPH_HEIGHT - 4} textAnchor="middle">
        SCENE
      </text>
    </svg>
  );
}
