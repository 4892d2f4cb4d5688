// The dominant cadence pattern of a waveform: least-squares slope, variance and the extremes.

export const PATTERN_LABELS: Record<string, string> = { rise: "Rise", fall: "Fall", plateau: "Plateau", oscillation: "Oscillation", peak: "Peak", valley: "Valley" };

export function dominantPattern(points: readonly { intensity?: number | null }[]): { key: string; label: string } | null {
  const v = points.map((p) => p.intensity).filter((x): x is number => typeof x === "number");
  const n = v.length;
  if (n < 2) return null;
  const mean = v.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  let variance = 0;
  for (let i = 0; i < n; i++) {
    const x = i - (n - 1) / 2;
    num += x * (v[i]! - mean);
    den += x * x;
    variance += (v[i]! - mean) ** 2;
  }
  const slope = den === 0 ? 0 : num / den;
  variance /= n;
  const maxIdx = v.indexOf(Math.max(...v));
  const minIdx = v.indexOf(Math.min(...v));
  const edge = 0.2 * n;
  const level = -0.01 < slope && slope < 0.01;
  let key: string;
  if (maxIdx > edge && maxIdx < n - edge && level) key = "peak";
  else if (minIdx > edge && minIdx < n - edge && level) key = "valley";
  else if (Math.abs(slope) < 0.005) key = variance > 0.02 ? "oscillation" : "plateau";
  else key = slope > 0 ? "rise" : "fall";
  return { key, label: PATTERN_LABELS[key]! };
}
