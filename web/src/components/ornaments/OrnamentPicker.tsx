// The one control for choosing an ornament: a trigger showing the choice and a pop-up with
// search, genre filter, category sections, the project's and the global ornaments and an import.
import { ChevronDown, ChevronRight, Search, Star, Trash2, X } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import {
  BUILTIN_ORNAMENTS,
  ORNAMENT_CATEGORIES,
  ORNAMENT_GENRES,
  type OrnamentDefinition,
  getOrnamentCategories,
  resolveOrnament,
  searchOrnaments,
} from "@proselane/shared/models/ornamentLibrary.js";
import { openImageFile } from "../../services/ornaments/openImageFile";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import "./ornaments.css";
import { OrnamentThumbnail } from "./OrnamentThumbnail";

const POPUP_WIDTH = 480;
const POPUP_HEIGHT = 400;
const GRID_LIMIT = 100;
const CUSTOM_KEY = "__custom";
const GLOBAL_KEY = "__global";
export const NO_MATCH_TEXT = "No ornaments match your search.";

export interface PopupPosition {
  left: number;
  top?: number;
  bottom?: number;
  maxHeight: number;
  above: boolean;
}

/** Where the pop-up goes for a trigger rectangle in a window of the given size. */
export function computePickerPosition(
  rect: { top: number; bottom: number; left: number },
  viewport: { width: number; height: number },
): PopupPosition {
  const below = viewport.height - rect.bottom;
  const above = below < POPUP_HEIGHT && rect.top > POPUP_HEIGHT;
  let left = rect.left;
  if (left + POPUP_WIDTH > viewport.width - 12) left = viewport.width - 12 - POPUP_WIDTH;
  left = Math.max(8, left);
  const maxHeight = Math.min(POPUP_HEIGHT, above ? rect.top - 16 : below - 16);
  return above
    ? { left, bottom: viewport.height - rect.top + 4, maxHeight, above }
    : { left, top: rect.bottom + 4, maxHeight, above };
}

interface Section {
  key: string;
  label: string;
  items: OrnamentDefinition[];
}

/** One section per category holding a built-in, sorted by label in the user's locale order. */
export function buildSections(ornaments: readonly OrnamentDefinition[]): Section[] {
  const byCategory = new Map<string, OrnamentDefinition[]>();
  for (const ornament of ornaments)
    for (const category of getOrnamentCategories(ornament)) {
      let list = byCategory.get(category);
      if (!list) byCategory.set(category, (list = []));
      list.push(ornament);
    }
  return ORNAMENT_CATEGORIES.filter((c) => byCategory.has(c.id))
    .map((c) => ({ key: c.id, label: c.label, items: byCategory.get(c.id)! }))
    .sort((a, b) => a.label.localeCompare(b.label));
}

function OrnamentGrid({ items, value, onChoose }: { items: readonly OrnamentDefinition[]; value: string | null; onChoose(id: string): void }) {
  const [showAll, setShowAll] = useState(false);
  const [preview, setPreview] = useState<{ ornament: OrnamentDefinition; x: number; y: number } | null>(null);
  // Back to the first hundred when the list itself changes (the lists are kept, not copied).
  useEffect(() => setShowAll(false), [items]);
  const shown = showAll ? items : items.slice(0, GRID_LIMIT);
  return (
    <div className="ornament-grid-wrap">
      <div className="ornament-grid" style={{ display: "grid", gridTemplateColumns: "repeat(auto-fill, minmax(44px, 1fr))", gap: 4 }}>
        {shown.map((ornament) => (
          <Button
            key={ornament.id}
            variant="toggle"
            size="sm"
            active={ornament.id === value}
            className="ornament-tile"
            aria-label={ornament.name}
            onClick={() => onChoose(ornament.id)}
            onPointerEnter={(e) => {
              const r = e.currentTarget.getBoundingClientRect();
              setPreview({ ornament, x: r.left + r.width / 2, y: r.top });
            }}
            onPointerLeave={() => setPreview(null)}
          >
            <OrnamentThumbnail ornament={ornament} size={28} />
          </Button>
        ))}
      </div>
      {!showAll && items.length > GRID_LIMIT && (
        <Button variant="link" size="xs" onClick={() => setShowAll(true)}>
          Show all {items.length} ornaments
        </Button>
      )}
      {preview && (
        <div
          className="ornament-preview-card"
          style={{ position: "fixed", left: preview.x, top: preview.y - 6, transform: "translate(-50%, -100%)", pointerEvents: "none", zIndex: 10001 }}
        >
          <OrnamentThumbnail ornament={preview.ornament} size={96} />
          <div className="truncate" style={{ maxWidth: 160 }}>
            {preview.ornament.name}
          </div>
        </div>
      )}
    </div>
  );
}

function CustomList({
  items,
  value,
  onChoose,
  onDelete,
  onSave,
}: {
  items: readonly OrnamentDefinition[];
  value: string | null;
  onChoose(id: string): void;
  onDelete?: (id: string) => void;
  onSave?: (id: string) => void;
}) {
  const [confirming, setConfirming] = useState<string | null>(null);
  return (
    <div className="ornament-custom-list">
      {items.map((ornament) =>
        confirming === ornament.id ? (
          <div key={ornament.id} className="ornament-custom-row confirming">
            <span>Delete this ornament?</span>
            <Button
              size="xs"
              intent="danger"
              onClick={() => {
                onDelete?.(ornament.id);
                setConfirming(null);
              }}
            >
              Delete
            </Button>
            <Button size="xs" variant="secondary" onClick={() => setConfirming(null)}>
              Cancel
            </Button>
          </div>
        ) : (
          <div key={ornament.id} className="ornament-custom-row">
            <Button variant="toggle" size="sm" active={ornament.id === value} onClick={() => onChoose(ornament.id)}>
              <OrnamentThumbnail ornament={ornament} size={28} />
              <span className="truncate">{ornament.name}</span>
            </Button>
            {onSave && (
              <Button variant="icon" size="xs" title="Save to global library" onClick={() => onSave(ornament.id)}>
                <Star size={14} />
              </Button>
            )}
            {onDelete && (
              <Button variant="icon" size="xs" title="Delete custom ornament" onClick={() => setConfirming(ornament.id)}>
                <Trash2 size={14} />
              </Button>
            )}
          </div>
        ),
      )}
    </div>
  );
}

function ImportFooter({ onDone }: { onDone?: () => void }) {
  const [file, setFile] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (file) field.current?.focus();
  }, [file]);
  const confirm = async () => {
    if (!file || busy) return;
    setBusy(true);
    try {
      await useOrnamentStore.getState().importOrnamentImage(file, name.trim() || undefined);
    } catch (error) {
      console.error("Ornament import failed:", error);
    } finally {
      setBusy(false);
      setFile(null);
      onDone?.();
    }
  };
  if (!file)
    return (
      <div className="ornament-picker-footer">
        <Button
          variant="secondary"
          size="sm"
          onClick={async () => {
            const path = await openImageFile();
            if (!path) return;
            const base = path.slice(path.lastIndexOf("/") + 1);
            const dot = base.lastIndexOf(".");
            setName(dot > 0 ? base.slice(0, dot) : base);
            setFile(path);
          }}
        >
          Import Ornament...
        </Button>
      </div>
    );
  return (
    <div className="ornament-picker-footer">
      <Input
        ref={field}
        size="sm"
        placeholder="Ornament name..."
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") void confirm();
        }}
      />
      <Button size="sm" disabled={busy} onClick={() => void confirm()}>
        {busy ? "..." : "Import"}
      </Button>
      <Button variant="icon" size="sm" title="Cancel" onClick={() => setFile(null)}>
        <X size={14} />
      </Button>
    </div>
  );
}

export interface OrnamentPickerProps {
  value: string | null | undefined;
  onChange(id: string | null): void;
  ornaments?: readonly OrnamentDefinition[];
  customOrnaments?: readonly OrnamentDefinition[];
  globalOrnaments?: readonly OrnamentDefinition[];
  placeholder?: string;
  hasOverride?: boolean;
  disabled?: boolean;
  onDeleteCustomOrnament?: (id: string) => void;
  onSaveToGlobalLibrary?: (id: string) => void;
}

const EMPTY: readonly OrnamentDefinition[] = [];

export function OrnamentPicker({
  value,
  onChange,
  ornaments = BUILTIN_ORNAMENTS,
  customOrnaments = EMPTY,
  globalOrnaments = EMPTY,
  placeholder = "None",
  hasOverride = false,
  disabled = false,
  onDeleteCustomOrnament,
  onSaveToGlobalLibrary,
}: OrnamentPickerProps) {
  const [open, setOpen] = useState(false);
  const [ready, setReady] = useState(false);
  const [query, setQuery] = useState("");
  const [genre, setGenre] = useState("");
  const [openSection, setOpenSection] = useState<string | null>(null);
  const [position, setPosition] = useState<PopupPosition | null>(null);
  const [importKey, setImportKey] = useState(0);
  const trigger = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const firstPass = useRef(false);

  const others = useMemo(() => [...customOrnaments, ...globalOrnaments], [customOrnaments, globalOrnaments]);
  const current = value ? (resolveOrnament(value, others) ?? null) : null;
  const filter = useMemo(() => ({ query, genre }), [query, genre]);
  const searching = query.trim() !== "" || genre !== "";
  const builtIns = useMemo(() => searchOrnaments(ornaments, filter), [ornaments, filter]);
  const customs = useMemo(() => searchOrnaments(customOrnaments, filter), [customOrnaments, filter]);
  const globals = useMemo(() => searchOrnaments(globalOrnaments, filter), [globalOrnaments, filter]);
  const sections = useMemo(() => buildSections(ornaments), [ornaments]);
  const flat = useMemo(() => [...builtIns, ...customs, ...globals], [builtIns, customs, globals]);

  const close = () => {
    setOpen(false);
    setReady(false);
    setQuery("");
    setGenre("");
    setImportKey((k) => k + 1);
  };

  const toggle = () => {
    if (disabled) return;
    if (open) return close();
    const rect = trigger.current!.getBoundingClientRect();
    setPosition(computePickerPosition(rect, { width: window.innerWidth, height: window.innerHeight }));
    firstPass.current = true;
    setOpen(true);
  };

  useLayoutEffect(() => {
    if (!open) return;
    let second = 0;
    const first = requestAnimationFrame(() => {
      search.current?.focus();
      second = requestAnimationFrame(() => setReady(true));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [open]);

  useEffect(() => {
    if (!open || !ready || searching || !firstPass.current) return;
    firstPass.current = false;
    if (!current) return;
    const keys = new Set(sections.map((s) => s.key));
    const category = getOrnamentCategories(current).find((c) => keys.has(c));
    if (category) setOpenSection(category);
  }, [open, ready, searching, current, sections]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
    };
    const onPress = (e: MouseEvent) => {
      const target = e.target as Node;
      if (popup.current?.contains(target) || trigger.current?.contains(target)) return;
      close();
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("mousedown", onPress, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("mousedown", onPress, true);
    };
  }, [open]);

  const choose = (id: string) => {
    onChange(id);
    close();
  };

  const sectionHeader = (key: string, label: string, count: number) => (
    <button type="button" className="ornament-section-header" onClick={() => setOpenSection(openSection === key ? null : key)}>
      {openSection === key ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
      <span>{label}</span> <span className="muted">({count})</span>
    </button>
  );

  const body = () => {
    if (searching)
      return flat.length ? <OrnamentGrid items={flat} value={value ?? null} onChoose={choose} /> : <p className="muted">{NO_MATCH_TEXT}</p>;
    if (!sections.length && !customOrnaments.length && !globalOrnaments.length) return <p className="muted">{NO_MATCH_TEXT}</p>;
    return (
      <>
        {sections.map((section) => (
          <div key={section.key} className="ornament-section" data-section={section.key}>
            {sectionHeader(section.key, section.label, section.items.length)}
            {openSection === section.key && <OrnamentGrid items={section.items} value={value ?? null} onChoose={choose} />}
          </div>
        ))}
        {customOrnaments.length > 0 && (
          <div className="ornament-section" data-section={CUSTOM_KEY}>
            {sectionHeader(CUSTOM_KEY, "Custom", customOrnaments.length)}
            {openSection === CUSTOM_KEY &&
              (onDeleteCustomOrnament || onSaveToGlobalLibrary ? (
                <CustomList
                  items={customOrnaments}
                  value={value ?? null}
                  onChoose={choose}
                  onDelete={onDeleteCustomOrnament}
                  onSave={onSaveToGlobalLibrary}
                />
              ) : (
                <OrnamentGrid items={customOrnaments} value={value ?? null} onChoose={choose} />
              ))}
          </div>
        )}
        {globalOrnaments.length > 0 && (
          <div className="ornament-section" data-section={GLOBAL_KEY}>
            {sectionHeader(GLOBAL_KEY, "Global Library", globalOrnaments.length)}
            {openSection === GLOBAL_KEY && <OrnamentGrid items={globalOrnaments} value={value ?? null} onChoose={choose} />}
          </div>
        )}
      </>
    );
  };

  return (
    <>
      <div
        ref={trigger}
        role="button"
        tabIndex={disabled ? -1 : 0}
        aria-disabled={disabled || undefined}
        aria-expanded={open}
        className={`ornament-picker-trigger${hasOverride ? " has-override" : ""}`}
        style={{ display: "flex", alignItems: "center", gap: 6, ...(hasOverride ? { borderColor: "var(--color-accent)" } : {}) }}
        onClick={toggle}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            toggle();
          }
        }}
      >
        {current ? (
          <>
            <OrnamentThumbnail ornament={current} size={18} />
            <span className="truncate">{current.name}</span>
          </>
        ) : (
          <span className="muted truncate">{placeholder}</span>
        )}
        <span style={{ flex: 1 }} />
        {current && !disabled && (
          <button
            type="button"
            className="ornament-picker-clear"
            title="Clear ornament"
            onClick={(e) => {
              e.stopPropagation();
              onChange(null);
            }}
          >
            <X size={12} />
          </button>
        )}
        <ChevronDown size={14} />
      </div>
      {open &&
        position &&
        createPortal(
          <div
            ref={popup}
            className="ornament-picker-popup"
            role="dialog"
            style={{
              position: "fixed",
              zIndex: 9999,
              width: POPUP_WIDTH,
              left: position.left,
              top: position.top,
              bottom: position.bottom,
              maxHeight: position.maxHeight,
              display: "flex",
              flexDirection: "column",
            }}
          >
            <div className="ornament-picker-header" style={{ display: "flex", gap: 6 }}>
              <Search size={14} />
              <Input
                ref={search}
                size="sm"
                placeholder="Search ornaments..."
                autoComplete="off"
                autoCorrect="off"
                spellCheck={false}
                value={query}
                onChange={(e) => setQuery(e.target.value)}
              />
              {query && (
                <Button variant="icon" size="xs" title="Clear search" onClick={() => setQuery("")}>
                  <X size={12} />
                </Button>
              )}
              <select className="ui-field ui-field-default ui-field-sm" aria-label="Genre" value={genre} onChange={(e) => setGenre(e.target.value)}>
                <option value="">All Genres</option>
                {ORNAMENT_GENRES.map((g) => (
                  <option key={g.id} value={g.id}>
                    {g.label}
                  </option>
                ))}
              </select>
            </div>
            <div className="ornament-picker-body" style={{ overflowY: "auto", flex: 1 }}>
              {ready ? body() : <p className="muted">Loading ornaments…</p>}
            </div>
            <ImportFooter key={importKey} />
          </div>,
          document.body,
        )}
    </>
  );
}
