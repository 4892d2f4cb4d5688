// The static records behind native functions and element constructors, their parameter
// descriptions, and the once-built slots that the records carry.
#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// A value built once on first use by its initialiser, also under concurrent first use,
// and kept for the life of the process. Without an initialiser it reads as T{}.
template <class T>
class OnceSlot {
 public:
  using Init = T (*)();
  constexpr OnceSlot() noexcept = default;
  constexpr OnceSlot(Init init) noexcept : init_(init) {}  // NOLINT: records list initialisers
  OnceSlot(const OnceSlot&) = delete;
  OnceSlot& operator=(const OnceSlot&) = delete;

  const T& get() const {
    if (const T* v = value_.load(std::memory_order_acquire)) return *v;
    std::call_once(once_, [this] {
      // Never freed: the records are static.
      const T* v = init_ ? new T(init_()) : new T();
      value_.store(v, std::memory_order_release);
    });
    return *value_.load(std::memory_order_acquire);
  }
  bool built() const noexcept { return value_.load(std::memory_order_acquire) != nullptr; }

 private:
  Init init_ = nullptr;
  mutable std::once_flag once_;
  mutable std::atomic<const T*> value_{nullptr};
};

// One parameter of a native function or element.
struct ParameterRecord {
  AcceptedInput input{};
  std::string_view name{};
  std::string_view docs{};
  ScriptValue (*default_value)() = nullptr;
  bool positional = false;
  bool named = false;
  bool variadic = false;
  bool required = false;
  bool settable = false;
};
using ParameterList = std::vector<ParameterRecord>;

// The call routine of a native function: takes what it needs out of `args` (the caller
// rejects what is left).
using NativeCallRoutine = Result<ScriptValue> (*)(EngineContext& engine, const CallContext& context,
                                                  Arguments& args);

struct NativeFunctionRecord {
  NativeCallRoutine call = nullptr;
  std::string_view name{};
  std::string_view title{};
  std::string_view docs{};
  std::span<const std::string_view> keywords{};
  OnceSlot<Scope> scope{};
  OnceSlot<ParameterList> params{};
  // The type whose method this is, when it is one.
  const TypeRecord* self_type = nullptr;
  bool contextual = false;
};

// Why a field gave no value (content.hpp names the members).
enum class FieldLookupFailure : std::uint8_t;
struct StyleCascade;

// Field ids of elements: 0 to N-1 in field order; 255 is the label.
inline constexpr std::uint8_t kLabelFieldId = 255;

struct ElementRecord {
  std::string_view name{};
  std::string_view title{};
  std::string_view docs{};
  std::span<const std::string_view> keywords{};
  // Builds the element from the arguments (the caller rejects what is left).
  Result<Content> (*construct)(EngineContext& engine, Arguments& args) = nullptr;
  // A style list of the settable fields found in the arguments.
  Result<Styles> (*set)(EngineContext& engine, Arguments& args) = nullptr;
  std::optional<std::uint8_t> (*field_id)(std::string_view name) = nullptr;
  std::optional<std::string_view> (*field_name)(std::uint8_t id) = nullptr;
  OnceSlot<Scope> scope{};
  OnceSlot<ParameterList> params{};
  u128 type_identity = 0;
  // A settable field's value as the style chain resolves it (innermost set value, else
  // the default); NoSuchField for a field that cannot come from styles, InternalFailure
  // for an id past the last field. Null: the element answers no field from styles.
  std::expected<ScriptValue, FieldLookupFailure> (*field_from_styles)(std::uint8_t id,
                                                                      const StyleCascade& styles) = nullptr;
  // The table of a capability this kind has, by the capability's identity
  // (capability.hpp), or null.
  const void* (*capability)(u128 id) = nullptr;
};

}  // namespace setmark
