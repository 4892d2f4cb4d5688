import type { OrnamentDefinition } from "@proselane/shared/models/ornamentLibrary.js";
import { getOrnamentDisplayText } from "@proselane/shared/models/ornamentLibrary.js";
import { isSafeProjectOrnamentPath, projectAssetUrl } from "../../services/ornaments/ornamentPaths";
import { sanitizeSvgMarkup, thumbnailSvg } from "../../services/ornaments/svgMarkup";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { useOrnamentSvg } from "./OrnamentRenderer";

/** A square picture of an ornament, `size` pixels on each side. */
export function OrnamentThumbnail({ ornament, size }: { ornament: OrnamentDefinition; size: number }) {
  const svg = useOrnamentSvg(ornament);
  const projectPath = usePersistenceStore((s) => s.projectHandle);
  const box = { width: size, height: size, display: "inline-flex", alignItems: "center", justifyContent: "center", flexShrink: 0 } as const;
  if (svg) {
    return (
      <span className="ornament-thumb" style={{ ...box, color: "var(--color-text)" }} dangerouslySetInnerHTML={{ __html: thumbnailSvg(sanitizeSvgMarkup(svg), size) }} />
    );
  }
  if (ornament.type === "image" && projectPath && isSafeProjectOrnamentPath(ornament.value)) {
    return (
      <span className="ornament-thumb" style={box}>
        <img src={projectAssetUrl(projectPath, ornament.value)} alt={ornament.name} style={{ maxWidth: size, maxHeight: size, objectFit: "contain" }} />
      </span>
    );
  }
  return (
    <span className="ornament-thumb" style={{ ...box, fontSize: Math.max(10, size * 0.6), lineHeight: 1 }}>
      {getOrnamentDisplayText(ornament)}
    </span>
  );
}
