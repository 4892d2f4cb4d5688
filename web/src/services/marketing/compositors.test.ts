import { describe, expect, it, vi } from "vitest";
import { type CanvasEnv, ELEMENT_DEFAULTS, applyTextEffects, canvasFont, darkenHex, keepsDecoded, stackedLines, textStyle, wrapText } from "./canvas";
import { compositeBackCover, compositeCoverWithText, compositeSpine, descriptionMetrics, pictureBox, spineCropRect, spineWidth } from "./compositors";
import { backCoverOptions, exportCoverImage, imageExtension, saveFinalCover, spineOptions, suggestedFileName, uploadCoverImage, type CoverFileIo } from "./coverFiles";
import type { MarketingSnapshot } from "../ai/marketing/ports";
import { hasFrontCover } from "./records";

/** A 2D context that records what is drawn; text is 0.5 em per character wide. */
function recordingContext() {
  const calls: { op: string; args: unknown[]; font: string; fillStyle: unknown; alpha: number; shadowColor: string; tx: number; ty: number }[] = [];
  let tx = 0;
  let ty = 0;
  const stack: [number, number][] = [];
  const ctx: Record<string, unknown> = {
    font: "10px serif",
    fillStyle: "#000",
    globalAlpha: 1,
    shadowColor: "transparent",
    save: () => stack.push([tx, ty]),
    restore: () => ([tx, ty] = stack.pop() ?? [0, 0]),
    translate: (x: number, y: number) => {
      tx += x;
      ty += y;
    },
    measureText: (t: string) => ({ width: t.length * 0.5 * Number(/(\d+)px/.exec(String(ctx.font))?.[1] ?? 10) }),
    createLinearGradient: (...args: unknown[]) => ({ args, stops: [] as unknown[], addColorStop(o: number, c: string) { this.stops.push([o, c]); } }),
  };
  for (const op of ["fillText", "strokeText", "fillRect", "drawImage", "rotate", "arc", "clip", "beginPath", "closePath"]) {
    ctx[op] = (...args: unknown[]) => calls.push({ op, args, font: String(ctx.font), fillStyle: ctx.fillStyle, alpha: Number(ctx.globalAlpha), shadowColor: String(ctx.shadowColor), tx, ty });
  }
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls, of: (op: string) => calls.filter((c) => c.op === op) };
}

function env(images: Record<string, { naturalWidth: number; naturalHeight: number }> = {}) {
  const made: ReturnType<typeof recordingContext>[] = [];
  const e: CanvasEnv = {
    createCanvas: (w, h) => {
      const r = recordingContext();
      made.push(r);
      return { canvas: { w, h }, ctx: r.ctx };
    },
    loadImage: async (url) => {
      const image = images[url];
      if (!image) throw new Error(`missing ${url}`);
      return image as unknown as CanvasImageSource & { naturalWidth: number; naturalHeight: number };
    },
    encodePng: async (canvas) => new Uint8Array([(canvas as { w: number }).w % 256]),
  };
  return { env: e, made };
}

const front = (over: Record<string, unknown> = {}) => textStyle(over, "title", ELEMENT_DEFAULTS.front.title);

describe("text effects", () => {
  it("writes the canvas font", () => {
    expect(canvasFont({ bold: true, italic: false, size: 96, family: "Georgia" })).toBe('bold 96px "Georgia", serif');
    expect(canvasFont({ bold: true, italic: true, size: 12, family: "Inter" })).toBe('italic bold 12px "Inter", serif');
    expect(canvasFont({ bold: false, italic: false, size: 12, family: "Inter" })).toBe('12px "Inter", serif');
  });

  it("darkens each channel with a floor of 0", () => {
    expect(darkenHex("#336699", 40)).toBe("#0b3e71");
    expect(darkenHex("#100000", 40)).toBe("#000000");
  });

  const fills = (style: ReturnType<typeof front>) => {
    const r = recordingContext();
    applyTextEffects(r.ctx, { fill: () => r.ctx.fillText("T", 0, 0), stroke: () => r.ctx.strokeText("T", 0, 0), setup: () => {} }, style, 100);
    return r;
  };

  it("extrudes depth 6 at 96 px as 10 copies, deepest in the colour itself", () => {
    const r = fills(front({ titleExtrude: true, titleExtrudeColor: "#336699", titleShadow: false }));
    const copies = r.of("fillText").filter((c) => c.tx > 0);
    expect(copies).toHaveLength(10);
    expect(copies[0]).toMatchObject({ tx: 10, fillStyle: "#336699" });
    expect(copies[9]).toMatchObject({ tx: 1, fillStyle: darkenHex("#336699", 36) });
  });

  it("draws 240 long-shadow copies at 400 px; a colour name gives black fading with depth", () => {
    const r = fills(front({ titleFontSize: 400, titleLongShadow: true, titleLongShadowColor: "navy" }));
    const copies = r.of("fillText").filter((c) => c.tx > 0);
    expect(copies).toHaveLength(240);
    expect(copies[0]!.fillStyle).toBe("rgba(0,0,0,0)");
    expect(copies[239]!.fillStyle).toBe(`rgba(0,0,0,${0.15 * (1 - 1 / 240)})`);
  });

  it("lets neon exclude glow and the drop shadow, emboss exclude etched", () => {
    const r = fills(front({ titleNeon: true, titleGlow: true, titleEmboss: true, titleEtched: true }));
    const texts = r.of("fillText");
    // Four neon layers, two emboss copies, the main fill.
    expect(texts).toHaveLength(7);
    expect(texts.slice(0, 4).map((c) => c.shadowColor)).toEqual(Array(4).fill("#ff00ff"));
    expect(texts.slice(4, 6).map((c) => c.fillStyle)).toEqual(["rgba(255,255,255,0.6)", "rgba(0,0,0,0.6)"]);
    expect(texts[6]!.shadowColor).toBe("transparent");
  });

  it("draws gold for an unknown metallic preset", () => {
    const r = fills(front({ titleMetallic: true, titleMetallicPreset: "brass", titleGradientFill: true }));
    const main = r.of("fillText").at(-1)!.fillStyle as { args: number[]; stops: [number, string][] };
    expect(main.args).toEqual([0, 4, 0, 196]);
    expect(main.stops.map(([, c]) => c)).toEqual(["#FFD700", "#B8860B", "#FFD700", "#DAA520", "#FFD700"]);
  });

  it("wraps a wide title into lines no wider than 80 % of the canvas, centred on y", () => {
    const r = recordingContext();
    r.ctx.font = "96px x";
    const lines = wrapText(r.ctx, "THE LONG AND WINDING ROAD TO THE HARBOUR LIGHTS", 800, 384, 1280, 115.2);
    expect(lines.length).toBe(2);
    for (const l of lines) expect(r.ctx.measureText(l.text).width).toBeLessThanOrEqual(1280);
    expect((lines[0]!.y + lines[1]!.y) / 2).toBeCloseTo(384);
  });

  it("stacks words with their own sizes in a block centred on y", () => {
    const style = front({ titleStacked: true, titleWordStyles: [null, { FontSize: 200 }] });
    const lines = stackedLines("night tide", style, 384);
    expect(lines.map((l) => l.text)).toEqual(["NIGHT", "TIDE"]);
    expect(lines[0]!.y - 48).toBeCloseTo(384 - (96 + 8 + 200) / 2);
    expect(lines[1]!.y + 100).toBeCloseTo(384 + (96 + 8 + 200) / 2);
  });

  it("keeps the drop shadow on stacked text", async () => {
    const { env: e, made } = env({ img: { naturalWidth: 10, naturalHeight: 16 } });
    await compositeCoverWithText("img", "Night Tide", "", { titleStacked: true }, e);
    const main = made[0]!.of("fillText");
    expect(main.every((c) => c.shadowColor === "rgba(0, 0, 0, 0.7)")).toBe(true);
  });
});

describe("front cover", () => {
  it.each([
    ["asset://localhost/books/winter/assets/covers/concept-1718000000000-2.png", true],
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["asset://localhost/books/winter/assets/covers/custom-front-cover.png", false],
    ["asset://localhost/books/winter/assets/covers/final-cover.png", false],
    ["asset://localhost/books/winter/assets/covers/concept-1-2.png.bak", false],
  ])("keeps the decoded picture of %s across compositions: %s", (url, kept) => {
    expect(keepsDecoded(url)).toBe(kept);
  });

  it("draws title, subtitle and author in order, leaving out empty ones", async () => {
    const { env: e, made } = env({ img: { naturalWidth: 1024, naturalHeight: 1792 } });
    const png = await compositeCoverWithText("img", "Tide", "", { subtitleText: "A Tale" }, e);
    expect(png).toEqual(new Uint8Array([1600 % 256]));
    const r = made[0]!;
    expect(r.of("drawImage")[0]!.args.slice(1)).toEqual([0, 0, 1600, 2560]);
    expect(r.of("fillText").map((c) => [c.args[0], c.args[2], c.font])).toEqual([
      ["TIDE", 384, 'bold 96px "Georgia", serif'],
      ["A Tale", 896, 'italic 48px "Georgia", serif'],
    ]);
  });

  it("rejects when the image does not load", async () => {
    await expect(compositeCoverWithText("nope", "T", "A", {}, env().env)).rejects.toThrow("missing nope");
  });
});

describe("back cover", () => {
  it("has the default description column", () => {
    const style = textStyle({}, "blurb", ELEMENT_DEFAULTS.back.blurb);
    expect({ ...descriptionMetrics(style.FontSize, 1600), top: style.Y * 2560 }).toEqual({ maxWidth: 1120, lineHeight: 57.6, paragraphGap: 28.8, top: 896 });
  });

  it("crops a square picture at 0.15 to a 240-px circle at (800, 2048)", async () => {
    expect(pictureBox({ width: 500, height: 500 }, {}, 1600, 2560)).toMatchObject({ width: 240, height: 240, cx: 800, cy: 2048, radius: 120 });
    const { env: e, made } = env({ pic: { naturalWidth: 500, naturalHeight: 500 } });
    await compositeBackCover("", "", { imagePath: "pic" }, e);
    expect(made[0]!.of("arc")[0]!.args.slice(0, 3)).toEqual([800, 2048, 120]);
    expect(made[0]!.of("drawImage")[0]!.args.slice(1)).toEqual([680, 1928, 240, 240]);
  });

  it("sets a second paragraph one line and a gap below the first; a single line feed is a space", async () => {
    const { env: e, made } = env();
    await compositeBackCover("One\ntwo.\n\nThree.", "", { showAuthor: false }, e);
    const lines = made[0]!.of("fillText").map((c) => [c.args[0], c.args[2]]);
    expect(lines).toEqual([["One two.", 896], ["Three.", 896 + 57.6 + 28.8]]);
  });

  it("paints a one-colour gradient solid and skips a picture that fails to load", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { env: e, made } = env();
    await compositeBackCover("", "", { backgroundType: "gradient", backgroundColors: ["#222222"], imagePath: "gone", bgImageUrl: "gone" }, e);
    expect(made[0]!.of("fillRect")[0]!.fillStyle).toBe("#222222");
    expect(made[0]!.of("drawImage")).toEqual([]);
  });
});

describe("spine", () => {
  it.each([
    [40_000, null, 160, 120],
    [5_000, null, 20, 45],
    [0, { pageCount: null, width: 1000 }, 20, 600],
    [0, { pageCount: 1000, width: null }, 1000, 600],
  ])("%i words with %j give %i pages and %i px", (words, dims, pages, width) => {
    const result = spineWidth(words, dims);
    expect([result.pageCount, result.width]).toEqual([pages, width]);
  });

  it("crops 112.5 × 1280 at zoom 2 and keeps the strip inside the image", () => {
    expect(spineCropRect({ width: 1600, height: 2560 }, { width: 225, height: 2560 }, { cropZoom: 2 })).toEqual({ x: 743.75, y: 640, width: 112.5, height: 1280 });
    expect(spineCropRect({ width: 1600, height: 2560 }, { width: 225, height: 2560 }, { cropX: 0 }).x).toBe(0);
  });

  it("turns top-to-bottom clockwise, anything else counter-clockwise, and squeezes to 35 % of the height", async () => {
    const { env: e, made } = env();
    await compositeSpine("Tide", "Ann", { authorRotation: "bottom-to-top" }, e);
    expect(made[0]!.of("rotate").map((c) => c.args[0])).toEqual([Math.PI / 2, -Math.PI / 2]);
    expect(made[0]!.of("fillText").at(-1)!.args).toEqual(["Ann", 0, 0, 896]);
  });
});

describe("cover files", () => {
  const snapshot = (over: Partial<MarketingSnapshot> = {}) => ({ projectTitle: "Café: Night", projectSubtitle: null, projectAuthor: null, projectHandle: "/p", coverConcepts: null, approvedCoverId: null, coverOverlaySettings: null, ...over }) as MarketingSnapshot;
  const io = (over: Partial<CoverFileIo> = {}): CoverFileIo & { written: [string, string][] } => {
    const written: [string, string][] = [];
    return {
      written,
      env: env({ "asset:/p/assets/covers/custom-front-cover.png": { naturalWidth: 1, naturalHeight: 1 } }).env,
      writeBinaryFile: async (h, r) => void written.push([h, r]),
      writeAbsoluteBinary: async (p) => void written.push(["", p]),
      readAbsoluteFile: async () => new Uint8Array([1]),
      saveDialog: async () => null,
      assetUrl: (h, r) => `asset:${h}/${r}`,
      ...over,
    };
  };

  it("suggests a cleaned file name", () => {
    expect(suggestedFileName("Café: Night", "-cover.png")).toBe("caf___night-cover.png");
    expect(suggestedFileName("", "-spine.png")).toBe("cover-spine.png");
  });

  it("saves the final cover from the author's own picture without an approved concept", async () => {
    const files = io();
    const s = snapshot({ coverOverlaySettings: { customCoverImage: "assets/covers/custom-front-cover.png" } });
    expect(await saveFinalCover(s, s.coverOverlaySettings, files)).toEqual({ ok: true, path: "assets/covers/final-cover.png" });
    expect(files.written).toEqual([["/p", "assets/covers/final-cover.png"]]);
    expect(hasFrontCover(s)).toBe(true);
    expect(await saveFinalCover(snapshot(), null, files)).toMatchObject({ ok: false, error: { code: "no_approved_cover" } });
  });

  it.each([
    ["/home/a/pics.v2/cover.JPG", "jpg"],
    ["/home/a/pics.v2/cover", null],
    ["C:\\pics\\art.webp", "webp"],
    ["/a/art.gif", null],
  ])("takes the extension of %s from the file name", (path, ext) => {
    expect(imageExtension(path)).toBe(ext);
  });

  it("copies an upload under its fixed name and refuses other kinds", async () => {
    const files = io();
    expect(await uploadCoverImage("backImage", "/p", "/x/me.PNG", files)).toEqual({ ok: true, path: "assets/covers/back-cover-image.png" });
    expect(await uploadCoverImage("front", "/p", "/x.d/pic", files)).toMatchObject({ ok: false, error: { code: "unsupported_image" } });
    expect(files.written).toEqual([["/p", "assets/covers/back-cover-image.png"]]);
  });
});

describe("cover exports", () => {
  it("offers the cleaned title in the save dialog and treats a closed dialog as cancelled", async () => {
    const dialog = vi.fn(async () => null);
    const { env: e } = env({ "asset:/p/assets/covers/c.png": { naturalWidth: 1, naturalHeight: 1 } });
    const s = { projectTitle: "Café: Night", projectSubtitle: null, projectAuthor: null, projectHandle: "/p", approvedCoverId: "c1", coverConcepts: { concepts: [{ id: "c1", path: "assets/covers/c.png", revisedPrompt: "", createdAt: "" }], generatedAt: null }, coverOverlaySettings: null } as unknown as MarketingSnapshot;
    const io: CoverFileIo = { env: e, writeBinaryFile: vi.fn(), writeAbsoluteBinary: vi.fn(), readAbsoluteFile: vi.fn(), saveDialog: dialog, assetUrl: (h, r) => `asset:${h}/${r}` };
    expect(await exportCoverImage(s, null, io)).toEqual({ ok: false, cancelled: true });
    expect(dialog).toHaveBeenCalledWith({ defaultPath: "caf___night-cover.png", filters: [{ name: "PNG Image", extensions: ["png"] }] });
  });
});

describe("background sources", () => {
  const io = { assetUrl: (h: string, r: string) => `asset:${h}/${r}` } as unknown as CoverFileIo;
  const concepts = { concepts: [{ id: "c1", path: "assets/covers/concept-1-0.png", revisedPrompt: "", createdAt: "" }], generatedAt: null };
  const snap = (over: Partial<MarketingSnapshot>) => ({ projectTitle: "T", projectHandle: "/p", coverConcepts: concepts, approvedCoverId: "c1", coverOverlaySettings: null, ...over }) as unknown as MarketingSnapshot;
  const spineBg = { type: "solid" as const, colors: ["#111111"], bgImage: { enabled: true, source: "front-cover-crop" as const, customPath: null, overlayColor: "#000000", overlayOpacity: 0.5, cropX: 0.5, cropY: 0.5, cropZoom: 1 } };

  it("crops the spine from the author's own front picture before the approved concept", () => {
    expect(spineOptions(snap({ coverOverlaySettings: { customCoverImage: "assets/covers/custom-front-cover.jpg" } }), null, spineBg, 120, io).cropSourceUrl).toBe("asset:/p/assets/covers/custom-front-cover.jpg");
    expect(spineOptions(snap({}), null, spineBg, 120, io).cropSourceUrl).toBe("asset:/p/assets/covers/concept-1-0.png");
  });

  it("paints the back cover's colours when its front-cover source has no approved concept", () => {
    const back = { type: "solid" as const, colors: ["#222222"], bgImage: { enabled: true, source: "front-cover" as const, customPath: null, overlayColor: "#000000", overlayOpacity: 0.5 } };
    const options = backCoverOptions(snap({ approvedCoverId: null, coverOverlaySettings: { customCoverImage: "assets/covers/custom-front-cover.png" } }), null, back, null, io);
    expect(options.bgImageUrl).toBeNull();
    expect(options.backgroundColors).toEqual(["#222222"]);
  });
});
