// The hand-drawn vector ornaments. Every root has the SVG namespace, width and height equal to its
// canvas and a matching viewBox; every shape is painted in currentColor or left unpainted.
import type { OrnamentDefinition } from "./ornamentTypes";

const NS = 'xmlns="http://www.w3.org/2000/svg"';
const wide = (body: string, extra = "") => `<svg ${NS} width="120" height="24" viewBox="0 0 120 24"${extra}>${body}</svg>`;
const square = (body: string, extra = "") => `<svg ${NS} width="48" height="48" viewBox="0 0 48 48"${extra}>${body}</svg>`;
const outline = (width: number) => ` fill="none" stroke="currentColor" stroke-width="${width}"`;

const LOTUS_PETAL = "M24 40c-6-7-6-17 0-26c6 9 6 19 0 26z";
const lotus = square(
  `<g opacity=".55">${[-60, -30, 30, 60].map((a) => `<path d="${LOTUS_PETAL}" transform="rotate(${a} 24 40)"/>`).join("")}</g>` +
    `<path d="${LOTUS_PETAL}" opacity=".9"/>`,
  ' fill="currentColor"',
);

const palmette = square(
  '<path d="M24 44V8" stroke="currentColor" stroke-width="1.5"/>' +
    [
      [14, 0.8],
      [24, 0.6],
      [34, 0.4],
    ]
      .map(([y, o]) => `<path opacity="${o}" d="M24 ${y}c-7-4-13-1-15 5c6 1 11-1 15-5zM24 ${y}c7-4 13-1 15 5c-6 1-11-1-15-5z"/>`)
      .join(""),
  ' fill="currentColor"',
);

const dots = [2, 1.5, 2, 1.5, 3, 1.5, 2, 1.5, 2].map((r, i) => `<circle cx="${12 + i * 12}" cy="12" r="${r}"/>`).join("");

function vector(
  id: string,
  name: string,
  value: string,
  previewText: string,
  tags: string,
  genre: string[],
  defaultSize: number,
  spacing: number,
): OrnamentDefinition {
  return {
    id,
    name,
    type: "svg",
    value,
    previewText,
    tags: tags.split(", "),
    genre,
    defaultSize,
    defaultSpacingAbove: `${spacing}pt`,
    defaultSpacingBelow: `${spacing}pt`,
  };
}

/** The 14 hand-drawn vector ornaments, in library order. */
export const SVG_ORNAMENT_DEFINITIONS: readonly OrnamentDefinition[] = [
  vector("svg-lotus", "Lotus", lotus, "\u2741", "botanical, flower, nature, elegant, eastern, zen, petal", ["literary", "romance", "fantasy", "poetry"], 1.3, 20),
  vector("svg-palmette", "Palmette", palmette, "\u2766", "botanical, leaf, palm, classical, symmetrical, fan", ["literary", "historical"], 1.2, 18),
  vector(
    "svg-ribbon-flourish",
    "Ribbon Flourish",
    wide('<path d="M4 12q14-10 28 0t28 0t28 0t28 0"/><path opacity=".4" d="M4 12q14 10 28 0t28 0t28 0t28 0"/>', outline(1.5)),
    "\u2248\u2248\u2248",
    "flourishes, ribbon, wave, flowing, decorative, elegant",
    ["romance", "literary", "historical"],
    1.0,
    18,
  ),
  vector(
    "svg-wave-ornament",
    "Wave Ornament",
    wide('<path d="M4 12q9-8 18 0t18 0t18 0t18 0t18 0t18 0"/>', outline(1.5)),
    "\u223F\u223F\u223F",
    "flourishes, wave, sine, flowing, minimal, continuous",
    [],
    1.0,
    16,
  ),
  vector(
    "svg-interlaced-rings",
    "Interlaced Rings",
    wide('<circle cx="48" cy="12" r="9"/><circle cx="60" cy="12" r="9"/><circle cx="72" cy="12" r="9"/>', outline(1.8)),
    "\u25CB\u25CB\u25CB",
    "geometric, rings, circles, interlocked, chain, linked",
    [],
    1.0,
    16,
  ),
  vector(
    "svg-asterism",
    "Asterism",
    square('<circle cx="24" cy="16" r="3.5"/><circle cx="16" cy="30" r="3.5"/><circle cx="32" cy="30" r="3.5"/>', ' fill="currentColor"'),
    "\u2042",
    "typographic, dots, triangle, three, section, break",
    [],
    1.2,
    16,
  ),
  vector(
    "svg-ornamental-rule",
    "Ornamental Rule",
    wide(
      '<path d="M8 12h40M72 12h40M8 8v8M112 8v8" fill="none" stroke="currentColor"/><path d="M60 5l7 7l-7 7l-7-7z"/>' +
        '<circle cx="28" cy="12" r="1.5"/><circle cx="92" cy="12" r="1.5"/>',
      ' fill="currentColor"',
    ),
    "\u2500\u25C6\u2500",
    "dividers, rule, line, diamond, separator, horizontal",
    [],
    1.0,
    18,
  ),
  vector(
    "svg-arrow-rule",
    "Arrow Rule",
    wide(
      '<path d="M16 12h88" stroke="currentColor" stroke-width="1.2"/><path d="M4 12l12-5v10zM116 12l-12-5v10z"/><circle cx="60" cy="12" r="2.5"/>',
      ' fill="currentColor"',
    ),
    "\u25C0\u2500\u2500\u25B6",
    "dividers, arrow, rule, line, directional, separator",
    [],
    1.0,
    16,
  ),
  vector("svg-dotted-chain", "Dotted Chain", wide(dots, ' fill="currentColor"'), "\u00B7\u2022\u00B7\u2022\u00B7", "dividers, dots, chain, beads, minimal, separator", [], 1.0, 14),
  vector(
    "svg-braided-rule",
    "Braided Rule",
    wide('<path d="M4 12q7-8 14 0t14 0t14 0t14 0t14 0t14 0t14 0t14 0"/><path d="M4 12q7 8 14 0t14 0t14 0t14 0t14 0t14 0t14 0t14 0"/>', outline(1.5)),
    "\u22B3\u22B2\u22B3",
    "dividers, braid, weave, interlaced, rope, decorative",
    ["fantasy", "historical"],
    1.0,
    18,
  ),
  vector(
    "svg-art-deco-bar",
    "Art Deco Bar",
    wide(
      '<rect y="11" width="120" height="2"/><rect x="52" y="4" width="16" height="16"/>' +
        '<rect x="55" y="7" width="10" height="10" fill="none" stroke="currentColor" opacity=".3"/>' +
        '<rect x="36" y="8" width="8" height="8"/><rect x="76" y="8" width="8" height="8"/>' +
        '<rect x="24" y="10" width="4" height="4"/><rect x="92" y="10" width="4" height="4"/>',
      ' fill="currentColor"',
    ),
    "\u25AA\u25A0\u25AA",
    "dividers, art-deco, deco, bar, geometric, squares, modern, 1920s",
    ["mystery", "thriller", "historical"],
    1.0,
    18,
  ),
  vector(
    "svg-six-point-star",
    "Six-Point Star",
    square(
      '<polygon points="24 6 29.2 15 39.6 15 34.4 24 39.6 33 29.2 33 24 42 18.8 33 8.4 33 13.6 24 8.4 15 18.8 15"/>',
      ' fill="currentColor"',
    ),
    "\u2736",
    "celestial, star, six-pointed, bright, radiant",
    ["fantasy", "scifi"],
    1.3,
    18,
  ),
  vector(
    "svg-sun-ornament",
    "Sun Ornament",
    square(
      '<circle cx="24" cy="24" r="10"/><path d="M24 2v8M24 38v8M2 24h8M38 24h8" stroke="currentColor" stroke-width="2.5"/>' +
        '<path d="M8.4 8.4l5.7 5.7M33.9 33.9l5.7 5.7M39.6 8.4l-5.7 5.7M14.1 33.9l-5.7 5.7" stroke="currentColor" stroke-width="2"/>' +
        '<circle cx="24" cy="24" r="7" fill="none" stroke="currentColor" stroke-width=".5" opacity=".3"/>',
      ' fill="currentColor"',
    ),
    "\u2600",
    "celestial, sun, solar, rays, radiant",
    ["fantasy", "literary"],
    1.3,
    20,
  ),
  vector(
    "svg-eclipse",
    "Eclipse",
    square(
      '<circle cx="24" cy="24" r="16"/><circle cx="30" cy="20" r="14" fill="white" opacity=".7"/>' +
        '<circle cx="24" cy="24" r="16" opacity=".15"/>' +
        '<path d="M8 30a17 17 0 0 0 26 8" fill="none" stroke="currentColor" stroke-dasharray="2 2"/>',
      ' fill="currentColor"',
    ),
    "\u25D1",
    "celestial, eclipse, moon, shadow, dark",
    ["fantasy", "gothic", "horror", "scifi"],
    1.3,
    20,
  ),
];
