// The data-loading functions `read`, `csv`, `json`, `yaml`, `toml`, `cbor` and `xml`
// (with their `decode` and `encode` forms): the natives that read through the host of
// the compilation.
#pragma once
#include <expected>
#include <string_view>

#include "library/foundations/data_source.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

// The decoders: the bytes of the source (read through the engine's host when it is a
// path), then the format's reader. Every failure is one error at `span`.
Result<ScriptValue> read_data_source(EngineContext& engine, std::string_view path, Span span, bool as_text);
Result<Array> decode_csv(EngineContext& engine, const DataSource& source, Span span, char delimiter,
                         bool dictionary_rows);
Result<ScriptValue> decode_json(EngineContext& engine, const DataSource& source, Span span);
Result<ScriptValue> decode_yaml(EngineContext& engine, const DataSource& source, Span span);
Result<ScriptValue> decode_toml(EngineContext& engine, const DataSource& source, Span span);
Result<ScriptValue> decode_cbor(EngineContext& engine, const DataSource& source, Span span);
Result<ScriptValue> decode_xml(EngineContext& engine, const DataSource& source, Span span);

// The encoders; a value a writer cannot hold is an error at `span`.
Result<Str> encode_json(const ScriptValue& value, Span span, bool pretty);
Result<Str> encode_yaml(const ScriptValue& value, Span span);
Result<Str> encode_toml(const ScriptValue& value, Span span, bool pretty);
Result<Bytes> encode_cbor(const ScriptValue& value, Span span);

// Binds the data-loading functions in the global scope (idempotent).
void install_data_bindings();

}  // namespace setmark
