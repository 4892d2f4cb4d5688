import { appConfig } from "../../../../platform/config";
import { AnthropicProvider } from "./AnthropicProvider";
import { GoogleProvider } from "./GoogleProvider";
import { GroqProvider, MistralProvider, OpenAIProvider, OpenRouterProvider, TogetherProvider } from "./OpenAICompatibleProvider";
import type { Provider } from "./Provider";

/** One adapter per provider, made when the module loads. */
export const REGISTRY: ReadonlyMap<string, Provider> = new Map<string, Provider>([
  ["anthropic", new AnthropicProvider()],
  ["google", new GoogleProvider()],
  ["openai", new OpenAIProvider()],
  ["groq", new GroqProvider()],
  ["mistral", new MistralProvider()],
  ["openrouter", new OpenRouterProvider(`https://${appConfig().webSiteHost}`)],
  ["together", new TogetherProvider()],
]);

export const getProvider = (name: string): Provider | null => REGISTRY.get(name) ?? null;
