/*
 * Wraps an element and one of three kinds of layout routine into a dynamic value, so that an
 * element field can hold it, and later finds it again and runs the routine. Values are recognised
 * by their type identity, after which a stored body is sorted into callback, content or nothing.
 * Equality and both ways of hashing combine the element, the routine's form and its address. As an
 * address can change from one run of the program to the next, these hashes are meaningful only
 * within one process.
 */
#include "library/layout/layout_callback.hpp"

#include <memory>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/layout/frame.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {
// Thrown, not returned through `Result`, because the mistake lies in the calling code and not in
// the user's document. Test `single_region()` or `multi_region()` before choosing an overload of
// `call`; an inline callback fits neither and is reached through `inline_routine()`.
[[noreturn]] void wrong_form() { throw FatalError("layout callback called in the wrong form"); }

// The three alternatives are function pointers of different types, so they are turned into one
// integer type that can be compared and hashed. The integer no longer tells the form, which is why
// the callers also use the variant's index.
std::uintptr_t routine_address(const LayoutCallback::Routine& r) {
  return std::visit([](auto f) { return reinterpret_cast<std::uintptr_t>(f); }, r);
}
}  // namespace

Result<Frame> LayoutCallback::call(EngineContext& engine, Locator locator, const StyleCascade& styles,
                                   const LayoutRegion& region) const {
  auto f = std::get_if<FrameRoutine>(&routine_);
  if (!f) wrong_form();
  return (*f)(element_, engine, std::move(locator), styles, region);
}

Result<LayoutFragment> LayoutCallback::call(EngineContext& engine, Locator locator, const StyleCascade& styles,
                                            const RegionSequence& regions) const {
  auto f = std::get_if<FragmentRoutine>(&routine_);
  if (!f) wrong_form();
  return (*f)(element_, engine, std::move(locator), styles, regions);
}

std::string LayoutCallback::debug_text() const {
  return "Callback(" + debug_format_script_value(ScriptValue(element_)) + ")";
}
std::string LayoutCallback::repr() const { return ".."; }

bool LayoutCallback::equals(const DynamicPayload& other) const {
  // Unchecked cast: the caller must already know that `other` has this type identity.
  const auto& o = static_cast<const LayoutCallback&>(other);
  SilentSink silent;
  // The cheap tests of form and address come first, so the elements are compared only when the
  // routines agree.
  return routine_.index() == o.routine_.index() && routine_address(routine_) == routine_address(o.routine_) &&
         values_equal(ScriptValue(element_), ScriptValue(o.element_), silent);
}

// Reports the type of the wrapped element, so a callback does not show up as a type of its own.
const TypeRecord& LayoutCallback::type() const { return value_kind_type_record(ScriptValue(element_)); }

// Writes the same three parts that `equals` compares, so equal callbacks get equal hashes. The
// upper half of the type identity goes first as a tag; a new member that counts for equality must
// be added in both places.
void LayoutCallback::hash(HasherOps& h) const {
  h.write_u64(std::uint64_t(kLayoutCallbackTypeIdentity >> 64));
  h.write_u64(routine_.index());
  h.write_u64(routine_address(routine_));
  hash_script_value_dyn(ScriptValue(element_), h);
}

ScriptValue layout_callback_value(Content element, LayoutCallback::Routine routine) {
  return ScriptValue(DynamicValue{std::make_shared<const LayoutCallback>(std::move(element), routine)});
}

// The pointer is borrowed from the payload and is valid only as long as some owner, such as `v`,
// keeps that payload alive.
const LayoutCallback* layout_callback_of(const ScriptValue& v) {
  const DynamicValue* d = v.get_if<DynamicValue>();
  // The order matters: the payload is tested for null before its identity is read, and the cast
  // below relies on the identity matching.
  if (!d || !d->payload || d->payload->type_identity() != kLayoutCallbackTypeIdentity) return nullptr;
  return static_cast<const LayoutCallback*>(d->payload.get());
}

BlockBodyValue block_body_of_value(const ScriptValue& v) {
  // Shares ownership of the payload, so the returned body stays valid after `v` is gone.
  if (layout_callback_of(v))
    return std::static_pointer_cast<const LayoutCallback>(v.get_if<DynamicValue>()->payload);
  // A value that is neither a callback nor content gives the empty body, not just none.
  if (const Content* c = v.get_if<Content>()) return *c;
  return std::monostate{};
}

void hash_none_or_block_body(const ScriptValue& v, Hasher128& h) {
  if (v.is<NoneValue>()) return h.write_kind(0);
  h.write_kind(1);
  if (const Content* c = v.get_if<Content>()) {
    h.write_kind(0);
    return hash_content(*c, h, true);
  }
  const LayoutCallback* callback = layout_callback_of(v);
  if (!callback) return hash_script_value(v, h);
  // The index is shifted by one because 0 already marks plain content. A multi-region callback has
  // index 1 and so writes 1 for "present", then 2, then its element and address. The order of the
  // alternatives in `Routine` is therefore part of the hash.
  h.write_kind(std::int64_t(callback->routine_.index()) + 1);
  hash_content(callback->element_, h, true);
  h.write_u64(routine_address(callback->routine_));
}

}  // namespace setmark
