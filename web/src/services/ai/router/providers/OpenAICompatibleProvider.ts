import { logAnalysisEvent } from "../../../analysis/analysisLog";
import {
  type ModelCapabilities,
  Provider,
  type ProviderParams,
  type ProviderResult,
  type ResponseFormat,
  postJson,
  providerHost,
  providerMessageOf,
  statusOf,
  tokenCount,
  withAbortAndTimeout,
} from "./Provider";

interface ChatCompletionReply {
  choices?: { message?: { content?: string | null } }[];
  usage?: { prompt_tokens?: number; completion_tokens?: number };
}

export interface CompatibleConfig {
  name: string;
  /** The provider's public address (the configured host replaces it). */
  publicHost: string;
  /** The API base path on the host. */
  basePath: string;
  defaultHeaders?: Record<string, string>;
}

const SCHEMA_INSTRUCTION = "Respond with valid JSON that conforms exactly to the following JSON Schema:";
const SCHEMA_CLOSING = "Return only the JSON object — no prose, no code fences.";

/** Whether a failure reads as a refusal of the response format. */
export function looksLikeJsonModeError(error: unknown): boolean {
  const status = statusOf(error);
  if (status !== 400 && status !== 422 && status !== 501) return false;
  const message = providerMessageOf(error).toLowerCase();
  return message.includes("response_format") || message.includes("json");
}

/** The chat-completions protocol shared by five providers; variants declare their traits. */
export class OpenAICompatibleProvider extends Provider {
  readonly baseURL: string | undefined;
  readonly defaultHeaders: Record<string, string> | undefined;
  private readonly publicHost: string;
  private readonly basePath: string;

  constructor(config: CompatibleConfig) {
    super({ name: config.name });
    this.publicHost = config.publicHost;
    this.basePath = config.basePath;
    this.baseURL = config.name === "openai" ? undefined : `${config.publicHost}${config.basePath}`;
    this.defaultHeaders = config.defaultHeaders;
  }

  getResponseFormatSupport(_modelId: string): { jsonSchema: boolean; jsonObject: boolean } {
    return { jsonSchema: false, jsonObject: true };
  }

  shouldInjectSchemaIntoPrompt(_modelId: string): boolean {
    return false;
  }

  buildFormatAttempts(params: Pick<ProviderParams, "model" | "schema" | "responseFormat">): (ResponseFormat | null)[] {
    const support = this.getResponseFormatSupport(params.model);
    const rungs: (ResponseFormat | null)[] = [];
    if (params.schema) {
      if (support.jsonSchema) rungs.push({ type: "json_schema", json_schema: { name: "response", schema: params.schema, strict: true } });
      if (support.jsonObject) rungs.push({ type: "json_object" });
    } else if (params.responseFormat) {
      rungs.push(params.responseFormat);
    }
    rungs.push(null);
    return rungs;
  }

  buildPayload(params: ProviderParams, messages: { role: string; content: string }[], format: ResponseFormat | null): Record<string, unknown> {
    const body: Record<string, unknown> = { model: params.model, max_tokens: params.maxTokens, temperature: params.temperature, messages };
    if (typeof params.topP === "number") body.top_p = params.topP;
    if (format) body.response_format = format;
    return body;
  }

  execute(params: ProviderParams): Promise<ProviderResult> {
    return this.dispatch(params, [{ role: "user", content: params.userPrompt ?? "" }]);
  }

  executeChat(params: ProviderParams): Promise<ProviderResult> {
    return this.dispatch(params, (params.messages ?? []).map((m) => ({ role: m.role, content: m.content })));
  }

  private systemPromptFor(params: ProviderParams): string {
    const base = params.systemPrompt ?? "";
    if (!params.schema || !this.shouldInjectSchemaIntoPrompt(params.model)) return base;
    return `${base}\n${SCHEMA_INSTRUCTION}\n\n${JSON.stringify(params.schema, null, 2)}\n\n${SCHEMA_CLOSING}`;
  }

  private async dispatch(params: ProviderParams, turns: { role: string; content: string }[]): Promise<ProviderResult> {
    const messages = [{ role: "system", content: this.systemPromptFor(params) }, ...turns];
    const rungs = this.buildFormatAttempts(params);
    const url = `${providerHost(this.name, this.publicHost)}${this.basePath}/chat/completions`;
    const headers = { Authorization: `Bearer ${params.apiKey}`, ...(this.defaultHeaders ?? {}) };
    for (let i = 0; ; i++) {
      const format = rungs[i]!;
      try {
        const body = this.buildPayload(params, messages, format);
        const reply = (await withAbortAndTimeout((signal) => postJson(url, headers, body, signal), params.signal, params.timeout)) as ChatCompletionReply | null;
        const usage = reply?.usage;
        return {
          ok: true,
          data: reply?.choices?.[0]?.message?.content ?? "",
          usage: { inputTokens: tokenCount(usage?.prompt_tokens), outputTokens: tokenCount(usage?.completion_tokens) },
        };
      } catch (error) {
        const next = rungs[i + 1];
        if (next === undefined || !looksLikeJsonModeError(error)) throw error;
        const named = (rung: ResponseFormat | null) => (rung ? rung.type : "none");
        await logAnalysisEvent("warn", `${this.name}Provider`, `response_format "${named(format)}" rejected; falling back to "${named(next)}"`, {
          provider: this.name,
          model: params.model,
          status: statusOf(error) || null,
          error: providerMessageOf(error),
          rejectedFormat: named(format),
          nextFormat: named(next),
        });
      }
    }
  }
}

const BOTH = { jsonSchema: true, jsonObject: true };

class FullFormatProvider extends OpenAICompatibleProvider {
  getResponseFormatSupport(_modelId: string) {
    return BOTH;
  }
}

export class OpenAIProvider extends FullFormatProvider {
  constructor() {
    super({ name: "openai", publicHost: "https://api.openai.com", basePath: "/v1" });
  }
}

export class GroqProvider extends FullFormatProvider {
  constructor() {
    super({ name: "groq", publicHost: "https://api.groq.com", basePath: "/openai/v1" });
  }
}

export class MistralProvider extends FullFormatProvider {
  constructor() {
    super({ name: "mistral", publicHost: "https://api.mistral.ai", basePath: "/v1" });
  }
}

export class OpenRouterProvider extends FullFormatProvider {
  constructor(siteUrl: string) {
    super({ name: "openrouter", publicHost: "https://openrouter.ai", basePath: "/api/v1", defaultHeaders: { "HTTP-Referer": siteUrl, "X-Title": "Proselane" } });
  }
}

export const MODEL_CAPABILITIES: Readonly<Record<string, ModelCapabilities>> = Object.freeze({
  "moonshotai/Kimi-K2.5": { defaultTopP: 0.95, minTokens: 16384 },
});

export class TogetherProvider extends FullFormatProvider {
  constructor() {
    super({ name: "together", publicHost: "https://api.together.xyz", basePath: "/v1" });
  }

  getModelCapabilities(modelId: string): ModelCapabilities {
    return { ...(MODEL_CAPABILITIES[modelId] ?? {}) };
  }

  shouldInjectSchemaIntoPrompt(_modelId: string): boolean {
    return true;
  }
}
