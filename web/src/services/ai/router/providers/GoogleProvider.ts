import { Provider, ProviderRequestError, type ProviderParams, type ProviderResult, postJson, providerHost, tokenCount, withAbortAndTimeout } from "./Provider";

interface GeminiReply {
  candidates?: { content?: { parts?: { text?: string }[] }; finishReason?: string }[];
  promptFeedback?: { blockReason?: string };
  usageMetadata?: { promptTokenCount?: number; candidatesTokenCount?: number };
}

/** Gemini generate-content; chat goes through the base class's flattening. */
export class GoogleProvider extends Provider {
  constructor() {
    super({ name: "google" });
  }

  async execute(params: ProviderParams): Promise<ProviderResult> {
    const generationConfig: Record<string, unknown> = { temperature: params.temperature, maxOutputTokens: params.maxTokens };
    if (typeof params.topP === "number") generationConfig.topP = params.topP;
    const body = {
      systemInstruction: { parts: [{ text: params.systemPrompt }] },
      contents: [{ role: "user", parts: [{ text: params.userPrompt ?? "" }] }],
      generationConfig,
    };
    const host = providerHost("google", "https://generativelanguage.googleapis.com");
    const url = `${host}/v1beta/models/${encodeURIComponent(params.model)}:generateContent`;
    const reply = (await withAbortAndTimeout(
      (signal) => postJson(url, { "x-goog-api-key": params.apiKey }, body, signal),
      params.signal,
      params.timeout,
    )) as GeminiReply | null;
    const candidate = reply?.candidates?.[0];
    if (!candidate) {
      const reason = reply?.promptFeedback?.blockReason;
      throw new ProviderRequestError(reason ? `Response blocked: ${reason}` : "The model returned no candidates.", 0);
    }
    const data = (candidate.content?.parts ?? []).map((part) => part.text ?? "").join("");
    const usage = reply?.usageMetadata;
    return { ok: true, data, usage: { inputTokens: tokenCount(usage?.promptTokenCount), outputTokens: tokenCount(usage?.candidatesTokenCount) } };
  }
}
