/*
 * Turns setting values into nested debug text and into words fed to a Hasher128. The debug forms
 * append to `out`, and wrappers such as debug_auto_or_with take another form as a parameter, so a
 * text like `Custom(Some(..))` comes from passing one form to the next. The hash feeds first write
 * signed words that tell the case apart, then the value's parts; the order of these writes is the
 * format, so swapping two of them changes the resulting hashes. When a cast to sides, corners or a
 * relative length fails, the value's own debug text or hash_script_value takes over, so an odd
 * value still yields output.
 */
#include "library/visualize/shape_forms.hpp"

#include <bit>

#include "library/foundations/content.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/foundations/relative_text.hpp"
#include "library/foundations/sides.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

namespace {

std::string text_of(const ScriptValue& v) { return debug_format_script_value(v); }

// The order must match the indexing of the cast records, since debug_four_parts pairs label i with
// part i and checks nothing.
constexpr std::array<std::string_view, 4> kSideLabels = {"left", "top", "right", "bottom"};
constexpr std::array<std::string_view, 4> kCornerLabels = {"top_left", "top_right", "bottom_right", "bottom_left"};

// Unset as None, set as Some(relative length).
template <class Parts>
std::array<std::string, 4> rel_part_texts(const Parts& parts) {
  // The strings built here are also what debug_four_parts compares, so parts that print alike
  // count as equal there.
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < 4; ++i) texts[i] = parts[i] ? "Some(" + debug_relative(*parts[i]) + ")" : "None";
  return texts;
}

// `Wrap(` the form `)`.
void wrapped(std::string_view wrap, const ScriptValue& v, std::string& out, FormText form) {
  out += wrap;
  out += "(";
  form(v, out);
  out += ")";
}

void plain(const ScriptValue& v, std::string& out) { out += text_of(v); }

}  // namespace

std::string debug_relative_text(const ScriptValue& v) {
  // The types are tested before the cast, so a value of another type keeps its own text even if
  // cast_relative would accept it.
  if (v.is<Length>() || v.is<Ratio>() || v.is<Relative>()) {
    if (auto r = cast_relative(v)) return debug_relative(*r);
  }
  return text_of(v);
}

void debug_bracketed(const ScriptValue& v, std::string& out, FormText item) {
  out += "[";
  // A value that is not an array prints as `[]`, the same as an empty array.
  if (const Array* a = v.get_if<Array>()) {
    bool first = true;
    for (const ScriptValue& entry : *a) {
      if (!first) out += ", ";
      first = false;
      item(entry, out);
    }
  }
  out += "]";
}

void debug_four_parts(std::string_view name, const std::array<std::string_view, 4>& labels,
                      const std::array<std::string, 4>& parts, std::string& out) {
  out += name;
  // Equality is judged on the finished texts. Four times `None` under the name `Sides` gives
  // `Sides::splat(None)`; if only the top is `Some(5pt)`, the result is `Sides { left: None, top:
  // Some(5pt), right: None, bottom: None }`.
  if (parts[0] == parts[1] && parts[1] == parts[2] && parts[2] == parts[3]) {
    out += "::splat(" + parts[0] + ")";
    return;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    out += i == 0 ? " { " : ", ";
    out += labels[i];
    out += ": " + parts[i];
  }
  out += " }";
}

void debug_auto_or_with(const ScriptValue& v, std::string& out, FormText inner) {
  if (v.is<AutoValue>())
    out += "Auto";
  else
    wrapped("Custom", v, out, inner);
}

void debug_none_or_with(const ScriptValue& v, std::string& out, FormText inner) {
  if (v.is<NoneValue>())
    out += "None";
  else
    wrapped("Some", v, out, inner);
}

void debug_none_or(const ScriptValue& v, std::string& out) { debug_none_or_with(v, out, plain); }
void debug_plain_value(const ScriptValue& v, std::string& out) { plain(v, out); }

namespace {

// Signed word 0 for none; else signed word 1, then the value by `feed`.
template <class Feed>
void none_or(const ScriptValue& v, Hasher128& h, Feed feed) {
  // The leading word keeps none apart from a set value whose own feed starts with 0: an
  // attribution holding content writes 1, 0 and the content, while none writes a single 0.
  if (v.is<NoneValue>()) return h.write_kind(0);
  h.write_kind(1);
  feed(v);
}

}  // namespace

void hash_none_or_content(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    if (const Content* c = x.get_if<Content>()) return hash_content(*c, h, true);
    hash_script_value(x, h);
  });
}
void hash_none_or_str(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    if (const Str* s = x.get_if<Str>()) return h.write_str(s->view());
    hash_script_value(x, h);
  });
}
void hash_word(const ScriptValue& v, Hasher128& h) {
  // The cast wraps negative numbers modulo 2^64, so -1 is fed as 2^64 - 1; distinct integers stay
  // distinct.
  if (const std::int64_t* n = v.get_if<std::int64_t>()) return h.write_u64(std::uint64_t(*n));
  hash_script_value(v, h);
}
void hash_none_or_word(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) { hash_word(x, h); });
}
void hash_none_or_region(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    const Str* s = x.get_if<Str>();
    if (!s) return hash_script_value(x, h);
    // The length goes before the raw bytes: the text `US` feeds the word 1, the prefix 2, then its
    // two bytes.
    h.write_length_prefix(s->view().size());
    h.write_bytes(s->view().data(), s->view().size());
  });
}
void hash_none_or_choice_of(const AcceptedInput& input, const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    SilentSink silent;
    std::int64_t ordinal = 0;
    for (const AcceptedInput& item : input.items) {
      // Skipped items do not advance the ordinal. With the items none, "normal", "prose", the
      // value "prose" gets ordinal 1, not 2, and the feed is 1, 1. The ordinal follows the order
      // of input.items, so inserting or moving a named value changes the hashes of those after it.
      if (item.kind != AcceptedInput::Kind::Value || item.value.is<NoneValue>()) continue;
      if (values_equal(item.value, x, silent)) return h.write_kind(ordinal);
      ++ordinal;
    }
    // Reached when no listed value equals x, for instance when the input also accepts a whole
    // type; the value is then hashed in full after the word 1.
    hash_script_value(x, h);
  });
}
void hash_none_or_attribution(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    if (const Content* c = x.get_if<Content>()) {
      h.write_kind(0);
      return hash_content(*c, h, true);
    }
    if (const Label* l = x.get_if<Label>()) {
      h.write_kind(1);
      return h.write_u64(l->name);
    }
    hash_script_value(x, h);
  });
}
// Going through ScriptValue and the untyped feed keeps the two in step: a typed setting and a
// script value with the same content write the same words.
void hash_typed_none_or_content(const std::optional<Content>& v, Hasher128& h) {
  hash_none_or_content(v ? ScriptValue(*v) : ScriptValue::none(), h);
}
void hash_typed_none_or_str(const std::optional<Str>& v, Hasher128& h) {
  hash_none_or_str(v ? ScriptValue(*v) : ScriptValue::none(), h);
}
void hash_typed_word(const std::int64_t& v, Hasher128& h) { h.write_u64(std::uint64_t(v)); }
void hash_none_or_ordinal(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    // Written as a signed word through write_kind, unlike hash_word, which uses write_u64; the two
    // feeds are not interchangeable.
    if (const std::int64_t* n = x.get_if<std::int64_t>()) return h.write_kind(*n);
    hash_script_value(x, h);
  });
}
void hash_relative_parts(const Relative& r, Hasher128& h) {
  // Bit patterns make the comparison exact: no rounding or tolerance applies, and zeros of
  // opposite sign feed different words. The three words are written even when a part is zero, so
  // the length of the feed is fixed.
  h.write_u64(std::bit_cast<std::uint64_t>(r.rel.v.v));
  h.write_u64(std::bit_cast<std::uint64_t>(r.abs.abs.v));
  h.write_u64(std::bit_cast<std::uint64_t>(r.abs.em.v));
}
namespace {
// A relative length by its parts, or the value as any value when it is none.
void relative_or_value(const ScriptValue& x, Hasher128& h) {
  if (x.is<Length>() || x.is<Ratio>() || x.is<Relative>())
    if (auto r = cast_relative(x)) return hash_relative_parts(*r, h);
  hash_script_value(x, h);
}
// Ordinal 0 relative length, 1 fraction, then the value; `first` is the first ordinal.
void spacing_parts(const ScriptValue& x, Hasher128& h, std::int64_t first) {
  // `first` shifts the ordinals to leave room for auto. hash_sizing passes 1, giving relative 1
  // and fraction 2 after auto's 0; hash_none_or_spacing passes 0, giving relative 0 and fraction
  // 1. A value that is neither kind also gets the relative ordinal, followed by its generic hash.
  if (const Fraction* f = x.get_if<Fraction>()) {
    h.write_kind(first + 1);
    return h.write_u64(std::bit_cast<std::uint64_t>(f->v.v));
  }
  h.write_kind(first);
  relative_or_value(x, h);
}
}  // namespace
void hash_sizing(const ScriptValue& v, Hasher128& h) {
  // There is no none case here: a none value goes on to spacing_parts and is hashed as any value
  // after the ordinal 1.
  if (v.is<AutoValue>()) return h.write_kind(0);
  spacing_parts(v, h, 1);
}
void hash_none_or_spacing(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) { spacing_parts(x, h, 0); });
}
void hash_corners_rel(const ScriptValue& v, Hasher128& h) {
  // An empty dictionary skips the cast and stands for four unset corners, which feed four 0 words.
  // debug_corners_rel_value makes the same choice, so text and hash agree on this case.
  auto corners = v.is<Dictionary>() && v.as<Dictionary>().empty() ? CastResult<Corners<Relative>>(Corners<Relative>{})
                                                                  : cast_rel_corners(v);
  if (!corners) return hash_script_value(v, h);
  for (const auto& corner : *corners) {
    h.write_kind(corner ? 1 : 0);
    if (corner) hash_relative_parts(*corner, h);
  }
}
void hash_none_or_point(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    const Array* a = x.get_if<Array>();
    // The size test guards the two index accesses below; an array of another length is hashed as a
    // whole.
    if (!a || a->size() != 2) return hash_script_value(x, h);
    relative_or_value((*a)[0], h);
    relative_or_value((*a)[1], h);
  });
}
void hash_none_or_link_dest(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    // The tests run in the order string, location, dictionary, while the ordinals are 0, 2, 1; the
    // numbers identify the case and need not follow the order of the tests.
    if (const Str* s = x.get_if<Str>()) {
      h.write_kind(0);
      return h.write_str(s->view());
    }
    if (auto loc = location_of(x)) {
      h.write_kind(2);
      return h.write_u128(loc->hash);
    }
    if (x.is<Dictionary>())
      if (auto pos = cast_position(x)) {
        h.write_kind(1);
        // After the words 1, 1 come five more: the page, then the absolute and em parts of x, then
        // those of y. A dictionary that fails the cast has written nothing but the leading 1
        // before it falls to the generic hash.
        h.write_u64(pos->page);
        for (const Length& l : {pos->x, pos->y}) {
          h.write_u64(std::bit_cast<std::uint64_t>(l.abs.v));
          h.write_u64(std::bit_cast<std::uint64_t>(l.em.v));
        }
        return;
      }
    hash_script_value(x, h);
  });
}
void hash_none_or_v_placement(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) {
    if (x.is<AutoValue>()) return h.write_kind(0);
    h.write_kind(1);
    auto a = cast_alignment(x);
    // Only a purely vertical alignment is reduced to its ordinal. One that also has a horizontal
    // part is hashed whole, after the two words 1, 1 already written.
    if (a && a->v && !a->h) return h.write_kind(std::int64_t(*a->v));
    hash_script_value(x, h);
  });
}
void hash_none_or_value(const ScriptValue& v, Hasher128& h) {
  none_or(v, h, [&](const ScriptValue& x) { hash_script_value(x, h); });
}
void debug_auto_or(const ScriptValue& v, std::string& out) { debug_auto_or_with(v, out, plain); }
void debug_some(const ScriptValue& v, std::string& out) { wrapped("Some", v, out, plain); }

void debug_relative_value(const ScriptValue& v, std::string& out) { out += debug_relative_text(v); }

void debug_auto_or_relative(const ScriptValue& v, std::string& out) {
  debug_auto_or_with(v, out, debug_relative_value);
}

// Anything that is neither auto nor a fraction lands in `Rel(..)`; debug_relative_value then
// prints a value that is not a length or ratio in its own text.
void debug_track_size(const ScriptValue& v, std::string& out) {
  if (v.is<AutoValue>())
    out += "Auto";
  else if (v.is<Fraction>())
    out += "Fr(" + text_of(v) + ")";
  else
    wrapped("Rel", v, out, debug_relative_value);
}

void debug_sides_rel_value(const ScriptValue& v, std::string& out) {
  auto sides = cast_rel_sides(v);
  if (!sides) {
    out += text_of(v);
    return;
  }
  debug_four_parts("Sides", kSideLabels, rel_part_texts(*sides), out);
}

void debug_sides_stroke_value(const ScriptValue& v, std::string& out) {
  // An empty dictionary is taken as all sides unset without a cast and prints as
  // `Sides::splat(None)`.
  auto sides = v.is<Dictionary>() && v.as<Dictionary>().empty() ? CastResult<Sides<OptStroke>>(Sides<OptStroke>{})
                                                                : cast_sides_stroke(v);
  if (!sides) {
    out += text_of(v);
    return;
  }
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& side = (*sides)[i];
    // Two optionals are nested: the outer one says whether the side was given, the inner one
    // whether it has a stroke. A side explicitly set to none is thus `Some(None)`, distinct from
    // an unset `None`.
    if (!side)
      texts[i] = "None";
    else if (!side->has_value())
      texts[i] = "Some(None)";
    else
      texts[i] = "Some(Some(" + text_of(stroke_to_value(**side)) + "))";
  }
  debug_four_parts("Sides", kSideLabels, texts, out);
}

void debug_auto_sides_stroke(const ScriptValue& v, std::string& out) {
  debug_auto_or_with(v, out, debug_sides_stroke_value);
}

void debug_corners_rel_value(const ScriptValue& v, std::string& out) {
  auto corners = v.is<Dictionary>() && v.as<Dictionary>().empty() ? CastResult<Corners<Relative>>(Corners<Relative>{})
                                                                  : cast_rel_corners(v);
  if (!corners) {
    out += text_of(v);
    return;
  }
  debug_four_parts("Corners", kCornerLabels, rel_part_texts(*corners), out);
}

void debug_smart_stroke(const ScriptValue& v, std::string& out) { debug_auto_or_with(v, out, debug_none_or); }

void debug_fill_rule(const ScriptValue& v, std::string& out) { out += debug_variant_name(v); }
void debug_close_mode(const ScriptValue& v, std::string& out) { out += debug_variant_name(v); }

void debug_point(const ScriptValue& v, std::string& out) {
  const Array* a = v.get_if<Array>();
  // Tested before the indexing below, so arrays of other lengths print as they are, without
  // `Axes(..)`.
  if (!a || a->size() != 2) {
    out += text_of(v);
    return;
  }
  out += "Axes(" + debug_relative_text((*a)[0]) + ", " + debug_relative_text((*a)[1]) + ")";
}

void debug_none_or_point(const ScriptValue& v, std::string& out) { debug_none_or_with(v, out, debug_point); }
void debug_quad_control(const ScriptValue& v, std::string& out) { debug_auto_or_with(v, out, debug_none_or_point); }
// The nesting is the reverse of debug_quad_control: none is tested outside and auto inside. The
// same point prints as `Some(Custom(Axes(..)))` here and as `Custom(Some(Axes(..)))` there.
void debug_cubic_start(const ScriptValue& v, std::string& out) {
  debug_none_or_with(v, out, [](const ScriptValue& p, std::string& o) { debug_auto_or_with(p, o, debug_point); });
}

void debug_curve_components(const ScriptValue& v, std::string& out) {
  debug_bracketed(v, out, [](const ScriptValue& c, std::string& o) {
    // The lookups run once, when the first array entry is printed, and the pointers are kept for
    // later calls. A lookup that gave null stays null, and the test of `kind` below passes over
    // it.
    static const std::pair<const TableElementKind*, std::string_view> kinds[] = {
        {table_element_kind("elem:curve", "move"), "Move"},   {table_element_kind("elem:curve", "line"), "Line"},
        {table_element_kind("elem:curve", "quad"), "Quad"},   {table_element_kind("elem:curve", "cubic"), "Cubic"},
        {table_element_kind("elem:curve", "close"), "Close"},
    };
    if (c.is<Content>()) {
      for (const auto& [kind, name] : kinds) {
        if (kind && kind->is(c.as<Content>())) {
          o += std::string(name) + "(" + text_of(c) + ")";
          return;
        }
      }
    }
    // Entries that are not content, and content of other elements, appear in the list without a
    // segment name around them.
    o += text_of(c);
  });
}

}  // namespace setmark
