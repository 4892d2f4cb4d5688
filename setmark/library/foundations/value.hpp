// ScriptValue: the dynamic value of the markup language, one kind tag and a payload.
// Large payloads are shared (atomic reference counts) and copied before a change.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "library/foundations/decimal.hpp"
#include "library/foundations/time.hpp"
#include "library/foundations/value_error.hpp"
#include "utils/cow_string.hpp"
#include "utils/cow_vec.hpp"
#include "utils/diag.hpp"
#include "utils/hash_cell.hpp"
#include "utils/pico.hpp"
#include "utils/scalar.hpp"
#include "utils/siphash.hpp"
#include "utils/span.hpp"

namespace setmark {

// The 30 kinds, in their fixed order (the index is fed to hashes).
enum class ValueKind : std::uint8_t {
  None = 0, Auto, Bool, Int, Float, Length, Angle, Ratio, Relative, Fraction,
  Color, Gradient, Tiling, Symbol, Version, Str, Bytes, Label, Datetime, Decimal,
  Duration, Content, Styles, Array, Dictionary, Function, Arguments, Type, Module, Dynamic,
};
inline constexpr std::size_t kValueKindCount = 30;

struct TypeRecord;
class ScriptValue;

using Str = CowString;

struct NoneValue {
  friend bool operator==(NoneValue, NoneValue) = default;
};
struct AutoValue {
  friend bool operator==(AutoValue, AutoValue) = default;
};

// Lengths, angles, ratios and fractions hold scalars (NaN becomes 0).
struct Length {
  Scalar abs;  // 1/127 pt units
  Scalar em;
  bool is_zero() const { return abs.v == 0.0 && em.v == 0.0; }
};
inline constexpr double kUnitsPerPt = 127.0;
struct Angle {
  Scalar rad;
};
struct Ratio {
  Scalar v;  // 1.0 is 100 %
};
struct Relative {
  Ratio rel;
  Length abs;
};
struct Fraction {
  Scalar v;
};

// Colour: space tag (0 Luma, 1 Oklab, 2 Oklch, 3 Rgb, 4 LinearRgb, 5 Cmyk, 6 Hsl, 7 Hsv)
// and four components. The colour operations live with the colour library.
struct Color {
  std::uint8_t space = 3;
  float c[4] = {0, 0, 0, 1};
};

// Records of later parts of the library; the value holds them shared and opaque.
struct GradientRecord;
struct TilingRecord;
struct ContentBlock;
struct ElementOps;
struct StylesRecord;
struct ClosureRecord;
struct PluginFunction;
struct WithRecord;
struct NativeFunctionRecord;
struct ElementRecord;
struct ModuleRecord;

struct Gradient {
  std::uint8_t form = 0;  // 0 linear, 1 radial, 2 conic
  std::shared_ptr<const GradientRecord> record;
};
struct Tiling {
  std::shared_ptr<const TilingRecord> record;
};

// Symbol variants: modifier text and character, the first being the default.
struct SymbolVariant {
  std::string_view modifiers;
  char32_t ch;
};
struct SymbolModified {
  std::span<const SymbolVariant> origin;
  CowVec<CowString> applied;  // modifiers applied so far
  std::shared_ptr<const void> owner;  // holds `origin` of a constructed symbol
};
struct Symbol {
  enum class Form : std::uint8_t { Single = 0, Static = 1, Shared = 2 };
  Form form = Form::Single;
  char32_t ch = 0;
  std::span<const SymbolVariant> list;       // Static
  std::shared_ptr<const SymbolModified> modified;  // Shared
};
// The character a symbol stands for.
char32_t symbol_char(const Symbol& s);

struct Version {
  CowVec<std::uint32_t> parts;
};

// The shared block behind Bytes, with its cached content hash.
struct ByteSource {
  std::string data;
  mutable HashCell hash;
};
// Hash key of the byte-buffer payload type, written first into its cached hash.
inline constexpr std::uint64_t kBytesTypeHashKey = 0x6279746573000016ull;
struct Bytes {
  std::shared_ptr<const ByteSource> src;
  Bytes() = default;
  explicit Bytes(std::string data);
  std::string_view view() const { return src ? std::string_view(src->data) : std::string_view(); }
  std::size_t size() const { return src ? src->data.size() : 0; }
  // The 128-bit hash of the contents, computed once per buffer.
  u128 content_hash() const;
};

struct Label {
  InternedName name = 0;
};

// The reference counts at the start of every content block; the content library lays
// out the header, the cached payload hash and the payload behind them.
struct ContentBlockCounts {
  std::atomic<std::uint64_t> strong{1};
  std::atomic<std::uint64_t> weak{1};
};
// Releases the payload and frees a block whose last handle is gone.
void content_block_free(ContentBlockCounts* block) noexcept;
// An owning handle on a content block: copies share it (one atomic increment).
class ContentBlockRef {
 public:
  ContentBlockRef() noexcept = default;
  explicit ContentBlockRef(ContentBlockCounts* adopted) noexcept : p_(adopted) {}
  ContentBlockRef(const ContentBlockRef& o) noexcept : p_(o.p_) {
    if (p_) p_->strong.fetch_add(1, std::memory_order_relaxed);
  }
  ContentBlockRef(ContentBlockRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ContentBlockRef& operator=(const ContentBlockRef& o) noexcept {
    ContentBlockRef tmp(o);
    std::swap(p_, tmp.p_);
    return *this;
  }
  ContentBlockRef& operator=(ContentBlockRef&& o) noexcept {
    ContentBlockRef tmp(std::move(o));
    std::swap(p_, tmp.p_);
    return *this;
  }
  ~ContentBlockRef() {
    if (p_ && p_->strong.fetch_sub(1, std::memory_order_acq_rel) == 1) content_block_free(p_);
  }
  ContentBlockCounts* get() const noexcept { return p_; }

 private:
  ContentBlockCounts* p_ = nullptr;
};
// A content value: the shared block, the element kind's operations and a span.
// A default-made content is a handle on the shared empty content.
struct Content {
  ContentBlockRef block;
  const ElementOps* ops = nullptr;
  Span span;
  Content();
  Content(ContentBlockRef b, const ElementOps* o, Span s) noexcept
      : block(std::move(b)), ops(o), span(s) {}
};
struct Styles {
  std::shared_ptr<const StylesRecord> record;
};

using Array = CowVec<ScriptValue>;

struct DictEntry;
struct DictIndex;
// Insertion-ordered map from strings to values, shared and copy-on-write. Past a few
// entries, keys are found through a hash index (keyed per dictionary) that is shared and
// copied with the entries.
class Dictionary {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const ScriptValue* get(std::string_view key) const;
  // The value of a key for changing in place (the entries are copied first when shared).
  ScriptValue* get_mut(std::string_view key);
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  // Inserts, or replaces the value in place when the key is present.
  void insert(Str key, ScriptValue value);
  // Takes a key's entry out (later entries move up), or gives nothing when it is absent.
  std::optional<ScriptValue> remove(std::string_view key);
  const DictEntry* begin() const;
  const DictEntry* end() const;
  const CowVec<DictEntry>& entries() const { return entries_; }
  // Takes entries whose keys are known to be distinct, in order.
  static Dictionary from_unique_entries(CowVec<DictEntry> entries);

 private:
  std::optional<std::size_t> find(std::string_view key) const;
  void index_appended();
  void rebuild_index();

  CowVec<DictEntry> entries_;
  std::shared_ptr<DictIndex> index_;  // absent for small dictionaries
};

// A callable value (function.hpp has the records and the calls). Native and element
// functions refer to their static record; the other forms share a block.
struct Function {
  enum class Form : std::uint8_t { Native = 0, Element = 1, Closure = 2, Plugin = 3, With = 4 };
  Form form = Form::Native;
  const void* record = nullptr;        // NativeFunctionRecord or ElementRecord
  std::shared_ptr<const void> shared;  // ClosureRecord, PluginFunction or WithRecord
  Span span;

  const NativeFunctionRecord* native() const {
    return form == Form::Native ? static_cast<const NativeFunctionRecord*>(record) : nullptr;
  }
  const ElementRecord* element() const {
    return form == Form::Element ? static_cast<const ElementRecord*>(record) : nullptr;
  }
  const ClosureRecord* closure() const {
    return form == Form::Closure ? static_cast<const ClosureRecord*>(shared.get()) : nullptr;
  }
  const PluginFunction* plugin() const {
    return form == Form::Plugin ? static_cast<const PluginFunction*>(shared.get()) : nullptr;
  }
  const WithRecord* with() const {
    return form == Form::With ? static_cast<const WithRecord*>(shared.get()) : nullptr;
  }
};

struct Argument;
struct Arguments {
  Span span;
  CowVec<Argument> items;
};

struct TypeRef {
  const TypeRecord* record = nullptr;
};

// A module value (module.hpp): its name and the shared record of scope, content and
// source file.
struct Module {
  std::optional<Str> name;
  std::shared_ptr<const ModuleRecord> record;
};

class DeprecationSink;

// A value of a library type without a kind of its own, behind its operations.
class DynamicPayload {
 public:
  virtual ~DynamicPayload() = default;
  virtual std::string debug_text() const = 0;
  virtual std::string repr() const = 0;
  // 128-bit constant per library type.
  virtual u128 type_identity() const = 0;
  // Only called with a payload of the same type identity.
  virtual bool equals(const DynamicPayload& other) const = 0;
  virtual const TypeRecord& type() const = 0;
  // Writes the value type's hash key first, then the value.
  virtual void hash(HasherOps& h) const = 0;
};
struct DynamicValue {
  std::shared_ptr<const DynamicPayload> payload;
};

using ValueStorage =
    std::variant<NoneValue, AutoValue, bool, std::int64_t, double, Length, Angle, Ratio,
                 Relative, Fraction, Color, Gradient, Tiling, Symbol, Version, Str, Bytes,
                 Label, Datetime, Decimal, Duration, Content, Styles, Array, Dictionary,
                 Function, Arguments, TypeRef, Module, DynamicValue>;
static_assert(std::variant_size_v<ValueStorage> == kValueKindCount);

class ScriptValue {
 public:
  ScriptValue();
  ScriptValue(const ScriptValue&);
  ScriptValue(ScriptValue&&) noexcept;
  ScriptValue& operator=(const ScriptValue&);
  ScriptValue& operator=(ScriptValue&&) noexcept;
  ~ScriptValue();

  template <class T>
    requires std::is_constructible_v<ValueStorage, T&&> &&
             (!std::is_same_v<std::remove_cvref_t<T>, ScriptValue>)
  ScriptValue(T&& payload) : v_(std::forward<T>(payload)) {}  // NOLINT
  ScriptValue(int v);               // NOLINT
  ScriptValue(const char* s);       // NOLINT
  ScriptValue(std::string_view s);  // NOLINT

  ValueKind kind() const { return ValueKind(v_.index()); }
  template <class T>
  bool is() const { return std::holds_alternative<T>(v_); }
  template <class T>
  const T& as() const { return std::get<T>(v_); }
  template <class T>
  T& as_mut() { return std::get<T>(v_); }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&v_); }
  const ValueStorage& storage() const { return v_; }

  static ScriptValue none();
  static ScriptValue auto_();

 private:
  ValueStorage v_;
};

struct DictEntry {
  Str key;
  ScriptValue value;
};

struct Argument {
  std::optional<Str> name;
  ScriptValue value;
  Span value_span;
  Span span;
};

// Copy and release, as named by the other parts of the engine.
inline ScriptValue clone_value(const ScriptValue& v) { return v; }
inline void drop_value(ScriptValue v) { (void)v; }

// The result of every value operation: a value, or a message with hints (value_error).
using ValueResult = std::expected<ScriptValue, HintedMessage>;

// Receives deprecations that do not fail the operation.
class DeprecationSink {
 public:
  virtual ~DeprecationSink() = default;
  virtual void emit(std::string_view message, std::span<const std::string_view> hints) = 0;
};
class SilentSink final : public DeprecationSink {
 public:
  void emit(std::string_view, std::span<const std::string_view>) override {}
};

// Typed constructors.
inline ScriptValue length_value(double abs_units, double em) { return Length{abs_units, em}; }
inline ScriptValue pt_value(double pt) { return Length{pt * kUnitsPerPt, 0.0}; }
inline ScriptValue em_value(double em) { return Length{0.0, em}; }
inline ScriptValue ratio_value(double r) { return Ratio{r}; }
inline ScriptValue angle_value(double rad) { return Angle{rad}; }
inline ScriptValue fraction_value(double fr) { return Fraction{fr}; }
inline ScriptValue relative_value(double ratio, double abs_units, double em) {
  return Relative{Ratio{ratio}, Length{abs_units, em}};
}
ScriptValue str_value_from_text(std::string_view text);
ScriptValue array_value(std::initializer_list<ScriptValue> items);
ScriptValue version_value(std::initializer_list<std::uint32_t> parts);
ScriptValue type_value(ValueKind kind);
ScriptValue label_value(std::string_view name);

}  // namespace setmark
