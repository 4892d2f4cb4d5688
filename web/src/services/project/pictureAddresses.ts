// Pictures in a scene's text: the editor shows them at the web view's asset address of their
// file, which holds the project folder's absolute path; the file on disk names them relative to
// the project folder, so a project that is moved, renamed or copied still shows its pictures.
import type { BodyCodec } from "./manuscript";
import { knownBlocks, noteTopLevelBlocks } from "./markdown";

const ASSET = "asset://localhost";
const IMAGES = "/assets/images/";

/** The project folder as it stands in an asset address (each name percent-encoded, as `getAssetUrl` writes it). */
const encodedFolder = (project: string) => project.replace(/\/+$/, "").split("/").map(encodeURIComponent).join("/");

const IMG_SRC = /(<img\b[^>]*?\ssrc=)(["'])([^"']*)\2/gi;
const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

const portableIn = (html: string, prefix: string): string =>
  html.includes(ASSET)
    ? html.replace(IMG_SRC, (whole, head: string, quote: string, src: string) =>
        src.startsWith(prefix) && src.length > prefix.length ? `${head}${quote}${src.slice(prefix.length)}${quote}` : whole,
      )
    : html;

/** The same HTML for the file on disk, looked for in the whole text (tests compare). */
export const portablePicturesAfresh = (html: string, project: string | null | undefined): string =>
  project ? portableIn(html, `${ASSET}${encodedFolder(project)}/`) : html;

// A long text the editor told the blocks of is converted block by block, and each block's result
// kept for the next save: only blocks that changed are read.
let portableBlocks = new Map<string, string>();
let portablePrefix = "";
// The last text's blocks and results in order: a block at the same place is found without a lookup.
let lastBlocks: readonly string[] = [];
let lastResults: string[] = [];
let lastPortable: { html: string; prefix: string; result: string } | null = null;

/** How many blocks were looked through for pictures since the page started (tests read it). */
export let blocksSearched = 0;

/** HTML for the file on disk: addresses of files of the project become paths relative to its folder. */
export function portablePictures(html: string, project: string | null | undefined): string {
  if (!project) return html;
  const prefix = `${ASSET}${encodedFolder(project)}/`;
  if (lastPortable && lastPortable.prefix === prefix && lastPortable.html === html) return lastPortable.result;
  const blocks = knownBlocks(html);
  if (!blocks) return portableIn(html, prefix);
  // Room for two long texts' blocks (a save may write two long scenes), the last one's among them.
  if (prefix !== portablePrefix || portableBlocks.size > 2 * (blocks.length + lastBlocks.length) + 64) {
    portableBlocks = new Map();
    lastBlocks = [];
  }
  const kept = portableBlocks;
  const out: string[] = new Array(blocks.length);
  let changed = false;
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i]!;
    let portable = lastBlocks[i] === block ? lastResults[i] : kept.get(block);
    if (portable === undefined) {
      portable = portableIn(block, prefix);
      kept.set(block, portable);
      blocksSearched += 1;
    }
    out[i] = portable;
    if (portable !== block) changed = true;
  }
  portablePrefix = prefix;
  lastBlocks = blocks;
  lastResults = out;
  const result = changed ? out.join("") : html;
  // The Markdown writer need not look for the blocks of the text it is handed.
  if (changed) noteTopLevelBlocks(result, out);
  lastPortable = { html, prefix, result };
  return result;
}

/**
 * HTML for the editor: paths relative to the project folder become this folder's asset
 * addresses, and so do the addresses an earlier version wrote for the project's own pictures
 * where the project then lay ("…/assets/images/…" of another folder).
 */
export function localPictures(html: string, project: string | null | undefined): string {
  if (!project || !html.includes("<img")) return html;
  const folder = `${ASSET}${encodedFolder(project)}`;
  return html.replace(IMG_SRC, (whole, head: string, quote: string, src: string) => {
    if (src === "" || src.startsWith("/") || src.startsWith("#") || src.startsWith("//")) return whole;
    if (src.startsWith(ASSET + "/")) {
      if (src.startsWith(folder + "/")) return whole;
      const at = src.lastIndexOf(IMAGES);
      return at < 0 ? whole : `${head}${quote}${folder}${src.slice(at)}${quote}`;
    }
    if (SCHEME.test(src) || src.split("/").some((name) => name === ".." || name === "." || name === "")) return whole;
    return `${head}${quote}${folder}/${src}${quote}`;
  });
}

/** The codec of one project's files: its pictures relative on disk and at its asset addresses in memory. */
export const pictureCodec = (codec: BodyCodec, project: string | null | undefined): BodyCodec =>
  project
    ? {
        htmlToMarkdown: (html) => codec.htmlToMarkdown(portablePictures(html, project)),
        markdownToHtml: (markdown) => localPictures(codec.markdownToHtml(markdown), project),
      }
    : codec;
