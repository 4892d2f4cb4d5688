import { Calendar, Clock, Eye, EyeOff, MapPin, Type } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { openDialog } from "../../platform";
import type { StructuralLabels } from "../../services/displayPreferences";
import {
  type AutoBackupSettings,
  DEFAULT_HEADER_ORDER,
  DEFAULT_HEADER_VISIBILITY,
  type HeaderField,
  useEditorStore,
} from "../../stores/editorStore";
import { getSyncPassphrase, setSyncPassphrase } from "../../services/sync/encryption";
import { useAuthStore } from "../../stores/authStore";
import { withDialogCursor } from "../../utils/dialogCursor";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Select } from "../ui/Select";
import { DragHandle } from "../ui/shared";
import { LabelFields } from "./AppSettingsPanel";
import { GENRE_TEMPLATES, labelsFromFields, resolveLabels } from "../../services/import/labels/structuralLabels";
import { GENRE_OPTIONS } from "../../services/insights/genreBenchmarks";

export const PROJECT_CATEGORIES = [
  { id: "general", label: "General" },
  { id: "scene-headers", label: "Scene Headers" },
  { id: "labels", label: "Labels" },
  { id: "backup", label: "Auto-Backup" },
  { id: "cloud-sync", label: "Cloud Sync" },
] as const;

export const TRIM_SIZES = [
  { value: "5x8", label: '5" x 8"' },
  { value: "5.5x8.5", label: '5.5" x 8.5"' },
  { value: "6x9", label: '6" x 9"' },
  { value: "a5", label: "A5 (148mm x 210mm)" },
  { value: "us-letter", label: 'US Letter (8.5" x 11")' },
] as const;

export const HEADER_FIELDS: Record<HeaderField, { label: string; description: string; icon: ReactNode }> = {
  title: { label: "Title", description: "Scene title", icon: <Type size={14} /> },
  location: { label: "Location", description: "Where the scene takes place", icon: <MapPin size={14} /> },
  timeline: { label: "Timeline", description: "Relative time marker", icon: <Clock size={14} /> },
  date: { label: "Date", description: "Calendar date", icon: <Calendar size={14} /> },
};

export const BACKUP_INTERVALS = [
  { value: 15, label: "Every 15 minutes" },
  { value: 30, label: "Every 30 minutes" },
  { value: 60, label: "Every hour" },
  { value: 120, label: "Every 2 hours" },
  { value: 240, label: "Every 4 hours" },
] as const;

/** "Maximum Backups": no number or 0 gives 10; anything else is kept within 1…100. */
export function parseMaxBackups(text: string): number {
  const value = Number.parseInt(text, 10);
  if (!Number.isFinite(value) || value === 0) return 10;
  return Math.min(100, Math.max(1, value));
}

/** Moves the item at `from` to the index `to`. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item!);
  return next;
}

const FALLBACK_BACKUP: AutoBackupSettings = { enabled: false, directory: "", intervalMinutes: 30, maxBackups: 10 };

function Field({ label, help, children }: { label: string; help?: string; children: ReactNode }) {
  return (
    <div className="settings-field">
      <div className="settings-label">{label}</div>
      {help && <div className="settings-help">{help}</div>}
      {children}
    </div>
  );
}

function General() {
  const s = useEditorStore();
  const [title, setTitle] = useState(s.projectTitle);
  const [subtitle, setSubtitle] = useState(s.projectSubtitle ?? "");
  const [author, setAuthor] = useState(s.projectAuthor ?? "");
  useEffect(() => setTitle(s.projectTitle), [s.projectTitle]);
  useEffect(() => setSubtitle(s.projectSubtitle ?? ""), [s.projectSubtitle]);
  useEffect(() => setAuthor(s.projectAuthor ?? ""), [s.projectAuthor]);
  return (
    <section className="settings-section">
      <h3>General</h3>
      <Field label="Book Title" help="The main title of the book. Used in exports, title page, and Cover Studio.">
        <Input aria-label="Book Title" placeholder="Book title" value={title} onChange={(e) => setTitle(e.target.value)} onBlur={() => s.updateProjectTitle(title)} />
      </Field>
      <Field label="Subtitle" help="Optional subtitle displayed on the title page beneath the book title.">
        <Input aria-label="Subtitle" placeholder="Subtitle (optional)" value={subtitle} onChange={(e) => setSubtitle(e.target.value)} onBlur={() => s.updateProjectSubtitle(subtitle || null)} />
      </Field>
      <Field label="Author" help="Used in EPUB metadata and PDF document properties.">
        <Input aria-label="Author" placeholder="Author name" value={author} onChange={(e) => setAuthor(e.target.value)} onBlur={() => s.updateProjectAuthor(author || null)} />
      </Field>
      <Field label="Genre" help="Used to provide genre-specific benchmarks in analysis dashboards.">
        <Select aria-label="Genre" value={s.projectGenre ?? ""} onChange={(e) => s.updateProjectGenre(e.target.value || null)}>
          <option value="">No genre selected</option>
          {GENRE_OPTIONS.map((g) => <option key={g.value} value={g.value}>{g.label}</option>)}
        </Select>
      </Field>
      <Field label="Trim Size" help="Page dimensions for PDF export.">
        <Select aria-label="Trim Size" value={s.trimSize} onChange={(e) => s.updateTrimSize(e.target.value)}>
          {TRIM_SIZES.map((t) => <option key={t.value} value={t.value}>{t.label}</option>)}
        </Select>
      </Field>
      <label className="settings-check">
        <input type="checkbox" checked={s.facingPages} onChange={(e) => s.updateFacingPages(e.target.checked)} />
        <span>
          <span className="settings-check-label">Facing Pages</span>
          <span className="settings-help">Mirrored margins and recto chapter starts for print-ready layout. Affects PDF and DOCX export.</span>
        </span>
      </label>
    </section>
  );
}

function SceneHeaders() {
  const storedOrder = useEditorStore((s) => s.sceneHeaderOrder);
  const storedVisibility = useEditorStore((s) => s.sceneHeaderVisibility);
  const order = storedOrder ?? DEFAULT_HEADER_ORDER;
  const visibility = storedVisibility ?? DEFAULT_HEADER_VISIBILITY;
  const drag = useRef<{ from: number; x: number; y: number; active: boolean } | null>(null);
  const [dragging, setDragging] = useState<number | null>(null);

  const startDrag = (index: number, event: React.PointerEvent) => {
    drag.current = { from: index, x: event.clientX, y: event.clientY, active: false };
    const move = (e: PointerEvent) => {
      const d = drag.current;
      if (d && !d.active && Math.hypot(e.clientX - d.x, e.clientY - d.y) >= 5) {
        d.active = true;
        setDragging(d.from);
      }
    };
    const up = (e: PointerEvent) => {
      document.removeEventListener("pointermove", move);
      document.removeEventListener("pointerup", up);
      const d = drag.current;
      drag.current = null;
      setDragging(null);
      if (!d?.active) return;
      const row = (document.elementFromPoint(e.clientX, e.clientY) as HTMLElement | null)?.closest<HTMLElement>("[data-header-index]");
      const to = row ? Number(row.dataset.headerIndex) : -1;
      if (to < 0 || to === d.from) return;
      useEditorStore.getState().updateSceneHeaderOrder(moveItem(order, d.from, to));
    };
    document.addEventListener("pointermove", move);
    document.addEventListener("pointerup", up);
  };

  return (
    <section className="settings-section">
      <h3>Scene Header Fields</h3>
      <p className="settings-help">Drag to reorder and toggle visibility of scene header fields.</p>
      <ul className="header-fields">
        {order.map((field, index) => {
          const meta = HEADER_FIELDS[field];
          const shown = visibility[field] !== false;
          return (
            <li key={field} data-header-index={index} className={["header-field", shown ? "" : "dimmed", dragging === index ? "dragging" : ""].join(" ")}>
              <span onPointerDown={(e) => startDrag(index, e)}>
                <DragHandle size={14} />
              </span>
              {meta.icon}
              <span className="header-field-label">{meta.label}</span>
              <span className="settings-help">{meta.description}</span>
              <Button
                variant="icon"
                size="sm"
                title={`${shown ? "Hide" : "Show"} ${meta.label} in editor and export`}
                onClick={() => useEditorStore.getState().updateSceneHeaderVisibility({ ...visibility, [field]: !shown })}
              >
                {shown ? <Eye size={14} /> : <EyeOff size={14} />}
              </Button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function Labels() {
  const project = useEditorStore((s) => s.projectLabels);
  const global = useEditorStore((s) => s.globalLabels);
  const [fields, setFields] = useState<StructuralLabels>(project ?? { part: "", chapter: "", scene: "" });
  useEffect(() => setFields(project ?? { part: "", chapter: "", scene: "" }), [project]);
  const resolved = resolveLabels(project, global);
  const set = (next: StructuralLabels) => {
    setFields(next);
    useEditorStore.getState().updateProjectLabels(labelsFromFields(next));
  };
  return (
    <section className="settings-section">
      <h3>Structural Labels</h3>
      <p className="settings-help">Override the default names for Parts, Chapters, and Scenes in this project. Leave blank to use global defaults.</p>
      <div className="settings-templates">
        Templates:
        {GENRE_TEMPLATES.map((t) => (
          <Button key={t.id} variant="secondary" size="xs" onClick={() => set({ part: t.part, chapter: t.chapter, scene: t.scene })}>
            {t.name}
          </Button>
        ))}
      </div>
      <LabelFields
        fields={fields}
        placeholders={resolved}
        help={{ part: "Custom label for top-level manuscript divisions.", chapter: "Custom label for primary content units.", scene: "Custom label for scene-level content." }}
        onChange={set}
      />
    </section>
  );
}

function Backup() {
  const stored = useEditorStore((s) => s.autoBackup);
  const backup = stored ?? FALLBACK_BACKUP;
  const [maxText, setMaxText] = useState(String(backup.maxBackups));
  useEffect(() => setMaxText(String(backup.maxBackups)), [backup.maxBackups]);
  // Without a chosen folder the backups go to the default one.
  const shownFolder = backup.directory || "No directory selected";
  const commit = (patch: Partial<AutoBackupSettings>) => useEditorStore.getState().updateAutoBackup({ ...backup, ...patch });
  const browse = async () => {
    try {
      const folder = await withDialogCursor(() => openDialog({ directory: true, multiple: false, title: "Select Backup Location" }))();
      if (typeof folder === "string") commit({ directory: folder });
    } catch {
      // A failed dialog leaves the folder as it was.
    }
  };
  return (
    <section className="settings-section">
      <h3>Auto-Backup</h3>
      <p className="settings-help">Automatically create periodic ZIP backups of your project. Backups are stored separately from your project files.</p>
      <label className="settings-check">
        <input type="checkbox" checked={backup.enabled} onChange={(e) => commit({ enabled: e.target.checked })} />
        <span>
          <span className="settings-check-label">Enable Auto-Backup</span>
          <span className="settings-help">Create timestamped ZIP archives at regular intervals.</span>
        </span>
      </label>
      {backup.enabled && (
        <>
          <Field label="Backup Location" help="Choose a folder where backup archives will be stored.">
            <div className="settings-row">
              <div className="backup-folder" title={shownFolder}>{shownFolder}</div>
              <Button variant="secondary" onClick={() => void browse()}>Browse</Button>
            </div>
          </Field>
          <Field label="Backup Frequency">
            <Select aria-label="Backup Frequency" value={String(backup.intervalMinutes)} onChange={(e) => commit({ intervalMinutes: Number.parseInt(e.target.value, 10) })}>
              {BACKUP_INTERVALS.map((i) => <option key={i.value} value={String(i.value)}>{i.label}</option>)}
            </Select>
          </Field>
          <Field label="Maximum Backups" help="Oldest backups are automatically removed when the limit is reached.">
            <Input aria-label="Maximum Backups" type="number" min={1} max={100} value={maxText} onChange={(e) => {
              const value = parseMaxBackups(e.target.value);
              setMaxText(String(value));
              commit({ maxBackups: value });
            }} />
          </Field>
        </>
      )}
    </section>
  );
}

function CloudSync() {
  const cloudSync = useEditorStore((s) => s.cloudSync);
  return (
    <section className="settings-section">
      <h3>Cloud Sync</h3>
      <p className="settings-help">Encrypted backups synced to the cloud after each save. Your manuscripts are encrypted on your device before upload — the server never sees plaintext content.</p>
      <label className="settings-check">
        <input type="checkbox" checked={cloudSync !== false} onChange={(e) => useEditorStore.getState().setCloudSync(e.target.checked)} />
        <span className="settings-check-label">Enable Cloud Sync</span>
      </label>
      {cloudSync !== false && <p className="settings-note">Syncs automatically after each save. Check the status bar for sync progress.</p>}
      {cloudSync !== false && <SyncPassphrase />}
    </section>
  );
}

/** The passphrase that encrypts this account's cloud copies; kept in the credential store only. */
function SyncPassphrase() {
  const userId = useAuthStore((s) => (s.isAuthenticated ? (s.user?.id ?? null) : null));
  const [value, setValue] = useState("");
  const [saved, setSaved] = useState<boolean | null>(null);
  useEffect(() => {
    if (!userId) return;
    void getSyncPassphrase(userId)
      .then((p) => setSaved(!!p))
      .catch(() => setSaved(false));
  }, [userId]);
  if (!userId) return <p className="settings-note">Sign in to sync your projects.</p>;
  const commit = () => {
    if (value === "") return;
    void setSyncPassphrase(userId, value)
      .then(() => {
        setSaved(true);
        setValue("");
      })
      .catch((error) => console.error("Failed to save the sync passphrase:", error));
  };
  return (
    <label className="settings-field">
      <span>Sync passphrase</span>
      <Input
        type="password"
        autoComplete="new-password"
        value={value}
        placeholder={saved ? "Saved on this device — type to replace" : "Choose a passphrase"}
        onChange={(e) => setValue(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") (e.target as HTMLInputElement).blur();
        }}
      />
      <span className="settings-help">Every device that syncs or restores your projects needs the same passphrase. It never leaves this device.</span>
    </label>
  );
}

const SECTIONS: Record<string, () => ReactNode> = {
  general: General,
  "scene-headers": SceneHeaders,
  labels: Labels,
  backup: Backup,
  "cloud-sync": CloudSync,
};

export function ProjectSettingsPanel({ category, onCategoryChange }: { category: string; onCategoryChange: (id: string) => void }) {
  const Section = SECTIONS[category] ?? General;
  return (
    <div className="settings-split">
      <nav className="settings-nav">
        {PROJECT_CATEGORIES.map((c) => (
          <Button key={c.id} variant="toggle" intent="nav" active={c.id === category} onClick={() => onCategoryChange(c.id)}>
            {c.label}
          </Button>
        ))}
      </nav>
      <div className="settings-content">
        <Section key={category} />
      </div>
    </div>
  );
}
