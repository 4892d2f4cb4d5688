// Set-rule values of automatic-or-given element fields (`AutoOrValue<T>` boxed in a style
// property). Every such value type follows one recipe: its debug text is "Auto" or
// "Custom(" + the given value's debug text + ")"; its hash is the type key (written by
// the property's operations), the word 0 (automatic) or 1 (given), then the given value's
// feed. `SmartFeed<T>` is that feed per value type; the types of later libraries (strokes,
// alignments, image formats, themes, citation styles, …) add their own specialisation
// beside their definition.
#pragma once
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

// By default a given value feeds and prints as it does in any property.
template <class T>
struct SmartFeed {
  static void debug(const T& v, std::string& out) { PropertyValueTraits<T>::debug(v, out); }
  static void hash(const T& v, Hasher128& h) { PropertyValueTraits<T>::hash(v, h); }
};

// Optional parts: a presence word, then the part.
template <class T>
struct SmartFeed<std::optional<T>> {
  static void debug(const std::optional<T>& v, std::string& out) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    SmartFeed<T>::debug(*v, out);
    out += ")";
  }
  static void hash(const std::optional<T>& v, Hasher128& h) {
    h.write_presence(v.has_value());
    if (v) SmartFeed<T>::hash(*v, h);
  }
};

// Switches: one byte.
template <>
struct SmartFeed<bool> {
  static void debug(bool v, std::string& out) { out += v ? "true" : "false"; }
  static void hash(bool v, Hasher128& h) { h.write_u8(v ? 1 : 0); }
};

// Integers (levels, counts, cell positions): one 64-bit word.
template <>
struct SmartFeed<std::int64_t> {
  static void debug(std::int64_t v, std::string& out) { out += std::to_string(v); }
  static void hash(std::int64_t v, Hasher128& h) { h.write_u64(std::uint64_t(v)); }
};
template <>
struct SmartFeed<std::uint64_t> {
  static void debug(std::uint64_t v, std::string& out) { out += std::to_string(v); }
  static void hash(std::uint64_t v, Hasher128& h) { h.write_u64(v); }
};

// The only given value of auto-or-none: the discriminant 0.
template <>
struct SmartFeed<NoneValue> {
  static void debug(NoneValue, std::string& out) { out += "None"; }
  static void hash(NoneValue, Hasher128& h) { h.write_u64(0); }
};

// Lengths: the absolute part, then the em part.
template <>
struct SmartFeed<Length> {
  static void debug(const Length& v, std::string& out) { PropertyValueTraits<Length>::debug(v, out); }
  static void hash(const Length& v, Hasher128& h) {
    h.write_f64(v.abs.v);
    h.write_f64(v.em.v);
  }
};
// Relative lengths: the ratio, then the length.
template <>
struct SmartFeed<Relative> {
  static void debug(const Relative& v, std::string& out) { PropertyValueTraits<Relative>::debug(v, out); }
  static void hash(const Relative& v, Hasher128& h) {
    h.write_f64(v.rel.v.v);
    SmartFeed<Length>::hash(v.abs, h);
  }
};

// Content: the content feed, then its span.
template <>
struct SmartFeed<Content> {
  static void debug(const Content& v, std::string& out) { PropertyValueTraits<Content>::debug(v, out); }
  static void hash(const Content& v, Hasher128& h) {
    hash_content(v, h, true);
  }
};

// Date-times: the form word, then the packed date, time, or both as one 128-bit number.
template <>
struct SmartFeed<Datetime> {
  static void debug(const Datetime& v, std::string& out) { PropertyValueTraits<Datetime>::debug(v, out); }
  static void hash(const Datetime& v, Hasher128& h) {
    h.write_u64(std::uint64_t(v.form));
    switch (v.form) {
      case Datetime::Form::Date: h.write_u32(std::uint32_t(packed_date(v.date))); break;
      case Datetime::Form::Time: h.write_u64(packed_time(v.time)); break;
      case Datetime::Form::DateTime:
        h.write_u128((u128(std::uint64_t(std::int64_t(packed_date(v.date)))) << 64) | u128(packed_time(v.time)));
        break;
    }
  }
};

// Small enumerations: their discriminant.
template <>
struct SmartFeed<NumberType> {
  static void debug(NumberType v, std::string& out) { out += v == NumberType::Lining ? "Lining" : "OldStyle"; }
  static void hash(NumberType v, Hasher128& h) { h.write_u64(std::uint64_t(v)); }
};
template <>
struct SmartFeed<NumberWidth> {
  static void debug(NumberWidth v, std::string& out) { out += v == NumberWidth::Proportional ? "Proportional" : "Tabular"; }
  static void hash(NumberWidth v, Hasher128& h) { h.write_u64(std::uint64_t(v)); }
};

// Scale amounts: the form word (0 ratio, 1 length), then the ratio's pattern or the length.
template <>
struct SmartFeed<LengthOrRatio> {
  static void debug(const LengthOrRatio& v, std::string& out) {
    if (const Ratio* r = std::get_if<Ratio>(&v)) PropertyValueTraits<Ratio>::debug(*r, out);
    else PropertyValueTraits<Length>::debug(std::get<Length>(v), out);
  }
  static void hash(const LengthOrRatio& v, Hasher128& h) {
    if (const Ratio* r = std::get_if<Ratio>(&v)) {
      h.write_u64(0);
      h.write_f64(r->v.v);
    } else {
      h.write_u64(1);
      SmartFeed<Length>::hash(std::get<Length>(v), h);
    }
  }
};

template <class T>
struct PropertyValueTraits<AutoOrValue<T>> {
  static void debug(const AutoOrValue<T>& v, std::string& out) {
    if (v.is_auto()) {
      out += "Auto";
      return;
    }
    out += "Custom(";
    SmartFeed<T>::debug(*v.value, out);
    out += ")";
  }
  static void hash(const AutoOrValue<T>& v, Hasher128& h) {
    h.write_u64(v.is_auto() ? 0 : 1);
    if (!v.is_auto()) SmartFeed<T>::hash(*v.value, h);
  }
};

}  // namespace setmark
