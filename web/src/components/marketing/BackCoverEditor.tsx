// The back-cover editor: a live preview and the settings of title, description, author,
// background and picture. The description the author types is kept with the settings.
import { BookOpen, FileText, Image as ImageIcon, Loader2, Palette, PenLine, Type, X } from "lucide-react";
import { useState } from "react";
import { ELEMENT_DEFAULTS, textStyle } from "../../services/marketing/canvas";
import { compositeBackCover } from "../../services/marketing/compositors";
import { backCoverOptions, defaultCoverFileIo, exportBackCoverImage, uploadBackCoverBgImage, uploadBackCoverImage } from "../../services/marketing/coverFiles";
import type { BackCoverBackground, BackCoverImage, BackCoverOverlaySettings } from "../../services/marketing/records";
import { getAssetUrl } from "../../services/project/fileSystem";
import { useEditorStore } from "../../stores/editorStore";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { Button } from "../ui/Button";
import { Textarea } from "../ui/Input";
import { Check, ColorPicker, CoverEditorFrame, Slider, TextElementControls, useCoverExport } from "./CoverControls";
import { pickImage } from "./pickImage";
import { marketingSnapshot } from "./marketingPorts";
import { usePreview } from "./usePreview";

const TABS = [
  { id: "title", label: "Title", icon: <BookOpen size={16} /> },
  { id: "description", label: "Book Description", icon: <FileText size={16} /> },
  { id: "blurb", label: "Description Text Style", icon: <Type size={16} /> },
  { id: "author", label: "Author Text Style", icon: <PenLine size={16} /> },
  { id: "background", label: "Background Style", icon: <Palette size={16} /> },
  { id: "image", label: "Custom Image", icon: <ImageIcon size={16} /> },
] as const;
type Tab = (typeof TABS)[number]["id"];

const DEFAULT_BG: BackCoverBackground = {
  type: "solid",
  colors: ["#1a1a2e"],
  bgImage: { enabled: false, source: "front-cover", customPath: null, overlayColor: "#000000", overlayOpacity: 0.5 },
};

export function BackCoverEditor() {
  const editor = useEditorStore();
  const handle = usePersistenceStore((s) => s.projectHandle);
  const [tab, setTab] = useState<Tab>("description");
  const settings: BackCoverOverlaySettings = editor.backCoverOverlaySettings ?? {};
  const background = editor.backCoverBackground;
  const bg = background ?? DEFAULT_BG;
  const picture = editor.backCoverImage;
  const storedBlurb = editor.blurbs?.backCover ?? "";
  const description = settings.descriptionText ?? storedBlurb;
  const author = editor.projectAuthor || "";

  const setSettings = (next: Record<string, unknown>) => editor.setBackCoverOverlaySettings(next as BackCoverOverlaySettings);
  const setBg = (next: BackCoverBackground) => editor.setBackCoverBackground(next);
  const setBgImage = (patch: Partial<BackCoverBackground["bgImage"]>) => setBg({ ...bg, bgImage: { ...DEFAULT_BG.bgImage, ...bg.bgImage, ...patch } });

  const key = JSON.stringify([handle, description, author, settings, background, picture, editor.projectTitle, editor.approvedCoverId, editor.coverConcepts]);
  const preview = usePreview(
    handle ? () => compositeBackCover(description, author, backCoverOptions(marketingSnapshot(), settings, background, picture, defaultCoverFileIo)) : null,
    key,
    { label: "[BackCoverEditor]" },
  );

  const { exporting, error, download } = useCoverExport(() => exportBackCoverImage(marketingSnapshot(), description, settings, background, picture), "Failed to export back cover image.");
  const choose = async (kind: "bg" | "picture") => {
    try {
      const picked = await pickImage(kind === "bg" ? "Select Background Image" : "Select Image");
      if (!picked) return;
      const project = usePersistenceStore.getState().projectHandle;
      const result = kind === "bg" ? await uploadBackCoverBgImage(project, picked) : await uploadBackCoverImage(project, picked);
      if (!result.ok) return console.warn("[BackCoverEditor] Upload failed:", result.error);
      if (kind === "bg") setBgImage({ source: "custom", customPath: result.path, enabled: true });
      else {
        const previous = useEditorStore.getState().backCoverImage;
        const next: BackCoverImage = previous ? { ...previous, path: result.path } : { path: result.path, x: 0.5, y: 0.8, size: 0.15, circle: true };
        editor.setBackCoverImage(next);
      }
    } catch (e) {
      console.warn("[BackCoverEditor] Upload failed:", e);
    }
  };

  const style = (prefix: "title" | "blurb" | "author") => textStyle(settings, prefix, ELEMENT_DEFAULTS.back[prefix]);
  const palette = editor.coverBrief?.colorPalette ?? [];
  const body = () => {
    switch (tab) {
      case "title":
        return (
          <>
            <Check label="Show title" checked={settings.showTitle ?? false} disabled={exporting} onChange={(on) => setSettings({ ...settings, showTitle: on })} />
            {settings.showTitle && <TextElementControls prefix="title" settings={settings} style={style("title")} onChange={setSettings} disabled={exporting} stackText={editor.projectTitle || "Untitled"} />}
          </>
        );
      case "description":
        return (
          <>
            {storedBlurb && (
              <Button variant="link" size="xs" title="Pull latest blurb from Blurb Generator" onClick={() => setSettings({ ...settings, descriptionText: storedBlurb })}>
                Pull from Blurbs (back cover copy)
              </Button>
            )}
            <Textarea
              rows={12}
              aria-label="Book Description"
              value={description}
              placeholder={storedBlurb ? "Click 'Pull from Blurbs' to load your generated blurb" : "Enter back cover blurb text, or generate one in Marketing → Blurbs first"}
              onChange={(e) => setSettings({ ...settings, descriptionText: e.target.value })}
            />
          </>
        );
      case "blurb":
        return (
          <>
            <Check label="Show blurb text" checked={settings.showBlurb ?? true} disabled={exporting} onChange={(on) => setSettings({ ...settings, showBlurb: on })} />
            {(settings.showBlurb ?? true) && <TextElementControls prefix="blurb" settings={settings} style={style("blurb")} onChange={setSettings} disabled={exporting} />}
          </>
        );
      case "author":
        return (
          <>
            <Check label="Show author name" checked={settings.showAuthor ?? true} disabled={exporting} onChange={(on) => setSettings({ ...settings, showAuthor: on })} />
            {(settings.showAuthor ?? true) && <TextElementControls prefix="author" settings={settings} style={style("author")} onChange={setSettings} disabled={exporting} stackText={author} />}
          </>
        );
      case "background":
        return (
          <>
            <Check label="Use image background" checked={bg.bgImage?.enabled ?? false} onChange={(on) => setBgImage({ enabled: on })} />
            {bg.bgImage?.enabled ? (
              <>
                <div className="cover-label">Source</div>
                <div className="cover-toggles">
                  <Button
                    variant="toggle"
                    size="xs"
                    active={bg.bgImage.source === "front-cover"}
                    disabled={!editor.approvedCoverId}
                    title={editor.approvedCoverId ? "Use the finalized front cover" : "Finalize a front cover first"}
                    onClick={() => setBgImage({ source: "front-cover" })}
                  >
                    Front Cover
                  </Button>
                  <Button variant="toggle" size="xs" active={bg.bgImage.source === "custom"} onClick={() => setBgImage({ source: "custom" })}>
                    Custom
                  </Button>
                </div>
                {bg.bgImage.source === "custom" && (
                  <Button size="xs" variant="secondary" onClick={() => void choose("bg")}>
                    {bg.bgImage.customPath ? "Replace Image" : "Choose Image"}
                  </Button>
                )}
                <div className="cover-label">Color Overlay</div>
                <ColorPicker value={bg.bgImage.overlayColor ?? "#000000"} onChange={(c) => setBgImage({ overlayColor: c })} />
                <Slider label="Overlay Opacity" min={0} max={100} value={Math.round((bg.bgImage.overlayOpacity ?? 0.5) * 100)} onChange={(v) => setBgImage({ overlayOpacity: v / 100 })} />
              </>
            ) : (
              <>
                <div className="cover-label">Type</div>
                <div className="cover-toggles">
                  <Button variant="toggle" size="xs" active={bg.type !== "gradient"} onClick={() => setBg({ ...bg, type: "solid" })}>
                    Solid
                  </Button>
                  <Button
                    variant="toggle"
                    size="xs"
                    active={bg.type === "gradient"}
                    onClick={() => setBg({ ...bg, type: "gradient", colors: bg.colors.length >= 2 ? bg.colors : [bg.colors[0] ?? "#1a1a2e", "#0a0a1a"] })}
                  >
                    Gradient
                  </Button>
                </div>
                <div className="cover-label">{bg.type === "gradient" ? "Top Color" : "Color"}</div>
                <ColorPicker value={bg.colors[0] ?? "#1a1a2e"} onChange={(c) => setBg({ ...bg, colors: [c, ...bg.colors.slice(1)] })} />
                {bg.type === "gradient" && (
                  <>
                    <div className="cover-label">Bottom Color</div>
                    <ColorPicker value={bg.colors[1] ?? "#0a0a1a"} onChange={(c) => setBg({ ...bg, colors: [bg.colors[0] ?? "#1a1a2e", c] })} />
                  </>
                )}
                <Button
                  size="xs"
                  variant="secondary"
                  disabled={palette.length === 0}
                  title={palette.length ? "Use colors from the front cover brief" : "Generate a front cover brief first"}
                  onClick={() => setBg(palette.length >= 2 ? { ...bg, type: "gradient", colors: [palette[0]!.hex, palette[1]!.hex] } : { ...bg, type: "solid", colors: [palette[0]!.hex] })}
                >
                  From Brief
                </Button>
              </>
            )}
          </>
        );
      case "image":
        return picture ? (
          <>
            <div className="cover-sub">
              {handle && <img className={picture.circle ? "cover-thumb cover-thumb-round" : "cover-thumb"} src={getAssetUrl(handle, picture.path)} alt="Back cover picture" />}
              <Button variant="icon" size="xs" title="Remove image" onClick={() => editor.clearBackCoverImage()}>
                <X size={14} />
              </Button>
            </div>
            <Slider label="Horizontal" min={0} max={100} value={Math.round((picture.x ?? 0.5) * 100)} onChange={(v) => editor.setBackCoverImage({ ...picture, x: v / 100 })} />
            <Slider label="Vertical" min={0} max={100} value={Math.round((picture.y ?? 0.8) * 100)} onChange={(v) => editor.setBackCoverImage({ ...picture, y: v / 100 })} />
            <Slider label="Size" min={5} max={50} value={Math.round((picture.size ?? 0.15) * 100)} onChange={(v) => editor.setBackCoverImage({ ...picture, size: v / 100 })} />
            <Check label="Circle crop" checked={picture.circle ?? true} onChange={(on) => editor.setBackCoverImage({ ...picture, circle: on })} />
            <Button size="xs" variant="secondary" onClick={() => void choose("picture")}>
              Replace Image
            </Button>
          </>
        ) : (
          <>
            <p className="muted">Add an image to your back cover, such as an author headshot.</p>
            <Button size="xs" variant="secondary" onClick={() => void choose("picture")}>
              Choose Image
            </Button>
          </>
        );
    }
  };

  return (
    <CoverEditorFrame
      preview={preview}
      box={<div className="cover-preview-box">{preview ? <img src={preview} alt="Back cover preview" /> : <Loader2 className="spin" />}</div>}
      alt="Back cover preview"
      downloadTitle="Download back cover image to your computer"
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
