// Real readers on real output: the EPUB through epubcheck and pandoc, the DOCX through
// python-docx, pandoc and LibreOffice (with poppler reading its PDF). A reader missing on this
// machine fails its check with a message naming the package to install.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync, existsSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { useOrnamentStore } from "../../stores/ornamentStore";
import { generateEpub } from "./epub";
import { generateDocx } from "./docx/writer";
import { setExportIo } from "./exportIo";
import { IMAGE_ORNAMENT, PNG_BYTES, testBookRequest } from "../../test/testBook";

const has = (command: string, args: string[] = ["--version"]) => spawnSync(command, args, { encoding: "utf8" }).status === 0;
const EPUBCHECK_JAR = ["/usr/bin/epubcheck", "/usr/share/java/epubcheck.jar"].find((p) => existsSync(p));
const hasJava = has("java", ["-version"]);
const hasPandoc = has("pandoc");
// Debian's interpreter, where python3-docx lives, even when another python3 comes first on the path.
const PYTHON = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
const hasPythonDocx = spawnSync(PYTHON, ["-c", "import docx"]).status === 0;
const soffice = ["soffice", "libreoffice"].find((c) => has(c));
const hasPoppler = has("pdftotext", ["-v"]);

/** Fails a check whose reader is not installed, naming what to install. */
function need(installed: unknown, missing: string): void {
  if (!installed) throw new Error(`${missing} is not installed; this check needs it`);
}

let dir = "";
let epubPath = "";
let docxPath = "";
let facingDocxPath = "";
let plainDocxPath = "";

// A book without an author, with a title long enough to wrap, whose first chapter opens with dialogue.
const plainRequest = () => {
  const request = testBookRequest({ author: null, title: "The Lighthouse Keeper of the Northern Isles and Other Stories", subtitle: "A Novel of the Sea", parts: [] });
  const [first, ...rest] = request.chapters;
  return { ...request, chapters: [{ ...first!, partId: null, content: "<p>\u201cCome in,\u201d she said.</p><p>He did.</p>" }, ...rest.map((c) => ({ ...c, partId: null }))] };
};

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "proselane-export-"));
  useOrnamentStore.setState({ customOrnaments: [IMAGE_ORNAMENT] });
  setExportIo({ projectPath: () => "/project", readBinaryFile: async () => PNG_BYTES, fileExists: async () => false });
  const request = testBookRequest();
  epubPath = join(dir, "book.epub");
  writeFileSync(epubPath, new Uint8Array(await (await generateEpub(request)).arrayBuffer()));
  docxPath = join(dir, "book.docx");
  writeFileSync(docxPath, new Uint8Array(await (await generateDocx(request)).arrayBuffer()));
  facingDocxPath = join(dir, "facing.docx");
  writeFileSync(facingDocxPath, new Uint8Array(await (await generateDocx({ ...request, facingPages: true, trimSize: "6x9" })).arrayBuffer()));
  plainDocxPath = join(dir, "plain.docx");
  writeFileSync(plainDocxPath, new Uint8Array(await (await generateDocx(plainRequest() as never)).arrayBuffer()));
  if (process.env.PROSELANE_EXPORT_KEEP) console.warn(`[export readers] files kept in ${dir}`);
});

afterAll(() => {
  setExportIo();
  if (!process.env.PROSELANE_EXPORT_KEEP && dir) rmSync(dir, { recursive: true, force: true });
});

// The readers start a JVM or LibreOffice: slow on a loaded machine.
const READER_TIMEOUT_MS = 180_000;

describe("EPUB readers", { timeout: READER_TIMEOUT_MS }, () => {
  it("passes epubcheck without errors", () => {
    need(EPUBCHECK_JAR && hasJava, "epubcheck (Debian packages epubcheck and default-jre-headless)");
    const run = spawnSync("java", ["-jar", EPUBCHECK_JAR!, epubPath], { encoding: "utf8" });
    expect(run.stdout + run.stderr).not.toMatch(/\bERROR\b|FATAL/);
    expect(run.status).toBe(0);
  });

  it("reads back through pandoc with the book's text in order", () => {
    need(hasPandoc, "pandoc (Debian package pandoc)");
    const run = spawnSync("pandoc", ["-f", "epub", "-t", "plain", epubPath], { encoding: "utf8" });
    expect(run.status, run.stderr).toBe(0);
    const text = run.stdout.replace(/\s+/g, " ");
    const order = ["THE LONG ROAD".toLowerCase(), "for my parents", "for everyone", "part one", "the harbour", "salt & pepper inn", "fog rolled in", "tolkien", "storm", "less.", "the end.", "sam lives by the sea"];
    let at = -1;
    for (const piece of order) {
      const next = text.toLowerCase().indexOf(piece, at + 1);
      expect(next, `"${piece}" after position ${at}`).toBeGreaterThan(at);
      at = next;
    }
  });
});

describe("DOCX readers", { timeout: READER_TIMEOUT_MS }, () => {
  it("opens with python-docx: page size, list numbering and indents", () => {
    need(hasPythonDocx, `python-docx for ${PYTHON} (Debian package python3-docx)`);
    const script = [
      "import docx, sys, json",
      "d = docx.Document(sys.argv[1])",
      "s = d.sections[0]",
      "ps = [p for p in d.paragraphs if p.text.startswith(('1. ', '2. '))]",
      "print(json.dumps({'w': s.page_width.twips if hasattr(s.page_width,'twips') else round(s.page_width/635), 'h': s.page_height.twips if hasattr(s.page_height,'twips') else round(s.page_height/635),",
      " 'items': [p.text for p in ps], 'indents': [round(p.paragraph_format.left_indent / 635) for p in ps]}))",
    ].join("\n");
    const run = spawnSync(PYTHON, ["-c", script, docxPath], { encoding: "utf8" });
    expect(run.status, run.stderr).toBe(0);
    const out = JSON.parse(run.stdout);
    expect([out.w, out.h]).toEqual([12240, 15840]);
    expect(out.items).toEqual(["1. First thing", "2. Second thing"]);
    expect(out.indents).toEqual([720, 720]);
  });

  it("opens with python-docx: chapter titles in heading styles, the dialogue's drop cap, no made-up author", () => {
    need(hasPythonDocx, `python-docx for ${PYTHON} (Debian package python3-docx)`);
    const script = [
      "import docx, sys, json",
      "out = {}",
      "for name in sys.argv[1:]:",
      "  d = docx.Document(name)",
      "  heads = [(p.style.name, p.text) for p in d.paragraphs if p.style.name.startswith('Heading')]",
      "  capped = [p.text for p in d.paragraphs if p.style.name.startswith('Heading') and p.runs and all(r.font.all_caps for r in p.runs)]",
      "  ps = d.paragraphs",
      "  caps = [[p.text, ps[i + 1].text if i + 1 < len(ps) else None] for i, p in enumerate(ps) if p._p.xpath('./w:pPr/w:framePr[@w:dropCap=\"drop\"]')]",
      "  out[name] = {'texts': [p.text for p in d.paragraphs], 'heads': heads, 'capped': capped, 'caps': caps, 'author': d.core_properties.author, 'modifier': d.core_properties.last_modified_by,",
      "    'levels': {s.name: s.element.xpath('string(./w:pPr/w:outlineLvl/@w:val)') for s in d.styles if s.name.startswith('Heading')}}",
      "print(json.dumps(out))",
    ].join("\n");
    const run = spawnSync(PYTHON, ["-c", script, docxPath, plainDocxPath], { encoding: "utf8" });
    expect(run.status, run.stderr).toBe(0);
    const out = JSON.parse(run.stdout);
    const book = out[docxPath];
    const plain = out[plainDocxPath];
    // With two parts, parts are Heading 1 and chapters Heading 2.
    // Titles keep the author's case; the design's capitals are the runs' caps property.
    expect(book.heads).toEqual(expect.arrayContaining([["Heading 1", "Part One"], ["Heading 2", "Chapter 1: The Harbour"]]));
    expect(book.capped).toEqual(expect.arrayContaining(["Part One", "Chapter 1: The Harbour"]));
    expect(book.author).toBe("Sam Q Writer");
    expect(plain.heads.filter(([style]: string[]) => style === "Heading 1").map(([, text]: string[]) => text)).toEqual(
      expect.arrayContaining(["Chapter 1: The Harbour"]),
    );
    expect(plain.levels["Heading 1"]).toBe("0");
    // The drop cap is a frame paragraph of the letter alone, the rest of the word after it.
    expect(plain.caps[0]).toEqual(["\u201cC", "ome in,\u201d she said."]);
    expect([plain.author, plain.modifier]).toEqual(["", ""]);
  });

  it("reads back through pandoc", () => {
    need(hasPandoc, "pandoc (Debian package pandoc)");
    for (const path of [docxPath, facingDocxPath]) {
      const run = spawnSync("pandoc", ["-f", "docx", "-t", "plain", path], { encoding: "utf8" });
      expect(run.status, run.stderr).toBe(0);
      const text = run.stdout.replace(/\s+/g, " ").toLowerCase();
      for (const piece of ["the long road", "chapter 1: the harbour", "salt & pepper inn", "1. first thing", "2. second thing", "— j. r. r. tolkien", "words & more words < less.", "sam lives by the sea"]) {
        expect(text).toContain(piece);
      }
    }
  });

  it("converts to PDF with LibreOffice headless, the title page's lines apart", () => {
    need(soffice, "LibreOffice (Debian package libreoffice-writer-nogui)");
    need(hasPoppler, "pdftotext (Debian package poppler-utils)");
    const out = join(dir, "pdf");
    // A profile of its own: another LibreOffice running under this user would refuse the conversion.
    const profile = `-env:UserInstallation=${pathToFileURL(join(dir, "lo-profile")).href}`;
    const run = spawnSync(soffice!, [profile, "--headless", "--convert-to", "pdf", "--outdir", out, docxPath, facingDocxPath, plainDocxPath], { encoding: "utf8", timeout: 300_000 });
    expect(run.status, run.stderr).toBe(0);
    expect(readdirSync(out).sort()).toEqual(["book.pdf", "facing.pdf", "plain.pdf"]);
    // The words of the title page as poppler sees them: lines (words of one baseline) must not overlap.
    const boxes = spawnSync("pdftotext", ["-f", "1", "-l", "1", "-bbox", join(out, "plain.pdf"), "-"], { encoding: "utf8" });
    expect(boxes.status, boxes.stderr).toBe(0);
    const lines = new Map<number, { top: number; bottom: number }>();
    for (const m of boxes.stdout.matchAll(/<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">/g)) {
      const top = Number(m[1]);
      const bottom = Number(m[2]);
      const line = lines.get(bottom) ?? { top, bottom };
      line.top = Math.min(line.top, top);
      lines.set(bottom, line);
    }
    const sorted = [...lines.values()].sort((a, b) => a.top - b.top);
    expect(sorted.length).toBeGreaterThanOrEqual(4);
    for (let i = 1; i < sorted.length; i++) expect(sorted[i]!.top, `line ${i} of the title page`).toBeGreaterThanOrEqual(sorted[i - 1]!.bottom - 0.5);
    // A justified line that ends in a soft line break keeps its word spaces ("Then the bell rang.<br>Twice.").
    const text = spawnSync("pdftotext", ["-bbox", join(out, "book.pdf"), "-"], { encoding: "utf8" }).stdout;
    const words = [...text.matchAll(/<word xMin="([^"]*)" yMin="[^"]*" xMax="([^"]*)" yMax="[^"]*">([^<]*)<\/word>/g)].map((m) => ({ x0: Number(m[1]), x1: Number(m[2]), text: m[3] }));
    const at = words.findIndex((w, i) => w.text === "Then" && words[i + 1]?.text === "the" && words[i + 2]?.text === "bell");
    expect(at, "the line before the soft break").toBeGreaterThanOrEqual(0);
    for (let i = at; i < at + 3; i++) expect(words[i + 1]!.x0 - words[i]!.x1, `the space after "${words[i]!.text}"`).toBeLessThan(8);
  }, 320_000);
});
