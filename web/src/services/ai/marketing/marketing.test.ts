import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CoverBrief } from "../../marketing/records";
import type { MarketingPorts, MarketingSnapshot } from "./ports";

const ai = vi.hoisted(() => ({ platform: false, sendRequest: vi.fn(), sendPlatformRequest: vi.fn(), apiRequest: vi.fn(), key: "", writes: [] as [string, string, Uint8Array][], postJson: vi.fn() }));
vi.mock("../router/AIRequestRouter", () => ({ isPlatformMode: () => ai.platform, sendRequest: ai.sendRequest, sendPlatformRequest: ai.sendPlatformRequest }));
vi.mock("../../api/apiClient", () => ({ apiRequest: ai.apiRequest }));
vi.mock("../../aiSettings", () => ({ getAIApiKeyForProvider: () => ai.key, getAIModel: () => "m", getAIProvider: () => "openai" }));
vi.mock("../../project/fileSystem", () => ({ fileSystem: { writeBinaryFile: async (h: string, p: string, b: Uint8Array) => void ai.writes.push([h, p, b]) } }));
vi.mock("../router/providers/Provider", async (original) => ({ ...(await original<object>()), postJson: ai.postJson, providerHost: () => "http://fake" }));

const { analyzeBlurbs, buildBlurbUserPrompt, generateBlurbs, validateBlurbAnalysisResponse, validateBlurbResponse } = await import("./blurbs");
const { buildCoverBriefUserPrompt, generateCoverBrief, refineCoverBrief, validateCoverBriefResponse } = await import("./coverBrief");
const { buildImagePrompt, executeImageGeneration, generateCoverConcepts } = await import("./coverConcepts");
const { friendlyCoverErrorMessage, normalizeCoverError } = await import("./errors");

const PNG = btoa(String.fromCharCode(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3));

function ports(over: Partial<MarketingSnapshot> = {}) {
  const state: MarketingSnapshot = {
    projectTitle: "Harbour",
    projectSubtitle: null,
    projectAuthor: "Ann",
    projectGenre: "Mystery",
    projectHandle: "/p",
    chapters: [{ title: "One", synopsis: "Mara arrives." }, { title: "", synopsis: "The storm." }, { title: "Three", synopsis: "  " }],
    characters: [{ name: "Mara", role: "lead" }, { name: "Jon" }],
    blurbs: null,
    blurbAnalysis: null,
    coverBrief: null,
    coverConcepts: null,
    approvedCoverId: null,
    coverOverlaySettings: null,
    backCoverOverlaySettings: null,
    backCoverBackground: null,
    backCoverImage: null,
    spineOverlaySettings: null,
    spineBackground: null,
    spineDimensions: null,
    epubCoverSaved: false,
    ...over,
  };
  const p: MarketingPorts & { state: MarketingSnapshot } = {
    state,
    read: () => state,
    setBlurbs: vi.fn((b) => void (state.blurbs = b)),
    setBlurbAnalysis: vi.fn((a) => void (state.blurbAnalysis = a)),
    setCoverBrief: vi.fn((b) => void Object.assign(state, { coverBrief: b, coverConcepts: null, approvedCoverId: null })),
    setCoverConcepts: vi.fn((run) => void (state.coverConcepts = { concepts: [...(state.coverConcepts?.concepts ?? []), ...run.concepts], generatedAt: run.generatedAt })),
  };
  return p;
}

const reply = (value: unknown) => ({ ok: true, data: typeof value === "string" ? value : JSON.stringify(value) });
const BLURBS = { back_cover: " A storm. ", retailer_description: "For fans of...", tagline: "Tide.", extra: "dropped" };
const BRIEF = { mood: "dark", colorPalette: [{ hex: "#123456", role: "base" }], imagery: "a lamp", composition: "centred", genreConventions: "moody", typographyDirection: "serif" };

beforeEach(() => {
  ai.platform = false;
  ai.key = "";
  ai.writes = [];
  for (const fn of [ai.sendRequest, ai.sendPlatformRequest, ai.apiRequest, ai.postJson]) fn.mockReset();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("blurbs", () => {
  it("refuses to ask without synopses", async () => {
    const p = ports({ chapters: [{ title: "A", synopsis: " \n" }, { title: "B", synopsis: null }] });
    expect(await generateBlurbs(p)).toEqual({ ok: false, error: { code: "no_synopses", message: "No chapter synopses found. Run chapter analysis first so the AI can understand your story." } });
    expect(ai.sendRequest).not.toHaveBeenCalled();
    expect(ai.sendPlatformRequest).not.toHaveBeenCalled();
  });

  it("stores trimmed texts and drops an extra key", async () => {
    ai.sendRequest.mockResolvedValueOnce(reply("Here you go:\n```json\n" + JSON.stringify(BLURBS) + "\n```"));
    const p = ports();
    const result = await generateBlurbs(p, { toneGuidance: "  " });
    expect(result.ok).toBe(true);
    expect(p.state.blurbs).toEqual({ backCover: "A storm.", retailerDescription: "For fans of...", tagline: "Tide.", generatedAt: expect.any(String) });
    const [, user, options] = ai.sendRequest.mock.calls[0]!;
    expect(user).not.toContain("tone guidance");
    expect(user).toContain("Untitled Chapter: The storm.");
    expect(user).toContain("- Mara (lead)\n- Jon");
    expect(options).toMatchObject({ temperature: 0.7, maxTokens: 2048, responseFormat: { type: "json_object" } });
  });

  it("refuses a hosted answer that fails the checks", async () => {
    ai.platform = true;
    ai.sendPlatformRequest.mockResolvedValueOnce({ ok: true, data: { back_cover: "x", retailer_description: "", tagline: "t" } });
    const p = ports();
    expect(await generateBlurbs(p)).toEqual({ ok: false, error: { code: "validation_failed", message: '"retailer_description" must be a non-empty string.' } });
    expect(ai.sendPlatformRequest.mock.calls[0]![0]).toBe("blurb_generation");
    expect(p.state.blurbs).toBeNull();
  });

  it.each([
    ["{}", 'Missing required field: "back_cover".'],
    ['{"back_cover":"a","retailer_description":"b","tagline":7}', '"tagline" must be a non-empty string.'],
    ["[1]", "Response is not a JSON object."],
  ])("generation reply %s fails", (raw, error) => {
    expect(validateBlurbResponse(raw)).toEqual({ ok: false, error });
  });

  const ANALYSED = { backCover: "Old", retailerDescription: "", tagline: "", generatedAt: "g" };
  it.each([0, 11, 7.5])("refuses score %s and keeps the stored analysis", async (score) => {
    const before = { backCover: null, retailerDescription: null, tagline: null, analyzedAt: "x", analyzedBlurbs: { backCover: "", retailerDescription: "", tagline: "" } };
    const p = ports({ blurbs: ANALYSED, blurbAnalysis: before });
    ai.sendRequest.mockResolvedValueOnce(reply({ back_cover: { score, strengths: [], suggestions: [] } }));
    const result = await analyzeBlurbs(p);
    expect(result.ok).toBe(false);
    expect(!result.ok && result.error.code).toBe("validation_failed");
    expect(p.state.blurbAnalysis).toBe(before);
  });

  it("stores feedback with the analysed texts and null for missing entries", async () => {
    const p = ports({ blurbs: { backCover: "", retailerDescription: "", tagline: " Tide " , generatedAt: "g" } });
    ai.sendRequest.mockResolvedValueOnce(reply({ tagline: { score: 8, strengths: ["short"], suggestions: [] } }));
    const result = await analyzeBlurbs(p);
    expect(result.ok && result.data).toMatchObject({ backCover: null, retailerDescription: null, tagline: { score: 8 }, analyzedBlurbs: { tagline: " Tide " } });
    const user = ai.sendRequest.mock.calls[0]![1] as string;
    expect(user).toContain("Tagline:\nTide");
    expect(user).not.toContain("Back Cover Blurb:");
  });

  it("answers no_blurbs and empty_blurbs without a request", async () => {
    expect(await analyzeBlurbs(ports())).toMatchObject({ ok: false, error: { code: "no_blurbs" } });
    expect(await analyzeBlurbs(ports({ blurbs: { backCover: " ", retailerDescription: "", tagline: "", generatedAt: "g" } }))).toMatchObject({ ok: false, error: { code: "empty_blurbs" } });
    expect(ai.sendRequest).not.toHaveBeenCalled();
  });

  it("names analysis faults by key", () => {
    expect(validateBlurbAnalysisResponse('{"tagline":null}')).toEqual({ ok: false, error: '"tagline" must be an object.' });
    expect(validateBlurbAnalysisResponse('{"tagline":{"score":5,"strengths":[1],"suggestions":[]}}')).toEqual({ ok: false, error: '"tagline.strengths" must be an array of strings.' });
    expect(validateBlurbAnalysisResponse("{}").ok).toBe(false);
  });

  it("writes the tone line only for real guidance", () => {
    expect(buildBlurbUserPrompt("", null, null, [], [], " calm ")).toBe(
      'Book title: "Untitled"\n\nAuthor\'s tone guidance: calm\n\nBased on the manuscript information above, generate the three marketing blurb variants as specified. Respond with the JSON object only.',
    );
  });
});

describe("cover brief", () => {
  it("stores an empty avoidElements and clears the concepts", async () => {
    ai.sendRequest.mockResolvedValueOnce(reply(BRIEF));
    const p = ports({ coverConcepts: { concepts: [], generatedAt: "g" }, approvedCoverId: "c" });
    const result = await generateCoverBrief(p);
    expect(result.ok && result.data.avoidElements).toBe("");
    expect(p.state).toMatchObject({ coverConcepts: null, approvedCoverId: null });
  });

  it.each([
    [{ ...BRIEF, colorPalette: [{ hex: "#000", role: " " }] }, "colorPalette[0].role must be a non-empty string."],
    [{ ...BRIEF, mood: "", colorPalette: [] }, '"mood" must be a non-empty string.'],
    [{ ...BRIEF, avoidElements: 3 }, '"avoidElements" must be a string if provided.'],
  ])("refuses %j", (value, error) => {
    expect(validateCoverBriefResponse(JSON.stringify(value))).toEqual({ ok: false, error });
  });

  it("keeps every palette entry, trimmed, whatever the form of its hex text", () => {
    const result = validateCoverBriefResponse(JSON.stringify({ ...BRIEF, colorPalette: [{ hex: "red", role: "named" }, { hex: " #12345 ", role: " odd " }, { hex: "#AbC", role: "ok" }] }));
    expect(result.ok && result.data.colorPalette).toEqual([{ hex: "red", role: "named" }, { hex: "#12345", role: "odd" }, { hex: "#AbC", role: "ok" }]);
  });

  it("takes a hosted brief as it comes, and refuses only one whose palette is no list", async () => {
    ai.platform = true;
    ai.sendPlatformRequest.mockResolvedValueOnce({ ok: true, data: { ...BRIEF, mood: "", colorPalette: [{ hex: "teal", role: "x" }] } });
    const p = ports();
    expect(await generateCoverBrief(p)).toMatchObject({ ok: true });
    expect(p.state.coverBrief).toMatchObject({ mood: "", colorPalette: [{ hex: "teal", role: "x" }] });
    ai.sendPlatformRequest.mockResolvedValueOnce({ ok: true, data: { ...BRIEF, colorPalette: "teal" } });
    const q = ports();
    expect(await generateCoverBrief(q)).toMatchObject({ ok: false, error: { code: "validation_failed", message: '"colorPalette" must be a non-empty array.' } });
    expect(q.state.coverBrief).toBeNull();
  });

  it("refines only with feedback", async () => {
    const brief = { ...BRIEF, avoidElements: "", generatedAt: "g" } as CoverBrief;
    expect(await refineCoverBrief(ports({ coverBrief: brief }), "  ")).toMatchObject({ ok: false, error: { code: "no_feedback" } });
    expect(ai.sendRequest).not.toHaveBeenCalled();
  });

  it("sends fifteen synopses in the own-key prompt", () => {
    const synopses = Array.from({ length: 20 }, (_, i) => ({ title: `C${i}`, synopsis: "s" }));
    const prompt = buildCoverBriefUserPrompt("T", null, null, [], [], synopses, null);
    expect(prompt.match(/^C\d+: s$/gm)).toHaveLength(15);
    expect(prompt.startsWith("Book Title: T\nAuthor: Unknown\nGenre: Fiction\n\n--- STORY SYNOPSIS ---")).toBe(true);
  });
});

describe("cover errors", () => {
  it.each([
    [{ code: "rate_limit", message: "Request rejected" }, "content policy"],
    [{ code: "aborted", message: "Stopped." }, "Stopped."],
    [{ code: "x", message: "HTTP 401" }, "API key"],
    ["boom", "Something went wrong"],
  ])("%j becomes a friendly text", (error, part) => {
    expect(normalizeCoverError(error, "d").message).toContain(part);
  });

  it("tests the content policy first", () => {
    expect(friendlyCoverErrorMessage("rate_limit", "quota rejected")).toMatch(/^The image generator's content policy/);
  });
});

describe("cover concepts", () => {
  const brief: CoverBrief = { ...BRIEF, colorPalette: [], avoidElements: "", generatedAt: "g" };

  it("leaves the palette out of a prompt without one", () => {
    expect(buildImagePrompt(brief)).not.toContain("Color palette: ");
    expect(buildImagePrompt({ ...brief, colorPalette: [{ hex: "#111", role: "ink" }] })).toContain("Color palette: #111 (ink)");
  });

  it("fails when the second image has no data and records nothing", async () => {
    ai.key = "sk";
    ai.postJson.mockResolvedValueOnce({ data: [{ b64_json: PNG }] }).mockResolvedValueOnce({ data: [{}] });
    const direct = await executeImageGeneration({ apiKey: "sk", prompt: "p" });
    expect(direct).toMatchObject({ ok: false, error: { code: "invalid_response", message: "Image 2 returned no data." } });
    ai.postJson.mockResolvedValueOnce({ data: [{ b64_json: PNG }] }).mockResolvedValueOnce({ data: [{}] });
    const p = ports({ coverBrief: brief });
    expect(await generateCoverConcepts(p)).toEqual({ ok: false, error: { code: "invalid_response", message: "Image 2 returned no data." } });
    expect(p.setCoverConcepts).not.toHaveBeenCalled();
    expect(ai.writes).toEqual([]);
  });

  it("refuses images without the PNG signature before writing any", async () => {
    ai.platform = true;
    ai.apiRequest.mockResolvedValueOnce({ ok: true, images: [{ base64: PNG }, { base64: btoa("<svg/>") }, { base64: PNG }] });
    const p = ports({ coverBrief: brief });
    expect(await generateCoverConcepts(p)).toMatchObject({ ok: false, error: { code: "invalid_response" } });
    expect(ai.writes).toEqual([]);
    expect(ai.apiRequest.mock.calls[0]![1].body).toEqual({ prompt: expect.any(String), colorPalette: [], dimensions: { width: 1600, height: 2560 }, count: 3 });
  });

  it("saves three concepts and appends them to the list", async () => {
    ai.key = "sk";
    ai.postJson.mockResolvedValue({ data: [{ b64_json: PNG, revised_prompt: "r" }] });
    const p = ports({ coverBrief: brief, coverConcepts: { concepts: [{ id: "old", path: "x", revisedPrompt: "", createdAt: "" }], generatedAt: "g" }, approvedCoverId: "old" });
    const progress = vi.fn();
    const result = await generateCoverConcepts(p, { onProgress: progress });
    expect(result.ok && result.data.concepts.map((c) => c.path)).toEqual(ai.writes.map(([, path]) => path));
    expect(ai.writes.map(([, path]) => path).every((path) => /^assets\/covers\/concept-\d+-[012]\.png$/.test(path))).toBe(true);
    expect(p.state.coverConcepts?.concepts).toHaveLength(4);
    expect(p.state.approvedCoverId).toBe("old");
    expect(progress.mock.calls.map(([x]) => x.current)).toEqual([1, 2, 3]);
    expect(ai.postJson.mock.calls[0]![2]).toEqual({ model: "dall-e-3", prompt: expect.any(String), n: 1, size: "1024x1792", response_format: "b64_json", quality: "standard" });
  });

  it("needs an OpenAI key with an own key", async () => {
    expect(await generateCoverConcepts(ports({ coverBrief: brief }))).toMatchObject({ ok: false, error: { code: "no_openai_key" } });
  });
});
