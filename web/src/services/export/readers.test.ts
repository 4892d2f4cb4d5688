// Real readers on real output: the EPUB through epubcheck and pandoc, the DOCX through
// python-docx, pandoc and LibreOffice. A reader missing on this machine skips its check with
// a message naming the package to install.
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

/** Skips a check whose reader is not installed, naming what to install. */
function skip(ctx: { skip(note?: string): void }, missing: string) {
  console.warn(`[export readers] skipped: ${missing} is not installed`);
  ctx.skip(`${missing} is not installed`);
}

let dir = "";
let epubPath = "";
let docxPath = "";
let facingDocxPath = "";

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
  if (process.env.PROSELANE_EXPORT_KEEP) console.warn(`[export readers] files kept in ${dir}`);
});

afterAll(() => {
  setExportIo();
  if (!process.env.PROSELANE_EXPORT_KEEP && dir) rmSync(dir, { recursive: true, force: true });
});

// The readers start a JVM or LibreOffice: slow on a loaded machine.
const READER_TIMEOUT_MS = 180_000;

describe("EPUB readers", { timeout: READER_TIMEOUT_MS }, () => {
  it("passes epubcheck without errors", (ctx) => {
    if (!EPUBCHECK_JAR || !hasJava) return skip(ctx, "epubcheck (Debian packages epubcheck and default-jre-headless)");
    const run = spawnSync("java", ["-jar", EPUBCHECK_JAR, epubPath], { encoding: "utf8" });
    expect(run.stdout + run.stderr).not.toMatch(/\bERROR\b|FATAL/);
    expect(run.status).toBe(0);
  });

  it("reads back through pandoc with the book's text in order", (ctx) => {
    if (!hasPandoc) return skip(ctx, "pandoc");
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
  it("opens with python-docx: page size, list numbering and indents", (ctx) => {
    if (!hasPythonDocx) return skip(ctx, "python-docx (Debian package python3-docx)");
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

  it("reads back through pandoc", (ctx) => {
    if (!hasPandoc) return skip(ctx, "pandoc");
    for (const path of [docxPath, facingDocxPath]) {
      const run = spawnSync("pandoc", ["-f", "docx", "-t", "plain", path], { encoding: "utf8" });
      expect(run.status, run.stderr).toBe(0);
      const text = run.stdout.replace(/\s+/g, " ").toLowerCase();
      for (const piece of ["the long road", "chapter 1: the harbour", "salt & pepper inn", "1. first thing", "2. second thing", "— j. r. r. tolkien", "words & more words < less.", "sam lives by the sea"]) {
        expect(text).toContain(piece);
      }
    }
  });

  it("converts to PDF with LibreOffice headless", (ctx) => {
    if (!soffice) return skip(ctx, "LibreOffice (Debian package libreoffice-writer-nogui)");
    const out = join(dir, "pdf");
    // A profile of its own: another LibreOffice running under this user would refuse the conversion.
    const profile = `-env:UserInstallation=${pathToFileURL(join(dir, "lo-profile")).href}`;
    const run = spawnSync(soffice, [profile, "--headless", "--convert-to", "pdf", "--outdir", out, docxPath, facingDocxPath], { encoding: "utf8", timeout: 300_000 });
    expect(run.status, run.stderr).toBe(0);
    expect(readdirSync(out).sort()).toEqual(["book.pdf", "facing.pdf"]);
  }, 320_000);
});
