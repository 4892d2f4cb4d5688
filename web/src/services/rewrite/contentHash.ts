// The hash that tells whether a cached AI result still matches its scene. The product is taken
// in double precision and rounded before the reduction, as stored caches expect.

export function contentHash(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = (hash * 16777619) >>> 0;
  }
  return hash.toString(36);
}
