export interface FakeRequest {
  method: string;
  path: string;
  query: string;
  headers: Record<string, string | string[] | undefined>;
  body: Uint8Array;
  json: unknown;
}
export interface FakeAnswer {
  status?: number;
  headers?: Record<string, string>;
  json?: unknown;
  body?: string | Uint8Array;
  chunks?: (string | Uint8Array)[];
  chunkDelayMs?: number;
  hold?: boolean;
  stall?: boolean;
  delayHeadersMs?: number;
  destroy?: boolean;
}
export type FakeScript = FakeAnswer | FakeAnswer[] | ((request: FakeRequest) => FakeAnswer | Promise<FakeAnswer>);
export interface FakeService {
  url: string;
  requests: FakeRequest[];
  auth: { validAccess: string | null; validRefresh: string | null; refreshCalls: number; requireToken: boolean };
  signIn(access?: string, refresh?: string): void;
  expireAccess(): void;
  route(method: string, path: string, answer: FakeScript): void;
  requestsTo(path: string): FakeRequest[];
  nextRequest(path: string): Promise<FakeRequest>;
  close(): Promise<void>;
}
export function startFakeService(): Promise<FakeService>;
export function openAIChatAnswer(
  text: string,
  options?: { pieces?: number; chunkDelayMs?: number; usage?: { prompt_tokens: number; completion_tokens: number } },
): FakeAnswer;
export function audioAnswer(bytes?: Uint8Array): FakeAnswer;
export function analysisCompletionRoute(answers: [string, unknown][]): (request: FakeRequest) => FakeAnswer;
export function hostedAnalysisRoute(byType: Record<string, unknown>): (request: FakeRequest) => FakeAnswer;
