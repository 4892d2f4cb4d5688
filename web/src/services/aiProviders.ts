export interface ProviderMeta {
  id: string;
  label: string;
  allowsCustomModel: boolean;
  keyPlaceholder: string;
  keyUrl: string;
}

export const PROVIDER_META: readonly ProviderMeta[] = [
  { id: "anthropic", label: "Anthropic", allowsCustomModel: false, keyPlaceholder: "sk-ant-...", keyUrl: "https://console.anthropic.com/settings/keys" },
  { id: "openai", label: "OpenAI", allowsCustomModel: false, keyPlaceholder: "sk-...", keyUrl: "https://platform.openai.com/api-keys" },
  { id: "google", label: "Google Gemini", allowsCustomModel: false, keyPlaceholder: "AIza...", keyUrl: "https://aistudio.google.com/app/apikey" },
  { id: "mistral", label: "Mistral", allowsCustomModel: false, keyPlaceholder: "API key...", keyUrl: "https://console.mistral.ai/api-keys" },
  { id: "groq", label: "Groq", allowsCustomModel: false, keyPlaceholder: "gsk_...", keyUrl: "https://console.groq.com/keys" },
  { id: "openrouter", label: "OpenRouter", allowsCustomModel: true, keyPlaceholder: "sk-or-...", keyUrl: "https://openrouter.ai/keys" },
  { id: "together", label: "Together.ai", allowsCustomModel: true, keyPlaceholder: "API key...", keyUrl: "https://api.together.xyz/settings/api-keys" },
];

export const PROVIDER_IDS = PROVIDER_META.map((p) => p.id);

export const PROVIDER_MODELS: Record<string, readonly { value: string; label: string }[]> = {
  anthropic: [
    { value: "claude-sonnet-4-6", label: "Claude Sonnet 4.6" },
    { value: "claude-haiku-4-20250514", label: "Claude Haiku 4" },
  ],
  openai: [
    { value: "gpt-4o", label: "GPT-4o" },
    { value: "gpt-4o-mini", label: "GPT-4o Mini" },
    { value: "o3-mini", label: "o3-mini" },
  ],
  google: [
    { value: "gemini-2.0-flash", label: "Gemini 2.0 Flash" },
    { value: "gemini-2.5-pro-preview-06-05", label: "Gemini 2.5 Pro" },
  ],
  mistral: [
    { value: "mistral-large-latest", label: "Mistral Large" },
    { value: "mistral-small-latest", label: "Mistral Small" },
  ],
  groq: [
    { value: "llama-3.3-70b-versatile", label: "Llama 3.3 70B" },
    { value: "llama-3.1-8b-instant", label: "Llama 3.1 8B" },
  ],
  openrouter: [
    { value: "anthropic/claude-sonnet-4-6", label: "Claude Sonnet 4.6" },
    { value: "openai/gpt-4o", label: "GPT-4o" },
    { value: "meta-llama/llama-3.3-70b-instruct", label: "Llama 3.3 70B" },
    { value: "deepseek/deepseek-chat", label: "DeepSeek Chat" },
    { value: "mistralai/mistral-large", label: "Mistral Large" },
    { value: "qwen/qwen-2.5-72b-instruct", label: "Qwen 2.5 72B" },
  ],
  together: [
    { value: "meta-llama/Llama-3.3-70B-Instruct-Turbo", label: "Llama 3.3 70B Turbo" },
    { value: "deepseek-ai/DeepSeek-V3", label: "DeepSeek V3" },
    { value: "deepseek-ai/DeepSeek-R1", label: "DeepSeek R1" },
    { value: "moonshotai/Kimi-K2.5", label: "Kimi K2.5" },
  ],
};

export function getDefaultModel(provider: string): string | undefined {
  return PROVIDER_MODELS[provider]?.[0]?.value;
}

export function allowsCustomModel(provider: string): boolean {
  return PROVIDER_META.find((p) => p.id === provider)?.allowsCustomModel ?? false;
}

export function isValidModelForProvider(provider: string, model: string): boolean {
  if (!provider || !model) return false;
  if (allowsCustomModel(provider)) return model.trim() !== "";
  return (PROVIDER_MODELS[provider] ?? []).some((m) => m.value === model);
}

export const ELEVENLABS_VOICES = [
  { id: "21m00Tcm4TlvDq8ikWAM", label: "Rachel", description: "Calm, narrative female" },
  { id: "EXAVITQu4vr4xnSDxMaL", label: "Bella", description: "Warm, expressive female" },
  { id: "AZnzlk1XvdvUeBnXmlld", label: "Domi", description: "Strong, confident female" },
  { id: "MF3mGyEYCl7XYWbV9V6O", label: "Elli", description: "Young, emotional female" },
  { id: "onwK4e9ZLuTAKqWW03F9", label: "Daniel", description: "Deep, British male" },
  { id: "pNInz6obpgDQGcFmaJgB", label: "Adam", description: "Authoritative, narrative male" },
  { id: "TxGEqnHWrfWFTfGW9XjX", label: "Josh", description: "Warm, American male" },
  { id: "yoZ06aMxZJJ28mfd3POQ", label: "Sam", description: "Raspy, mature male" },
  { id: "pqHfZKP75CvOlQylNhV4", label: "Bill", description: "Strong, seasoned male" },
  { id: "VR6AewLTigWG4xSOukaG", label: "Arnold", description: "Crisp, clear male" },
] as const;

export const OPENAI_TTS_VOICES = [
  { id: "nova", label: "Nova", description: "Warm, female" },
  { id: "shimmer", label: "Shimmer", description: "Soft, female" },
  { id: "alloy", label: "Alloy", description: "Neutral" },
  { id: "fable", label: "Fable", description: "British male" },
  { id: "onyx", label: "Onyx", description: "Deep male" },
  { id: "echo", label: "Echo", description: "Clear male" },
] as const;

export const NARRATION_SPEEDS = [0.75, 1.0, 1.25, 1.5] as const;
