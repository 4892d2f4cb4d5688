// The cover studio: the brief and its concepts, the front cover over the chosen image, and the
// back-cover and spine editors.
import { AlertTriangle, BookOpen, Check, Eye, Image as ImageIcon, Loader2, Palette, PenLine, Trash2, Upload } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { generateCoverConcepts } from "../../services/ai/marketing/coverConcepts";
import { generateCoverBrief, refineCoverBrief } from "../../services/ai/marketing/coverBrief";
import { ELEMENT_DEFAULTS, textStyle } from "../../services/marketing/canvas";
import { compositeCoverWithText } from "../../services/marketing/compositors";
import { exportCoverImage, frontBaseImage, saveFinalCover, uploadCustomFrontCoverImage } from "../../services/marketing/coverFiles";
import type { CoverBrief, CoverConcept, CoverOverlaySettings } from "../../services/marketing/records";
import { getAssetUrl } from "../../services/project/fileSystem";
import { useAnalyzeAllRunning } from "../../stores/aiStore";
import { ANALYZE_ALL_RUNNING_TOOLTIP } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { GuideLink } from "../guidance/GuidancePanel";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { ConfirmDialog } from "../ui/Modal";
import { BackCoverEditor } from "./BackCoverEditor";
import { Check as CheckBox, ColorPicker, CoverLightbox, SideTabs, Slider, TextElementControls } from "./CoverControls";
import { marketingPorts, marketingSnapshot } from "./marketingPorts";
import { pickImage } from "./pickImage";
import { MarketingHeader, MarketingModal, errorText, formatTime } from "./shared";
import { SpineEditor } from "./SpineEditor";
import { usePreview } from "./usePreview";
import "./marketing.css";

const MODES = [
  { id: "concepts", label: "Concepts" },
  { id: "front", label: "Front Cover" },
  { id: "back", label: "Back Cover" },
  { id: "spine", label: "Spine" },
] as const;
type Mode = (typeof MODES)[number]["id"];
const STEPS = ["Create Brief", "Generate Concepts"];
const CONCEPT_RUN_LIMIT_MS = 5 * 60 * 1000;

function BriefPanel({ brief, busy, briefing, onRegenerate }: { brief: CoverBrief; busy: boolean; briefing: boolean; onRegenerate: () => void }) {
  const [open, setOpen] = useState(true);
  const rows: [string, string][] = [
    ["Imagery", brief.imagery],
    ["Composition", brief.composition],
    ["Genre Conventions", brief.genreConventions],
    ["Typography Direction", brief.typographyDirection],
  ];
  return (
    <section className="cover-brief" aria-label="Cover Brief">
      <div className="cover-brief-head">
        <Button variant="link" size="xs" onClick={() => setOpen(!open)} aria-expanded={open}>
          <Palette size={14} /> Cover Brief
        </Button>
        <span className="muted">{formatTime(brief.generatedAt, false)}</span>
        <Button variant="link" size="xs" disabled={busy} onClick={onRegenerate}>
          {briefing ? <Loader2 size={12} className="spin" /> : null} Regenerate
        </Button>
      </div>
      {open && (
        <dl>
          <dt>Mood</dt>
          <dd>{brief.mood}</dd>
          <dt>Color Palette</dt>
          <dd>
            {brief.colorPalette.map((c, i) => (
              <div key={i} className="cover-palette-row" title={c.role}>
                <span className="cover-swatch-chip" style={{ background: c.hex }} /> <code>{c.hex}</code> — {c.role}
              </div>
            ))}
          </dd>
          {rows.map(([label, text]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{text}</dd>
            </div>
          ))}
          {brief.avoidElements && (
            <>
              <dt>Avoid</dt>
              <dd>{brief.avoidElements}</dd>
            </>
          )}
        </dl>
      )}
    </section>
  );
}

function ConceptCard({ concept, url, approved, busy, onToggle, onView, onRemove }: { concept: CoverConcept; url: string; approved: boolean; busy: boolean; onToggle: () => void; onView: () => void; onRemove: () => void }) {
  return (
    <div className={["cover-concept", approved ? "cover-concept-approved" : "", busy ? "cover-concept-disabled" : ""].join(" ")} data-concept={concept.id} onClick={onToggle}>
      <img src={url} alt="Cover concept" />
      {approved && (
        <span className="cover-concept-badge" aria-label="Approved">
          <Check size={14} />
        </span>
      )}
      <Button variant="icon" size="xs" className="cover-concept-view" title="View larger" onClick={(e) => (e.stopPropagation(), onView())}>
        <Eye size={14} />
      </Button>
      {!approved && (
        <Button variant="icon" size="xs" className="cover-concept-remove" title="Remove concept" disabled={busy} onClick={(e) => (e.stopPropagation(), onRemove())}>
          <Trash2 size={14} />
        </Button>
      )}
    </div>
  );
}

export function CoverGeneratorContent() {
  const editor = useEditorStore();
  const handle = usePersistenceStore((s) => s.projectHandle);
  const batch = useAnalyzeAllRunning();
  const [mode, setMode] = useState<Mode>("concepts");
  const [step, setStep] = useState(editor.coverBrief ? 1 : 0);
  const [flags, setFlags] = useState({ briefing: false, concepts: false, refining: false, saving: false, exporting: false });
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [refineText, setRefineText] = useState("");
  const [lightbox, setLightbox] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<null | (() => void)>(null);
  const lightboxClosedAt = useRef(0);
  const controller = useRef<AbortController | null>(null);

  const busy = Object.values(flags).some(Boolean);
  const analysed = editor.chapters.filter((c) => c.synopsis?.trim()).length;
  const concepts = editor.coverConcepts?.concepts ?? [];
  const furthest = editor.coverBrief ? 1 : 0;
  const currentStep = Math.min(step, furthest);
  useEffect(() => {
    if (step > furthest) setStep(furthest);
  }, [step, furthest]);
  const setFlag = (name: keyof typeof flags, on: boolean) => setFlags((f) => ({ ...f, [name]: on }));

  const request = async (name: "briefing" | "concepts" | "refining", fallback: string, call: (signal: AbortSignal) => Promise<{ ok: boolean; error?: { message: string } }>, after?: () => void) => {
    setError(null);
    editor.setEpubCoverSaved(false);
    setFlag(name, true);
    const c = new AbortController();
    controller.current = c;
    try {
      const result = await call(c.signal);
      if (result.ok) after?.();
      else setError(result.error?.message || fallback);
    } catch (e) {
      if (!c.signal.aborted) setError(errorText(e));
    } finally {
      setFlag(name, false);
      setProgress(null);
    }
  };

  // A new brief discards the concepts and the approval: ask first when there are some.
  const guarded = (action: () => void) => (concepts.length > 0 ? setConfirm(() => action) : action());
  const runBrief = () => guarded(() => void request("briefing", "Failed to generate cover brief.", (signal) => generateCoverBrief(marketingPorts, { signal }), () => setStep(1)));
  const runRefine = () => {
    if (!refineText.trim() || busy) return;
    guarded(() => void request("refining", "Failed to refine cover brief.", (signal) => refineCoverBrief(marketingPorts, refineText, { signal }), () => setRefineText("")));
  };
  const runConcepts = () =>
    void request("concepts", "Failed to generate cover concepts.", (signal) => {
      const limit = setTimeout(() => controller.current?.abort(), CONCEPT_RUN_LIMIT_MS);
      return generateCoverConcepts(marketingPorts, { signal, onProgress: (p) => setProgress(p) }).finally(() => clearTimeout(limit));
    });
  const toggleApproval = (id: string) => {
    if (busy || Date.now() - lightboxClosedAt.current < 300) return;
    editor.setEpubCoverSaved(false);
    if (editor.approvedCoverId === id) editor.clearApprovedCover();
    else editor.approveCover(id);
  };
  const closeLightbox = () => {
    lightboxClosedAt.current = Date.now();
    setLightbox(null);
  };

  const aiTitle = batch ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined;

  const conceptsMode =
    analysed === 0 ? (
      <div className="marketing-warning" role="note">
        <AlertTriangle size={16} />
        <div>
          <strong>Analysis recommended</strong>
          <p>
            Analyze your manuscript first — the more chapters with synopses, the better the cover concept will reflect your story. The AI uses chapter synopses to understand mood, setting, and themes, so a single analyzed chapter won’t produce a cover that fits.
          </p>
          <p>
            Alternatively, you can skip AI generation and use your own cover image on the{" "}
            <Button variant="link" size="xs" onClick={() => setMode("front")}>
              Front Cover
            </Button>{" "}
            tab.
          </p>
        </div>
      </div>
    ) : (
      <div className="cover-concepts-layout">
        <div className="cover-stepper">
          {STEPS.map((name, i) => (
            <div key={name} className={i === currentStep ? "cover-step cover-step-current" : "cover-step"}>
              <Button variant="link" size="xs" disabled={i > furthest || i === currentStep || busy} onClick={() => setStep(i)}>
                <span className="cover-step-number">{i < currentStep ? <Check size={12} /> : i + 1}</span> {name}
              </Button>
              {i < STEPS.length - 1 && <div className="cover-step-line" />}
            </div>
          ))}
          <div className="cover-step-buttons">
            {currentStep === 1 && (
              <Button variant="secondary" size="sm" disabled={busy} onClick={() => setStep(0)}>
                Back
              </Button>
            )}
            {currentStep === 0 && (
              <Button size="sm" disabled={busy || !editor.coverBrief} onClick={() => setStep(1)}>
                Next
              </Button>
            )}
            {currentStep === 1 && editor.approvedCoverId && (
              <Button size="sm" disabled={busy} onClick={() => setMode("front")}>
                Next: Front Cover
              </Button>
            )}
          </div>
        </div>
        <div className="cover-step-content">
          {currentStep === 0 && !editor.coverBrief && (
            <>
              <p>The AI will analyze your manuscript data and produce a creative brief for your cover — mood, color palette, imagery, and composition — then generate cover art from it.</p>
              <Button className="marketing-wide" disabled={flags.briefing || batch} title={aiTitle} onClick={runBrief}>
                {flags.briefing ? "Generating brief..." : "Generate Cover Brief"}
              </Button>
            </>
          )}
          {currentStep === 0 && editor.coverBrief && (
            <>
              <BriefPanel brief={editor.coverBrief} busy={busy || batch} briefing={flags.briefing} onRegenerate={runBrief} />
              <div className="marketing-actions">
                <Input
                  value={refineText}
                  disabled={busy}
                  placeholder="Describe changes to the brief..."
                  onChange={(e) => setRefineText(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter" && !e.shiftKey) {
                      e.preventDefault();
                      runRefine();
                    }
                  }}
                />
                <Button disabled={busy || batch || !refineText.trim()} title={aiTitle} onClick={runRefine}>
                  {flags.refining ? <Loader2 size={14} className="spin" /> : "Refine"}
                </Button>
              </div>
            </>
          )}
          {currentStep === 1 && (
            <>
              {concepts.length > 0 && <p className="muted">Click a concept to select it, click again to deselect. Select one to use as your front cover base image.</p>}
              <div className="cover-concept-grid">
                {handle &&
                  concepts.map((c) => (
                    <ConceptCard
                      key={c.id}
                      concept={c}
                      url={getAssetUrl(handle, c.path)}
                      approved={editor.approvedCoverId === c.id}
                      busy={busy}
                      onToggle={() => toggleApproval(c.id)}
                      onView={() => setLightbox(getAssetUrl(handle, c.path))}
                      onRemove={() => editor.removeCoverConcept(c.id)}
                    />
                  ))}
              </div>
              <Button className="marketing-wide" disabled={busy || batch} title={aiTitle} onClick={runConcepts}>
                {flags.concepts ? (progress ? `Generating concept ${progress.current} of ${progress.total}...` : "Generating cover art...") : concepts.length ? "Generate More" : "Generate Cover Concepts"}
              </Button>
            </>
          )}
          {error && <div className="marketing-error" role="alert">{error}</div>}
        </div>
      </div>
    );

  return (
    <div className="marketing-panel cover-studio">
      <MarketingHeader icon={<ImageIcon size={18} />} heading="Cover Studio" analysed={analysed} total={editor.chapters.length} guide={<GuideLink slug="book-cover-generator" />} />
      <div className="cover-mode-tabs" role="tablist">
        {MODES.map((m) => (
          <Button key={m.id} role="tab" variant="toggle" intent="tab" size="sm" active={mode === m.id} aria-selected={mode === m.id} onClick={() => setMode(m.id)}>
            {m.label}
          </Button>
        ))}
      </div>
      {mode === "concepts" && conceptsMode}
      {mode === "front" && <FrontCoverMode busy={busy} flags={flags} setFlag={setFlag} openLightbox={setLightbox} goToConcepts={() => setMode("concepts")} />}
      {mode === "back" && <BackCoverEditor />}
      {mode === "spine" && <SpineEditor />}
      {lightbox && <CoverLightbox url={lightbox} alt="Cover preview" onClose={closeLightbox} />}
      <ConfirmDialog
        isOpen={confirm !== null}
        title="Replace the cover brief?"
        message={`A new brief discards the ${concepts.length} cover concept${concepts.length === 1 ? "" : "s"} and the approved cover. The image files stay in the project folder.`}
        confirmLabel="Replace"
        variant="warning"
        onConfirm={() => {
          const action = confirm;
          setConfirm(null);
          action?.();
        }}
        onCancel={() => setConfirm(null)}
      />
    </div>
  );
}

const FRONT_TABS = [
  { id: "title", label: "Title Text Style", icon: <BookOpen size={16} /> },
  { id: "subtitle", label: "Subtitle Text Style", icon: <BookOpen size={14} /> },
  { id: "author", label: "Author Text Style", icon: <PenLine size={16} /> },
  { id: "background", label: "Background Style", icon: <Palette size={16} /> },
] as const;
type FrontTab = (typeof FRONT_TABS)[number]["id"];

function FrontCoverMode({
  busy,
  flags,
  setFlag,
  openLightbox,
  goToConcepts,
}: {
  busy: boolean;
  flags: { saving: boolean; exporting: boolean };
  setFlag: (name: "saving" | "exporting", on: boolean) => void;
  openLightbox: (url: string) => void;
  goToConcepts: () => void;
}) {
  const editor = useEditorStore();
  const handle = usePersistenceStore((s) => s.projectHandle);
  const [tab, setTab] = useState<FrontTab>("title");
  const [error, setError] = useState<string | null>(null);
  const settings: CoverOverlaySettings = editor.coverOverlaySettings ?? {};
  const title = editor.projectTitle || "Untitled";
  const author = editor.projectAuthor || "";
  const subtitle = editor.projectSubtitle || "";
  const custom = handle ? settings.customCoverImage : null;
  const base = custom ? { ok: true as const, path: custom } : frontBaseImage({ approvedCoverId: editor.approvedCoverId, coverConcepts: editor.coverConcepts, coverOverlaySettings: null });
  const baseUrl = handle && base.ok ? getAssetUrl(handle, base.path) : null;
  const textKey = JSON.stringify([settings, title, subtitle, author]);
  const preview = usePreview(baseUrl ? () => compositeCoverWithText(baseUrl, title, author, { ...settings, subtitleText: subtitle }) : null, `${baseUrl}|${textKey}`, { label: "[CoverStudio]", clearOnError: true });

  // While the switch is on, each change of the text or the effects saves the cover again.
  const savedKey = useRef<string | null>(editor.epubCoverSaved ? textKey : null);
  useEffect(() => {
    if (!editor.epubCoverSaved) {
      savedKey.current = null;
      return;
    }
    if (savedKey.current === textKey) return;
    const timer = setTimeout(() => {
      savedKey.current = textKey;
      void saveFinalCover(marketingSnapshot(), settings).catch(() => {});
    }, 500);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [textKey, editor.epubCoverSaved]);

  const setSettings = (next: Record<string, unknown>) => editor.setCoverOverlaySettings(next as CoverOverlaySettings);
  const toggleEpub = async (on: boolean) => {
    setError(null);
    if (!on) return editor.setEpubCoverSaved(false);
    setFlag("saving", true);
    try {
      const result = await saveFinalCover(marketingSnapshot(), settings);
      if (result.ok) {
        savedKey.current = textKey;
        editor.setEpubCoverSaved(true);
      } else setError(result.error.message || "Failed to save final cover.");
    } finally {
      setFlag("saving", false);
    }
  };
  const download = async () => {
    setError(null);
    setFlag("exporting", true);
    try {
      const result = await exportCoverImage(marketingSnapshot(), settings);
      if (!result.ok && !result.cancelled) setError(result.error.message || "Failed to export cover image.");
    } finally {
      setFlag("exporting", false);
    }
  };
  const upload = async () => {
    try {
      const picked = await pickImage("Select Cover Image");
      if (!picked) return;
      const result = await uploadCustomFrontCoverImage(usePersistenceStore.getState().projectHandle, picked);
      if (result.ok) setSettings({ ...(useEditorStore.getState().coverOverlaySettings ?? {}), customCoverImage: result.path });
      else console.warn("[CoverStudio] Upload failed:", result.error);
    } catch (e) {
      console.warn("[CoverStudio] Upload failed:", e);
    }
  };

  const defaults = ELEMENT_DEFAULTS.front;
  const styleOf = (prefix: "title" | "subtitle" | "author") => textStyle(settings, prefix, defaults[prefix]);
  const texts = { title, subtitle, author };
  const s = settings;
  return (
    <div className="cover-editor">
      <div className="cover-preview-column">
        <div className="cover-preview-box">
          {preview ? (
            <img src={preview} alt="Front cover preview" onClick={() => openLightbox(preview)} />
          ) : baseUrl ? (
            <Loader2 className="spin" />
          ) : (
            <div className="cover-empty">
              <p>Upload a custom image or select an AI concept on the Concepts tab.</p>
              <Button size="sm" onClick={() => void upload()}>
                <Upload size={14} /> Upload Image
              </Button>
              <Button variant="link" size="xs" onClick={goToConcepts}>
                Go to Concepts
              </Button>
            </div>
          )}
        </div>
        <label className="cover-check">
          <input type="checkbox" checked={editor.epubCoverSaved} disabled={busy || !preview} onChange={(e) => void toggleEpub(e.target.checked)} />{" "}
          {flags.saving ? "Saving..." : "Use as EPUB cover"}
        </label>
        <Button className="cover-download" title="Download cover image to your computer" disabled={busy || !preview} onClick={() => void download()}>
          {flags.exporting ? "Exporting..." : "Download PNG"}
        </Button>
        {error && <div className="marketing-error" role="alert">{error}</div>}
      </div>
      <div className="cover-panel">
        <SideTabs tabs={[...FRONT_TABS]} active={tab} onSelect={setTab}>
          {tab !== "background" ? (
            <TextElementControls key={tab} prefix={tab} settings={settings} style={styleOf(tab)} onChange={setSettings} disabled={busy} stackText={texts[tab]} />
          ) : (
            <div className="cover-text-controls">
              <CheckBox label="Use custom image" checked={Boolean(s.customCoverImage)} disabled={busy} onChange={(on) => (on ? void upload() : setSettings({ ...s, customCoverImage: null }))} />
              {s.customCoverImage && handle && (
                <div className="cover-sub">
                  <img className="cover-thumb" src={getAssetUrl(handle, s.customCoverImage)} alt="Custom cover" />
                  <Button size="xs" variant="secondary" disabled={busy} onClick={() => void upload()}>
                    Replace Image
                  </Button>
                </div>
              )}
              <CheckBox label="Color overlay" checked={Boolean(s.bgOverlay)} disabled={busy} onChange={(on) => setSettings({ ...s, bgOverlay: on })} />
              {s.bgOverlay && (
                <>
                  <ColorPicker value={s.bgOverlayColor ?? "#000000"} disabled={busy} onChange={(c) => setSettings({ ...s, bgOverlayColor: c })} />
                  <Slider label="Opacity" min={0} max={100} value={Math.round((s.bgOverlayOpacity ?? 0.3) * 100)} disabled={busy} onChange={(v) => setSettings({ ...s, bgOverlayOpacity: v / 100 })} />
                </>
              )}
              <CheckBox label="Gradient overlay" checked={Boolean(s.bgGradientOverlay)} disabled={busy} onChange={(on) => setSettings({ ...s, bgGradientOverlay: on })} />
              {s.bgGradientOverlay && (
                <>
                  <div className="cover-label">Top</div>
                  <ColorPicker value={s.bgGradientTop ?? "#000000"} disabled={busy} onChange={(c) => setSettings({ ...s, bgGradientTop: c })} />
                  <Slider label="Opacity" min={0} max={100} value={Math.round((s.bgGradientTopOpacity ?? 0.6) * 100)} disabled={busy} onChange={(v) => setSettings({ ...s, bgGradientTopOpacity: v / 100 })} />
                  <div className="cover-label">Bottom</div>
                  <ColorPicker value={s.bgGradientBottom ?? "#000000"} disabled={busy} onChange={(c) => setSettings({ ...s, bgGradientBottom: c })} />
                  <Slider label="Opacity" min={0} max={100} value={Math.round((s.bgGradientBottomOpacity ?? 0.4) * 100)} disabled={busy} onChange={(v) => setSettings({ ...s, bgGradientBottomOpacity: v / 100 })} />
                </>
              )}
            </div>
          )}
        </SideTabs>
      </div>
    </div>
  );
}

export function CoverGeneratorModal({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const approved = useEditorStore((s) => Boolean(s.approvedCoverId));
  return (
    <MarketingModal isOpen={isOpen} onClose={onClose} maxWidth="62rem" className="cover-modal" footerLabel={approved ? "Done" : "Close"}>
      <CoverGeneratorContent />
    </MarketingModal>
  );
}

