// A body that lays itself out: an element together with its routine from the engine's
// routines table. Show rules of elements with a layout routine of their own wrap them into a
// block (a single-region or multi-region callback) or, for inline equations, an `inline`
// element; block and inline layout call the routine later. Stored as a dynamic value, so it
// sits in an element field like any other value.
#pragma once
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/value.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

inline constexpr u128 kLayoutCallbackTypeIdentity = (u128(0x6c61796f75742d63ull) << 64) | 0x0000000000000001ull;

using InlineRoutine = Result<std::vector<InlineItem>> (*)(const Content& element, EngineContext& engine,
                                                         Locator locator, const StyleCascade& styles,
                                                         Scalar width, Scalar height);

class LayoutCallback final : public DynamicPayload {
 public:
  using Routine = std::variant<FrameRoutine, FragmentRoutine, InlineRoutine>;
  LayoutCallback(Content element, Routine routine) : element_(std::move(element)), routine_(routine) {}

  const Content& element() const { return element_; }
  bool single_region() const { return std::holds_alternative<FrameRoutine>(routine_); }
  bool multi_region() const { return std::holds_alternative<FragmentRoutine>(routine_); }
  bool is_inline() const { return std::holds_alternative<InlineRoutine>(routine_); }

  // The calls; each fails with a broken invariant when the callback is of another form.
  Result<Frame> call(EngineContext& engine, Locator locator, const StyleCascade& styles,
                     const LayoutRegion& region) const;
  Result<LayoutFragment> call(EngineContext& engine, Locator locator, const StyleCascade& styles,
                              const RegionSequence& regions) const;
  // The routine of an inline callback (inline layout calls it with the element), or null.
  InlineRoutine inline_routine() const {
    auto f = std::get_if<InlineRoutine>(&routine_);
    return f ? *f : nullptr;
  }

  friend void hash_none_or_block_body(const ScriptValue& v, Hasher128& h);

  std::string debug_text() const override;
  std::string repr() const override;
  u128 type_identity() const override { return kLayoutCallbackTypeIdentity; }
  bool equals(const DynamicPayload& other) const override;
  const TypeRecord& type() const override;
  void hash(HasherOps& h) const override;

 private:
  Content element_;
  Routine routine_;
};

ScriptValue layout_callback_value(Content element, LayoutCallback::Routine routine);
// The callback a value holds, or null.
const LayoutCallback* layout_callback_of(const ScriptValue& v);

// The body of a block: content laid out as a flow, a callback, or none.
using BlockBodyValue = std::variant<std::monostate, Content, std::shared_ptr<const LayoutCallback>>;
// Reads a stored body value (content, a callback or none) into its form.
BlockBodyValue block_body_of_value(const ScriptValue& v);
// A block's body: none, else ordinal 0 and the content with its span, or 1 (one region)
// or 2 (several regions), the callback's content with its span and its routine's address.
void hash_none_or_block_body(const ScriptValue& v, Hasher128& h);

}  // namespace setmark
