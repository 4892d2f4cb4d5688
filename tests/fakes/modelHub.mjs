// A stand-in for the model hub, for tests: an HTTP server on 127.0.0.1 at an ephemeral port that
// serves one sentence-embedding model under the hub's paths ("/{model}/resolve/main/{file}")
// and logs every request.
//
//   const hub = await startFakeModelHub();            // serves tinyEmbeddingModel()
//   hub.url, hub.requests (method, path), hub.fileRequests() (paths of model files fetched)
//   hub.fail({ status: 503 })  every request answers that status;  hub.fail(null) serves again
//   await hub.close()
//
// `tinyEmbeddingModel(words)` builds a model the inference library can run: a BERT word-piece
// tokenizer over the given words and an ONNX graph that looks each token up in a table of
// 384-number vectors (one Gather), so mean pooling gives a bag of words: texts that share words
// are similar. Special and unknown tokens have zero vectors and do not count.
import { createServer } from 'node:http';

export const EMBEDDING_MODEL = 'Xenova/all-MiniLM-L6-v2';
const DIMENSIONS = 384;
const SPECIAL = ['[PAD]', '[UNK]', '[CLS]', '[SEP]', '[MASK]'];

// ---- a protocol-buffer writer, enough for an ONNX model ----
function varint(n) {
  const out = [];
  let v = BigInt(n);
  do {
    let byte = Number(v & 0x7fn);
    v >>= 7n;
    if (v > 0n) byte |= 0x80;
    out.push(byte);
  } while (v > 0n);
  return Buffer.from(out);
}
const key = (field, wire) => varint((field << 3) | wire);
const int = (field, n) => Buffer.concat([key(field, 0), varint(n)]);
const bytes = (field, data) => {
  const b = Buffer.isBuffer(data) ? data : Buffer.from(data, 'utf8');
  return Buffer.concat([key(field, 2), varint(b.length), b]);
};
const message = (field, ...parts) => bytes(field, Buffer.concat(parts));

// ONNX field numbers: ModelProto, GraphProto, NodeProto, TensorProto, ValueInfoProto, TypeProto.
const FLOAT = 1;
const INT64 = 7;
function valueInfo(field, name, elemType, dims) {
  const shape = dims.map((d) => message(1, typeof d === 'number' ? int(1, d) : bytes(2, d)));
  return message(field, bytes(1, name), message(2, message(1, int(1, elemType), message(2, ...shape))));
}

function lookupModel(table, vocabSize) {
  const raw = Buffer.from(table.buffer, table.byteOffset, table.byteLength);
  const initializer = message(5, int(1, vocabSize), int(1, DIMENSIONS), int(2, FLOAT), bytes(8, 'embeddings'), bytes(9, raw));
  const node = message(1, bytes(1, 'embeddings'), bytes(1, 'input_ids'), bytes(2, 'last_hidden_state'), bytes(3, 'lookup'), bytes(4, 'Gather'));
  const graph = Buffer.concat([
    node,
    bytes(2, 'tiny-embedding'),
    initializer,
    valueInfo(11, 'input_ids', INT64, ['batch_size', 'sequence_length']),
    valueInfo(12, 'last_hidden_state', FLOAT, ['batch_size', 'sequence_length', DIMENSIONS]),
  ]);
  return Buffer.concat([int(1, 8), bytes(2, 'proselane-tests'), message(7, graph), message(8, bytes(1, ''), int(2, 13))]);
}

// A deterministic vector per word (xorshift from the word's hash).
function wordVector(word, into) {
  let h = 2166136261;
  for (const c of word) h = Math.imul(h ^ c.charCodeAt(0), 16777619) >>> 0;
  for (let i = 0; i < DIMENSIONS; i++) {
    h ^= h << 13; h >>>= 0;
    h ^= h >>> 17;
    h ^= h << 5; h >>>= 0;
    into[i] = (h / 4294967296) * 2 - 1;
  }
}

export function tinyEmbeddingModel(words) {
  const vocabList = [...SPECIAL, ...new Set(words.map((w) => w.toLowerCase()))];
  const vocab = Object.fromEntries(vocabList.map((w, i) => [w, i]));
  const table = new Float32Array(vocabList.length * DIMENSIONS);
  vocabList.forEach((w, i) => {
    if (i >= SPECIAL.length) wordVector(w, table.subarray(i * DIMENSIONS, (i + 1) * DIMENSIONS));
  });
  const special = (content, id) => ({ id, content, single_word: false, lstrip: false, rstrip: false, normalized: false, special: true });
  const tokenizer = {
    version: '1.0',
    truncation: null,
    padding: null,
    added_tokens: SPECIAL.map((t, i) => special(t, i)),
    normalizer: { type: 'BertNormalizer', clean_text: true, handle_chinese_chars: true, strip_accents: null, lowercase: true },
    pre_tokenizer: { type: 'BertPreTokenizer' },
    post_processor: {
      type: 'TemplateProcessing',
      single: [{ SpecialToken: { id: '[CLS]', type_id: 0 } }, { Sequence: { id: 'A', type_id: 0 } }, { SpecialToken: { id: '[SEP]', type_id: 0 } }],
      pair: [
        { SpecialToken: { id: '[CLS]', type_id: 0 } }, { Sequence: { id: 'A', type_id: 0 } }, { SpecialToken: { id: '[SEP]', type_id: 0 } },
        { Sequence: { id: 'B', type_id: 1 } }, { SpecialToken: { id: '[SEP]', type_id: 1 } },
      ],
      special_tokens: {
        '[CLS]': { id: '[CLS]', ids: [vocab['[CLS]']], tokens: ['[CLS]'] },
        '[SEP]': { id: '[SEP]', ids: [vocab['[SEP]']], tokens: ['[SEP]'] },
      },
    },
    decoder: { type: 'WordPiece', prefix: '##', cleanup: true },
    model: { type: 'WordPiece', unk_token: '[UNK]', continuing_subword_prefix: '##', max_input_chars_per_word: 100, vocab },
  };
  const tokenizerConfig = {
    tokenizer_class: 'BertTokenizer', do_lower_case: true, model_max_length: 512,
    cls_token: '[CLS]', sep_token: '[SEP]', pad_token: '[PAD]', unk_token: '[UNK]', mask_token: '[MASK]',
  };
  const config = { architectures: ['BertModel'], model_type: 'bert', hidden_size: DIMENSIONS, vocab_size: vocabList.length, max_position_embeddings: 512 };
  const onnx = lookupModel(table, vocabList.length);
  const json = (v) => Buffer.from(JSON.stringify(v));
  return {
    'config.json': json(config),
    'tokenizer.json': json(tokenizer),
    'tokenizer_config.json': json(tokenizerConfig),
    'onnx/model_quantized.onnx': onnx,
    'onnx/model.onnx': onnx,
  };
}

export async function startFakeModelHub({ model = EMBEDDING_MODEL, files = tinyEmbeddingModel(['the']) } = {}) {
  const requests = [];
  const sockets = new Set();
  let failure = null;
  const prefix = `/${model}/resolve/main/`;

  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push({ method: req.method, path: url.pathname });
    // The page fetches from its own origin: allow it and let it read the length.
    res.setHeader('access-control-allow-origin', req.headers.origin ?? '*');
    res.setHeader('access-control-expose-headers', 'content-length, etag');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { 'access-control-allow-methods': 'GET, HEAD', 'access-control-allow-headers': req.headers['access-control-request-headers'] ?? '*' });
      return void res.end();
    }
    if (failure) {
      res.writeHead(failure.status ?? 503, { 'content-type': 'text/plain' });
      return void res.end('the hub is unavailable');
    }
    const name = url.pathname.startsWith(prefix) ? decodeURIComponent(url.pathname.slice(prefix.length)) : null;
    const body = name !== null && Object.hasOwn(files, name) ? files[name] : null;
    if (!body) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      return void res.end('Entry not found');
    }
    const type = name.endsWith('.json') ? 'application/json' : 'application/octet-stream';
    res.writeHead(200, { 'content-type': type, 'content-length': body.length });
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();

  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    // Paths of the model's files requested so far (answered or not).
    fileRequests: () => requests.filter((r) => r.method === 'GET' && r.path.startsWith(prefix)).map((r) => r.path.slice(prefix.length)),
    fail(answer) {
      failure = answer;
    },
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
