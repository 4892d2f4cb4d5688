// Fills the ornament nodes of scene HTML with their artwork or text for the manuscript preview.
import { type OrnamentDefinition, getOrnamentDisplayText, resolveOrnament } from "@proselane/shared/models/ornamentLibrary.js";
import { scaleSvgSize } from "../../services/export/styleCss";
import { getCachedSvg, loadOrnamentSvg } from "../../services/ornaments/svgOrnamentLoader";
import { sanitizeSvgMarkup } from "../../services/ornaments/svgMarkup";

const nodeScale = (value: string | null) => {
  const n = value === null ? NaN : Number(value);
  return Number.isFinite(n) && n !== 0 ? n : 1;
};

/** SVG markup drawn in the text colour: every fill and stroke but "none" and "currentColor" recoloured. */
export function inlineSvg(markup: string, scale: number): string {
  const sized = scaleSvgSize(sanitizeSvgMarkup(markup), scale);
  const styled = sized.replace(/<svg\b/, '<svg style="display: inline-block"');
  return styled.replace(/\b(fill|stroke)="(?!none"|currentColor")[^"]*"/g, '$1="currentColor"');
}

/**
 * The scene HTML with each ornament node filled. Artwork not yet loaded shows its preview text
 * and is requested; `onLoaded` is called when a request brings markup.
 */
export function fillOrnamentNodes(html: string, customOrnaments: readonly OrnamentDefinition[], onLoaded: () => void): string {
  if (!html.includes("ornament-block") && !html.includes("ornament-inline")) return html;
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html");
  for (const node of Array.from(doc.body.querySelectorAll<HTMLElement>(".ornament-block, .ornament-inline"))) {
    const ornament = resolveOrnament(node.getAttribute("data-ornament-id"), customOrnaments);
    if (!ornament) continue;
    const scale = nodeScale(node.getAttribute("data-ornament-size"));
    node.style.fontSize = `${scale}em`;
    node.style.lineHeight = "1.4";
    node.style.color = "inherit";
    if (ornament.type === "svg") {
      const markup = ornament.value || getCachedSvg(ornament.id);
      if (markup) {
        node.innerHTML = inlineSvg(markup, scale);
        continue;
      }
      node.textContent = ornament.previewText ?? "";
      void loadOrnamentSvg(ornament).then((svg) => {
        if (svg) onLoaded();
      });
      continue;
    }
    node.textContent = getOrnamentDisplayText(ornament) ?? "";
  }
  return doc.body.innerHTML;
}
