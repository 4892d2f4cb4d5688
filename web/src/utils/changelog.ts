// The changelog carried in the page, cut into sections and rendered by a small renderer of
// its own (headings, items, paragraphs, bold).

const lines = (text: string) => text.split("\n").map((line) => line.replace(/\r$/, ""));

function headingVersion(rest: string): string {
  let v = rest;
  if (v.startsWith("[")) v = v.slice(1);
  if (v.startsWith("v")) v = v.slice(1);
  const close = v.indexOf("]");
  if (close >= 0) v = v.slice(0, close);
  return v.trim();
}

/** The text of `version`'s section without its heading, or null. */
export function parseChangelog(text: string | null | undefined, version: string): string | null {
  if (!text) return null;
  const kept: string[] = [];
  let collecting = false;
  for (const line of lines(text)) {
    if (line.startsWith("## ")) {
      if (collecting) break;
      if (headingVersion(line.slice(3)) === version) collecting = true;
      continue;
    }
    if (collecting) kept.push(line);
  }
  if (kept.length === 0) return null;
  const section = kept.join("\n").trim();
  return section || null;
}

/** The whole changelog without its title line, or null. */
export function parseFullChangelog(text: string | null | undefined): string | null {
  if (!text) return null;
  const rest = text.replace(/^#\s[^\r\n]*(\r?\n)*/, "").trim();
  return rest || null;
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function inlineBold(text: string): string {
  return text.replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>");
}

export function renderChangelog(fragment: string | null | undefined): string {
  if (!fragment) return "";
  const out: string[] = [];
  let listOpen = false;
  const closeList = () => {
    if (listOpen) out.push("</ul>");
    listOpen = false;
  };
  for (const raw of fragment.split("\n")) {
    const line = raw.trim();
    if (line === "") closeList();
    else if (line.startsWith("## ")) {
      closeList();
      out.push(`<h2>v${escapeHtml(line.slice(3))}</h2>`);
    } else if (line.startsWith("### ")) {
      closeList();
      out.push(`<h3>${escapeHtml(line.slice(4))}</h3>`);
    } else if (line.startsWith("- ")) {
      if (!listOpen) out.push("<ul>");
      listOpen = true;
      out.push(`<li>${inlineBold(escapeHtml(line.slice(2)))}</li>`);
    } else {
      closeList();
      out.push(`<p>${inlineBold(escapeHtml(line))}</p>`);
    }
  }
  closeList();
  return out.join("\n");
}
