// The chart primitives of the insights views, drawn as plain SVG.
import { type ReactNode, useState } from "react";
import { type Rect, binLabel, fitLabel, formatNumber, monotonePath, paletteColour, ringSegment, squarify, topRoundedBar, truncateLabel } from "../../services/insights/chartGeometry";
import type { LengthBin } from "../../services/insights/statistics";
import { chartSize, useSize } from "./useSize";

export interface ChartItem {
  id: string;
  label: string;
  value: number;
}

export interface Benchmark {
  low: number;
  typical: number;
  high: number;
}

export function BenchmarkBand({ left, width, lowY, highY, typicalY, tooltip }: { left: number; width: number; lowY: number; highY: number; typicalY: number; tooltip: string }) {
  if (!(lowY > highY)) return null;
  return (
    <g className="benchmark-band">
      <rect x={left} y={highY} width={width} height={lowY - highY} fill="var(--color-accent)" opacity={0.08}>
        <title>{tooltip}</title>
      </rect>
      <line x1={left} x2={left + width} y1={typicalY} y2={typicalY} stroke="var(--color-accent)" strokeDasharray="4 3" opacity={0.4} />
      <text x={left + width - 2} y={typicalY - 3} textAnchor="end" fontSize={9} fill="var(--color-accent)">
        Genre
      </text>
    </g>
  );
}

export function BarChart({ items, onClick, height = 200, color = "var(--color-accent)", benchmark }: { items: readonly ChartItem[]; onClick?: (item: ChartItem) => void; height?: number; color?: string; benchmark?: Benchmark | null }) {
  if (items.length === 0) return null;
  const n = items.length;
  const max = Math.max(...items.map((i) => i.value), benchmark?.high ?? 1, 1);
  const barWidth = Math.min(40, Math.max(12, 600 / n - 8));
  const width = n * (barWidth + 8) + 16;
  const area = height - 60;
  const yOf = (v: number) => 20 + area - (v / max) * area;
  return (
    <svg className="bar-chart" viewBox={`0 0 ${width} ${height}`} width="100%" preserveAspectRatio="xMinYMin meet" role="img">
      {benchmark && (
        <BenchmarkBand
          left={0}
          width={width}
          lowY={yOf(benchmark.low)}
          highY={yOf(benchmark.high)}
          typicalY={yOf(benchmark.typical)}
          tooltip={`Genre range: ${formatNumber(benchmark.low)}–${formatNumber(benchmark.high)} (typical: ${formatNumber(benchmark.typical)})`}
        />
      )}
      {items.map((item, i) => {
        const x = 8 + i * (barWidth + 8);
        const h = (item.value / max) * area;
        const labelX = x + barWidth / 2;
        return (
          <g key={item.id} className="bar" data-bar={item.id} style={onClick ? { cursor: "pointer" } : undefined} onClick={onClick ? () => onClick(item) : undefined}>
            <title>{`${item.label}: ${formatNumber(item.value)}`}</title>
            <rect x={x} y={20 + area - h} width={barWidth} height={h} rx={2} fill={color} opacity={0.8} />
            <text x={labelX} y={20 + area - h - 3} textAnchor="middle" fontSize={9} className="bar-value">
              {formatNumber(item.value)}
            </text>
            <text x={labelX} y={20 + area + 12} textAnchor="end" fontSize={9} transform={`rotate(-30 ${labelX} ${20 + area + 12})`} className="bar-label">
              {truncateLabel(item.label)}
            </text>
          </g>
        );
      })}
    </svg>
  );
}

export function Histogram({ distribution, height = 180 }: { distribution: { bins: readonly LengthBin[] }; height?: number }) {
  const { bins } = distribution;
  if (bins.length === 0) return null;
  const maxCount = Math.max(1, ...bins.map((b) => b.count));
  const left = 36;
  const slot = 64;
  const width = left + bins.length * slot + 8;
  const top = 10;
  const area = height - 50;
  const ticks = Array.from({ length: Math.min(maxCount, 5) + 1 }, (_, i) => Math.round((i * maxCount) / Math.min(maxCount, 5)));
  return (
    <svg className="histogram" viewBox={`0 0 ${width} ${height}`} width="100%" preserveAspectRatio="xMinYMin meet" role="img">
      {[...new Set(ticks)].map((t) => (
        <text key={t} x={left - 6} y={top + area - (t / maxCount) * area + 3} textAnchor="end" fontSize={9} className="axis-tick">
          {t}
        </text>
      ))}
      {bins.map((bin, i) => {
        const w = Math.min(48, slot - 8);
        const x = left + i * slot + (slot - w) / 2;
        const h = (bin.count / maxCount) * area;
        return (
          <g key={bin.min} className="histogram-bar">
            <title>{`${formatNumber(bin.min)}–${formatNumber(bin.max)} words\n${bin.count} ${bin.count === 1 ? "scene" : "scenes"}`}</title>
            <path className="grow-in" d={topRoundedBar(x, top + area - h, w, h, 3)} fill="#7c6fcd" opacity={0.8} />
            <text x={left + i * slot + slot / 2} y={top + area + 12} textAnchor="middle" fontSize={9} className="axis-label">
              {binLabel(bin)}
            </text>
          </g>
        );
      })}
      <text x={left + (bins.length * slot) / 2} y={height - 6} textAnchor="middle" fontSize={9} className="axis-title">
        scene length range
      </text>
      <text x={10} y={top + area / 2} textAnchor="middle" fontSize={9} transform={`rotate(-90 10 ${top + area / 2})`} className="axis-title">
        scene count
      </text>
    </svg>
  );
}

export interface DonutSegment extends ChartItem {
  percentage: number;
  color: string;
}

export function DonutChart({ items, size = 200, onClick, colors, centerLabel, centerValue, legendText, tooltipText }: {
  items: readonly ChartItem[];
  size?: number;
  onClick?: (segment: DonutSegment) => void;
  /** Colours by item; the palette otherwise. */
  colors?: readonly string[];
  centerLabel?: string;
  centerValue?: string;
  legendText?: (segment: DonutSegment) => string;
  tooltipText?: (segment: DonutSegment) => string;
}) {
  const [hover, setHover] = useState<{ segment: DonutSegment; x: number; y: number } | null>(null);
  const total = items.reduce((a, b) => a + b.value, 0);
  if (items.length === 0 || total <= 0) return null;
  const outer = size / 2 - 8;
  const inner = 0.55 * outer;
  const c = size / 2;
  let angle = 0;
  const segments = items.map((item, i): DonutSegment & { path: string } => {
    const span = (item.value / total) * Math.PI * 2;
    const path = ringSegment(c, c, outer, inner, angle, angle + span);
    angle += span;
    return { ...item, percentage: Math.round((item.value * 100) / total), color: colors?.[i] ?? paletteColour(i), path };
  });
  return (
    <div className="donut-chart">
      <svg viewBox={`0 0 ${size} ${size}`} width={size} height={size} role="img">
        {segments.map((s) => (
          <path
            key={s.id}
            d={s.path}
            fill={s.color}
            fillRule="evenodd"
            opacity={0.85}
            data-segment={s.id}
            style={onClick ? { cursor: "pointer" } : undefined}
            onMouseMove={(e) => setHover({ segment: s, x: e.clientX, y: e.clientY })}
            onMouseLeave={() => setHover(null)}
            onClick={onClick ? () => onClick(s) : undefined}
          />
        ))}
        <text x={c} y={c} textAnchor="middle" fontSize={18} fontWeight={600} className="donut-total">
          {centerValue ?? formatNumber(total)}
        </text>
        <text x={c} y={c + 16} textAnchor="middle" fontSize={10} className="donut-caption">
          {centerLabel ?? "total"}
        </text>
      </svg>
      <ul className="donut-legend">
        {segments.map((s) => (
          <li key={s.id} onClick={onClick ? () => onClick(s) : undefined} style={onClick ? { cursor: "pointer" } : undefined}>
            <span className="swatch" style={{ background: s.color }} />
            {legendText ? legendText(s) : <>{s.label} <span className="muted">{s.percentage}%</span></>}
          </li>
        ))}
      </ul>
      {hover && (
        <div className="chart-tooltip" style={{ position: "fixed", left: hover.x + 12, top: hover.y - 10 }}>
          <div>
            <span className="swatch" style={{ background: hover.segment.color }} /> {hover.segment.label}
          </div>
          <div>{tooltipText ? tooltipText(hover.segment) : `${formatNumber(hover.segment.value)} (${hover.segment.percentage}%)`}</div>
        </div>
      )}
    </div>
  );
}

export interface StorylineEntry {
  sceneId: string;
  pov: string | null;
  chapterId: string | null;
}

export function StorylineStrip({ sequence, names, height = 28, onClick }: { sequence: readonly StorylineEntry[]; names: ReadonlyMap<string, string>; height?: number; onClick?: (entry: StorylineEntry) => void }) {
  if (sequence.length === 0) return null;
  const n = sequence.length;
  const w = Math.max(4, Math.min(24, 600 / n));
  const width = n * (w + 1) + 8;
  const colours = new Map<string, string>();
  for (const e of sequence) {
    const key = e.pov ?? "(none)";
    if (!colours.has(key)) colours.set(key, paletteColour(colours.size));
  }
  return (
    <svg className="storyline-strip" viewBox={`0 0 ${width} ${height}`} width="100%" preserveAspectRatio="xMinYMin meet" role="img">
      {sequence.map((e, i) => {
        const key = e.pov ?? "(none)";
        return (
          <rect key={e.sceneId} x={4 + i * (w + 1)} y={4} width={w} height={height - 8} fill={colours.get(key)} opacity={0.8} style={onClick ? { cursor: "pointer" } : undefined} onClick={onClick ? () => onClick(e) : undefined}>
            <title>{`Scene ${i + 1}: ${e.pov ? (names.get(e.pov) ?? e.pov) : "(none)"}`}</title>
          </rect>
        );
      })}
    </svg>
  );
}

export interface TreemapItem {
  key: string;
  label: string;
  value: number;
  color: string;
  /** Written under the label in large cells. */
  count: string;
  tooltip: ReactNode;
}

const TREEMAP_W = 600;
const TREEMAP_H = 300;

export function Treemap({ items }: { items: readonly TreemapItem[] }) {
  const [hover, setHover] = useState<{ item: TreemapItem; x: number; y: number } | null>(null);
  if (items.length === 0) return null;
  const rects: Rect[] = squarify(items.map((i) => i.value), TREEMAP_W, TREEMAP_H);
  return (
    <div className="treemap">
      <svg viewBox={`0 0 ${TREEMAP_W} ${TREEMAP_H}`} width="100%" role="img">
        {items.map((item, i) => {
          const r = rects[i]!;
          if (r.w < 4 || r.h < 4) return null;
          const label = fitLabel(item.label, r.w, r.h);
          return (
            <g key={item.key} data-cell={item.key} onMouseMove={(e) => setHover({ item, x: e.clientX, y: e.clientY })} onMouseLeave={() => setHover(null)}>
              <rect x={r.x + 1} y={r.y + 1} width={r.w - 2} height={r.h - 2} rx={3} fill={item.color} opacity={0.85} />
              {label && (
                <text x={r.x + 6} y={r.y + 16} fontSize={11} fill="#fff">
                  {label}
                </text>
              )}
              {r.w > 40 && r.h > 30 && (
                <text x={r.x + 6} y={r.y + 30} fontSize={10} fill="#fff" opacity={0.8}>
                  {item.count}
                </text>
              )}
            </g>
          );
        })}
      </svg>
      {hover && (
        <div className="chart-tooltip" style={{ position: "fixed", left: hover.x + 12, top: hover.y - 10 }}>
          {hover.item.tooltip}
        </div>
      )}
    </div>
  );
}

export interface StackedSeries {
  key: string;
  label: string;
  color: string;
  stroke?: string;
}

/** Smoothed stacked areas drawn at the size of the room they have, at least `minHeight` tall. */
export function StackedAreaChart({ rows, series, xLabel, yLabel, minHeight = 200, tooltip }: {
  rows: readonly ({ x: number } & Record<string, number>)[];
  series: readonly StackedSeries[];
  xLabel: string;
  yLabel: string;
  minHeight?: number;
  tooltip: (row: { x: number } & Record<string, number>) => ReactNode;
}) {
  const [hover, setHover] = useState<number | null>(null);
  const [box, room] = useSize<HTMLDivElement>();
  if (rows.length < 2) return null;
  const { width, height } = chartSize(room, minHeight, { width: 600, height: 240 });
  const left = 32;
  const top = 10;
  const area = height - 40;
  const totals = rows.map((r) => series.reduce((a, s) => a + (r[s.key] ?? 0), 0));
  const max = Math.max(1, ...totals);
  const xOf = (i: number) => left + (i / (rows.length - 1)) * (width - left - 10);
  const yOf = (v: number) => top + area - (v / max) * area;
  const stacks: number[][] = [];
  let base = rows.map(() => 0);
  for (const s of series) {
    const next = rows.map((r, i) => base[i]! + (r[s.key] ?? 0));
    stacks.push(next);
    base = next;
  }
  const tickCount = Math.min(max, 5);
  return (
    <div className="stacked-area" ref={box} style={{ minHeight }}>
      <svg viewBox={`0 0 ${width} ${height}`} width={width} height={height} role="img" onMouseLeave={() => setHover(null)}>
        {Array.from({ length: tickCount + 1 }, (_, i) => Math.round((i * max) / tickCount)).map((t) => (
          <text key={t} x={left - 6} y={yOf(t) + 3} textAnchor="end" fontSize={9} className="axis-tick">
            {t}
          </text>
        ))}
        {series.map((s, k) => {
          const upper = stacks[k]!.map((v, i) => [xOf(i), yOf(v)] as [number, number]);
          const lower = (k === 0 ? rows.map(() => 0) : stacks[k - 1]!).map((v, i) => [xOf(i), yOf(v)] as [number, number]).reverse();
          const d = `${monotonePath(upper)} L ${lower[0]![0]} ${lower[0]![1]} ${monotonePath(lower).replace(/^M [^C]*/, "")} Z`;
          return <path key={s.key} d={d} fill={s.color} opacity={0.6} stroke={s.stroke ?? "none"} strokeWidth={s.stroke ? 1.5 : 0} />;
        })}
        {rows.map((r, i) => (
          <g key={r.x}>
            <rect x={xOf(i) - 6} y={top} width={12} height={area} fill="transparent" onMouseMove={() => setHover(i)} />
            <text x={xOf(i)} y={top + area + 12} textAnchor="middle" fontSize={9} className="axis-tick">
              {r.x}
            </text>
          </g>
        ))}
        <text x={width / 2} y={height - 4} textAnchor="middle" fontSize={9} className="axis-title">
          {xLabel}
        </text>
        <text x={10} y={top + area / 2} textAnchor="middle" fontSize={9} transform={`rotate(-90 10 ${top + area / 2})`} className="axis-title">
          {yLabel}
        </text>
      </svg>
      {hover !== null && <div className="chart-tooltip stacked-tooltip">{tooltip(rows[hover]!)}</div>}
    </div>
  );
}
