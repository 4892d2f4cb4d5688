#include "library/foundations/context.hpp"

#include <atomic>

#include "library/foundations/data_source.hpp"
#include "library/foundations/diag_hints.hpp"

namespace setmark {

namespace {

std::atomic<StyleChainHasher> g_style_hasher{nullptr};

// A failure answer: the 1 word, the count of texts, each text.
u128 failure_hash(const HintedMessage& m) {
  Hasher128 h;
  h.write_u64(1);
  h.write_length_prefix(1 + m.hints.size());
  h.write_str(m.message.view());
  for (const auto& hint : m.hints) h.write_str(hint.view());
  return h.finish();
}

void record(const CallContext& ctx, ContextAccess::Kind kind, u128 hash) {
  if (ctx.recorder) ctx.recorder->record(kind, hash);
}

}  // namespace

void set_style_chain_hasher(StyleChainHasher hasher) { g_style_hasher.store(hasher, std::memory_order_release); }

std::expected<Location, HintedMessage> context_location(const CallContext& ctx) {
  if (!ctx.location) {
    HintedMessage m = context_required_error();
    record(ctx, ContextAccess::Kind::Location, failure_hash(m));
    return std::unexpected(std::move(m));
  }
  if (ctx.recorder) {
    Hasher128 h;
    h.write_u64(0);
    h.write_u128(ctx.location->hash);
    record(ctx, ContextAccess::Kind::Location, h.finish());
  }
  return *ctx.location;
}

std::expected<const StyleCascade*, HintedMessage> context_styles(const CallContext& ctx) {
  if (!ctx.styles) {
    HintedMessage m = context_required_error();
    record(ctx, ContextAccess::Kind::Styles, failure_hash(m));
    return std::unexpected(std::move(m));
  }
  if (ctx.recorder) {
    Hasher128 h;
    h.write_u64(0);
    if (auto hasher = g_style_hasher.load(std::memory_order_acquire)) hasher(ctx.styles, h);
    else h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(ctx.styles)));
    record(ctx, ContextAccess::Kind::Styles, h.finish());
  }
  return ctx.styles;
}

std::expected<void, HintedMessage> context_require_known(const CallContext& ctx) {
  if (!ctx.location && !ctx.styles) {
    HintedMessage m = context_required_error();
    record(ctx, ContextAccess::Kind::Known, failure_hash(m));
    return std::unexpected(std::move(m));
  }
  if (ctx.recorder) {
    Hasher128 h;
    h.write_u64(0);
    record(ctx, ContextAccess::Kind::Known, h.finish());
  }
  return {};
}

void emit_warning(EngineContext& engine, std::string_view message) {
  if (engine.sink) emit_warning(*engine.sink, engine.traced, message);
}

}  // namespace setmark
