// Pictures no book can use, as an author may still place them: a PNG whose header claims
// 100000 × 100000 pixels, and an SVG that asks for a file of the computer through an entity.
import { assemblePng } from "../services/marketing/pngEncoder";

/** A PNG whose header gives `width` × `height` RGB pixels and whose data holds none. */
export const pngClaiming = (width: number, height: number): Uint8Array => assemblePng(width, height, 3, []);

export const BOMB_PNG = pngClaiming(100000, 100000);

export const XXE_SVG =
  '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE svg [\n  <!ENTITY xxe SYSTEM "file:///etc/passwd">\n]>\n' +
  '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40" viewBox="0 0 120 40"><text x="4" y="24">&xxe;</text></svg>\n';

/** An SVG as drawing programs save it: a document type with the namespaces declared as entities. */
export const ENTITY_NAMESPACE_SVG =
  '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [\n' +
  '  <!ENTITY ns_svg "http://www.w3.org/2000/svg">\n  <!ENTITY ns_xlink "http://www.w3.org/1999/xlink">\n]>\n' +
  '<svg xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;" width="40" height="40" viewBox="0 0 40 40"><circle cx="20" cy="20" r="16" fill="#336699"/></svg>\n';
