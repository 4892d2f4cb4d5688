import { Loader2, Play, Square, X } from "lucide-react";
import { type ReactNode, useEffect, useRef, useState } from "react";
import { openUrl } from "../../platform";
import { appConfig, getApiUrl, webSiteUrl } from "../../platform/config";
import {
  ELEVENLABS_VOICES,
  NARRATION_SPEEDS,
  OPENAI_TTS_VOICES,
  PROVIDER_META,
  PROVIDER_MODELS,
  allowsCustomModel,
  getDefaultModel,
  isValidModelForProvider,
} from "../../services/aiProviders";
import * as ai from "../../services/aiSettings";
import { EDITOR_WIDTH_OPTIONS, OPTIONAL_TOOLBAR_BUTTONS, type StructuralLabels } from "../../services/displayPreferences";
import { speechHost } from "../../services/narration/narrationService";
import { apiRequestBinary } from "../../services/api/apiClient";
import * as narration from "../../services/narrationSettings";
import { isTelemetryConfigured, setTelemetryEnabled } from "../../services/telemetry";
import { loadTelemetryPreference, loadUsageEventsPreference, saveTelemetryPreference, saveUsageEventsPreference } from "../../services/telemetryPreference";
import { setUsageEventsEnabled } from "../../analytics/events";
import type { MeasurementSystem } from "../../services/theme";
import { useAuthStore } from "../../stores/authStore";
import { useEditorStore } from "../../stores/editorStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Select } from "../ui/Select";
import { GENRE_TEMPLATES, labelsFromFields } from "../../services/import/labels/structuralLabels";
import { PROOFREAD_GROUPS } from "./labels";
import { SettingsSelect } from "./SettingsSelect";
import { keyLabel } from "../../utils/keymap";

export const APP_CATEGORIES = [
  { id: "account", label: "Account" },
  { id: "ai", label: "AI Writing" },
  { id: "narration", label: "Narration" },
  { id: "toolbar", label: "Toolbar" },
  { id: "editor", label: "Editor" },
  { id: "appearance", label: "Appearance" },
  { id: "labels", label: "Labels" },
  { id: "units", label: "Units & Formatting" },
  { id: "privacy", label: "Privacy" },
  ...(import.meta.env.DEV ? [{ id: "dev", label: "Local Dev" }] : []),
] as const;

function Field({ label, help, children }: { label: string; help?: ReactNode; children: ReactNode }) {
  return (
    <div className="settings-field">
      <div className="settings-label">{label}</div>
      {help && <div className="settings-help">{help}</div>}
      {children}
    </div>
  );
}

function Check({ label, description, checked, onChange, disabled }: {
  label: string;
  description?: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <label className="settings-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <span className="settings-check-label">{label}</span>
        {description && <span className="settings-help">{description}</span>}
      </span>
    </label>
  );
}

function AccountSection() {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const [busy, setBusy] = useState(false);
  // Signed out, the section holds nothing.
  if (!isAuthenticated) return <section className="settings-section" aria-label="Account" />;
  return (
    <section className="settings-section">
      <h3>Account</h3>
      <Button variant="link" disabled={busy} onClick={() => { setBusy(true); void useAuthStore.getState().logout().finally(() => setBusy(false)); }}>
        {busy ? "Signing out…" : "Sign out"}
      </Button>
      <p className="settings-help">This signs you out on this device only; your projects on disk stay as they are.</p>
    </section>
  );
}

/** A top_p text is saved only when it is a number in (0, 1]; blank clears the override. */
export function parseTopP(text: string): { kind: "clear" } | { kind: "save"; value: number } | { kind: "ignore" } {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "clear" };
  const value = Number(trimmed);
  return Number.isFinite(value) && value > 0 && value <= 1 ? { kind: "save", value } : { kind: "ignore" };
}

function AISection() {
  const hasProject = useEditorStore((s) => !!s.projectId);
  const skip = useEditorStore((s) => s.skipAnalysisCostConfirm);
  const disabled = useEditorStore((s) => s.proofreadDisabledCategories);
  const [mode, setMode] = useState(ai.getBillingMode());
  const [provider, setProvider] = useState(ai.getAIProvider());
  const [model, setModel] = useState(ai.getAIModel());
  const [key, setKey] = useState(ai.getAIApiKeyForProvider(ai.getAIProvider()));
  const [openaiKey, setOpenaiKey] = useState(ai.getAIApiKeyForProvider("openai"));
  const [topP, setTopP] = useState(String(ai.getAITopPForProvider(ai.getAIProvider()) ?? ""));
  const curated = PROVIDER_MODELS[provider] ?? [];
  const [custom, setCustom] = useState(allowsCustomModel(provider) && model.trim() !== "" && !curated.some((m) => m.value === model));
  const meta = PROVIDER_META.find((p) => p.id === provider);

  const chooseProvider = (id: string) => {
    ai.saveAIProvider(id);
    setProvider(id);
    setKey(ai.getAIApiKeyForProvider(id));
    setOpenaiKey(ai.getAIApiKeyForProvider("openai"));
    const next = getDefaultModel(id) ?? "";
    ai.saveAIModel(next);
    setModel(next);
    setCustom(false);
    setTopP(String(ai.getAITopPForProvider(id) ?? ""));
  };
  const proofToggle = (id: string, on: boolean) => {
    const list = useEditorStore.getState().proofreadDisabledCategories;
    useEditorStore.getState().setProofreadDisabledCategories(on ? list.filter((c) => c !== id) : [...list, id]);
  };

  return (
    <section className="settings-section">
      <h3>AI Configuration</h3>
      <p className="settings-help">Configure how AI-powered analysis connects to language models.</p>
      <Field label="AI Mode" help={mode !== "platform" ? "Providers are called directly with your own API key." : "No API key needed: requests go through your Proselane account."}>
        <SettingsSelect
          aria-label="AI Mode"
          value={mode}
          options={[{ value: "platform", label: "Proselane AI (account)" }, { value: "byok", label: "Bring Your Own Key" }]}
          onChange={(v) => { const m = v as ai.BillingMode; ai.saveBillingMode(m); setMode(m); }}
        />
      </Field>
      {mode === "byok" && (
        <>
          <Field label="Provider">
            <SettingsSelect aria-label="Provider" value={provider} options={PROVIDER_META} valueKey="id" labelKey="label" onChange={chooseProvider} />
          </Field>
          <Field label="Model">
            {allowsCustomModel(provider) && (
              <Button variant="link" size="xs" onClick={() => {
                if (custom) { const d = getDefaultModel(provider) ?? ""; ai.saveAIModel(d); setModel(d); }
                setCustom(!custom);
              }}>
                {custom ? "Use featured list" : "Enter custom model ID"}
              </Button>
            )}
            {custom ? (
              <>
                <Input className="mono" placeholder="e.g. anthropic/claude-sonnet-4-6" value={model} onChange={(e) => {
                  setModel(e.target.value);
                  if (e.target.value.trim()) ai.saveAIModel(e.target.value.trim());
                }} />
                <p className="settings-help">Enter any model ID supported by {meta?.label}. See their docs for the full catalog.</p>
              </>
            ) : (
              <SettingsSelect aria-label="Model" value={model} options={curated} onChange={(v) => {
                if (!isValidModelForProvider(provider, v)) return;
                ai.saveAIModel(v);
                setModel(v);
              }} />
            )}
          </Field>
          <Field label="top_p (sampling)" help="Optional. Some models recommend specific top_p values for reliable output — Kimi K2.5 on Together.ai needs 0.95, for example. Leave blank to use the recommended default for your model, or enter a value between 0 and 1 to override.">
            <Input className="mono" inputMode="decimal" placeholder="e.g. 0.95" value={topP} aria-label="top_p" onChange={(e) => {
              setTopP(e.target.value);
              const parsed = parseTopP(e.target.value);
              if (parsed.kind === "clear") ai.saveAITopPForProvider(provider, null);
              else if (parsed.kind === "save") ai.saveAITopPForProvider(provider, parsed.value);
            }} />
          </Field>
          <Field label="API Key" help={<>Your key is stored locally and never sent to our servers.{meta?.keyUrl && <> <a onClick={() => void openUrl(meta.keyUrl).catch(() => {})}>Get a key →</a></>}</>}>
            <div className="settings-key">
              <Input type="password" className="mono" placeholder={meta?.keyPlaceholder ?? "API key..."} value={key} onChange={(e) => { setKey(e.target.value); ai.saveAIApiKeyForProvider(provider, e.target.value); }} />
              {key && <Button variant="icon" size="sm" title="Clear API key" onClick={() => { setKey(""); ai.saveAIApiKeyForProvider(provider, ""); }}><X size={14} /></Button>}
            </div>
          </Field>
          {provider !== "openai" && (
            <Field label="OpenAI Key" help="Required for cover generation (DALL-E). Stored locally.">
              <div className="settings-key">
                <Input type="password" className="mono" placeholder="sk-..." value={openaiKey} onChange={(e) => { setOpenaiKey(e.target.value); ai.saveAIApiKeyForProvider("openai", e.target.value); }} />
                {openaiKey && <Button variant="icon" size="sm" title="Clear OpenAI key" onClick={() => { setOpenaiKey(""); ai.saveAIApiKeyForProvider("openai", ""); }}><X size={14} /></Button>}
              </div>
            </Field>
          )}
        </>
      )}
      {hasProject && (
        <Field label="Analysis Confirmation" help="Show a cost warning before running AI analysis (per-project).">
          <Check label="Confirm before running AI analysis" checked={!skip} onChange={(on) => useEditorStore.getState().setSkipAnalysisCostConfirm(!on)} />
        </Field>
      )}
      <Field label="Proofread Categories" help="Choose which categories Proofread checks for. Disabled categories are hidden from the panel and inline markers.">
        {PROOFREAD_GROUPS.map((group) => (
          <div key={group.group} className="settings-group">
            <div className="settings-group-heading">{group.group}</div>
            {group.items.map(([id, label, description]) => (
              <Check key={id} label={label} description={description} checked={!disabled.includes(id)} onChange={(on) => proofToggle(id, on)} />
            ))}
          </div>
        ))}
      </Field>
      <p className="settings-note">
        {mode === "platform"
          ? "In Platform mode, analysis requests are routed through the Proselane API. Your manuscript content is processed but never stored or used for model training."
          : "AI analysis runs on-demand. API calls go directly to your chosen provider—Proselane does not store or audit your content."}
      </p>
      <p className="settings-help">
        <a onClick={() => void openUrl(webSiteUrl("/docs")).catch(() => {})}>Documentation</a> ·{" "}
        <a onClick={() => void openUrl(`mailto:${appConfig().supportEmail}`).catch(() => {})}>{appConfig().supportEmail}</a>
      </p>
    </section>
  );
}

/** A voice sample: the hosted service, or the provider's own host as configured. */
export async function fetchPreview(hosted: boolean, provider: narration.NarrationProvider, voice: string, cache: Map<string, string>): Promise<string | null> {
  if (hosted) {
    if (!getApiUrl()) return null;
    // Through the service client, which signs the request with the account's token.
    const r = await apiRequestBinary("/api/v1/ai/narrate/preview", { method: "POST", body: { voice } });
    return r.ok ? URL.createObjectURL(new Blob([r.buffer], { type: "audio/mpeg" })) : null;
  }
  if (provider === "elevenlabs") {
    const cached = cache.get(voice);
    if (cached) return cached;
    const r = await fetch(`${speechHost("elevenlabs")}/v1/voices/${encodeURIComponent(voice)}`, { headers: { "xi-api-key": narration.getElevenLabsApiKey() } });
    if (!r.ok) return null;
    const url = ((await r.json()) as { preview_url?: string }).preview_url ?? null;
    if (url) cache.set(voice, url);
    return url;
  }
  const r = await fetch(`${speechHost("openai")}/v1/audio/speech`, {
    method: "POST",
    headers: { Authorization: `Bearer ${ai.getAIApiKeyForProvider("openai")}`, "Content-Type": "application/json" },
    body: JSON.stringify({ model: "tts-1", input: "Hello. I'll be narrating your story.", voice, response_format: "mp3" }),
  });
  return r.ok ? URL.createObjectURL(new Blob([await r.arrayBuffer()], { type: "audio/mpeg" })) : null;
}

function NarrationSection() {
  const hosted = ai.resolveEffectiveBillingMode() !== "byok";
  const [provider, setProvider] = useState(narration.getNarrationProvider());
  const [voice, setVoice] = useState(narration.getNarrationVoiceId());
  const [speed, setSpeed] = useState(narration.getNarrationSpeed());
  const [elevenKey, setElevenKey] = useState(narration.getElevenLabsApiKey());
  const [preview, setPreview] = useState<"idle" | "loading" | "playing">("idle");
  const audio = useRef<HTMLAudioElement | null>(null);
  const cache = useRef(new Map<string, string>());
  const voices: readonly { id: string; label: string; description: string }[] = provider === "elevenlabs" && !hosted ? ELEVENLABS_VOICES : OPENAI_TTS_VOICES;
  const shown = voices.find((v) => v.id === voice) ?? voices[0]!;
  const stop = () => {
    audio.current?.pause();
    audio.current = null;
    setPreview("idle");
  };
  useEffect(() => stop, [voice, provider]);
  const enabled = hosted || (provider === "elevenlabs" ? elevenKey !== "" : ai.getAIApiKeyForProvider("openai") !== "");
  const play = async () => {
    if (preview !== "idle") return stop();
    setPreview("loading");
    try {
      const url = await fetchPreview(hosted, provider, shown.id, cache.current);
      if (!url) return stop();
      const el = new Audio(url);
      audio.current = el;
      const release = () => { if (url.startsWith("blob:")) URL.revokeObjectURL(url); setPreview("idle"); };
      el.onended = release;
      el.onerror = release;
      await el.play();
      setPreview("playing");
    } catch {
      stop();
    }
  };
  return (
    <section className="settings-section">
      <h3>Narration</h3>
      <p className="settings-help">AI text-to-speech for scene playback. Audio is generated when you ask for it and played in the program.</p>
      {hosted ? (
        <div className="settings-note">Narration audio is made with OpenAI's speech voices through the Proselane service. Switch to your own key in Settings → AI Writing to use ElevenLabs or your own OpenAI key.</div>
      ) : (
        <>
          <Field label="Provider">
            <div className="settings-segmented">
              {(["elevenlabs", "openai"] as const).map((id) => (
                <Button key={id} variant="toggle" active={provider === id} onClick={() => { narration.saveNarrationProvider(id); setProvider(id); setVoice(narration.voicesOf(id)[0].id); }}>
                  {id === "elevenlabs" ? "ElevenLabs" : "OpenAI"}
                </Button>
              ))}
            </div>
          </Field>
          {provider === "elevenlabs" ? (
            <Field label="ElevenLabs API Key" help={<>Stored locally and never sent to Proselane servers. <a onClick={() => void openUrl("https://elevenlabs.io/app/speech-synthesis").catch(() => {})}>Get a key</a></>}>
              <div className="settings-key">
                <Input type="password" className="mono" placeholder="sk_..." value={elevenKey} onChange={(e) => { setElevenKey(e.target.value); narration.saveElevenLabsApiKey(e.target.value); }} />
                {elevenKey && <Button variant="icon" size="sm" title="Clear key" onClick={() => { setElevenKey(""); narration.saveElevenLabsApiKey(""); }}><X size={14} /></Button>}
              </div>
            </Field>
          ) : (
            <p className="settings-note">OpenAI narration uses the API key configured in Settings → AI Writing; it needs no separate key.</p>
          )}
        </>
      )}
      <Field label="Voice">
        <div className="settings-row">
          <Select value={shown.id} aria-label="Voice" onChange={(e) => { narration.saveNarrationVoiceId(e.target.value); setVoice(e.target.value); }}>
            {voices.map((v) => <option key={v.id} value={v.id}>{v.label}</option>)}
          </Select>
          <Button
            variant="icon"
            disabled={!enabled}
            title={!enabled ? (provider === "elevenlabs" ? "Add your ElevenLabs API key above to preview voices" : "Configure your OpenAI API key in AI Writing settings to preview voices") : preview === "playing" ? "Stop preview" : "Preview voice"}
            onClick={() => void play()}
          >
            {preview === "loading" ? <Loader2 size={14} className="spin" /> : preview === "playing" ? <Square size={14} /> : <Play size={14} />}
          </Button>
        </div>
        <div className="settings-help">{shown.description}</div>
      </Field>
      <Field label="Playback Speed">
        <div className="settings-segmented">
          {NARRATION_SPEEDS.map((s) => (
            <Button key={s} variant="toggle" active={speed === s} onClick={() => { narration.saveNarrationSpeed(s); setSpeed(s); }}>
              {s}×
            </Button>
          ))}
        </div>
      </Field>
    </section>
  );
}

function ToolbarSection() {
  const hidden = useEditorStore((s) => s.hiddenToolbarButtons);
  return (
    <section className="settings-section">
      <h3>Toolbar Buttons</h3>
      <p className="settings-help">Choose which buttons appear in the ribbon toolbar. Core buttons (Undo, Redo, Find, Preview, and AI tools) are always visible.</p>
      {OPTIONAL_TOOLBAR_BUTTONS.map((b) => (
        <Check key={b.id} label={b.label} description={b.description} checked={!hidden.includes(b.id)} onChange={(on) => {
          const list = useEditorStore.getState().hiddenToolbarButtons;
          useEditorStore.getState().setHiddenToolbarButtons(on ? list.filter((id) => id !== b.id) : [...list, b.id]);
        }} />
      ))}
      <p className="settings-note">Hidden buttons can still be accessed via keyboard shortcuts. Use {keyLabel("toggleRibbon")} to collapse or expand the entire toolbar.</p>
    </section>
  );
}

function EditorSection() {
  const { editorWidth, continuousScrollEnabled, sceneMarkersEnabled } = useEditorStore();
  const store = useEditorStore.getState();
  return (
    <section className="settings-section">
      <h3>Editor</h3>
      <Field label="Content Width" help="How wide the writing area appears on screen.">
        <SettingsSelect aria-label="Content Width" value={editorWidth} options={EDITOR_WIDTH_OPTIONS} onChange={(v) => store.setEditorWidth(v as typeof editorWidth)} />
      </Field>
      <Field label="Scrolling">
        <Check label="Continuous scene scrolling" description="Scroll past the end of a scene to advance to the next scene or chapter. When disabled, scrolling stops at scene boundaries." checked={continuousScrollEnabled} onChange={store.setContinuousScrollEnabled} />
        <Check label="Show scene markers" description="Display subtle “Start of scene” and “End of scene” dividers in the editor so you know when you’ve reached a scene boundary." checked={sceneMarkersEnabled} onChange={store.setSceneMarkersEnabled} />
      </Field>
    </section>
  );
}

function AppearanceSection() {
  const theme = useEditorStore((s) => s.theme);
  return (
    <section className="settings-section">
      <h3>Appearance</h3>
      <Field label="Theme" help="Choose how Proselane looks.">
        <SettingsSelect aria-label="Theme" value={theme} options={[{ value: "light", label: "Light" }, { value: "dark", label: "Dark" }, { value: "system", label: "System" }]} onChange={(v) => useEditorStore.getState().setTheme(v)} />
      </Field>
    </section>
  );
}

export function LabelFields({ fields, placeholders, help, onChange }: {
  fields: StructuralLabels;
  placeholders: StructuralLabels;
  help: StructuralLabels;
  onChange: (fields: StructuralLabels) => void;
}) {
  return (
    <>
      {(["part", "chapter", "scene"] as const).map((level) => (
        <Field key={level} label={`${level[0]!.toUpperCase()}${level.slice(1)} label`} help={help[level]}>
          <Input aria-label={`${level[0]!.toUpperCase()}${level.slice(1)} label`} placeholder={placeholders[level]} value={fields[level]} onChange={(e) => onChange({ ...fields, [level]: e.target.value.replace(/^\s+/, "") })} />
        </Field>
      ))}
    </>
  );
}

function LabelsSection() {
  const global = useEditorStore((s) => s.globalLabels);
  const [fields, setFields] = useState<StructuralLabels>(global ?? { part: "", chapter: "", scene: "" });
  const set = (next: StructuralLabels) => {
    setFields(next);
    useEditorStore.getState().setGlobalLabels(labelsFromFields(next));
  };
  return (
    <section className="settings-section">
      <h3>Default Structural Labels</h3>
      <p className="settings-help">Customize the names used for Parts, Chapters, and Scenes across new projects.</p>
      <div className="settings-templates">
        Templates:
        {GENRE_TEMPLATES.map((t) => (
          <Button key={t.id} variant="toggle" size="xs" active={global?.part === t.part && global?.chapter === t.chapter && global?.scene === t.scene} onClick={() => set({ part: t.part, chapter: t.chapter, scene: t.scene })}>
            {t.name}
          </Button>
        ))}
      </div>
      <LabelFields
        fields={fields}
        placeholders={{ part: "Part", chapter: "Chapter", scene: "Scene" }}
        help={{ part: "Name for the highest-level divisions in your manuscript.", chapter: "Name for primary content units within each part or section.", scene: "Name for scene-level content within each chapter." }}
        onChange={set}
      />
    </section>
  );
}

function UnitsSection() {
  const system = useEditorStore((s) => s.measurementSystem);
  return (
    <section className="settings-section">
      <h3>Measurement System</h3>
      <Field label="Measurement System" help="Units used in the style editor for spacing and margins.">
        <SettingsSelect aria-label="Measurement System" value={system} options={[{ value: "imperial", label: "Imperial (in)" }, { value: "metric", label: "Metric (cm)" }]} onChange={(v) => useEditorStore.getState().setMeasurementSystem(v as MeasurementSystem)} />
      </Field>
    </section>
  );
}

function PrivacySection() {
  const [loaded, setLoaded] = useState(false);
  const [enabled, setEnabled] = useState(false);
  const [usage, setUsage] = useState(false);
  const configured = isTelemetryConfigured();
  useEffect(() => {
    let live = true;
    Promise.all([loadTelemetryPreference(), loadUsageEventsPreference()]).then(([crash, events]) => {
      if (!live) return;
      setEnabled(crash);
      setUsage(events);
      setLoaded(true);
    });
    return () => { live = false; };
  }, []);
  return (
    <section className="settings-section">
      <h3>Crash &amp; Error Reports</h3>
      <p className="settings-help">
        Help us catch bugs faster. When enabled, Proselane sends crash traces and error diagnostics to our monitoring service. <strong>Your manuscript content is never uploaded.</strong> Stack traces and error messages are scrubbed to remove your home directory from file paths before being sent.
      </p>
      <Check
        label="Send crash and error reports to help improve Proselane"
        checked={enabled}
        disabled={!loaded || !configured}
        onChange={(on) => { setEnabled(on); saveTelemetryPreference(on); setTelemetryEnabled(on); }}
        description={<>
          <span className="settings-help">What's sent: error messages, stack traces, app version, operating system, and coarse activity breadcrumbs (e.g. "scene save started" — never the scene itself).</span>
          <span className="settings-help">What's not sent: any manuscript content, scene or chapter titles, character or location names, absolute file paths, or personally identifying information.</span>
        </>}
      />
      {!configured && <p className="settings-note">Crash reporting is not configured in this build. The toggle will unlock once a reporting endpoint is configured by the app.</p>}
      <h3>Usage Statistics</h3>
      <p className="settings-help">
        Tell us which features are used (for example "manuscript imported" or "analysis run"), so we know what to improve. Off until you turn it on. <strong>Your manuscript content is never uploaded.</strong>
      </p>
      <Check
        label="Send anonymous usage statistics to help improve Proselane"
        checked={usage}
        disabled={!loaded}
        onChange={(on) => { setUsage(on); saveUsageEventsPreference(on); setUsageEventsEnabled(on); }}
      />
    </section>
  );
}

function DevSection() {
  const [force, setForce] = useState(ai.getDevForceByok());
  const [provider, setProvider] = useState(ai.getDevAIProvider());
  const [model, setModel] = useState(ai.getDevAIModel());
  const [key, setKey] = useState(ai.getDevAIApiKeyForProvider(ai.getDevAIProvider()));
  const meta = PROVIDER_META.find((p) => p.id === provider);
  return (
    <section className="settings-section">
      <h3>Local Dev</h3>
      <div className="settings-label">Force BYOK (dev override)</div>
      <p className="settings-help">All AI calls then go through a separate development key. Installed builds ignore this override.</p>
      <Check label="Use dev BYOK for all AI calls" checked={force} onChange={(on) => { ai.saveDevForceByok(on); setForce(on); }} />
      {force && (
        <>
          <Field label="Provider">
            <SettingsSelect aria-label="Dev provider" value={provider} options={PROVIDER_META} valueKey="id" labelKey="label" onChange={(id) => {
              ai.saveDevAIProvider(id);
              setProvider(id);
              setKey(ai.getDevAIApiKeyForProvider(id));
              const list = PROVIDER_MODELS[id] ?? [];
              if (!list.some((m) => m.value === model)) { const next = list[0]?.value ?? ""; ai.saveDevAIModel(next); setModel(next); }
            }} />
          </Field>
          <Field label="Model">
            <SettingsSelect aria-label="Dev model" value={model} options={PROVIDER_MODELS[provider] ?? []} onChange={(v) => { ai.saveDevAIModel(v); setModel(v); }} />
          </Field>
          <Field label="API Key">
            <Input type="password" className="mono" placeholder={meta?.keyPlaceholder ?? "API key..."} value={key} onChange={(e) => { setKey(e.target.value); ai.saveDevAIApiKeyForProvider(provider, e.target.value); }} />
          </Field>
        </>
      )}
    </section>
  );
}

const SECTIONS: Record<string, () => ReactNode> = {
  account: AccountSection,
  ai: AISection,
  narration: NarrationSection,
  toolbar: ToolbarSection,
  editor: EditorSection,
  appearance: AppearanceSection,
  labels: LabelsSection,
  units: UnitsSection,
  privacy: PrivacySection,
  dev: DevSection,
};

export function AppSettingsPanel({ category, onCategoryChange }: { category: string; onCategoryChange: (id: string) => void }) {
  const Section = SECTIONS[category] ?? AccountSection;
  return (
    <div className="settings-split">
      <nav className="settings-nav">
        {APP_CATEGORIES.map((c) => (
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
