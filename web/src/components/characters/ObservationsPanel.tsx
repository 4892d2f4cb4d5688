// The observations of the character analysis, one toggle per category that has entries.
import { useState } from "react";

export const OBSERVATION_CATEGORIES: [string, string][] = [
  ["physical_traits", "Physical Traits"],
  ["voice_and_mannerisms", "Voice & Mannerisms"],
  ["emotional_tendencies", "Emotional Tendencies"],
  ["behavioral_patterns", "Behavioral Patterns"],
  ["social_presence", "Social Presence"],
  ["relationship_cues", "Relationship Cues"],
  ["contradictions", "Contradictions"],
];

/** Literal "\uXXXX" escapes shown as the characters they encode. */
export const unescapeUnicode = (text: string): string => text.replace(/\\u([0-9a-fA-F]{4})/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));

type Entry = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? unescapeUnicode(v) : "");

export function ObservationsPanel({ observations }: { observations: Record<string, unknown> | null }) {
  const [open, setOpen] = useState<Set<string>>(new Set());
  const categories = OBSERVATION_CATEGORIES.map(([id, label]) => {
    const list = observations?.[id];
    return { id, label, entries: (Array.isArray(list) ? list : []).filter((e): e is Entry => typeof e === "object" && e !== null) };
  }).filter((c) => c.entries.length > 0);
  if (categories.length === 0) return <p className="sb-muted">No observations available. This character may not appear in enough analyzed scenes.</p>;
  const toggle = (id: string) => {
    const next = new Set(open);
    if (!next.delete(id)) next.add(id);
    setOpen(next);
  };
  return (
    <div className="sb-observations">
      {categories.map((c) => (
        <div key={c.id}>
          <button type="button" className="sb-observation-toggle" aria-expanded={open.has(c.id)} onClick={() => toggle(c.id)}>
            {c.label} <span className="sb-badge">{c.entries.length}</span>
          </button>
          {open.has(c.id)
            ? c.entries.map((e, i) => {
                const confidence = str(e.confidence);
                return (
                  <div key={i} className="sb-observation-entry">
                    <strong>{str(c.id === "contradictions" ? e.description : e.trait)}</strong>
                    {c.id === "relationship_cues" && e.related_character ? <span> → {str(e.related_character)}</span> : null}
                    {e.evidence ? <div className="sb-evidence">“{str(e.evidence)}”</div> : null}
                    {confidence ? <span className={`sb-confidence sb-confidence-${confidence}`}>{confidence.toUpperCase()}</span> : null}
                  </div>
                );
              })
            : null}
        </div>
      ))}
    </div>
  );
}
