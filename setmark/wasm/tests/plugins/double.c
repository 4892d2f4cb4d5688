// A plug-in in C: `double` answers its input twice over, `hello` a fixed text, `fail` an
// error message; `remember` keeps its input in memory and `recall` answers it, for
// transitions.
#define EXPORT(name) __attribute__((export_name(name)))
#define IMPORT(name) __attribute__((import_module("setmark_env"), import_name(name)))

IMPORT("wasm_minimal_protocol_write_args_to_buffer") void write_args(unsigned char* ptr);
IMPORT("wasm_minimal_protocol_send_result_to_host") void send_result(const unsigned char* ptr, unsigned len);

static unsigned char buffer[32768];
static unsigned char kept[1024];
static unsigned kept_len;

static int send_text(const char* text, int code) {
  unsigned n = 0;
  while (text[n]) ++n;
  send_result((const unsigned char*)text, n);
  return code;
}

EXPORT("double") int double_input(unsigned len) {
  if (len > sizeof buffer / 2) return send_text("input too large", 1);
  write_args(buffer);
  for (unsigned i = 0; i < len; ++i) buffer[len + i] = buffer[i];
  send_result(buffer, 2 * len);
  return 0;
}

EXPORT("hello") int hello(void) { return send_text("Hello from wasm!", 0); }

EXPORT("fail") int fail(void) { return send_text("this always fails", 1); }

EXPORT("remember") int remember(unsigned len) {
  if (len > sizeof kept) return send_text("input too large", 1);
  write_args(kept);
  kept_len = len;
  return 0;
}

EXPORT("recall") int recall(void) {
  send_result(kept, kept_len);
  return 0;
}
