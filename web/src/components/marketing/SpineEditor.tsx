// The spine editor: a live preview of the strip between the covers and its settings.
import { BookOpen, FileText, Loader2, Palette, PenLine, Ruler } from "lucide-react";
import { type PointerEvent, useState } from "react";
import { ELEMENT_DEFAULTS, textStyle } from "../../services/marketing/canvas";
import { compositeSpine, spineWidth } from "../../services/marketing/compositors";
import { defaultCoverFileIo, exportSpineImage, frontBaseImage, spineOptions, uploadSpineBgImage } from "../../services/marketing/coverFiles";
import type { SpineBackground, SpineOverlaySettings } from "../../services/marketing/records";
import { getAssetUrl } from "../../services/project/fileSystem";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Check, ColorPicker, CoverEditorFrame, FontSelect, Slider, TextElementControls, useCoverExport } from "./CoverControls";
import { marketingSnapshot, totalWordCount } from "./marketingPorts";
import { pickImage } from "./pickImage";
import { usePreview } from "./usePreview";

const TABS = [
  { id: "title", label: "Title Text Style", icon: <BookOpen size={16} /> },
  { id: "author", label: "Author Text Style", icon: <PenLine size={16} /> },
  { id: "publisher", label: "Publisher Text", icon: <FileText size={16} /> },
  { id: "background", label: "Background Style", icon: <Palette size={16} /> },
  { id: "dimensions", label: "Dimensions", icon: <Ruler size={16} /> },
] as const;
type Tab = (typeof TABS)[number]["id"];

const DEFAULT_BG: SpineBackground = {
  type: "solid",
  colors: ["#1a1a2e"],
  bgImage: { enabled: false, source: "front-cover-crop", customPath: null, overlayColor: "#000000", overlayOpacity: 0.5, cropX: 0.5, cropY: 0.5, cropZoom: 1 },
};

function Direction({ value, onChange, upFirst }: { value: string | undefined; onChange: (v: "top-to-bottom" | "bottom-to-top") => void; upFirst?: boolean }) {
  const down = (
    <Button key="down" variant="toggle" size="xs" active={(value ?? "top-to-bottom") === "top-to-bottom"} onClick={() => onChange("top-to-bottom")}>
      ↓ Top to Bottom
    </Button>
  );
  const up = (
    <Button key="up" variant="toggle" size="xs" active={value === "bottom-to-top"} onClick={() => onChange("bottom-to-top")}>
      ↑ Bottom to Top
    </Button>
  );
  return (
    <>
      <div className="cover-label">Text Direction</div>
      <div className="cover-toggles">{upFirst ? [up, down] : [down, up]}</div>
    </>
  );
}

/** The crop window over the front image, as fractions of its size. */
export function cropWindow(spineWidthPx: number, bg: { cropX?: number; cropY?: number; cropZoom?: number }) {
  const w = Math.min(0.5, Math.max(0.02, spineWidthPx / 1600));
  const h = 1 / Math.max(1, bg.cropZoom ?? 1);
  const clamp = (v: number, size: number) => Math.min(Math.max(v, 0), 1 - size);
  return { left: clamp((bg.cropX ?? 0.5) - w / 2, w), top: clamp((bg.cropY ?? 0.5) - h / 2, h), width: w, height: h };
}

export function SpineEditor() {
  const editor = useEditorStore();
  const handle = usePersistenceStore((s) => s.projectHandle);
  const [tab, setTab] = useState<Tab>("title");
  const settings: SpineOverlaySettings = editor.spineOverlaySettings ?? {};
  const background = editor.spineBackground;
  const bg = background ?? DEFAULT_BG;
  const dims = editor.spineDimensions;
  const words = totalWordCount();
  const { estimatedPages, pageCount, width } = spineWidth(words, dims);
  const front = frontBaseImage(editor);
  const frontUrl = handle && front.ok ? getAssetUrl(handle, front.path) : null;
  const title = editor.projectTitle || "Untitled";
  const author = editor.projectAuthor || "";

  const setSettings = (next: Record<string, unknown>) => editor.setSpineOverlaySettings(next as SpineOverlaySettings);
  const setBg = (next: SpineBackground) => editor.setSpineBackground(next);
  const setBgImage = (patch: Partial<SpineBackground["bgImage"]>) => setBg({ ...bg, bgImage: { ...DEFAULT_BG.bgImage, ...bg.bgImage, ...patch } });

  const key = JSON.stringify([handle, title, author, settings, background, width, frontUrl]);
  const preview = usePreview(handle ? () => compositeSpine(title, author, spineOptions(marketingSnapshot(), settings, background, width, defaultCoverFileIo)) : null, key, { label: "[SpineEditor]" });

  const { exporting, error, download } = useCoverExport(() => exportSpineImage(marketingSnapshot(), settings, background, { pageCount, width: dims?.width ?? null }), "Failed to export spine image.");
  const upload = async () => {
    try {
      const picked = await pickImage("Select Background Image");
      if (!picked) return;
      const result = await uploadSpineBgImage(usePersistenceStore.getState().projectHandle, picked);
      if (result.ok) setBgImage({ source: "custom", customPath: result.path, enabled: true });
      else console.warn("[SpineEditor] Upload failed:", result.error);
    } catch (e) {
      console.warn("[SpineEditor] Upload failed:", e);
    }
  };
  const drag = (e: PointerEvent<HTMLDivElement>) => {
    if (e.type === "pointermove" && !e.currentTarget.hasPointerCapture(e.pointerId)) return;
    if (e.type === "pointerdown") e.currentTarget.setPointerCapture(e.pointerId);
    const rect = e.currentTarget.getBoundingClientRect();
    const clamp = (v: number) => Math.min(1, Math.max(0, v));
    setBgImage({ cropX: clamp((e.clientX - rect.left) / rect.width), cropY: clamp((e.clientY - rect.top) / rect.height) });
  };

  const style = (prefix: "title" | "author") => textStyle(settings, prefix, ELEMENT_DEFAULTS.spine[prefix]);
  const win = cropWindow(width, bg.bgImage);
  const body = () => {
    switch (tab) {
      case "title":
      case "author":
        return (
          <>
            <Direction value={settings[`${tab}Rotation`]} onChange={(v) => setSettings({ ...settings, [`${tab}Rotation`]: v })} />
            <TextElementControls key={tab} prefix={tab} settings={settings} style={style(tab)} onChange={setSettings} disabled={exporting} />
          </>
        );
      case "publisher":
        return (
          <>
            <Check label="Show publisher text" checked={settings.showPublisher ?? false} onChange={(on) => setSettings({ ...settings, showPublisher: on })} />
            {settings.showPublisher && (
              <>
                <Input value={settings.publisherText ?? ""} placeholder="Publisher name..." onChange={(e) => setSettings({ ...settings, publisherText: e.target.value })} />
                <Direction upFirst value={settings.publisherRotation} onChange={(v) => setSettings({ ...settings, publisherRotation: v })} />
                <FontSelect value={settings.publisherFontFamily ?? "Georgia"} onChange={(id) => setSettings({ ...settings, publisherFontFamily: id })} />
                <Slider label="Size" min={10} max={40} value={settings.publisherFontSize ?? 18} onChange={(v) => setSettings({ ...settings, publisherFontSize: v })} />
                <div className="cover-label">Color</div>
                <input type="color" aria-label="Publisher color" value={settings.publisherColor ?? "#FFFFFF"} onChange={(e) => setSettings({ ...settings, publisherColor: e.target.value })} />
                <div className="cover-toggles">
                  <Button variant="toggle" size="xs" title="Bold" active={settings.publisherBold ?? false} onClick={() => setSettings({ ...settings, publisherBold: !settings.publisherBold })}>
                    B
                  </Button>
                  <Button variant="toggle" size="xs" title="Italic" active={settings.publisherItalic ?? false} onClick={() => setSettings({ ...settings, publisherItalic: !settings.publisherItalic })}>
                    I
                  </Button>
                </div>
              </>
            )}
          </>
        );
      case "background":
        return (
          <>
            <div className="cover-toggles">
              <Button variant="toggle" size="xs" active={bg.type !== "gradient"} onClick={() => setBg({ ...bg, type: "solid" })}>
                Solid
              </Button>
              <Button variant="toggle" size="xs" active={bg.type === "gradient"} onClick={() => setBg({ ...bg, type: "gradient", colors: bg.colors.length >= 2 ? bg.colors : [bg.colors[0] ?? "#1a1a2e", "#0f0f23"] })}>
                Gradient
              </Button>
            </div>
            <input type="color" aria-label="First color" value={bg.colors[0] ?? "#1a1a2e"} onChange={(e) => setBg({ ...bg, colors: [e.target.value, ...bg.colors.slice(1)] })} />
            {bg.type === "gradient" && <input type="color" aria-label="Second color" value={bg.colors[1] ?? "#0f0f23"} onChange={(e) => setBg({ ...bg, colors: [bg.colors[0] ?? "#1a1a2e", e.target.value] })} />}
            <Check label="Use image background" checked={bg.bgImage?.enabled ?? false} onChange={(on) => setBgImage({ enabled: on })} />
            {bg.bgImage?.enabled && (
              <>
                <div className="cover-toggles">
                  <Button variant="toggle" size="xs" active={bg.bgImage.source === "front-cover-crop"} onClick={() => setBgImage({ source: "front-cover-crop" })}>
                    Crop from Front
                  </Button>
                  <Button variant="toggle" size="xs" active={bg.bgImage.source === "custom"} onClick={() => setBgImage({ source: "custom" })}>
                    Custom Image
                  </Button>
                </div>
                {bg.bgImage.source === "front-cover-crop" ? (
                  frontUrl ? (
                    <>
                      <div className="spine-crop" onPointerDown={drag} onPointerMove={drag}>
                        <img src={frontUrl} alt="Front cover" draggable={false} />
                        <div className="spine-crop-window" style={{ left: `${win.left * 100}%`, top: `${win.top * 100}%`, width: `${win.width * 100}%`, height: `${win.height * 100}%` }} />
                      </div>
                      <Slider label="Vertical Zoom" min={100} max={500} value={Math.round((bg.bgImage.cropZoom ?? 1) * 100)} onChange={(v) => setBgImage({ cropZoom: v / 100 })} />
                    </>
                  ) : (
                    <p className="muted">No front cover image available. Select or upload a front cover first.</p>
                  )
                ) : bg.bgImage.customPath && handle ? (
                  <div className="cover-sub">
                    <img className="cover-thumb" src={getAssetUrl(handle, bg.bgImage.customPath)} alt="Spine background" />
                    <Button variant="link" size="xs" onClick={() => void upload()}>
                      Replace image
                    </Button>
                  </div>
                ) : (
                  <Button variant="secondary" size="xs" className="cover-dashed" onClick={() => void upload()}>
                    Upload background image
                  </Button>
                )}
                <div className="cover-label">Color Overlay</div>
                <ColorPicker value={bg.bgImage.overlayColor ?? "#000000"} onChange={(c) => setBgImage({ overlayColor: c })} />
                <Slider label="Opacity" min={0} max={100} value={Math.round((bg.bgImage.overlayOpacity ?? 0.5) * 100)} onChange={(v) => setBgImage({ overlayOpacity: v / 100 })} />
              </>
            )}
          </>
        );
      case "dimensions":
        return (
          <>
            <p className="muted">Spine width is calculated from page count. Industry standard: approximately 0.75px per page at 300 DPI.</p>
            <div className="cover-label">Estimated Page Count (from word count)</div>
            <p>{`~${estimatedPages} pages`}</p>
            <label className="cover-slider">
              <span>Page Count</span>
              <Input
                type="number"
                min={20}
                max={2000}
                placeholder={String(estimatedPages)}
                value={dims?.pageCount ?? ""}
                onChange={(e) => editor.setSpineDimensions({ width: dims?.width ?? null, pageCount: e.target.value === "" ? null : Number(e.target.value) })}
              />
            </label>
            <div className="cover-label">Calculated Width</div>
            <p>{`${width}px`}</p>
            <Check label="Override width manually" checked={dims?.width != null} onChange={(on) => editor.setSpineDimensions({ pageCount: dims?.pageCount ?? null, width: on ? width : null })} />
            {dims?.width != null && (
              <Input type="number" min={45} max={600} aria-label="Width" value={dims.width} onChange={(e) => editor.setSpineDimensions({ pageCount: dims.pageCount ?? null, width: e.target.value === "" ? null : Number(e.target.value) })} />
            )}
          </>
        );
    }
  };

  const boxWidth = Math.round(Math.max(40, (width / 2560) * 400));
  return (
    <CoverEditorFrame
      preview={preview}
      box={
        <div className="spine-preview-box" style={{ width: boxWidth }}>
          {preview ? (
            <img src={preview} alt="Spine preview" />
          ) : (
            <div className="spine-placeholder" style={{ aspectRatio: `${width} / 2560` }}>
              <Loader2 className="spin" />
            </div>
          )}
        </div>
      }
      alt="Spine preview"
      downloadTitle="Download spine image to your computer"
      exporting={exporting}
      error={error}
      onDownload={() => void download()}
      tabs={[...TABS]}
      active={tab}
      onSelect={setTab}
    >
      {body()}
    </CoverEditorFrame>
  );
}
