// Chooses what the reference pane shows: a scene, character, location or notebook item.
import { formatCount } from "../../utils/wordCount";
import { X } from "lucide-react";
import { type ReactNode, useCallback, useRef, useState } from "react";
import { useLabels } from "../../hooks/useLabels";
import { useEditorStore } from "../../stores/editorStore";
import { useCharacterStore } from "../../stores/characterStore";
import { useLocationStore } from "../../stores/locationStore";
import { REF_TYPE, type RefType, useSplitPaneStore } from "../../stores/splitPaneStore";
import { useDismiss } from "../inspector/useDismiss";
import { useNotebookItems } from "./notebookSource";
import { type CharacterView, sceneGroups, text } from "./referenceModel";

const TABS: { type: RefType; label: string; empty: string }[] = [
  { type: REF_TYPE.SCENE, label: "Scenes", empty: "No scenes found" },
  { type: REF_TYPE.CHARACTER, label: "Characters", empty: "No characters found" },
  { type: REF_TYPE.LOCATION, label: "Locations", empty: "No locations found" },
  { type: REF_TYPE.NOTEBOOK, label: "Notebook", empty: "No notebook items found" },
];

const has = (value: unknown, q: string) => typeof value === "string" && value.toLowerCase().includes(q);

export function ReferenceContentPicker({ onClose }: { onClose(): void }) {
  const [tab, setTab] = useState<RefType>(REF_TYPE.SCENE);
  const [query, setQuery] = useState("");
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => onClose(), [onClose]);
  useDismiss(ref, true, close);
  const scenes = useEditorStore((s) => s.scenes);
  const chapters = useEditorStore((s) => s.chapters);
  const characters: readonly CharacterView[] = useCharacterStore((s) => s.characters);
  const locations = useLocationStore((s) => s.locations);
  const notebook = useNotebookItems();
  const labels = useLabels();
  const q = query.toLowerCase();

  const choose = (type: RefType, id: string) => {
    useSplitPaneStore.getState().setReferenceTarget({ type, id });
    onClose();
  };
  const entry = (type: RefType, id: string, main: string, detail?: string | null) => (
    <button key={id} type="button" className="picker-entry" onClick={() => choose(type, id)}>
      <span className="picker-entry-main">{main}</span>
      {detail && <span className="picker-entry-detail">{detail}</span>}
    </button>
  );

  let entries: ReactNode[] = [];
  if (tab === REF_TYPE.SCENE) {
    entries = sceneGroups({ scenes, chapters }, labels, q).map((g) => (
      <div key={g.chapterId} className="picker-group">
        <div className="picker-group-label">{g.label}</div>
        {g.scenes.map((s) => entry(REF_TYPE.SCENE, s.id, s.title || "Untitled scene", `${formatCount(s.wordCount)} words`))}
      </div>
    ));
  } else if (tab === REF_TYPE.CHARACTER) {
    entries = characters
      .filter((c) => has(c.name, q) || has(c.role, q))
      .map((c) => entry(REF_TYPE.CHARACTER, c.id, c.name, text(c.role)));
  } else if (tab === REF_TYPE.LOCATION) {
    entries = locations.filter((l) => has(l.name, q)).map((l) => entry(REF_TYPE.LOCATION, l.id, l.name));
  } else {
    entries = notebook
      .filter((n) => has(n.title, q) || (n.tags ?? []).some((t) => has(t, q)))
      .map((n) => entry(REF_TYPE.NOTEBOOK, n.id, text(n.title) ?? "Untitled note", (n.tags ?? []).map((t) => `#${t}`).join(" ")));
  }

  return (
    <div
      className="reference-picker"
      ref={ref}
      role="dialog"
      aria-label="Choose reference content"
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onClose();
        }
      }}
    >
      <div className="picker-search">
        <input autoFocus placeholder="Search..." value={query} onChange={(e) => setQuery(e.target.value)} />
        {query !== "" && (
          <button type="button" title="Clear search" onClick={() => setQuery("")}>
            <X size={12} />
          </button>
        )}
      </div>
      <div className="picker-tabs" role="tablist">
        {TABS.map((t) => (
          <button key={t.type} type="button" role="tab" aria-selected={tab === t.type} className="picker-tab" onClick={() => setTab(t.type)}>
            {t.label}
          </button>
        ))}
      </div>
      <div className="picker-entries">
        {entries.length === 0 ? <div className="picker-empty">{TABS.find((t) => t.type === tab)!.empty}</div> : entries}
      </div>
    </div>
  );
}
