// The Style drawer: the author's editorial style profile (generate, refresh, freeze), presets,
// drift detection against the active scene and the style engine's settings.
import { ChevronDown, ChevronRight, Loader2, Plus, Sparkles, X } from "lucide-react";
import { useState } from "react";
import { hasAIAccess, useAnalyzeAllRunning } from "../../stores/aiStore";
import { ANALYZE_ALL_RUNNING_TOOLTIP, useCostConfirmStore } from "../../stores/costConfirmStore";
import { useEditorStore } from "../../stores/editorStore";
import { useStyleProfileStore } from "../../stores/styleProfileStore";
import { Badge } from "../ui/Badge";
import { Button } from "../ui/Button";
import { Select } from "../ui/Select";
import "./StyleAIDrawer.css";

const LIFECYCLE_CLASS: Record<string, string> = {
  creation: "style-badge-success",
  update: "style-badge-accent",
  freeze: "style-badge-cyan",
  retirement: "style-badge-muted",
};
const DRIFT_CLASS: Record<string, string> = { minor: "style-badge-accent", moderate: "style-badge-warning", major: "style-badge-danger" };

const OPTIONS = {
  rewrite: [
    ["analysis_only", "Analysis Only"],
    ["meaning_preserving", "Meaning-Preserving"],
    ["style_aligned", "Style-Aligned"],
  ],
  drift: [
    ["low", "Low"],
    ["medium", "Medium"],
    ["high", "High"],
  ],
  stacking: [
    ["additive", "Additive"],
    ["override", "Override"],
    ["strict", "Strict"],
    ["merge_hybrid", "Merge Hybrid"],
  ],
} as const;

function Choice({ label, value, options, onChange }: { label: string; value: string; options: readonly (readonly [string, string])[]; onChange: (value: string) => void }) {
  return (
    <label>
      {label}
      <Select value={value} onChange={(e) => onChange(e.target.value)} aria-label={label}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </Select>
    </label>
  );
}

export function StyleAIDrawer() {
  const s = useStyleProfileStore();
  const activeSceneId = useEditorStore((e) => e.activeSceneId);
  const analyzing = useAnalyzeAllRunning();
  const [listOpen, setListOpen] = useState(false);
  const [configOpen, setConfigOpen] = useState(false);
  const access = hasAIAccess();
  const hasProfile = !!s.currentESP;
  const inactive = s.availablePresets.filter((p) => !s.activePresets.some((a) => a.id === p.id));
  const confirm = (label: string, action: () => unknown) => useCostConfirmStore.getState().requestCostConfirm(action, label);
  const report = s.driftReport;
  const summary = typeof report === "string" ? report : report ? (typeof report.summary === "string" && report.summary) || "Drift analysis complete" : null;

  return (
    <div className="style-drawer">
      <section className="style-card">
        <div className="style-card-head">
          <span className="style-card-title">Style Profile (ESP)</span>
          {s.espLifecycle && <Badge className={LIFECYCLE_CLASS[s.espLifecycle]}>{s.espLifecycle}</Badge>}
        </div>
        <div className="muted style-line">{hasProfile ? `Version ${s.espVersion ?? 1}` : "No style profile generated yet"}</div>
        {s.espError && <div className="style-error">{s.espError}</div>}
        <div className="style-buttons">
          <Button
            variant="primary"
            size="sm"
            disabled={!access || s.espGenerating || analyzing}
            title={analyzing ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined}
            onClick={() => confirm("Style Profile", () => useStyleProfileStore.getState().generateESP(hasProfile ? "refresh" : "initial"))}
          >
            {s.espGenerating ? <Loader2 size={12} className="spin" /> : <Sparkles size={12} />}
            {hasProfile ? "Refresh" : "Generate"}
          </Button>
          {hasProfile &&
            (s.espLifecycle === "freeze" ? (
              <Button variant="secondary" size="sm" title="Unfreeze ESP" onClick={s.unfreezeCurrentESP}>
                Unfreeze
              </Button>
            ) : (
              <Button variant="secondary" size="sm" title="Freeze ESP" onClick={s.freezeCurrentESP}>
                Freeze
              </Button>
            ))}
        </div>
      </section>

      <section className="style-card">
        <div className="style-card-head">
          <span className="style-card-title">Presets</span>
          {inactive.length > 0 && (
            <Button variant="icon" size="xs" title="Add preset" aria-label="Add preset" onClick={() => setListOpen(!listOpen)}>
              <Plus size={14} />
            </Button>
          )}
        </div>
        {s.activePresets.length === 0 ? (
          <div className="muted style-line">No presets active</div>
        ) : (
          s.activePresets.map((p) => (
            <div key={p.id} className="style-preset">
              <span>{p.label ?? p.name ?? p.id}</span>
              <Button variant="icon" size="xs" title="Remove preset" aria-label="Remove preset" onClick={() => s.removePreset(p.id)}>
                <X size={12} />
              </Button>
            </div>
          ))
        )}
        {listOpen &&
          inactive.map((p) => (
            <Button
              key={p.id}
              variant="link"
              size="xs"
              onClick={() => {
                s.addPreset(p);
                if (inactive.length === 1) setListOpen(false);
              }}
            >
              {p.label ?? p.name ?? p.id}
            </Button>
          ))}
      </section>

      <section className="style-card">
        <div className="style-card-head">
          <span className="style-card-title">Drift Detection</span>
          {s.driftLevel && <Badge className={DRIFT_CLASS[s.driftLevel]}>{s.driftLevel}</Badge>}
        </div>
        <div className="muted style-line style-clamp">
          {summary ?? (hasProfile ? "Run drift detection to compare current text against your style profile" : "Generate an ESP first to enable drift detection")}
        </div>
        {s.driftError && <div className="style-error">{s.driftError}</div>}
        <Button
          variant="secondary"
          size="sm"
          disabled={!access || !hasProfile || s.driftDetecting || analyzing}
          title={analyzing ? ANALYZE_ALL_RUNNING_TOOLTIP : undefined}
          onClick={() => activeSceneId && confirm("Style Drift", () => useStyleProfileStore.getState().detectDrift(activeSceneId))}
        >
          {s.driftDetecting && <Loader2 size={12} className="spin" />}
          Detect Drift
        </Button>
      </section>

      <section className="style-card">
        <button type="button" className="style-card-head style-toggle" onClick={() => setConfigOpen(!configOpen)}>
          {configOpen ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
          <span className="style-card-title">Configuration</span>
        </button>
        {configOpen && (
          <div className="style-config">
            <Choice label="Rewrite Mode" value={s.rewriteMode} options={OPTIONS.rewrite} onChange={s.setRewriteMode} />
            <Choice label="Drift Sensitivity" value={s.driftSensitivity} options={OPTIONS.drift} onChange={s.setDriftSensitivity} />
            <Choice label="Preset Stacking" value={s.stackingMode} options={OPTIONS.stacking} onChange={s.setStackingMode} />
          </div>
        )}
      </section>
    </div>
  );
}
