// Stacks: children one after another along an axis, with spacing and fractions, over
// regions.
#include <cmath>

#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

u128 span_key(Span span) {
  Hasher128 h;
  h.write_u64(span.raw());
  return h.finish();
}

struct StackItem {
  enum class Kind { Abs, Fr, Frame } kind = Kind::Abs;
  AbsLength amount{0.0};
  Fraction fr{};
  Frame frame;
  Axes<AxisAlignment> align{};
};

struct StackLayouter {
  bool horizontal = false;
  bool reversed = false;
  RegionSequence regions;
  Axes<bool> expand;
  Size initial;
  AbsLength used_main{0.0}, used_cross{0.0};
  double fr_total = 0;
  std::vector<StackItem> items;
  std::vector<Frame> finished;
  Span span;
  const StyleCascade* styles = nullptr;

  AbsLength main(Size s) const { return horizontal ? s.x : s.y; }
  AbsLength cross(Size s) const { return horizontal ? s.y : s.x; }

  void add_spacing(const Spacing& spacing) {
    if (auto* f = std::get_if<Fraction>(&spacing)) {
      fr_total += f->v.v;
      items.push_back(StackItem{StackItem::Kind::Fr, Scalar(0.0), *f, {}, {}});
      return;
    }
    const Relative& r = std::get<Relative>(spacing);
    AbsLength base = horizontal ? regions.size.x : regions.full;
    AbsLength amount = scalar_add(scalar_add(r.abs.abs, resolve_em(r.abs.em.v, *styles)), ratio_of(r.rel, base));
    // Spacing takes no more than what is left, and nothing once children overflow the region
    // (never a negative amount, which would draw the next child over the last).
    amount = scalar_min(amount, scalar_max(main(regions.size), Scalar(0.0)));
    if (!horizontal) regions.size.y = scalar_sub(regions.size.y, amount);
    used_main = scalar_add(used_main, amount);
    items.push_back(StackItem{StackItem::Kind::Abs, amount, {}, {}, {}});
  }

  Result<void> finish_region() {
    Size size{expand.x ? initial.x : (horizontal ? used_main : used_cross),
              expand.y ? initial.y : (horizontal ? used_cross : used_main)};
    size = Size{scalar_min(size.x, initial.x), scalar_min(size.y, initial.y)};
    // Children that overflow the region still count along the stack: what holds it puts what
    // follows after them, and a float that holds it knows its real height.
    if (horizontal)
      size.x = scalar_max(size.x, used_main);
    else
      size.y = scalar_max(size.y, used_main);
    AbsLength remaining = scalar_sub(main(initial), used_main);
    if (fr_total > 0 && std::isfinite(main(initial).v)) {
      used_main = main(initial);
      (horizontal ? size.x : size.y) = main(initial);
    }
    if (!size_is_finite(size)) return fail(span, "stack spacing is infinite");
    Frame frame = frame_hard(size);
    AbsLength free = scalar_sub(main(size), used_main);
    AbsLength cursor{0.0};
    AxisAlignment ruler = reversed ? AxisAlignment::End : AxisAlignment::Start;
    for (StackItem& item : items) {
      if (item.kind == StackItem::Kind::Abs) {
        cursor = scalar_add(cursor, item.amount);
      } else if (item.kind == StackItem::Kind::Fr) {
        cursor = scalar_add(cursor, fraction_share(item.fr, Fraction{Scalar(fr_total)}, remaining));
      } else {
        AxisAlignment a = horizontal ? item.align.x : item.align.y;
        ruler = reversed ? std::min(ruler, a) : std::max(ruler, a);
        AbsLength extent = main(item.frame.size);
        double along = align_position(ruler, free.v) +
                       (reversed ? scalar_sub(scalar_sub(used_main, extent), cursor).v : cursor.v);
        AxisAlignment ca = horizontal ? item.align.y : item.align.x;
        double across = align_position(ca, scalar_sub(cross(size), cross(item.frame.size)).v);
        AbsPoint at = horizontal ? AbsPoint{Scalar(along), Scalar(across)} : AbsPoint{Scalar(across), Scalar(along)};
        frame_push_frame(frame, at, std::move(item.frame));
        cursor = scalar_add(cursor, extent);
      }
    }
    items.clear();
    // The next region.
    AbsLength height = regions.size.y;
    if (!regions.backlog.empty()) {
      height = regions.backlog.front();
      regions.backlog.erase(regions.backlog.begin());
    } else if (regions.last) {
      height = *regions.last;
    } else {
      height = initial.y;
    }
    regions.size.y = height;
    regions.full = height;
    initial = Size{regions.size.x, height};
    fr_total = 0;
    used_main = used_cross = Scalar(0.0);
    finished.push_back(std::move(frame));
    return {};
  }
};

Axes<AxisAlignment> child_alignment(const Content& child, const StyleCascade& styles) {
  static const TableElementKind& align = layout_element_kind("global", "align");
  Alignment a;
  if (align.is(child)) {
    a = align_alignment_in(child, styles);
  } else if (const StyledPayload* s = content_as_styled(child)) {
    StyleCascade inner = style_cascade_extend(styles, s->styles);
    a = style_alignment(inner);
  } else {
    a = style_alignment(styles);
  }
  return resolve_alignment_dir(a, text_dir(styles));
}

std::optional<Spacing> spacing_of(const ScriptValue& v) {
  if (v.is<NoneValue>()) return std::nullopt;
  if (const Fraction* f = v.get_if<Fraction>()) return Spacing(*f);
  return Spacing(value_as_relative(v));
}

}  // namespace

Result<LayoutFragment> layout_stack(const Content& element, EngineContext& engine, Locator locator,
                                    const StyleCascade& styles, const RegionSequence& regions) {
  TimedScope timing("layout_stack", element.span);
  const TableElementKind& k = layout_element_kind("global", "stack");
  static const TableElementKind& h_kind = layout_element_kind("global", "h");
  static const TableElementKind& v_kind = layout_element_kind("global", "v");
  auto dir = cast_direction(element_field_in_chain(k, element, 0, styles));
  Direction d = dir ? *dir : Direction::Ttb;
  StackLayouter s;
  s.horizontal = d == Direction::Ltr || d == Direction::Rtl;
  s.reversed = d == Direction::Rtl || d == Direction::Btt;
  s.regions = regions;
  s.expand = regions.expand;
  (s.horizontal ? s.regions.expand.x : s.regions.expand.y) = false;
  s.initial = regions.size;
  s.span = element.span;
  s.styles = &styles;
  SplitLocator split = locator_new(locator);
  std::optional<Spacing> spacing = spacing_of(element_field_in_chain(k, element, 1, styles));
  bool pending = false;

  const ScriptValue* own = k.get(element, "children");
  ScriptValue children = own ? *own : ScriptValue(Array{});
  if (const Array* list = children.get_if<Array>()) {
    for (const ScriptValue& child : *list) {
      const Content* c = child.get_if<Content>();
      if (!c) {
        s.add_spacing(*spacing_of(child));
        pending = false;
        continue;
      }
      const TableElementKind* spacer = s.horizontal ? &h_kind : &v_kind;
      if (spacer->is(*c)) {
        s.add_spacing(*spacing_of(*spacer->get(*c, "amount")));
        pending = false;
        continue;
      }
      if (pending && spacing) s.add_spacing(*spacing);
      if (regions_current_full(s.regions)) {
        auto r = s.finish_region();
        if (!r) return std::unexpected(std::move(r.error()));
      }
      Axes<AxisAlignment> align = child_alignment(*c, styles);
      Locator child_locator = split.next_key(span_key(c->span));
      auto fragment = shapes_flow_entry()(engine, *c, std::move(child_locator), styles, s.regions);
      if (!fragment) return std::unexpected(std::move(fragment.error()));
      for (std::size_t i = 0; i < fragment->frames.size(); ++i) {
        Frame& f = fragment->frames[i];
        if (!s.horizontal) s.regions.size.y = scalar_sub(s.regions.size.y, f.size.y);
        s.used_main = scalar_add(s.used_main, s.main(f.size));
        s.used_cross = scalar_max(s.used_cross, s.cross(f.size));
        s.items.push_back(StackItem{StackItem::Kind::Frame, Scalar(0.0), {}, std::move(f), align});
        if (i + 1 < fragment->frames.size()) {
          auto r = s.finish_region();
          if (!r) return std::unexpected(std::move(r.error()));
        }
      }
      pending = true;
    }
  }
  auto r = s.finish_region();
  if (!r) return std::unexpected(std::move(r.error()));
  return LayoutFragment{std::move(s.finished)};
}

}  // namespace setmark
