// Draws one ornament (OrnamentDisplay) and a heading framed by up to four (TitleWithOrnaments).
import { type CSSProperties, type ReactNode, useEffect, useState } from "react";
import { type OrnamentDefinition, getOrnamentDisplayText, resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";
import { type OrnamentationGroup, resolvePositionSize } from "@proselane/shared/models/styleDefinition.js";
import { isSafeProjectOrnamentPath, projectAssetUrl } from "../../services/ornaments/ornamentPaths";
import { isLazyLoadOrnament, getCachedSvg, loadOrnamentSvg } from "../../services/ornaments/svgOrnamentLoader";
import { prepareOrnamentSvg, sanitizeSvgMarkup } from "../../services/ornaments/svgMarkup";
import { usePersistenceStore } from "../../stores/persistenceStore";

/** The loaded artwork of a catalogue ornament; null while loading or when it failed. */
export function useOrnamentSvg(ornament: OrnamentDefinition | null): string | null {
  const lazy = isLazyLoadOrnament(ornament);
  const id = ornament?.id ?? null;
  const [loaded, setLoaded] = useState<{ id: string; svg: string } | null>(null);
  useEffect(() => {
    if (!lazy || !ornament || getCachedSvg(ornament.id)) return;
    let current = true;
    void loadOrnamentSvg(ornament).then((svg) => {
      if (current && svg) setLoaded({ id: ornament.id, svg });
    });
    return () => {
      current = false;
    };
    // One load per ornament id shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lazy, id]);
  if (!ornament || ornament.type !== "svg") return null;
  if (ornament.value) return ornament.value;
  return getCachedSvg(ornament.id) ?? (loaded?.id === ornament.id ? loaded.svg : null);
}

export function flipTransform(flipH?: boolean, flipV?: boolean): string | undefined {
  const parts = [flipH ? "scaleX(-1)" : null, flipV ? "scaleY(-1)" : null].filter(Boolean);
  return parts.length ? parts.join(" ") : undefined;
}

export interface OrnamentDisplayProps {
  id: string | null | undefined;
  size?: number | null;
  customOrnaments?: readonly OrnamentDefinition[];
  inline?: boolean;
  style?: CSSProperties;
  flipH?: boolean;
  flipV?: boolean;
}

export function OrnamentDisplay({ id, size, customOrnaments = [], inline = false, style, flipH, flipV }: OrnamentDisplayProps) {
  const ornament = resolveOrnament(id, customOrnaments);
  const svg = useOrnamentSvg(ornament);
  const projectPath = usePersistenceStore((s) => s.projectHandle);
  if (!ornament) return null;
  const scale = size ?? ornament.defaultSize ?? 1.0;
  const transform = flipTransform(flipH, flipV);
  const base: CSSProperties = {
    color: "inherit",
    fontSize: `${scale}em`,
    lineHeight: 1.4,
    ...(inline ? { display: "inline-flex", alignItems: "center", flexShrink: 0 } : {}),
    ...(transform ? { transform } : {}),
    ...style,
  };
  const { fontSize: _size, ...boxStyle } = base;

  if (ornament.type === "image" && projectPath && isSafeProjectOrnamentPath(ornament.value)) {
    return (
      <span className="ornament-display" style={boxStyle}>
        <img
          src={projectAssetUrl(projectPath, ornament.value)}
          alt={ornament.name}
          style={{ maxHeight: `${scale * 2}em`, objectFit: "contain", display: "inline-block" }}
        />
      </span>
    );
  }
  if (ornament.type === "svg") {
    if (!svg) return <span className="ornament-display" style={base}>{ornament.previewText ?? ""}</span>;
    return (
      <span
        className="ornament-display"
        style={boxStyle}
        dangerouslySetInnerHTML={{ __html: prepareOrnamentSvg(sanitizeSvgMarkup(svg), scale) }}
      />
    );
  }
  return <span className="ornament-display" style={base}>{getOrnamentDisplayText(ornament)}</span>;
}

type Slot = "Above" | "Below" | "Left" | "Right";

const JUSTIFY = { left: "flex-start", center: "center", right: "flex-end" } as const;
const ALIGN = { top: "flex-start", middle: "center", bottom: "flex-end" } as const;

const text = (value: unknown, fallback: string) => (typeof value === "string" && value !== "" ? value : fallback);

export interface TitleWithOrnamentsProps {
  children: ReactNode;
  stackedContent?: ReactNode;
  ornamentation: Partial<OrnamentationGroup> | null | undefined;
  customOrnaments?: readonly OrnamentDefinition[];
}

export function TitleWithOrnaments({ children, stackedContent, ornamentation, customOrnaments = [] }: TitleWithOrnamentsProps) {
  const group = ornamentation ?? {};
  const slot = (position: Slot) => {
    const id = group[`ornament${position}`];
    const size = resolvePositionSize(group, position);
    return {
      id: typeof id === "string" && id ? id : null,
      size: typeof size === "number" ? size : null,
      flipH: group[`ornament${position}FlipH`] === true,
      flipV: group[`ornament${position}FlipV`] === true,
    };
  };
  const above = slot("Above");
  const below = slot("Below");
  const left = slot("Left");
  const right = slot("Right");
  const horizontal = text(group.ornamentHorizontalAlignment, "center") as keyof typeof JUSTIFY;
  const vertical = text(group.ornamentVerticalAlignment, "middle") as keyof typeof ALIGN;
  const textAlign = (JUSTIFY[horizontal] ? horizontal : "center") as CSSProperties["textAlign"];
  const draw = (s: ReturnType<typeof slot>, extra?: CSSProperties, inline = false) =>
    s.id ? <OrnamentDisplay id={s.id} size={s.size} customOrnaments={customOrnaments} inline={inline} flipH={s.flipH} flipV={s.flipV} style={extra} /> : null;

  const heading =
    left.id || right.id ? (
      <div
        className="title-ornament-row"
        style={{ display: "flex", justifyContent: JUSTIFY[horizontal] ?? "center", alignItems: ALIGN[vertical] ?? "center" }}
      >
        {draw(left, { marginRight: text(group.ornamentSpacingLeft, "0.75em") }, true)}
        <div style={{ flex: "0 1 auto", minWidth: 0, textAlign }}>{children}</div>
        {draw(right, { marginLeft: text(group.ornamentSpacingRight, "0.75em") }, true)}
      </div>
    ) : (
      children
    );

  return (
    <>
      {above.id && (
        <div className="title-ornament-above" style={{ textAlign, marginBottom: text(group.ornamentSpacingBelow, "8pt") }}>
          {draw(above)}
        </div>
      )}
      {heading}
      {stackedContent}
      {below.id && (
        <div className="title-ornament-below" style={{ textAlign, marginTop: text(group.ornamentSpacingAbove, "8pt") }}>
          {draw(below)}
        </div>
      )}
    </>
  );
}
