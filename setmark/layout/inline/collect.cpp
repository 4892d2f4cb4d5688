/*
 * Turns the realized children of a paragraph into one UTF-8 text, a list of segments that cover it
 * and a map from byte offsets back to source spans. `collect_inline` visits the children in order
 * and sends text through `push_text` and other things through `push_item`. Both grow the text and
 * the segments together, so the segment lengths add up to the size of the text. After a child is
 * handled, one span piece is pushed for the bytes it added, which keeps the pieces contiguous and
 * lets `SpanCursor` halve over them. The frames among the items get their link area, hiding and
 * baseline shift before they are stored.
 */
#include "layout/inline/collect.hpp"

#include <algorithm>
#include <cmath>

#include "layout/inline/text_settings.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/container.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/inline_item.hpp"
#include "library/layout/layout_callback.hpp"
#include "library/layout/tag_element.hpp"
#include "utils/memo_notes.hpp"
#include "library/text/linebreak_settings.hpp"
#include "library/text/smart_quotes.hpp"
#include "library/text/text_case.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

// Must agree with what `Collector::push_item` appends for the same item: one byte for a space,
// three for U+FFFC, none for a tag. If the two differ, the offsets of all later segments are
// shifted.
std::size_t item_text_len(const ParagraphItem& item) {
  switch (item.index()) {
    case 0: return std::get<ShapedRun>(item).text.size();
    case 1: case 2: return 1;
    case 3: return 3;
    case 4: return 0;
    default: return std::get<SkipItem>(item).text.size();
  }
}

// Fractional spacing, tags and skip markers count as zero here; a fraction is no length by itself.
AbsLength item_natural_width(const ParagraphItem& item) {
  switch (item.index()) {
    case 0: return std::get<ShapedRun>(item).width;
    case 1: return std::get<AbsSpacing>(item).amount;
    case 3: return frame_width(std::get<FrameItem>(item).frame);
    default: return Scalar(0.0);
  }
}

std::pair<Span, std::size_t> span_map_lookup(const TextSpanMap& spans, std::size_t offset) {
  return SpanCursor(spans).lookup(offset);
}

void span_map_push(TextSpanMap& spans, std::size_t len, Span span) {
  // A piece starts where the one before ends, so lengths 3, 1 and 5 get the starts 0, 3 and 4.
  const std::size_t start = spans.empty() ? 0 : spans.back().start + spans.back().len;
  spans.push_back({len, span, start});
}

std::pair<Span, std::size_t> SpanCursor::lookup_elsewhere(std::size_t offset) {
  const TextSpanMap& s = *spans_;
  // The start is compared first because the subtraction is unsigned. An empty piece holds no
  // offset.
  auto holds = [&](std::size_t i) { return i < s.size() && offset >= s[i].start && offset - s[i].start < s[i].len; };
  // The piece of the last hit does not hold it (`lookup` tried it).
  if (holds(index_ + 1)) {
    ++index_;
  } else {
    // The pieces follow each other: only the last one starting at or before the offset can hold it.
    auto after = std::upper_bound(s.begin(), s.end(), offset,
                                  [](std::size_t o, const SpanPiece& p) { return o < p.start; });
    // Pieces that share a start are empty except perhaps the last of them, and that is the one
    // `upper_bound` leads to. With pieces of 3, 0 and 5 bytes, offset 3 finds the third.
    if (after == s.begin()) return {Span::detached(), 0};
    const std::size_t i = std::size_t(after - s.begin()) - 1;
    // An offset past the end of the text lands here; `index_` keeps the last hit.
    if (!holds(i)) return {Span::detached(), 0};
    index_ = i;
  }
  return {s[index_].span, offset - s[index_].start};
}

bool same_chain(const StyleCascade& a, const StyleCascade& b) {
  return a.entries == b.entries && a.count == b.count && a.outer == b.outer;
}

namespace {

// The Unicode controls left-to-right isolate and pop directional isolate. The bidi algorithm
// treats what stands between them as one neutral object in the surrounding text.
constexpr std::string_view kLri = "\u2066", kPdi = "\u2069";

// Keeps the text and the segments in step. It does not touch the span map: whoever pushes must
// also add a piece for the bytes that were appended.
struct Collector {
  CollectedParagraph out;

  // Text under the same style chain as the segment before extends that segment: "ab", " " and "cd"
  // become one segment of 5 bytes. An item in between, even a tag without text, starts a new one.
  void push_text(std::string_view bytes, const StyleCascade& styles) {
    out.text += bytes;
    if (!out.segments.empty())
      if (auto* seg = std::get_if<TextSegment>(&out.segments.back()); seg && same_chain(seg->styles, styles)) {
        seg->len += bytes.size();
        return;
      }
    out.segments.emplace_back(TextSegment{bytes.size(), styles});
  }

  // Weak spacing directly after weak spacing merges into it and the larger amount wins: 3pt then
  // 5pt leaves one item of 5pt. The early return comes before the text grows, so one space byte
  // stands for both.
  void push_item(ParagraphItem item) {
    if (auto* s = std::get_if<AbsSpacing>(&item); s && s->weak && !out.segments.empty())
      if (auto* last = std::get_if<ParagraphItem>(&out.segments.back()))
        if (auto* prev = std::get_if<AbsSpacing>(last); prev && prev->weak) {
          prev->amount = scalar_max(prev->amount, s->amount);
          return;
        }
    switch (item.index()) {
      case 1: case 2: out.text += ' '; break;
      case 3: out.text += "\uFFFC"; break;
      case 5: out.text += std::get<SkipItem>(item).text; break;
      default: break;
    }
    // The move comes last because the switch still reads the item's own text.
    out.segments.emplace_back(std::move(item));
  }
};

const TableElementKind& kind(std::string_view owner, std::string_view name) {
  return layout_element_kind(owner, name);
}

u128 span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

// Steps back over characters that are not displayed, such as the direction controls
// `collect_inline` inserts, so that a quote is chosen by the visible character before it. Empty
// when there is none.
std::optional<char32_t> char_before_quote(std::string_view text) {
  std::size_t i = text.size();
  while (i > 0) {
    std::size_t len = 0;
    char32_t c = utf8_before(text, i, &len);
    if (!is_default_ignorable(c)) return c;
    i -= len;
  }
  return std::nullopt;
}

}  // namespace

// Tries a string first, then a location, then a dictionary that casts to a page position. Other
// values, among them the none that `LinkUnset` sets, give no destination.
std::optional<LinkDestination> link_dest_style(const StyleCascade& styles) {
  static const TableElementKind& link_k = kind("global", "link");
  static const std::optional<std::uint8_t> current = link_k.field("current");
  if (!current) return std::nullopt;
  const ScriptValue v = link_k.in_chain(*current, styles);
  if (v.is<Str>()) return LinkDestination(v.as<Str>());
  if (auto loc = location_of(v)) return LinkDestination(*loc);
  if (v.is<Dictionary>())
    if (auto pos = cast_position(v)) {
      const AbsLength size = text_size(styles);
      // Em parts are resolved against the text size: 10pt + 2em at 11pt is 32pt. If the em product
      // is not finite, only the absolute part counts.
      auto abs = [&](const Length& l) { return Scalar(std::isfinite(l.em.v * size.v) ? l.abs.v + l.em.v * size.v : l.abs.v); };
      return LinkDestination(LinkPosition{pos->page, AbsPoint{abs(pos->x), abs(pos->y)}});
    }
  return std::nullopt;
}

void frame_push_link_area(Frame& frame, const std::optional<LinkDestination>& dest) {
  if (dest) frame_push(frame, AbsPoint{Scalar(0.0), Scalar(0.0)}, LinkItem{*dest, frame.size});
}
void frame_push_link_area(Frame& frame, const StyleCascade& styles) { frame_push_link_area(frame, link_dest_style(styles)); }

LinkUnset::LinkUnset(const StyleCascade& styles) : dest(link_dest_style(styles)) {
  if (!dest) return;
  static const TableElementKind& link_k = kind("global", "link");
  // The dereference relies on the return above: a destination exists only if `link_dest_style`
  // found this field.
  static const std::uint8_t current = *link_k.field("current");
  unlink = styles_push_property(Styles{}, table_field_property(link_k, current, ScriptValue(NoneValue{})));
  inner = style_cascade_extend(styles, unlink);
}

Result<Frame> inline_box_styled(const Content& box, EngineContext& engine, Locator locator,
                                const StyleCascade& styles, Size region) {
  // A named local, since `body_styles` can return a reference to its `inner` that has to last
  // through the layout.
  LinkUnset link(styles);
  auto frame = layout_box(box, engine, std::move(locator), link.body_styles(styles), region);
  if (!frame) return frame;
  return styled_inline_frame(std::move(*frame), styles);
}

Frame styled_inline_frame(Frame frame, const StyleCascade& styles) {
  // The link goes in before the hiding and the shift so that both act on it too: a hidden frame
  // keeps no link area, and a shifted one takes it along.
  frame_push_link_area(frame, styles);
  if (style_hidden(styles)) frame_hide(frame);
  AbsLength shift = text_baseline(styles);
  if (!scalar_is_zero(shift)) frame_translate(frame, AbsPoint{Scalar(0.0), shift});
  return frame;
}

// The first failing child ends the collection, and what was gathered so far is dropped with the
// error.
Result<CollectedParagraph> collect_inline(std::span<const RealizedPair> children, EngineContext& engine,
                                          SplitLocator& locator, const ParagraphConfig& config, Size region) {
  TimedScope timed("collect");
  // Static locals, so the element kinds are looked up on the first call only.
  static const TableElementKind& text_k = kind("global", "text");
  static const TableElementKind& space_k = kind("none", "space");
  static const TableElementKind& linebreak_k = kind("global", "linebreak");
  static const TableElementKind& h_k = kind("global", "h");
  static const TableElementKind& smartquote_k = kind("global", "smartquote");
  static const TableElementKind& box_k = kind("global", "box");
  static const TableElementKind& inline_k = kind("none", "inline");
  static const TableElementKind& tag_k = kind("none", "tag");

  Collector c;
  c.out.segments.reserve(children.size() + 2);
  // One nesting state serves the whole paragraph, so quotes have to be met in text order.
  QuoteNesting quotes;
  // Each indent takes one space byte in the text and therefore needs its own detached piece of
  // length 1; without it the spans of all children would be off by one. Neither is weak, so
  // following weak spacing does not merge into them.
  if (!scalar_is_zero(config.first_line_indent)) {
    c.push_item(AbsSpacing{config.first_line_indent, false});
    span_map_push(c.out.spans, 1, Span::detached());
  }
  if (!scalar_is_zero(config.hanging_indent)) {
    c.push_item(AbsSpacing{Scalar(-config.hanging_indent.v), false});
    span_map_push(c.out.spans, 1, Span::detached());
  }

  for (const RealizedPair& pair : children) {
    if (!pair.content) continue;
    const Content& child = *pair.content;
    const StyleCascade& styles = pair.styles;
    const std::size_t before = c.out.text.size();
    if (space_k.is(child)) {
      c.push_text(" ", styles);
    } else if (text_k.is(child)) {
      const ScriptValue* value = text_k.get(child, "text");
      std::string_view raw = value && value->is<Str>() ? value->as<Str>().view() : std::string_view();
      // Checked before the text is joined to the rest, because `char_before_quote` later decodes
      // it backwards.
      if (!utf8_valid(raw)) return fail(child.span, "text is not valid UTF-8");
      std::string text;
      const Direction dir = text_dir(styles);
      const bool differs = (dir == Direction::Rtl) != (config.dir == Direction::Rtl);
      // Text that runs against the paragraph is wrapped in an embedding control and its
      // terminator, three bytes each: 4 bytes of right-to-left text become 10. The controls belong
      // to this child's span piece, so offsets inside the piece count them too.
      if (differs) text += dir == Direction::Rtl ? "\u202B" : "\u202A";
      if (auto upper = text_case_upper(styles))
        text += case_convert_str(*upper ? TextCase::Upper : TextCase::Lower, raw);
      else
        text += raw;
      if (differs) text += "\u202C";
      c.push_text(text, styles);
    } else if (h_k.is(child)) {
      const ScriptValue amount = element_field_in_chain(h_k, child, *h_k.field("amount"), styles);
      const Sizing spacing = value_as_sizing(amount);
      if (spacing && std::holds_alternative<Fraction>(*spacing)) {
        const Fraction fr = std::get<Fraction>(*spacing);
        if (fr.v.v != 0) c.push_item(FrSpacing{fr, nullptr});
      } else if (spacing) {
        const Relative& r = std::get<Relative>(*spacing);
        // A zero amount adds no item, so the texts on both sides can still share a segment.
        if (r.rel.v.v != 0 || r.abs.abs.v != 0 || r.abs.em.v != 0) {
          double ratio = r.rel.v.v * region.x.v;
          // In a region of infinite width the relative part counts as zero, also for 0% where the
          // product is NaN. With a width of 200pt, 50% + 10pt gives 110pt.
          if (!std::isfinite(ratio)) ratio = 0;
          const double amount_v = resolve_length(r.abs, styles).v + ratio;
          const bool weak = value_as_bool(element_field_in_chain(h_k, child, *h_k.field("weak"), styles));
          c.push_item(AbsSpacing{Scalar(std::isfinite(amount_v) ? amount_v : 0.0), weak});
        }
      }
    } else if (linebreak_k.is(child)) {
      // Both characters force a line break under UAX #14. Which of them stands in the text is the
      // only record kept here of whether the line is to be justified.
      c.push_text(linebreak_justify(child, styles) ? "\u2028" : "\n", styles);
    } else if (smartquote_k.is(child)) {
      auto flag = [&](std::string_view f) {
        return value_as_bool(element_field_in_chain(smartquote_k, child, *smartquote_k.field(f), styles));
      };
      const bool dbl = flag("double");
      if (flag("enabled")) {
        const std::optional<SmartQuoteDict> custom = smartquote_dict_from_value(
            element_field_in_chain(smartquote_k, child, *smartquote_k.field("quotes"), styles));
        SmartQuotes set = smart_quotes_for_lang(custom ? &*custom : nullptr, text_lang(styles), text_region(styles),
                                                flag("alternative"));
        std::string quote(smart_quote_text(quotes, char_before_quote(c.out.text), set, dbl));
        c.push_text(quote, styles);
      } else {
        // A straight quote leaves the nesting state alone.
        c.push_text(dbl ? "\"" : "'", styles);
      }
    } else if (inline_k.is(child)) {
      // Pushed even if no callback follows, so it is balanced by the closing mark below. It also
      // keeps weak spacing at the start of the pieces from merging with weak spacing outside.
      c.push_item(SkipItem{kLri});
      Locator loc = locator.next_key(span_key(child.span));
      const ScriptValue* body = inline_k.get(child, "body");
      const LayoutCallback* callback = body ? layout_callback_of(*body) : nullptr;
      // An equation notes itself where it reads the region's height.
      if (callback && callback->inline_routine()) {
        auto pieces = callback->inline_routine()(callback->element(), engine, loc, styles, region.x, region.y);
        if (!pieces) return std::unexpected(pieces.error());
        for (InlineItem& piece : *pieces) {
          if (auto* s = std::get_if<InlineSpacing>(&piece.value))
            c.push_item(AbsSpacing{s->amount, s->weak});
          else
            c.push_item(FrameItem{styled_inline_frame(std::move(std::get<Frame>(piece.value)), styles), styles});
        }
      }
      c.push_item(SkipItem{kPdi});
    } else if (box_k.is(child)) {
      // Sized in the region, now or once the line's room is known; a box of auto height is
      // as tall as its body at any height, and the body notes what it reads itself.
      Locator loc = locator.next_key(span_key(child.span));
      const Sizing width = box_width(child, styles);
      if ((width && std::holds_alternative<Fraction>(*width)) || box_reads_region_height(child, styles))
        memo_note(MemoNote::ReadsRegionHeight);
      if (width && std::holds_alternative<Fraction>(*width)) {
        // The width is a share of room not yet known, so the item carries what a later layout
        // needs. The locator is already taken, which keeps the keys in child order.
        c.push_item(FrSpacing{std::get<Fraction>(*width), std::make_shared<DeferredBox>(DeferredBox{child, loc, styles})});
      } else {
        auto frame = inline_box_styled(child, engine, loc, styles, region);
        if (!frame) return std::unexpected(frame.error());
        c.push_item(FrameItem{std::move(*frame), styles});
      }
    } else if (tag_k.is(child)) {
      if (const Tag* tag = tag_element_tag(child)) c.push_item(TagItem{*tag});
    } else {
      std::string name(content_element_data(child).name);
      if (engine.sink) emit_warning(*engine.sink, child.span, name + " may not occur inside of a paragraph and was ignored");
    }
    // Pushed even when the child added no bytes, as with a tag or merged weak spacing; lookups
    // pass over such empty pieces.
    span_map_push(c.out.spans, c.out.text.size() - before, child.span);
  }
  // A member of a local is not moved implicitly on return, so without `std::move` the text and
  // segments would be copied.
  return std::move(c.out);
}

}  // namespace setmark
