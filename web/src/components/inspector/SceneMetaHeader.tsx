// The editing controls of the scene inspector: title inputs and the metadata chips.
// Every control reads the records it is given and writes through the editor store.
import { Check, ChevronDown, Eye, EyeOff, MapPin, Sparkles, Tag, User, X } from "lucide-react";
import { type ReactNode, useCallback, useRef, useState } from "react";
import { CHAPTER_TYPES, CHAPTER_TYPE_LABELS } from "../../services/import/labels/chapterLabels";
import type { ChapterRecord, PartRecord, SceneRecord } from "../../services/project/manuscript";
import { PURPOSE_TAGS } from "../../services/project/sceneFiles";
import { useEditorStore } from "../../stores/editorStore";
import { CommitInput } from "./CommitInput";
import { addLocation } from "./locations";
import { matchClass } from "./metaSearch";
import { useDismiss } from "./useDismiss";

const store = () => useEditorStore.getState();
const cx = (...names: (string | false | null | undefined)[]) => names.filter(Boolean).join(" ");
const trimmedOrNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());

export interface NamedRecord {
  id: string;
  name: string;
}

export type HeaderChipField = "location" | "date" | "timeline";

/** "chapter" reads as the project's chapter word, the other types by their names. */
export function chapterTypeLabel(chapterType: string | null | undefined, chapterWord: string): string {
  if (!chapterType || chapterType === "chapter") return chapterWord;
  return Object.hasOwn(CHAPTER_TYPE_LABELS, chapterType) ? CHAPTER_TYPE_LABELS[chapterType]! : chapterType;
}

/** "rising_action" → "Rising Action" */
export function formatPurposeTag(tag: string): string {
  return tag.replace(/_/g, " ").replace(/(^|\s)(\S)/g, (_m, space: string, first: string) => space + first.toUpperCase());
}

/** A title input with a label shown while it holds text. */
function LabelledInput(props: {
  label: string;
  placeholder: string;
  value: string;
  onCommit(text: string): void;
  className?: string;
  marked: string;
}) {
  const [text, setText] = useState(props.value);
  return (
    <div className={cx("meta-field", "meta-title-field", props.marked, props.className)}>
      {text !== "" && <label className="meta-label">{props.label}</label>}
      <CommitInput
        className="meta-input"
        aria-label={props.label.replace(/:$/, "")}
        placeholder={props.placeholder}
        value={props.value}
        onTextChange={setText}
        onCommit={props.onCommit}
      />
    </div>
  );
}

// ---- chapter and part ----

export function ChapterTypeSelector({ chapter, chapterWord }: { chapter: ChapterRecord; chapterWord: string }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(ref, open, close);
  const current = chapter.chapterType || "chapter";
  return (
    <div className="meta-field meta-dropdown-host" ref={ref}>
      <button type="button" className="meta-chip" onClick={() => setOpen(!open)} aria-expanded={open}>
        <span className="meta-label">Type:</span> {chapterTypeLabel(current, chapterWord)}
        <ChevronDown size={12} />
      </button>
      {open && (
        <div className="meta-dropdown" role="listbox">
          {CHAPTER_TYPES.map((type) => (
            <button
              key={type}
              type="button"
              role="option"
              aria-selected={type === current}
              className="meta-option"
              onClick={() => {
                if (type !== current) store().updateChapter(chapter.id, { chapterType: type });
                setOpen(false);
              }}
            >
              <span className="meta-check">{type === current && <Check size={12} />}</span>
              {chapterTypeLabel(type, chapterWord)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function ChapterTitleInput({ chapter, chapterWord, pattern }: { chapter: ChapterRecord; chapterWord: string; pattern: RegExp | null }) {
  const stored = chapter.title ?? "";
  return (
    <LabelledInput
      label="Title:"
      placeholder={`${chapterTypeLabel(chapter.chapterType, chapterWord)} title`}
      value={stored}
      marked={matchClass(pattern, stored)}
      onCommit={(text) => {
        if (text !== stored) store().updateChapter(chapter.id, { title: text });
      }}
    />
  );
}

export function ChapterSubtitleInput({ scene }: { scene: SceneRecord }) {
  const stored = scene.chapterSubtitle ?? null;
  return (
    <LabelledInput
      label="Subtitle:"
      placeholder="Subtitle"
      value={stored ?? ""}
      marked=""
      onCommit={(text) => {
        const next = trimmedOrNull(text);
        if (next !== stored) store().updateScene(scene.id, { chapterSubtitle: next });
      }}
    />
  );
}

export function PartTitleInput({ part, partWord, pattern }: { part: PartRecord; partWord: string; pattern: RegExp | null }) {
  const stored = part.title ?? "";
  return (
    <LabelledInput
      label={`${partWord}:`}
      placeholder={`${partWord} title`}
      value={stored}
      marked={matchClass(pattern, stored)}
      onCommit={(text) => {
        const next = text.trim();
        if (next !== stored) store().updatePart(part.id, { title: next });
      }}
    />
  );
}

// ---- scene ----

export function SceneTitleInput({ scene, sceneWord, pattern, dimmed }: { scene: SceneRecord; sceneWord: string; pattern: RegExp | null; dimmed?: boolean }) {
  const stored = scene.title ?? "";
  return (
    <LabelledInput
      label={`${sceneWord}:`}
      placeholder={`Enter ${sceneWord} title`}
      value={stored}
      marked={matchClass(pattern, stored)}
      className={dimmed ? "meta-hidden-field" : undefined}
      onCommit={(text) => {
        if (text !== stored) store().updateScene(scene.id, { title: text });
      }}
    />
  );
}

/** Whether the scene leaves the field out of its printed header. */
export const isHiddenFromHeader = (scene: SceneRecord, field: string): boolean => scene.headerVisibility?.[field] === false;

export function HeaderVisibilityToggle({ scene, field }: { scene: SceneRecord; field: HeaderChipField }) {
  const hidden = isHiddenFromHeader(scene, field);
  const toggle = () => {
    const next: Record<string, unknown> = { ...(scene.headerVisibility ?? {}) };
    if (hidden) delete next[field];
    else next[field] = false;
    store().updateScene(scene.id, { headerVisibility: Object.keys(next).length === 0 ? null : next });
  };
  return (
    <button type="button" className="meta-eye" title={hidden ? "Show in scene header" : "Hide from scene header"} onClick={toggle}>
      {hidden ? <EyeOff size={12} /> : <Eye size={12} />}
    </button>
  );
}

const InferredMark = () => (
  <span className="meta-inferred" title="AI-inferred">
    <Sparkles size={11} />
  </span>
);

function ClearButton({ title, onClick }: { title: string; onClick(): void }) {
  return (
    <button
      type="button"
      className="meta-clear"
      title={title}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
    >
      <X size={11} />
    </button>
  );
}

/** A chip with a list that closes on a choice or a press outside. */
function useDropdown(onClose?: () => void) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const closed = useRef(onClose);
  closed.current = onClose;
  const close = useCallback(() => {
    setOpen(false);
    closed.current?.();
  }, []);
  useDismiss(ref, open, close);
  return { open, setOpen, close, ref };
}

/** A "+ …" line of a list that turns into a text field; blur or Enter hands over the text, Escape leaves it. */
function AddLine({ label, placeholder, onAdd }: { label: string; placeholder: string; onAdd(text: string): void }) {
  const [adding, setAdding] = useState(false);
  if (!adding) {
    return (
      <button type="button" className="meta-option meta-add" onClick={() => setAdding(true)}>
        {label}
      </button>
    );
  }
  return (
    <CommitInput
      className="meta-input meta-add-input"
      autoFocus
      placeholder={placeholder}
      value=""
      onAbandon={() => setAdding(false)}
      onCommit={(text) => {
        setAdding(false);
        if (text.trim() !== "") onAdd(text.trim());
      }}
    />
  );
}

export function LocationChip(props: {
  scene: SceneRecord;
  inheritedLocationId: string | null;
  locations: readonly NamedRecord[];
  pattern: RegExp | null;
  dimmed?: boolean;
}) {
  const { scene, locations, pattern } = props;
  const dd = useDropdown();
  const nameOf = (id: string | null) => (id ? locations.find((l) => l.id === id)?.name : undefined);
  const own = scene.locationId ? scene.locationId : null;
  const ownName = nameOf(own);
  const inheritedName = own ? undefined : nameOf(props.inheritedLocationId);
  const inferred = !!own && !!scene.inferredLocation && !!ownName && scene.inferredLocation.toLowerCase() === ownName.toLowerCase();
  const choose = (id: string) => {
    if (id !== scene.locationId) store().updateScene(scene.id, { locationId: id });
    dd.close();
  };
  return (
    <div className={cx("meta-field meta-dropdown-host", matchClass(pattern, ownName), props.dimmed && "meta-hidden-field")} ref={dd.ref}>
      <button type="button" className={cx("meta-chip", own ? "meta-chip-set" : "")} onClick={() => dd.setOpen(!dd.open)} aria-expanded={dd.open}>
        <MapPin size={12} />
        {own ? (
          <>
            <span className="meta-label">Location:</span> {ownName ?? ""}
            {inferred && <InferredMark />}
          </>
        ) : inheritedName ? (
          <>
            <span className="meta-label">Location:</span> <span className="meta-inherited">{inheritedName}</span>
          </>
        ) : (
          <span className="meta-placeholder">Location</span>
        )}
      </button>
      {own && <ClearButton title="Clear location" onClick={() => store().updateScene(scene.id, { locationId: null })} />}
      {dd.open && (
        <div className="meta-dropdown" role="listbox">
          {locations.map((l) => (
            <button key={l.id} type="button" role="option" aria-selected={l.id === own} className="meta-option" onClick={() => choose(l.id)}>
              <span className="meta-check">{l.id === own && <Check size={12} />}</span>
              {l.name}
            </button>
          ))}
          <AddLine label="+ New location" placeholder="Location name" onAdd={(name) => choose(addLocation(name))} />
        </div>
      )}
    </div>
  );
}

const TIMELINE_FIELDS = {
  date: { label: "Date", key: "timelineDate", inferredKey: "inferredDate" },
  timeline: { label: "Timeline", key: "timelineLabel", inferredKey: "inferredTimelinePosition" },
} as const;

export function TimelineChip(props: { scene: SceneRecord; field: "date" | "timeline"; inherited: string | null; pattern: RegExp | null; dimmed?: boolean }) {
  const { scene, field, pattern } = props;
  const { label, key, inferredKey } = TIMELINE_FIELDS[field];
  const [editing, setEditing] = useState(false);
  const own = scene[key] ? scene[key] : null;
  const shown = own ?? props.inherited;
  const inferred = !!own && !!scene[inferredKey] && scene[inferredKey] === own;
  const finish = (text: string) => {
    setEditing(false);
    const next = trimmedOrNull(text);
    if (next !== (scene[key] ?? null)) store().updateScene(scene.id, { [key]: next });
  };
  let body: ReactNode;
  if (editing) {
    body = (
      <CommitInput
        className="meta-input"
        aria-label={label}
        autoFocus
        onFocus={(e) => e.currentTarget.select()}
        placeholder={props.inherited ?? label}
        value={own ?? ""}
        onCommit={finish}
        onAbandon={() => setEditing(false)}
      />
    );
  } else if (shown) {
    body = (
      <>
        <span className="meta-label">{label}:</span>{" "}
        <button type="button" className={cx("meta-value", own ? "" : "meta-inherited")} onClick={() => setEditing(true)}>
          {shown}
        </button>
        {inferred && <InferredMark />}
        {own && <ClearButton title={`Clear ${label.toLowerCase()}`} onClick={() => store().updateScene(scene.id, { [key]: null })} />}
      </>
    );
  } else {
    body = (
      <button type="button" className="meta-value meta-placeholder" onClick={() => setEditing(true)}>
        {label}
      </button>
    );
  }
  return (
    <div className={cx("meta-field meta-chip", own && "meta-chip-set", matchClass(pattern, own), props.dimmed && "meta-hidden-field")} data-field={field}>
      {body}
    </div>
  );
}

// ---- characters and tags ----

export function PovChip({ scene, characters, pattern }: { scene: SceneRecord; characters: readonly NamedRecord[]; pattern: RegExp | null }) {
  const [filter, setFilter] = useState("");
  const dd = useDropdown(() => setFilter(""));
  const closeList = dd.close;
  const pov = scene.pov || null;
  const name = pov ? characters.find((c) => c.id === pov)?.name : undefined;
  const needle = filter.toLowerCase();
  const shown = characters.filter((c) => c.name.toLowerCase().includes(needle));
  return (
    <div className={cx("meta-field meta-dropdown-host", matchClass(pattern, name))} ref={dd.ref}>
      <button type="button" className={cx("meta-chip", pov && "meta-chip-set")} onClick={() => (dd.open ? closeList() : dd.setOpen(true))} aria-expanded={dd.open}>
        <User size={12} />
        {name ? `POV: ${name}` : "POV"}
      </button>
      {pov && <ClearButton title="Clear POV" onClick={() => store().updateScene(scene.id, { pov: null })} />}
      {dd.open && (
        <div className="meta-dropdown" role="listbox">
          <input
            className="meta-input meta-filter"
            autoFocus
            placeholder="Filter characters..."
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Escape") {
                e.preventDefault();
                e.stopPropagation();
                closeList();
              }
            }}
          />
          {characters.length === 0 ? (
            <div className="meta-empty">No characters defined</div>
          ) : shown.length === 0 ? (
            <div className="meta-empty">No matches</div>
          ) : (
            shown.map((c) => (
              <button
                key={c.id}
                type="button"
                role="option"
                aria-selected={c.id === pov}
                className="meta-option"
                onClick={() => {
                  if (c.id !== pov) store().updateScene(scene.id, { pov: c.id });
                  closeList();
                }}
              >
                <span className="meta-check">{c.id === pov && <Check size={12} />}</span>
                {c.name}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}

export function ReadOnlyCharacters({ scene, characters }: { scene: SceneRecord; characters: readonly NamedRecord[] }) {
  const names = (scene.characters ?? []).map((id) => characters.find((c) => c.id === id)?.name).filter((n): n is string => !!n);
  return (
    <div className="meta-field meta-characters">
      {names.length === 0 ? (
        <span className="meta-placeholder">Characters detected on import or AI analysis</span>
      ) : (
        names.map((n, i) => (
          <span key={`${n}-${i}`} className="meta-tag">
            {n}
          </span>
        ))
      )}
    </div>
  );
}

export function PurposeChip({ scene, pattern }: { scene: SceneRecord; pattern: RegExp | null }) {
  const dd = useDropdown();
  const tags = scene.purpose ?? [];
  const predefined: readonly string[] = PURPOSE_TAGS;
  const own = tags.filter((t) => !predefined.includes(t));
  const write = (next: string[]) => store().updateScene(scene.id, { purpose: next });
  const toggle = (tag: string) => write(tags.includes(tag) ? tags.filter((t) => t !== tag) : [...tags, tag]);
  const option = (tag: string) => (
    <button key={tag} type="button" role="option" aria-selected={tags.includes(tag)} className="meta-option" onClick={() => toggle(tag)}>
      <span className="meta-check">{tags.includes(tag) && <Check size={12} />}</span>
      {formatPurposeTag(tag)}
    </button>
  );
  return (
    <div className={cx("meta-field meta-dropdown-host", matchClass(pattern, ...tags))} ref={dd.ref}>
      <button type="button" className={cx("meta-chip", tags.length > 0 && "meta-chip-set")} onClick={() => dd.setOpen(!dd.open)} aria-expanded={dd.open}>
        <Tag size={12} />
        {tags.length > 0 ? (
          <>
            <span className="meta-label">Purpose:</span> {tags.map(formatPurposeTag).join(", ")}
          </>
        ) : (
          "Purpose"
        )}
      </button>
      {tags.length > 0 && <ClearButton title="Clear all purposes" onClick={() => write([])} />}
      {dd.open && (
        <div className="meta-dropdown" role="listbox">
          {predefined.map(option)}
          {own.length > 0 && <div role="separator" className="meta-divider" />}
          {own.map(option)}
          <div role="separator" className="meta-divider" />
          <AddLine
            label="+ Custom tag"
            placeholder="Custom tag..."
            onAdd={(tag) => {
              const current = useEditorStore.getState().scenes.find((s) => s.id === scene.id)?.purpose ?? [];
              if (!current.includes(tag)) write([...current, tag]);
            }}
          />
        </div>
      )}
    </div>
  );
}
