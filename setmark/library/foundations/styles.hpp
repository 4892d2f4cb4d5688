// Style lists: set-rule properties (boxed typed values), show recipes and inert
// applied-recipe markers, with their clone, hash, debug form and the list operations.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/value.hpp"
#include "library/foundations/value_hash.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

// The operations of one property value type.
struct PropertyValueOps {
  void (*drop)(void* value) noexcept = nullptr;
  std::size_t size = 0;
  std::size_t align = 1;
  void (*debug_format)(const void* value, std::string& out) = nullptr;
  // The value type's 128-bit identity (what `as_any` would report).
  u128 (*type_id)() = nullptr;
  // Writes 64 bits of the type identity, then the value.
  void (*hash)(const void* value, Hasher128& h) = nullptr;
  void* (*clone_box)(const void* value) = nullptr;
};

// A stable identity per C++ type, from the compiler's name of the type.
template <class T>
constexpr u128 value_type_identity() {
  std::string_view name = __PRETTY_FUNCTION__;
  std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (char c : name) {
    a = (a ^ std::uint8_t(c)) * 0x100000001b3ull;
    b = (b ^ std::uint8_t(c)) * 0x1000193ull + 0x9e3779b97f4a7c15ull;
  }
  return (u128(a) << 64) | b;
}
// The identity, computed once at compile time.
template <class T>
inline constexpr u128 kValueTypeId = value_type_identity<T>();

// How a value type is printed and hashed in a property; value types that a script
// value can hold need nothing more. Other types specialise this.
template <class T>
struct PropertyValueTraits {
  static void debug(const T& v, std::string& out) { out += debug_format_script_value(ScriptValue(v)); }
  static void hash(const T& v, Hasher128& h) { hash_script_value(ScriptValue(v), h); }
};
template <class T>
struct PropertyValueTraits<std::optional<T>> {
  static void debug(const std::optional<T>& v, std::string& out) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    PropertyValueTraits<T>::debug(*v, out);
    out += ")";
  }
  static void hash(const std::optional<T>& v, Hasher128& h) {
    h.write_presence(v.has_value());
    if (v) PropertyValueTraits<T>::hash(*v, h);
  }
};

template <class T>
const PropertyValueOps& property_value_ops() {
  static const PropertyValueOps ops{
      [](void* v) noexcept { static_cast<T*>(v)->~T(); },
      sizeof(T),
      alignof(T),
      [](const void* v, std::string& out) { PropertyValueTraits<T>::debug(*static_cast<const T*>(v), out); },
      [] { return kValueTypeId<T>; },
      [](const void* v, Hasher128& h) {
        h.write_u64(std::uint64_t(kValueTypeId<T> >> 64));
        PropertyValueTraits<T>::hash(*static_cast<const T*>(v), h);
      },
      [](const void* v) -> void* { return new T(*static_cast<const T*>(v)); },
  };
  return ops;
}

// An owned, type-erased value with its operations; copying clones it.
class PropertyBox {
 public:
  PropertyBox() = default;
  PropertyBox(void* value, const PropertyValueOps* ops) noexcept : v_(value), ops_(ops) {}
  template <class T>
  static PropertyBox of(T value) {
    return PropertyBox(new T(std::move(value)), &property_value_ops<T>());
  }
  PropertyBox(const PropertyBox& o) : v_(o.v_ ? o.ops_->clone_box(o.v_) : nullptr), ops_(o.ops_) {}
  PropertyBox(PropertyBox&& o) noexcept : v_(std::exchange(o.v_, nullptr)), ops_(o.ops_) {}
  PropertyBox& operator=(PropertyBox o) noexcept {
    std::swap(v_, o.v_);
    std::swap(ops_, o.ops_);
    return *this;
  }
  ~PropertyBox();
  const void* get() const noexcept { return v_; }
  const PropertyValueOps* ops() const noexcept { return ops_; }
  // The value when it is of type T.
  template <class T>
  const T* get_as() const noexcept {
    if (!v_ || (ops_ != &property_value_ops<T>() && ops_->type_id() != kValueTypeId<T>)) return nullptr;
    return static_cast<const T*>(v_);
  }

 private:
  void* v_ = nullptr;
  const PropertyValueOps* ops_ = nullptr;
};

struct StyleProperty {
  PropertyBox value;
  const ElementRecord* element = nullptr;
  Span span;
  std::uint8_t field = 0;
  bool from_set_rule = false;
  bool top_level = false;
};

// A property of an element field; both flags clear, the detached span.
template <class T>
StyleProperty make_property(const ElementRecord& element, std::uint8_t field, T value) {
  return StyleProperty{PropertyBox::of<T>(std::move(value)), &element, Span::detached(), field,
                       false, false};
}

// The operations of T, hashed after `Word` by `Hash`: for a setting whose value type
// has a feed of its own while it shares its storage type with other settings. The value
// still reads back as a T.
template <class T, std::uint64_t Word, void (*Hash)(const T&, Hasher128&)>
const PropertyValueOps& property_value_ops_hashed() {
  static const PropertyValueOps ops = [] {
    PropertyValueOps o = property_value_ops<T>();
    o.hash = [](const void* v, Hasher128& h) {
      h.write_u64(Word);
      Hash(*static_cast<const T*>(v), h);
    };
    return o;
  }();
  return ops;
}
template <class T, std::uint64_t Word, void (*Hash)(const T&, Hasher128&)>
StyleProperty make_hashed_property(const ElementRecord& element, std::uint8_t field, T value) {
  return StyleProperty{PropertyBox(new T(std::move(value)), &property_value_ops_hashed<T, Word, Hash>()), &element,
                       Span::detached(), field, false, false};
}

// What a show rule does with matched content.
struct RecipeTransform {
  enum class Kind : std::uint8_t { Content = 0, Function = 1, Styles = 2 };
  std::variant<Content, Function, Styles> v;
  Kind kind() const { return Kind(v.index()); }
};

struct Selector;

// The selector of a show rule as converted on first use, kept with the rule: realization
// asks for it for every element it visits. Like the entry's hash, it assumes the rule is
// not changed once used; copies start empty, so a copy may be changed before its first use.
class RecipeSelectorCell {
 public:
  RecipeSelectorCell() = default;
  RecipeSelectorCell(const RecipeSelectorCell&) noexcept {}
  RecipeSelectorCell& operator=(const RecipeSelectorCell&) noexcept {
    reset();
    return *this;
  }
  ~RecipeSelectorCell() { reset(); }
  // The kept selector, or null before the first conversion.
  const std::shared_ptr<const Selector>* get() const noexcept { return kept_.load(std::memory_order_acquire); }
  // Keeps `selector` unless another thread kept one first; the one kept.
  const std::shared_ptr<const Selector>& keep(std::shared_ptr<const Selector> selector) const;

 private:
  void reset() noexcept;
  mutable std::atomic<const std::shared_ptr<const Selector>*> kept_{nullptr};
};

struct ShowRecipe {
  RecipeTransform transform;
  // A selector value; absent for a show rule without selector.
  std::optional<ScriptValue> selector;
  Span span;
  bool top_level = false;
  RecipeSelectorCell converted;
};

struct RecipeIndex {
  std::uint64_t index = 0;
};

struct StyleEntry {
  mutable HashCell hash;
  std::variant<StyleProperty, ShowRecipe, RecipeIndex> kind;
  const StyleProperty* property() const { return std::get_if<StyleProperty>(&kind); }
  const ShowRecipe* recipe() const { return std::get_if<ShowRecipe>(&kind); }
};

// Entries shared by lists that were made by putting entries in front of other lists: the
// storage grows toward the front and each such list views the slots from its first entry
// to the end, so styling a styled wrapper again and again, shared or not, costs only the
// new entries. Slots from `low` to `cap` hold entries; they never change once made.
struct StyleStack {
  StyleEntry* slots = nullptr;
  std::size_t cap = 0;
  std::atomic<std::size_t> low{0};
  explicit StyleStack(std::size_t capacity);
  ~StyleStack();
  StyleStack(const StyleStack&) = delete;
  StyleStack& operator=(const StyleStack&) = delete;
};

// The storage behind a style list: its own vector, or a view of a shared stack.
struct StylesRecord {
  std::vector<StyleEntry> owned;  // read through styles_entries, which also serves views
  std::shared_ptr<StyleStack> stack;
  std::size_t from = 0;
  // The field bits of its properties, made on first use (see styles_field_mask).
  mutable std::atomic<std::uint64_t> field_mask{0};
  mutable std::atomic<bool> field_mask_made{false};
};

inline std::span<const StyleEntry> styles_entries(const Styles& s) {
  if (!s.record) return {};
  if (s.record->stack) return {s.record->stack->slots + s.record->from, s.record->stack->cap - s.record->from};
  return s.record->owned;
}
inline std::size_t styles_len(const Styles& s) { return styles_entries(s).size(); }
// The bit of an element field in a field mask; distinct fields may share a bit.
inline std::uint64_t style_field_bit(const ElementRecord* element, std::uint8_t field) {
  std::uint64_t x = (std::uint64_t(reinterpret_cast<std::uintptr_t>(element)) ^ field) * 0x9e3779b97f4a7c15ull;
  return std::uint64_t(1) << (x >> 58);
}
// The union of the field bits of the list's properties: a list whose mask lacks a field's
// bit holds no property of that field. Kept with the list's storage.
std::uint64_t styles_field_mask(const Styles& s);
// The entries for changing: the list is copied first when it is shared.
std::vector<StyleEntry>& styles_make_mut(Styles& s);
Styles styles_from_entries(std::vector<StyleEntry> entries);

Styles styles_push_property(Styles list, StyleProperty p);
Styles styles_push_entry(Styles list, StyleEntry e);
Styles styles_insert_front(Styles list, StyleEntry e);
// `list` becomes the other list's entries followed by its own.
void styles_prepend_list(Styles& list, Styles other);
// Appends the entries of `more` to `list`.
void extend_style_list(Styles& list, Styles more);
Styles styles_set_span(Styles list, Span span);
Styles styles_flag_properties(Styles list);
Styles styles_flag_all_entries(Styles list);

StyleEntry style_entry(StyleProperty p);
StyleEntry style_entry(ShowRecipe r);
StyleEntry clone_style(const StyleEntry& e);

void hash_style(const StyleEntry& e, Hasher128& h);
u128 style_entry_cached_hash(const StyleEntry& e);
// A style list hashes as its count and its entries' cached hashes.
void hash_styles(const Styles& s, HasherOps& h);
void hash_styles(const Styles& s, Hasher128& h);

// The name of an element's field for messages ("label" for the label id).
std::string element_field_name(const ElementRecord& element, std::uint8_t field);
void debug_format_style_entry(const StyleEntry& e, std::string& out);
std::string debug_format_styles(const Styles& s);

// Operations of the selector library that styles and content use.
struct SelectorHooks {
  bool (*matches)(const ScriptValue& selector, const Content& content) = nullptr;
  void (*debug)(const ScriptValue& selector, std::string& out) = nullptr;
};
SelectorHooks& selector_hooks();
bool selector_matches_content(const ScriptValue& selector, const Content& content);

}  // namespace setmark
