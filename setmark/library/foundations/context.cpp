/*
 * Answers what code may ask of its call context: the location, the styles, or whether they are
 * known. The public queries go through check, which records the question with the hash of its
 * answer if a recorder is attached, and does so before answering, so failed queries are recorded
 * too. Hashes start with 0 for success and 1 for failure, which keeps the two apart.
 */
#include "library/foundations/context.hpp"

#include "library/foundations/cascade.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/diag_hints.hpp"

namespace setmark {

namespace {

// A failure answer: the 1 word, the count of texts, each text.
u128 failure_hash(const HintedMessage& m) {
  Hasher128 h;
  h.write_u64(1);
  // The message counts as one text, so a message with two hints writes 3.
  h.write_length_prefix(1 + m.hints.size());
  h.write_str(m.message.view());
  for (const auto& hint : m.hints) h.write_str(hint.view());
  return h.finish();
}

// A success answer: the 0 word, then what it gives.
u128 location_hash(const Location& loc) {
  Hasher128 h;
  h.write_u64(0);
  h.write_u128(loc.hash);
  return h.finish();
}
u128 styles_hash(const StyleCascade* styles) {
  Hasher128 h;
  h.write_u64(0);
  // Both callers pass a chain. A null one would give the same hash as known_hash.
  if (styles) hash_style_cascade(*styles, h);
  return h.finish();
}
u128 known_hash() {
  Hasher128 h;
  h.write_u64(0);
  return h.finish();
}
bool answers(const CallContext& ctx, ContextAccess::Kind kind) {
  switch (kind) {
    case ContextAccess::Kind::Location: return ctx.location.has_value();
    case ContextAccess::Kind::Styles: return ctx.styles != nullptr;
    // Either one is enough here, while LocationKnown below needs the location itself.
    case ContextAccess::Kind::Known: return ctx.location || ctx.styles;
    case ContextAccess::Kind::LocationKnown: return ctx.location.has_value();
  }
  return false;
}

// Records the access when the context is tracked; gives whether it succeeds. Styles are
// hashed only when the answer is needed.
bool check(const CallContext& ctx, ContextAccess::Kind kind) {
  if (ContextRecorder* rec = ctx.recorder) {
    // Stores the chain with an answer hash of 0, which context_access_hash takes as not yet
    // hashed. The chain must therefore still exist when that hash is asked for. Missing styles
    // take the other branch, where the failure is hashed at once.
    if (kind == ContextAccess::Kind::Styles && ctx.styles) rec->record(ContextAccess{kind, 0, ctx.styles});
    else rec->record(kind, context_answer_hash(ctx, kind));
  }
  return answers(ctx, kind);
}

}  // namespace

u128 context_answer_hash(const CallContext& ctx, ContextAccess::Kind kind) {
  if (!answers(ctx, kind)) return failure_hash(context_required_error());
  switch (kind) {
    case ContextAccess::Kind::Location: return location_hash(*ctx.location);
    case ContextAccess::Kind::Styles: return styles_hash(ctx.styles);
    case ContextAccess::Kind::Known:
    // These answers say only that something is known, so contexts with different locations hash
    // alike.
    case ContextAccess::Kind::LocationKnown: break;
  }
  return known_hash();
}

u128 context_access_hash(const ContextAccess& access) {
  // The access is const, so the computed hash is not stored back and each call hashes the chain
  // again.
  if (access.kind == ContextAccess::Kind::Styles && access.styles && access.answer_hash == 0)
    return styles_hash(access.styles);
  return access.answer_hash;
}

std::expected<Location, HintedMessage> context_location(const CallContext& ctx) {
  if (!check(ctx, ContextAccess::Kind::Location)) return std::unexpected(context_required_error());
  // Once check has returned true the location holds a value, so the dereference below is valid.
  return *ctx.location;
}

std::expected<const StyleCascade*, HintedMessage> context_styles(const CallContext& ctx) {
  if (!check(ctx, ContextAccess::Kind::Styles)) return std::unexpected(context_required_error());
  return ctx.styles;
}

std::expected<void, HintedMessage> context_require_known(const CallContext& ctx) {
  if (!check(ctx, ContextAccess::Kind::Known)) return std::unexpected(context_required_error());
  return {};
}

// Gives a plain bool instead of an error, yet the question is recorded like the others.
bool context_location_known(const CallContext& ctx) { return check(ctx, ContextAccess::Kind::LocationKnown); }

void emit_warning(EngineContext& engine, std::string_view message) {
  // Without a sink the message is dropped.
  if (engine.sink) emit_warning(*engine.sink, engine.traced, message);
}

}  // namespace setmark
