// A stand-in for the maker's service and the AI providers, for tests: an HTTP server on
// 127.0.0.1 at an ephemeral port with scripted answers per route and a log of every request.
//
//   const fake = await startFakeService();
//   fake.route("POST", "/api/v1/ai/analyze", { status: 200, json: { data: {...} } });
//   fake.route("POST", "/api/v1/ai/stream", { status: 200, chunks: ['{"a":1}\n{"b"', ':2}\n'] });
//   ... fake.url, fake.requests, await fake.close()
//   await fake.nextRequest("/api/v1/ai/analyze")   (the next request to a path, once its body is in)
//
// An answer is an object (used for every request) or a list of objects (one per request, the
// last one repeated), or a function (request) => answer. Fields of an answer:
//   status (default 200), headers, json (a value sent as JSON), body (text or bytes),
//   chunks (pieces of text or bytes written one after another, with `chunkDelayMs` between),
//   hold (true: send the headers, then keep the connection open until the client leaves or
//   the server closes), stall (never answer), delayHeadersMs (wait before the headers), destroy (tear the socket down
//   after the chunks, as a mid-stream failure).
// Canned answers: `openAIChatAnswer(text)` (a chat-completions reply whose body arrives in
// several pieces) and `audioAnswer(bytes)` (MPEG audio, as the speech services send it).
// Built in: "/api/v1/auth/refresh" rotates refresh tokens (each may be used once), and a
// bearer-token gate for other routes once `requireToken` is set.
import { createServer } from "node:http";

export async function startFakeService() {
  const routes = new Map();
  const requests = [];
  const waiters = [];
  const sockets = new Set();
  let counter = 0;
  const auth = { validAccess: null, validRefresh: null, refreshCalls: 0, requireToken: false };

  const issueTokens = () => {
    counter += 1;
    auth.validAccess = `access-${counter}`;
    auth.validRefresh = `refresh-${counter}`;
    return { access_token: auth.validAccess, refresh_token: auth.validRefresh };
  };

  const server = createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const raw = Buffer.concat(chunks);
    const url = new URL(req.url, "http://127.0.0.1");
    let json = null;
    try {
      json = raw.length ? JSON.parse(raw.toString("utf8")) : null;
    } catch {
      json = null;
    }
    // The page calls from its own origin: answer the browser's preflight and allow the origin.
    const origin = req.headers.origin;
    if (origin) {
      res.setHeader("access-control-allow-origin", origin);
      res.setHeader("access-control-expose-headers", "*");
    }
    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        "access-control-allow-methods": "GET, POST, PUT, DELETE, OPTIONS",
        "access-control-allow-headers": req.headers["access-control-request-headers"] ?? "*",
        "access-control-max-age": "600",
      });
      return void res.end();
    }
    const entry = { method: req.method, path: url.pathname, query: url.search, headers: req.headers, body: raw, json };
    requests.push(entry);
    for (let i = waiters.length - 1; i >= 0; i--) {
      if (waiters[i].path === entry.path) waiters.splice(i, 1)[0].resolve(entry);
    }

    if (req.method === "POST" && url.pathname === "/api/v1/auth/refresh" && !routes.has("POST /api/v1/auth/refresh")) {
      auth.refreshCalls += 1;
      if (!json || json.refresh_token !== auth.validRefresh) {
        return send(res, { status: 401, json: { error: { code: "invalid_refresh", message: "Session expired", retryable: false } } });
      }
      return send(res, { status: 200, json: issueTokens() });
    }
    if (auth.requireToken && !url.pathname.startsWith("/api/v1/auth/")) {
      const header = req.headers.authorization ?? "";
      if (header !== `Bearer ${auth.validAccess}`) {
        return send(res, { status: 401, json: { error: { code: "unauthorized", message: "Unauthorized", retryable: false } } });
      }
    }
    const key = `${req.method} ${url.pathname}`;
    const script = routes.get(key);
    if (!script) return send(res, { status: 404, json: { error: { code: "not_found", message: `No route ${key}`, retryable: false } } });
    const index = script.calls++;
    const answer =
      typeof script.answer === "function"
        ? await script.answer(entry)
        : Array.isArray(script.answer)
          ? script.answer[Math.min(index, script.answer.length - 1)]
          : script.answer;
    return send(res, answer);
  });

  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });

  async function send(res, answer) {
    const status = answer.status ?? 200;
    if (answer.stall) return;
    if (answer.delayHeadersMs) await sleep(answer.delayHeadersMs);
    const headers = { ...(answer.headers ?? {}) };
    if (answer.json !== undefined) {
      headers["content-type"] ??= "application/json";
      res.writeHead(status, headers);
      res.end(JSON.stringify(answer.json));
      return;
    }
    if (answer.chunks) {
      headers["content-type"] ??= "application/x-ndjson";
      res.writeHead(status, headers);
      res.flushHeaders();
      for (const piece of answer.chunks) {
        if (res.destroyed) return;
        res.write(typeof piece === "string" ? Buffer.from(piece, "utf8") : piece);
        if (answer.chunkDelayMs) await sleep(answer.chunkDelayMs);
      }
      if (answer.destroy) return void res.socket?.destroy();
      if (answer.hold) return;
      res.end();
      return;
    }
    res.writeHead(status, headers);
    if (answer.hold) {
      res.flushHeaders();
      return;
    }
    res.end(answer.body ?? "");
  }

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();

  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    auth,
    /** Makes a signed-in session valid on the fake: the given tokens are the current ones. */
    signIn(access = "access-0", refresh = "refresh-0") {
      auth.validAccess = access;
      auth.validRefresh = refresh;
      auth.requireToken = true;
    },
    /** Expires the current access token; the refresh token stays usable once. */
    expireAccess() {
      auth.validAccess = `expired-${counter}-${Math.random()}`;
    },
    route(method, path, answer) {
      routes.set(`${method} ${path}`, { answer, calls: 0 });
    },
    requestsTo(path) {
      return requests.filter((r) => r.path === path);
    },
    /** The next request to `path` after this call, once the whole request has arrived. */
    nextRequest(path) {
      return new Promise((resolve) => waiters.push({ path, resolve }));
    },
    async close() {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** An OpenAI-compatible chat-completions reply carrying `text`, its body split into `pieces` writes. */
export function openAIChatAnswer(text, { pieces = 3, chunkDelayMs = 20, usage = { prompt_tokens: 10, completion_tokens: 5 } } = {}) {
  const body = JSON.stringify({ id: "chatcmpl-fake", object: "chat.completion", choices: [{ index: 0, message: { role: "assistant", content: text }, finish_reason: "stop" }], usage });
  const size = Math.ceil(body.length / pieces);
  const chunks = [];
  for (let i = 0; i < body.length; i += size) chunks.push(body.slice(i, i + size));
  return { headers: { "content-type": "application/json" }, chunks, chunkDelayMs };
}

/** A speech service's audio answer: the given bytes as "audio/mpeg". */
export function audioAnswer(bytes = new Uint8Array([0xff, 0xfb, 0x90, 0x44, 0, 0, 0, 0])) {
  return { headers: { "content-type": "audio/mpeg" }, body: bytes };
}

/**
 * A chat-completions route for the analyses with an own key: `answers` is a list of
 * [prefix, reply] pairs tried in order against the first two lines of the system prompt; the
 * reply (a value sent as JSON text, or a text) goes back as the model's message. A prompt that
 * matches none is answered 400, so a test sees requests it did not expect.
 */
export function analysisCompletionRoute(answers) {
  return (request) => {
    const system = request.json?.messages?.[0]?.content ?? "";
    const head = system.split("\n").slice(0, 2).join("\n");
    const hit = answers.find(([prefix]) => head.startsWith(prefix));
    if (!hit) return { status: 400, json: { error: { message: `no scripted answer for: ${head}` } } };
    const reply = typeof hit[1] === "function" ? hit[1](request) : hit[1];
    return openAIChatAnswer(typeof reply === "string" ? reply : JSON.stringify(reply), { pieces: 1, chunkDelayMs: 0 });
  };
}

/**
 * The hosted analysis route "/api/v1/ai/analyze": the answer is chosen by the request's `type`
 * from `byType` (a record, or a function of the request for one kind); unknown types get 400.
 */
export function hostedAnalysisRoute(byType) {
  return (request) => {
    const type = request.json?.type;
    const answer = byType[type];
    if (answer === undefined) return { status: 400, json: { error: { code: "unknown_type", message: `no scripted answer for ${type}`, retryable: false } } };
    const data = typeof answer === "function" ? answer(request) : answer;
    return { json: { data, usage: { inputTokens: 10, outputTokens: 5 } } };
  };
}
