// Fetches and caches the artwork of catalogue ornaments, served by the application itself at
// "/ornaments/<id>.svg". Entries are never evicted; concurrent requests for one id share a fetch.
import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";

const cache = new Map<string, string>();
const inFlight = new Map<string, Promise<string | null>>();

/** Catalogue ornaments: vector artwork without inline markup, fetched by id. */
export function isLazyLoadOrnament(ornament: OrnamentDefinition | null | undefined): boolean {
  return ornament?.type === "svg" && !ornament.value;
}

/** The address of a catalogue ornament's artwork; the id goes in as it is. */
export const ornamentArtworkPath = (id: string) => `/ornaments/${id}.svg`;

async function fetchSvg(id: string): Promise<string | null> {
  try {
    const response = await fetch(ornamentArtworkPath(id));
    if (!response.ok) throw new Error(`HTTP ${response.status} for ${ornamentArtworkPath(id)}`);
    const text = await response.text();
    cache.set(id, text);
    return text;
  } catch (error) {
    console.warn(`Failed to load ornament SVG "${id}":`, error);
    return null;
  }
}

/** The ornament's SVG text: inline markup, cached artwork, or a fetch; null when there is none. */
export function loadOrnamentSvg(ornament: OrnamentDefinition | null | undefined): Promise<string | null> {
  if (!ornament || ornament.type !== "svg") return Promise.resolve(null);
  if (ornament.value) return Promise.resolve(ornament.value);
  const cached = cache.get(ornament.id);
  if (cached !== undefined) return Promise.resolve(cached);
  const pending = inFlight.get(ornament.id);
  if (pending) return pending;
  const id = ornament.id;
  const request = fetchSvg(id).finally(() => inFlight.delete(id));
  inFlight.set(id, request);
  return request;
}

/** The cached artwork of an id, or null; for renderers that draw outside the component model. */
export function getCachedSvg(id: string): string | null {
  return cache.get(id) ?? null;
}

/** Empties the cache and the table of fetches in flight (tests only). */
export function resetOrnamentSvgCache(): void {
  cache.clear();
  inFlight.clear();
}
