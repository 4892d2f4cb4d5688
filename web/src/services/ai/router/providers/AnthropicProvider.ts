import { Provider, type ProviderParams, type ProviderResult, postJson, providerHost, tokenCount, withAbortAndTimeout } from "./Provider";

interface AnthropicReply {
  content?: { type?: string; text?: string }[];
  usage?: { input_tokens?: number; output_tokens?: number };
}

/** The Messages API; JSON replies rest on the prompt alone (no format is sent). */
export class AnthropicProvider extends Provider {
  constructor() {
    super({ name: "anthropic" });
  }

  execute(params: ProviderParams): Promise<ProviderResult> {
    return this.send(params, [{ role: "user", content: params.userPrompt ?? "" }]);
  }

  executeChat(params: ProviderParams): Promise<ProviderResult> {
    return this.send(params, (params.messages ?? []).map((m) => ({ role: m.role, content: m.content })));
  }

  private async send(params: ProviderParams, messages: { role: string; content: string }[]): Promise<ProviderResult> {
    const body: Record<string, unknown> = { model: params.model, max_tokens: params.maxTokens, temperature: params.temperature };
    if (typeof params.topP === "number") body.top_p = params.topP;
    body.system = params.systemPrompt;
    body.messages = messages;
    const url = `${providerHost("anthropic", "https://api.anthropic.com")}/v1/messages`;
    const headers = { "x-api-key": params.apiKey, "anthropic-version": "2023-06-01" };
    const reply = (await withAbortAndTimeout((signal) => postJson(url, headers, body, signal), params.signal, params.timeout)) as AnthropicReply | null;
    const data = (reply?.content ?? [])
      .filter((block) => block.type === "text")
      .map((block) => block.text ?? "")
      .join("");
    return { ok: true, data, usage: { inputTokens: tokenCount(reply?.usage?.input_tokens), outputTokens: tokenCount(reply?.usage?.output_tokens) } };
  }
}
