/*
 * Shows a term list, as a `dl` of `dt` and `dd` elements for HTML and otherwise as a padded stack
 * with one block per item. Indents are made from two parts that must agree: padding on the start
 * side and a negative space before each term. The result is styled with the `within` property,
 * which terms_within reads back from the chain so that nested content can tell it is inside a term
 * list. Paragraph leading and spacing supply the gaps that are not set.
 */
#include "library/model/terms_show.hpp"

#include <cmath>
#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/introspection/export_target.hpp"
#include "library/model/model_show.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// Handed to the paragraph getters as the text size against which em lengths are resolved.
Length chain_text_size(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

Length length_or_zero(const ScriptValue& v) {
  const Length* l = v.get_if<Length>();
  // Each part is checked on its own, so an infinite em part is dropped while a finite absolute
  // part is kept. A value that is no length gives zero.
  return l ? Length{Scalar(finite_or_zero(l->abs.v)), Scalar(finite_or_zero(l->em.v))} : Length{};
}

// A missing field, or one that is not content, reads as empty, so an incomplete item still
// produces its term and description slots.
Content item_field(const Content& item, std::string_view name) {
  const ScriptValue* v = table_element_kind_of(item)->get(item, name);
  return v && v->is<Content>() ? v->as<Content>() : empty_content();
}

Result<Content> show_terms(const Content& terms, EngineContext&, const StyleCascade& styles) {
  Span span = terms.span;
  ScriptValue tight_value = show_field(terms, "tight", styles);
  const bool tight = tight_value.is<bool>() && tight_value.as<bool>();
  std::vector<Content> items;
  if (ScriptValue children = show_field(terms, "children", styles); children.is<Array>())
    for (const ScriptValue& c : children.as<Array>())
      if (c.is<Content>()) items.push_back(c.as<Content>());
  Content parbreak = show_element("global", "parbreak", {}, span);

  if (export_target_in(styles) == ExportTarget::Html) {
    std::vector<Content> parts;
    for (const Content& item : items) {
      Content term = item_field(item, "term");
      parts.push_back(show_element("html", "elem", {{"tag", ScriptValue(Str("dt"))}, {"body", ScriptValue(term)}}, term.span));
      Content description = item_field(item, "description");
      // In a loose list the paragraph break makes the description a paragraph of its own; a tight
      // list leaves it as inline content.
      Content details = tight ? description : sequence_from_contents({description, parbreak});
      parts.push_back(
          show_element("html", "elem", {{"tag", ScriptValue(Str("dd"))}, {"body", ScriptValue(details)}}, description.span));
    }
    return show_element("html", "elem", {{"tag", ScriptValue(Str("dl"))}, {"body", ScriptValue(sequence_from_contents(parts))}},
                        span);
  }

  ScriptValue separator = show_field(terms, "separator", styles);
  Length indent = length_or_zero(show_field(terms, "indent", styles));
  Length hanging = length_or_zero(show_field(terms, "hanging-indent", styles));
  ScriptValue gutter = show_field(terms, "spacing", styles);
  // Any gutter that is not a length, auto included, falls back to the paragraph: leading between
  // tight items, spacing between loose ones.
  if (!gutter.is<Length>()) {
    AbsLength spacing = tight ? par_leading(styles, &chain_text_size) : par_spacing(styles, &chain_text_size);
    gutter = ScriptValue(Length{Scalar(finite_or_zero(spacing.v)), Scalar(0.0)});
  }
  std::optional<Content> unindent;
  // Pulls the first line back by the hanging indent that the padding below adds. With indent 1em
  // and hanging indent 2em the padding is 3em, so the term starts at 1em and later lines at 3em. A
  // zero hanging indent needs no such element.
  if (!hanging.is_zero())
    unindent = show_element("global", "h", {{"amount", ScriptValue(Length{Scalar(-hanging.abs.v), Scalar(-hanging.em.v)})}},
                            span);
  Array blocks;
  for (const Content& item : items) {
    std::vector<Content> seq;
    // The negative space must come first in the block, since it shifts only what follows it on the
    // line.
    if (unindent) seq.push_back(*unindent);
    Content term = item_field(item, "term");
    seq.push_back(show_element("global", "strong", {{"body", ScriptValue(term)}}, term.span));
    if (separator.is<Content>()) seq.push_back(separator.as<Content>());
    seq.push_back(item_field(item, "description"));
    if (!tight) seq.push_back(parbreak);
    blocks.push_back(ScriptValue(show_element("global", "block", {{"body", ScriptValue(sequence_from_contents(seq))}}, span)));
  }
  // The children stay as built: the field's cast takes its entries one at a time.
  const TableElementKind& stack_kind = model_element_kind("global", "stack");
  // The gutter goes through the field's own cast because make takes values as the field stores
  // them; a failed cast becomes an error at the list's span.
  auto spacing = cast_table_field(stack_kind.row->fields[*stack_kind.field("spacing")], gutter);
  if (!spacing) return std::unexpected(show_error(span, "the term list's spacing is not a length"));
  Content stack = stack_kind.make({{"spacing", std::move(*spacing)}, {"children", ScriptValue(std::move(blocks))}});
  stack.span = span;
  ScriptValue zero(Length{});
  // The start side depends on the styles, so the indent lands on the side where lines begin; the
  // other three sides get zero.
  std::string_view start = show_start_side(styles);
  auto side = [&](std::string_view name) {
    return name == start ? ScriptValue(Length{Scalar(indent.abs.v + hanging.abs.v), Scalar(indent.em.v + hanging.em.v)})
                         : zero;
  };
  Content pad = show_element("global", "pad", {{"left", side("left")}, {"top", side("top")}, {"right", side("right")},
                                               {"bottom", side("bottom")}, {"body", ScriptValue(stack)}}, span);
  const TableElementKind& terms_kind = model_element_kind("global", "terms");
  // Applied around the whole pad, so terms and descriptions at every depth see it.
  Content out = content_styled_with_property(
      std::move(pad), make_property<ScriptValue>(*terms_kind.record, *terms_kind.field("within"), ScriptValue(true)));
  // A tight list is preceded by weak spacing of one paragraph leading; a loose list gets no extra
  // spacing here.
  if (!tight) return out;
  return sequence_from_contents({tight_list_leading(styles, span), out});
}

const ShowRoutineCapability kTermsShow{&timed_show<"terms", &show_terms>};

}  // namespace

Content tight_list_leading(const StyleCascade& styles, Span span) {
  AbsLength leading = par_leading(styles, &chain_text_size);
  // A leading that is not finite counts as zero, so it cannot reach layout.
  return show_element("global", "v", {{"amount", ScriptValue(Length{Scalar(finite_or_zero(leading.v)), Scalar(0.0)})},
                                      {"weak", ScriptValue(true)}, {"attach", ScriptValue(true)}}, span);
}

bool terms_within(const StyleCascade& chain) {
  static const TableElementKind& kind = model_element_kind("global", "terms");
  // The field's position is looked up once and used without a check, so the `terms` table must
  // have a `within` field.
  static const std::uint8_t within = *kind.field("within");
  ScriptValue v = kind.in_chain(within, chain);
  // An unset or non-boolean value reads as false, meaning outside a term list.
  return v.is<bool>() && v.as<bool>();
}

void install_terms_show() {
  static std::once_flag once;
  std::call_once(once, [] { register_capability("global", "terms", kShowRoutineCapability, &kTermsShow); });
}

}  // namespace setmark
