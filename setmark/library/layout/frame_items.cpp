/*
 * Compares, hashes and describes the shapes, link targets and tags that frames hold. The comparing
 * and hashing functions first look at which alternative a value holds and then read the fields of
 * that one alone. The hash functions append to a hasher the caller owns, so the order of their
 * writes is part of the result. The debug functions build text from the same values, sometimes
 * with less detail than the hash takes in.
 */
#include "library/layout/frame_items.hpp"

#include "library/foundations/content.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/repr.hpp"

namespace setmark {

namespace {

void write_point(Hasher128& h, AbsPoint p) {
  h.write_f64(p.x.v);
  h.write_f64(p.y.v);
}
std::string point_debug(AbsPoint p) { return "(" + fmt_abs_pt(p.x) + ", " + fmt_abs_pt(p.y) + ")"; }

}  // namespace

bool shape_eq(const Shape& a, const Shape& b) {
  // These tests come first because the later lines rely on them: equal indices make each std::get
  // on b valid, and equal presence allows *b.fill and *b.stroke to be read once a's are known to
  // be set.
  if (a.geometry.index() != b.geometry.index() || a.fill_rule != b.fill_rule ||
      a.fill.has_value() != b.fill.has_value() || a.stroke.has_value() != b.stroke.has_value())
    return false;
  if (a.fill && !paint_eq(*a.fill, *b.fill)) return false;
  if (a.stroke && !fixed_stroke_eq(*a.stroke, *b.stroke)) return false;
  if (auto* l = std::get_if<ShapeLine>(&a.geometry)) return l->to == std::get<ShapeLine>(b.geometry).to;
  if (auto* r = std::get_if<ShapeRect>(&a.geometry)) return r->size == std::get<ShapeRect>(b.geometry).size;
  // The last alternative is taken without a test; a further geometry kind needs its own branch
  // before this line, or std::get throws.
  return curve_path_eq(std::get<CurvePath>(a.geometry), std::get<CurvePath>(b.geometry));
}

// Takes in the same parts as shape_eq, namely geometry, fill, fill rule and stroke; a field added
// to one belongs in the other too, or shapes that differ could share a hash.
void hash_shape(const Shape& s, Hasher128& h) {
  // The index keeps kinds apart whose numbers agree: a line to (10, 20) and a rectangle of 10 by
  // 20 would otherwise write the same two values.
  h.write_kind(std::int64_t(s.geometry.index()));
  if (auto* l = std::get_if<ShapeLine>(&s.geometry)) {
    write_point(h, l->to);
  } else if (auto* r = std::get_if<ShapeRect>(&s.geometry)) {
    write_point(h, r->size);
  } else {
    const CurvePath& c = std::get<CurvePath>(s.geometry);
    h.write_length_prefix(c.segments.size());
    for (const CurveSegment& seg : c.segments) {
      h.write_kind(std::int64_t(seg.kind));
      // The kind written just before tells how many points follow: three for a cubic, none for a
      // close, one for any other segment.
      if (seg.kind == CurveSegment::Kind::Cubic) {
        write_point(h, seg.c1);
        write_point(h, seg.c2);
      }
      if (seg.kind != CurveSegment::Kind::Close) write_point(h, seg.to);
    }
  }
  h.write_presence(s.fill.has_value());
  if (s.fill) hash_paint(*s.fill, h);
  h.write_kind(std::int64_t(s.fill_rule));
  h.write_presence(s.stroke.has_value());
  if (s.stroke) hash_fixed_stroke(*s.stroke, h);
}

std::string shape_geometry_debug(const ShapeGeometry& g) {
  if (auto* l = std::get_if<ShapeLine>(&g)) return "Line" + point_debug(l->to);
  if (auto* r = std::get_if<ShapeRect>(&g)) return "Rect" + point_debug(r->size);
  return curve_path_debug(std::get<CurvePath>(g));
}

Size geometry_size(const ShapeGeometry& g) {
  if (auto* l = std::get_if<ShapeLine>(&g)) return Size{l->to.x, l->to.y};
  if (auto* r = std::get_if<ShapeRect>(&g)) return r->size;
  return curve_path_bbox_size(std::get<CurvePath>(g));
}

std::string shape_debug(const Shape& s) {
  std::string out = "Shape { geometry: " + shape_geometry_debug(s.geometry) + ", fill: ";
  out += s.fill ? "Some(" + debug_paint(*s.fill) + ")" : "None";
  out += s.fill_rule == FillRule::NonZero ? ", fill_rule: NonZero" : ", fill_rule: EvenOdd";
  out += ", stroke: " + (s.stroke ? "Some(" + fixed_stroke_struct_debug(*s.stroke) + ")" : std::string("None")) + " }";
  return out;
}

bool link_destination_eq(const LinkDestination& a, const LinkDestination& b) {
  // Past this line both hold the same alternative, so reading b by a's type cannot throw.
  if (a.index() != b.index()) return false;
  if (auto* u = std::get_if<Str>(&a)) return *u == std::get<Str>(b);
  if (auto* p = std::get_if<LinkPosition>(&a)) {
    const LinkPosition& q = std::get<LinkPosition>(b);
    return p->page == q.page && p->point == q.point;
  }
  return std::get<Location>(a) == std::get<Location>(b);
}

void hash_link_destination(const LinkDestination& d, Hasher128& h) {
  h.write_kind(std::int64_t(d.index()));
  if (auto* u = std::get_if<Str>(&d)) {
    h.write_str(u->view());
  } else if (auto* p = std::get_if<LinkPosition>(&d)) {
    h.write_u64(p->page);
    write_point(h, p->point);
  } else {
    h.write_u128(std::get<Location>(d).hash);
  }
}

std::string link_destination_debug(const LinkDestination& d) {
  if (auto* u = std::get_if<Str>(&d)) return "Url(" + std::string(u->view()) + ")";
  if (auto* p = std::get_if<LinkPosition>(&d))
    return "Position(page " + std::to_string(p->page) + " at " + point_debug(p->point) + ")";
  // The location itself is left out, so links to two different elements read alike here.
  return "Location";
}

// A start tag counts by its kind and element, and its key is not written. An end tag has an empty
// element, so its location and key stand for it instead.
void hash_tag(const Tag& t, Hasher128& h) {
  h.write_u64(std::uint64_t(t.kind));
  if (t.kind == Tag::Kind::Start) return hash_content(t.element, h, true);
  h.write_u128(t.location.hash);
  h.write_u128(t.key);
}

std::string tag_debug(const Tag& t) {
  if (t.kind == Tag::Kind::End) return "End";
  return "Start(" + std::string(content_element_data(t.element).name) + ")";
}

}  // namespace setmark
