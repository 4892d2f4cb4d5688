// Controls the cover studio's editors share: the text-element panel with its stacked-words panel,
// the colour picker and the lightbox.
import { FONT_CATALOG, FONT_CATEGORIES } from "@proselane/shared/models/styleFontCatalog.js";
import { Loader2, X } from "lucide-react";
import { type ReactNode, useState } from "react";
import { type TextElementStyle, type WordStyle } from "../../services/marketing/records";
import { BlurLayer } from "../ui/BlurLayer";
import { Button } from "../ui/Button";
import { Select } from "../ui/Select";

const PRESETS = ["#FFFFFF", "#000000", "#F5F5DC", "#C0C0C0"];

export function ColorPicker({ value, onChange, disabled, label }: { value: string; onChange: (value: string) => void; disabled?: boolean; label?: string }) {
  return (
    <div className="cover-color-picker" role="group" aria-label={label ?? "Color"}>
      {PRESETS.map((c) => (
        <Button key={c} variant="toggle" size="xs" title={c} active={value.toLowerCase() === c.toLowerCase()} disabled={disabled} onClick={() => onChange(c)} className="cover-swatch" style={{ background: c }} />
      ))}
      <input type="color" title="Custom color" disabled={disabled} value={/^#[0-9a-f]{6}$/i.test(value) ? value : "#000000"} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

export function FontSelect({ value, onChange, disabled, label = "Font" }: { value: string; onChange: (id: string) => void; disabled?: boolean; label?: string }) {
  return (
    <Select size="sm" aria-label={label} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
      {FONT_CATEGORIES.map((category) => (
        <optgroup key={category.id} label={category.label}>
          {FONT_CATALOG.filter((f) => f.category === category.id).map((f) => (
            <option key={f.id} value={f.id}>
              {f.label}
            </option>
          ))}
        </optgroup>
      ))}
    </Select>
  );
}

export function Slider({ label, value, min, max, step = 1, onChange, disabled }: { label: ReactNode; value: number; min: number; max: number; step?: number; onChange: (v: number) => void; disabled?: boolean }) {
  return (
    <label className="cover-slider">
      <span>{label}</span>
      <input type="range" min={min} max={max} step={step} value={value} disabled={disabled} onChange={(e) => onChange(Number(e.target.value))} />
    </label>
  );
}

export function Check({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: (on: boolean) => void; disabled?: boolean }) {
  return (
    <label className="cover-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} /> {label}
    </label>
  );
}

type Settings = Record<string, unknown>;

interface TextElementProps {
  prefix: string;
  settings: Settings;
  /** The element's resolved style (stored keys over the defaults). */
  style: TextElementStyle;
  onChange: (settings: Settings) => void;
  disabled?: boolean;
  positionRange?: [number, number];
  /** The element's text for the stacked-words panel; absent: no panel. */
  stackText?: string;
}

export function TextElementControls({ prefix, settings, style, onChange, disabled, positionRange = [5, 95], stackText }: TextElementProps) {
  const set = (patch: Partial<Record<keyof TextElementStyle, unknown>>) => {
    const next = { ...settings };
    for (const [k, v] of Object.entries(patch)) next[`${prefix}${k}`] = v;
    onChange(next);
  };
  const toggle = (key: "Bold" | "Italic" | "Uppercase", label: string, title: string) => (
    <Button variant="toggle" size="xs" title={title} active={style[key]} disabled={disabled} onClick={() => set({ [key]: !style[key] })}>
      {label}
    </Button>
  );
  return (
    <div className="cover-text-controls" data-prefix={prefix}>
      <Slider label={`Size ${style.FontSize}px`} min={16} max={400} value={style.FontSize} disabled={disabled} onChange={(v) => set({ FontSize: v })} />
      <Slider label="Position" min={positionRange[0]} max={positionRange[1]} value={Math.round(style.Y * 100)} disabled={disabled} onChange={(v) => set({ Y: v / 100 })} />
      <FontSelect value={style.FontFamily} disabled={disabled} onChange={(id) => set({ FontFamily: id })} />
      <div className="cover-toggles">
        {toggle("Bold", "B", "Bold")}
        {toggle("Italic", "I", "Italic")}
        {toggle("Uppercase", "AA", "Uppercase")}
      </div>
      <Slider label="Letter Spacing" min={-5} max={60} value={style.LetterSpacing} disabled={disabled} onChange={(v) => set({ LetterSpacing: v })} />
      {stackText !== undefined && <StackedWordsControls text={stackText} style={style} set={set} disabled={disabled} />}
      <div className="cover-label">Color</div>
      <ColorPicker value={style.Color} disabled={disabled} onChange={(c) => set({ Color: c })} />
      <Slider label={`Opacity (${Math.round((style.Opacity ?? 1) * 100)}%)`} min={0} max={100} value={Math.round((style.Opacity ?? 1) * 100)} disabled={disabled} onChange={(v) => set({ Opacity: v / 100 })} />
      <div className="cover-label">Effects</div>
      <Check label="Drop shadow" checked={style.Shadow} disabled={disabled} onChange={(on) => set({ Shadow: on })} />
      <Check label="Outline" checked={style.Outline} disabled={disabled} onChange={(on) => set({ Outline: on })} />
      {style.Outline && (
        <div className="cover-sub">
          <input type="color" aria-label="Outline color" value={style.OutlineColor} disabled={disabled} onChange={(e) => set({ OutlineColor: e.target.value })} />
          <Slider label={`${style.OutlineWidth}px`} min={1} max={8} value={style.OutlineWidth} disabled={disabled} onChange={(v) => set({ OutlineWidth: v })} />
        </div>
      )}
      <Check label="Glow" checked={style.Glow} disabled={disabled} onChange={(on) => set({ Glow: on })} />
      {style.Glow && <input type="color" aria-label="Glow color" value={style.GlowColor} disabled={disabled} onChange={(e) => set({ GlowColor: e.target.value })} />}
      <Check label="Neon" checked={style.Neon} disabled={disabled} onChange={(on) => set({ Neon: on })} />
      {style.Neon && <input type="color" aria-label="Neon color" value={style.NeonColor} disabled={disabled} onChange={(e) => set({ NeonColor: e.target.value })} />}
      <Check label="Emboss" checked={style.Emboss} disabled={disabled} onChange={(on) => set(on ? { Emboss: true, Etched: false } : { Emboss: false })} />
      <Check label="Etched" checked={style.Etched} disabled={disabled} onChange={(on) => set(on ? { Etched: true, Emboss: false } : { Etched: false })} />
      <div className="cover-label">Fill Style</div>
      <Check label="Gradient fill" checked={style.GradientFill} disabled={disabled} onChange={(on) => set(on ? { GradientFill: true, Metallic: false } : { GradientFill: false })} />
      {style.GradientFill && (
        <div className="cover-sub">
          <input type="color" aria-label="Gradient top" value={style.GradientColors?.[0] ?? "#FFD700"} disabled={disabled} onChange={(e) => set({ GradientColors: [e.target.value, style.GradientColors?.[1] ?? "#FFA500"] })} />
          <span>→</span>
          <input type="color" aria-label="Gradient bottom" value={style.GradientColors?.[1] ?? "#FFA500"} disabled={disabled} onChange={(e) => set({ GradientColors: [style.GradientColors?.[0] ?? "#FFD700", e.target.value] })} />
        </div>
      )}
      <Check label="Metallic" checked={style.Metallic} disabled={disabled} onChange={(on) => set(on ? { Metallic: true, GradientFill: false } : { Metallic: false })} />
      {style.Metallic && (
        <Select size="sm" aria-label="Metallic preset" value={style.MetallicPreset} disabled={disabled} onChange={(e) => set({ MetallicPreset: e.target.value })}>
          <option value="gold">Gold</option>
          <option value="silver">Silver</option>
          <option value="copper">Copper</option>
          <option value="chrome">Chrome</option>
        </Select>
      )}
      <div className="cover-label">Depth</div>
      <Check label="3D extrude" checked={style.Extrude} disabled={disabled} onChange={(on) => set({ Extrude: on })} />
      {style.Extrude && (
        <div className="cover-sub">
          <input type="color" aria-label="Extrude color" value={style.ExtrudeColor} disabled={disabled} onChange={(e) => set({ ExtrudeColor: e.target.value })} />
          <Slider label={`Depth ${style.ExtrudeDepth}`} min={1} max={12} value={style.ExtrudeDepth} disabled={disabled} onChange={(v) => set({ ExtrudeDepth: v })} />
        </div>
      )}
      <Check label="Long shadow" checked={style.LongShadow} disabled={disabled} onChange={(on) => set({ LongShadow: on })} />
      {style.LongShadow && (
        <input type="color" aria-label="Long shadow color" value={/^#[0-9a-f]{6}$/i.test(style.LongShadowColor) ? style.LongShadowColor : "#000000"} disabled={disabled} onChange={(e) => set({ LongShadowColor: e.target.value })} />
      )}
    </div>
  );
}

export function StackedWordsControls({ text, style, set, disabled }: { text: string; style: TextElementStyle; set: (patch: Partial<Record<keyof TextElementStyle, unknown>>) => void; disabled?: boolean }) {
  if (!text.trim()) return null;
  const words = text.split(/\s+/).filter(Boolean);
  const styles = style.WordStyles ?? [];
  const setWord = (index: number, entry: WordStyle) => {
    const next = [...styles];
    while (next.length <= index) next.push(null);
    next[index] = entry;
    set({ WordStyles: next });
  };
  return (
    <div className="cover-stacked">
      <Check label="Stacked words" checked={style.Stacked} disabled={disabled} onChange={(on) => set({ Stacked: on })} />
      {style.Stacked && (
        <>
          <Slider label={`Line Gap ${style.StackedGap}px`} min={0} max={60} value={style.StackedGap} disabled={disabled} onChange={(v) => set({ StackedGap: v })} />
          {words.map((word, i) => {
            const own: WordStyle = styles[i] ?? {};
            const overridden = Object.keys(own).length > 0;
            const flag = (key: "Bold" | "Italic" | "Uppercase", label: string) => {
              const value = own[key] ?? style[key];
              return (
                <Button variant="toggle" size="xs" title={key} active={value} disabled={disabled} onClick={() => setWord(i, { ...own, [key]: !value })}>
                  {label}
                </Button>
              );
            };
            return (
              <div key={`${i}-${word}`} className="cover-word" data-word={word}>
                <div className="cover-word-head">
                  <strong>{word}</strong>
                  {overridden && (
                    <Button variant="link" size="xs" title="Reset to inherited style" disabled={disabled} onClick={() => setWord(i, {})}>
                      reset
                    </Button>
                  )}
                </div>
                <Slider label={`Size${own.FontSize === undefined ? " (inherited)" : ""}`} min={16} max={400} value={own.FontSize ?? style.FontSize} disabled={disabled} onChange={(v) => setWord(i, { ...own, FontSize: v })} />
                <div className="cover-toggles">
                  {flag("Bold", "B")}
                  {flag("Italic", "I")}
                  {flag("Uppercase", "AA")}
                </div>
                <Slider label={`Spacing${own.LetterSpacing === undefined ? " (inherited)" : ""}`} min={-5} max={60} value={own.LetterSpacing ?? style.LetterSpacing} disabled={disabled} onChange={(v) => setWord(i, { ...own, LetterSpacing: v })} />
              </div>
            );
          })}
        </>
      )}
    </div>
  );
}

export function CoverLightbox({ url, alt, onClose }: { url: string; alt: string; onClose: () => void }) {
  return (
    <BlurLayer>
      <div className="cover-lightbox" role="dialog" aria-label={alt} onClick={(e) => e.target === e.currentTarget && onClose()}>
        <img src={url} alt={alt} />
        <Button variant="icon" className="cover-lightbox-close" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </Button>
      </div>
    </BlurLayer>
  );
}

/** A column of icon tabs with the active tab's name as heading. */
export function SideTabs<T extends string>({ tabs, active, onSelect, children }: { tabs: { id: T; label: string; icon: ReactNode }[]; active: T; onSelect: (id: T) => void; children: ReactNode }) {
  const current = tabs.find((t) => t.id === active);
  return (
    <div className="cover-side-tabs">
      <div className="cover-side-tab-rail" role="tablist">
        {tabs.map((t) => (
          <Button key={t.id} role="tab" variant="toggle" size="sm" title={t.label} aria-label={t.label} active={t.id === active} aria-selected={t.id === active} onClick={() => onSelect(t.id)}>
            {t.icon}
          </Button>
        ))}
      </div>
      <div className="cover-side-tab-body">
        <h3>{current?.label}</h3>
        {children}
      </div>
    </div>
  );
}

/** An export through the save dialog: a closed dialog shows nothing, a failure its message. */
export function useCoverExport(run: () => Promise<{ ok: true } | { ok: false; cancelled: true } | { ok: false; error: { message: string } }>, fallback: string) {
  const [exporting, setExporting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const download = async () => {
    setError(null);
    setExporting(true);
    try {
      const result = await run();
      if (!result.ok && !("cancelled" in result && result.cancelled)) setError(("error" in result && result.error.message) || fallback);
    } finally {
      setExporting(false);
    }
  };
  return { exporting, error, download };
}

/** The back-cover and spine editors' frame: preview with its download button, and the tabbed panel. */
export function CoverEditorFrame<T extends string>({
  preview,
  box,
  alt,
  downloadTitle,
  exporting,
  error,
  onDownload,
  tabs,
  active,
  onSelect,
  children,
}: {
  preview: string | null;
  box: ReactNode;
  alt: string;
  downloadTitle: string;
  exporting: boolean;
  error: string | null;
  onDownload: () => void;
  tabs: { id: T; label: string; icon: ReactNode }[];
  active: T;
  onSelect: (id: T) => void;
  children: ReactNode;
}) {
  const [lightbox, setLightbox] = useState(false);
  return (
    <div className="cover-editor">
      <div className="cover-preview-column">
        <div onClick={() => preview && setLightbox(true)}>{box}</div>
        <Button className="cover-download" title={downloadTitle} disabled={exporting} onClick={onDownload}>
          {exporting ? (
            <>
              <Loader2 size={14} className="spin" /> Exporting...
            </>
          ) : (
            "Download PNG"
          )}
        </Button>
        {error && <div className="marketing-error" role="alert">{error}</div>}
      </div>
      <div className="cover-panel">
        <SideTabs tabs={tabs} active={active} onSelect={onSelect}>
          <div className="cover-text-controls">{children}</div>
        </SideTabs>
      </div>
      {lightbox && preview && <CoverLightbox url={preview} alt={alt} onClose={() => setLightbox(false)} />}
    </div>
  );
}
