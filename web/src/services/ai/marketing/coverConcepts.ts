// Cover concepts: the brief becomes an image prompt, three images come from the hosted service or
// from OpenAI image generation with the author's key, and each is saved under "assets/covers/".
import { base64ToBytes } from "../../../platform/base64";
import { getAIApiKeyForProvider } from "../../aiSettings";
import { apiRequest } from "../../api/apiClient";
import type { CoverBrief, CoverConcept, CoverConceptList } from "../../marketing/records";
import { fileSystem } from "../../project/fileSystem";
import { postJson, providerHost, providerMessageOf, statusOf } from "../router/providers/Provider";
import { isPlatformMode } from "../router/AIRequestRouter";
import { normalizeCoverError } from "./errors";
import { type MarketingPorts, type MarketingResult, failure, nowIso } from "./ports";

export interface GeneratedImage {
  base64: string;
  revisedPrompt: string;
}

export type ImageGenerationResult = { ok: true; images: GeneratedImage[] } | { ok: false; images: GeneratedImage[]; error: { code: string; message: string } };

export function buildImagePrompt(brief: Pick<CoverBrief, "imagery" | "composition" | "mood" | "colorPalette" | "avoidElements">): string {
  const pieces = [
    "Professional book cover artwork for a commercially published novel.",
    "No text, no letters, no words, no typography.",
    "Style: symbolic, evocative, and atmospheric — not literal or graphic.",
    brief.imagery,
  ];
  if (brief.composition) pieces.push(`Composition: ${brief.composition}`);
  if (brief.mood) pieces.push(`Mood: ${brief.mood}`);
  if (brief.colorPalette?.length) pieces.push(`Color palette: ${brief.colorPalette.map((c) => `${c.hex} (${c.role})`).join(", ")}`);
  if (brief.avoidElements) pieces.push(`Avoid: ${brief.avoidElements}`);
  pieces.push("Portrait orientation, professional quality, suitable for commercial book cover. Avoid any graphic violence, weapons shown in use, or disturbing imagery.");
  return pieces.join(" ");
}

const aborted = (images: GeneratedImage[]): ImageGenerationResult => ({ ok: false, images, error: { code: "aborted", message: "Image generation was cancelled." } });

/** OpenAI image generation, one image per request, the requests one after another. */
export async function executeImageGeneration(options: { apiKey: string; prompt: string; count?: number; size?: string; signal?: AbortSignal }): Promise<ImageGenerationResult> {
  const { apiKey, prompt, count = 3, size = "1024x1792", signal } = options;
  const url = `${providerHost("openai", "https://api.openai.com")}/v1/images/generations`;
  const images: GeneratedImage[] = [];
  for (let i = 0; i < count; i++) {
    if (signal?.aborted) return aborted([]);
    try {
      const controller = new AbortController();
      const onAbort = () => controller.abort(signal?.reason);
      signal?.addEventListener("abort", onAbort);
      let reply: { data?: { b64_json?: string; revised_prompt?: string }[] } | null;
      try {
        reply = (await postJson(
          url,
          { Authorization: `Bearer ${apiKey}` },
          { model: "dall-e-3", prompt, n: 1, size, response_format: "b64_json", quality: "standard" },
          controller.signal,
        )) as typeof reply;
      } finally {
        signal?.removeEventListener("abort", onAbort);
      }
      const first = reply?.data?.[0];
      if (!first?.b64_json) return { ok: false, images, error: { code: "invalid_response", message: `Image ${i + 1} returned no data.` } };
      images.push({ base64: first.b64_json, revisedPrompt: first.revised_prompt || prompt });
    } catch (error) {
      if (signal?.aborted) return aborted(images);
      const status = statusOf(error);
      const code = status === 401 ? "auth_error" : status === 429 ? "rate_limit" : status >= 500 ? "server_error" : "unknown";
      return { ok: false, images, error: { code, message: providerMessageOf(error) || `Failed to generate image ${i + 1}.` } };
    }
  }
  return { ok: true, images };
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/** The bytes of Base64 PNG data, or null when the text is not Base64 or not a PNG. */
export function decodePng(base64: unknown): Uint8Array | null {
  if (typeof base64 !== "string" || base64 === "") return null;
  let bytes: Uint8Array;
  try {
    bytes = base64ToBytes(base64.replace(/\s+/g, ""));
  } catch {
    return null;
  }
  return PNG_SIGNATURE.every((b, i) => bytes[i] === b) ? bytes : null;
}

export async function saveCoverImageToDisk(projectPath: string, bytes: Uint8Array, index: number): Promise<string> {
  const path = `assets/covers/concept-${Date.now()}-${index}.png`;
  await fileSystem.writeBinaryFile(projectPath, path, bytes);
  return path;
}

async function requestImages(brief: CoverBrief, prompt: string, signal?: AbortSignal): Promise<MarketingResult<GeneratedImage[]>> {
  if (isPlatformMode()) {
    const result = await apiRequest<{ images?: { base64?: string; revisedPrompt?: string }[] }>("/api/v1/ai/cover-generate", {
      method: "POST",
      body: { prompt, colorPalette: brief.colorPalette.map((c) => c.hex), dimensions: { width: 1600, height: 2560 }, count: 3 },
      signal,
    });
    if (!result.ok) return { ok: false, error: normalizeCoverError(result.error, "platform_request_failed") };
    const images = Array.isArray(result.images) ? result.images : [];
    if (images.length === 0) return { ok: false, error: normalizeCoverError({ code: "invalid_response", message: "The cover service returned no images." }) };
    return { ok: true, data: images.map((img) => ({ base64: typeof img?.base64 === "string" ? img.base64 : "", revisedPrompt: img?.revisedPrompt || prompt })) };
  }
  const apiKey = getAIApiKeyForProvider("openai");
  if (!apiKey)
    return failure(
      "no_openai_key",
      "Cover generation requires an OpenAI API key for image generation. Add your OpenAI key in Settings, even if you use a different provider for text analysis.",
    );
  const result = await executeImageGeneration({ apiKey, prompt, count: 3, size: "1024x1792", signal });
  if (!result.ok) {
    if (result.error.code === "aborted") return failure("aborted", "Cover generation was cancelled.");
    return { ok: false, error: normalizeCoverError(result.error, "image_generation_failed") };
  }
  return { ok: true, data: result.images };
}

export async function generateCoverConcepts(
  ports: MarketingPorts,
  options: { signal?: AbortSignal; onProgress?: (p: { current: number; total: number; phase: "saving" }) => void } = {},
): Promise<MarketingResult<CoverConceptList>> {
  try {
    const snapshot = ports.read();
    const brief = snapshot.coverBrief;
    if (!brief) return failure("no_brief", "No cover brief found. Generate a cover brief first.");
    const projectPath = snapshot.projectHandle;
    if (!projectPath) return failure("no_project", "No project is currently open.");
    const prompt = buildImagePrompt(brief);
    const reply = await requestImages(brief, prompt, options.signal);
    if (!reply.ok) return reply;
    // Every image must be a PNG before any file is written.
    const decoded = reply.data.map((img) => decodePng(img.base64));
    const bad = decoded.findIndex((bytes) => bytes === null);
    if (bad >= 0) return { ok: false, error: normalizeCoverError({ code: "invalid_response", message: `Image ${bad + 1} is not PNG data.` }) };
    const concepts: CoverConcept[] = [];
    for (const [i, bytes] of decoded.entries()) {
      if (options.signal?.aborted) return failure("aborted", "Cover generation was cancelled.");
      options.onProgress?.({ current: i + 1, total: decoded.length, phase: "saving" });
      const path = await saveCoverImageToDisk(projectPath, bytes!, i);
      concepts.push({ id: `concept-${Date.now()}-${i}`, path, revisedPrompt: reply.data[i]!.revisedPrompt, createdAt: nowIso() });
    }
    const run: CoverConceptList = { concepts, generatedAt: nowIso() };
    ports.setCoverConcepts(run);
    return { ok: true, data: run };
  } catch (error) {
    console.error("[CoverGenerator] Concepts error:", error);
    return { ok: false, error: normalizeCoverError(error, "cover_concepts_error") };
  }
}
