/*
 * Builds the displayed content of a quote: marks around the body, then either a block with its
 * attribution line or an inline run with an optional citation. Nesting has no counter of its own;
 * it travels in the style chain, where a marked quote adds one to the depth for its content and
 * quote_depth sums these when an inner quote is shown. A second routine supplies the indents and
 * spacing of block quotes as styles, and both are registered together as capabilities of the
 * element.
 */
#include "library/model/quote_show.hpp"

#include <mutex>

#include "library/foundations/content_build.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/introspection/export_target.hpp"
#include "library/model/model_show.hpp"
#include "library/model/show_defaults.hpp"
#include "library/text/smart_quotes.hpp"

namespace setmark {

namespace {

bool as_bool(const ScriptValue& v) { return v.is<bool>() && v.as<bool>(); }

// The quote nesting depth: the sum of every depth set along the chain.
std::int64_t quote_depth(const StyleCascade& styles) {
  const TableElementKind& quote = model_element_kind("global", "quote");
  std::uint8_t id = *quote.field("depth");
  std::int64_t sum = 0;
  // Walks from the innermost link outwards and adds up, where an ordinary lookup would stop at the
  // nearest value. Inside two marked quotes the chain holds 1 and 1, giving 2.
  for (const StyleCascade* link = &styles; link; link = link->outer)
    for (std::size_t i = 0; i < link->count; ++i) {
      const StyleProperty* p = link->entries[i].property();
      if (!p || p->element != quote.record || p->field != id) continue;
      if (const ScriptValue* v = p->value.get_as<ScriptValue>(); v && v->is<std::int64_t>()) sum += v->as<std::int64_t>();
    }
  return sum;
}

// The space of markup, which collapses with a space next to it.
Content shared_space(Span span) { return show_element("none", "space", {}, span); }

Content weak_zero_space(Span span) {
  return show_element("global", "h", {{"amount", ScriptValue(Length{})}, {"weak", ScriptValue(true)}}, span);
}

// Registration takes the addresses of these two objects, so they need static lifetime.
const ShowRoutineCapability kQuoteShow{&timed_show<"quote", &show_quote>};
const ShowStylesCapability kQuoteStyles{&quote_show_styles};

}  // namespace

Styles quote_show_styles(const Content& quote, const StyleCascade& styles) {
  Styles out;
  // An inline quote gets no extra styles.
  if (!as_bool(show_field(quote, "block", styles))) return out;
  // show_quote creates its pad and block without amounts, so the insets and spacing are set here.
  out = styles_push_property(std::move(out), show_property("global", "pad", "left", show_em(1.0)));
  out = styles_push_property(std::move(out), show_property("global", "pad", "right", show_em(1.0)));
  out = styles_push_property(std::move(out), show_property("global", "block", "above", show_em(2.4)));
  out = styles_push_property(std::move(out), show_property("global", "block", "below", show_em(1.8)));
  return out;
}

Result<Content> show_quote(const Content& quote, EngineContext&, const StyleCascade& styles) {
  Span span = quote.span;
  ScriptValue body_value = show_field(quote, "body", styles);
  // A body that is not content is shown as empty.
  Content realized = body_value.is<Content>() ? body_value.as<Content>() : empty_content();
  bool block = as_bool(show_field(quote, "block", styles));
  bool html = export_target_in(styles) == ExportTarget::Html;
  ScriptValue quotes = show_field(quote, "quotes", styles);
  // A block quote gets marks only when `quotes` is true; an inline quote gets them whatever that
  // field holds.
  if (as_bool(quotes) || !block) {
    auto [lang, region] = text_lang_region(styles);
    bool alternative = as_bool(show_chain_field("global", "smartquote", "alternative", styles));
    std::optional<SmartQuoteDict> custom = smartquote_dict_from_value(show_chain_field("global", "smartquote", "quotes", styles));
    SmartQuotes marks = smart_quotes_for_lang(custom ? &*custom : nullptr, lang, region, alternative);
    // Even depth takes double marks and odd depth single: the outermost quote has 0 (double), the
    // next 1 (single), the one inside that 2 (double again). The depth comes from the incoming
    // chain, so this quote does not count itself.
    bool single = quote_depth(styles) % 2 == 1;
    // The weak spaces sit between the body and the marks, and are left out for HTML.
    if (!html) realized = sequence_from_contents({weak_zero_space(span), realized, weak_zero_space(span)});
    Content quoted = sequence_from_contents({show_text(single ? marks.single_open : marks.double_open, span), realized,
                                             show_text(single ? marks.single_close : marks.double_close, span)});
    // Sets 1, not the current depth plus one, because quote_depth sums the links; storing a
    // running total would count outer levels twice.
    realized = content_styled_with_property(std::move(quoted),
                                            show_property("global", "quote", "depth", ScriptValue(std::int64_t(1))));
  }
  ScriptValue attribution = show_field(quote, "attribution", styles);
  if (block) {
    if (html) {
      // A link to a URL as the attribution names the quotation's source.
      std::optional<Str> source_url;
      // Only a link element whose destination is a string gives a URL; other attributions leave
      // the blockquote without a `cite` attribute.
      if (const Content* c = attribution.get_if<Content>())
        if (const TableElementKind* link = table_element_kind("global", "link"); link && link->is(*c))
          if (const ScriptValue* dest = link->get(*c, "dest"); dest && dest->is<Str>()) source_url = dest->as<Str>();
      if (source_url) {
        Dictionary attrs;
        attrs.insert(Str("cite"), ScriptValue(*source_url));
        realized = show_element("html", "elem",
                                {{"tag", ScriptValue(Str("blockquote"))}, {"attrs", ScriptValue(std::move(attrs))},
                                 {"body", ScriptValue(realized)}},
                                span);
      } else {
        realized = show_element("html", "elem", {{"tag", ScriptValue(Str("blockquote"))}, {"body", ScriptValue(realized)}},
                                span);
      }
    } else {
      realized = show_element("global", "block", {{"body", ScriptValue(realized)}}, span);
    }
    if (!attribution.is<NoneValue>()) {
      // Content is used as it stands; another value, such as a label, becomes the key of a prose
      // citation.
      Content source = attribution.is<Content>()
                           ? attribution.as<Content>()
                           : show_element("global", "cite", {{"key", attribution}, {"form", ScriptValue(Str("prose"))}}, span);
      Content line = sequence_from_contents({show_text("\u2014", span), shared_space(span), source});
      if (html) {
        // In HTML the line follows the blockquote as a sibling, with no gap or alignment.
        realized = sequence_from_contents({realized, line});
      } else {
        Content gap = show_element("global", "v", {{"amount", show_em(0.9)}, {"weak", ScriptValue(true)}}, span);
        Content aligned = content_styled_with_property(
            show_element("global", "block", {{"body", ScriptValue(line)}}, span),
            show_property("global", "align", "alignment", alignment_to_value(Alignment::horizontal(HAlign::End))));
        realized = sequence_from_contents({realized, gap, aligned});
      }
    }
    // Padding comes last so that the attribution is indented together with the quoted block.
    if (!html) realized = show_element("global", "pad", {{"body", ScriptValue(realized)}}, span);
  } else if (attribution.is<Label>()) {
    // An inline quote shows its attribution only when it is a label, as a citation after the
    // closing mark.
    realized = sequence_from_contents({realized, shared_space(span), show_element("global", "cite", {{"key", attribution}}, span)});
  }
  return realized;
}

void install_quote_show() {
  // Repeated or concurrent calls register the capabilities just once.
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "quote", kShowRoutineCapability, &kQuoteShow);
    register_capability("global", "quote", kShowStylesCapability, &kQuoteStyles);
  });
}

}  // namespace setmark
