// The SVG tree to the drawing tree: styles resolved (presentation attributes, the style
// sheet, style attributes, inheritance), references followed within the document, shapes
// turned into paths, viewports into transforms and clips.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "layout/svg/svg.hpp"
#include "layout/svg/svg_build.hpp"
#include "layout/svg/svg_parts.hpp"
#include "library/visualize/image_format.hpp"
#include "library/visualize/raster_decode.hpp"
#include "library/visualize/raster_info.hpp"

namespace setmark::svg {

namespace {

// Turns a parsed XML tree into a tree of drawing groups in one recursive walk. A first pass over
// the document collects ids and style rules, so that references and selectors work regardless of
// order. Each drawn element then has its declarations gathered, its style derived from its
// parent's, its content built, and its transform, opacity, clip and mask wrapped around the
// result. Stacks of viewports and of references being expanded follow the recursion, so each push
// needs its pop on every way out. Counters for depth and visited elements bound what references
// can multiply.
constexpr std::size_t kMaxUseDepth = 32;
constexpr double kMaxPatternTiles = 4096;
constexpr std::size_t kMaxDepth = 1024;
constexpr std::size_t kMaxVisits = 1u << 18;
constexpr double kKappa = 0.5522847498307936;  // quarter circle as a cubic

// A parsed fill or stroke that is not yet a colour: currentColor and references wait until the
// element's style is known. For a reference, an empty url means it pointed outside the document.
struct PaintSpec {
  enum class Kind : std::uint8_t { None, Color, Current, Url };
  Kind kind = Kind::None;
  Rgba color;
  std::string url;
  Kind fallback = Kind::None;  // for a reference that cannot be used
  Rgba fallback_color;
};

// The properties a child takes over from its parent, preset to their initial values. Opacity,
// display, clip-path and mask are not inherited and so are missing here; they are read from the
// element's own declarations instead.
struct Style {
  PaintSpec fill = [] {
    PaintSpec p;
    p.kind = PaintSpec::Kind::Color;  // black
    return p;
  }();
  PaintSpec stroke;
  double fill_opacity = 1, stroke_opacity = 1;
  Rule fill_rule = Rule::NonZero;
  Rule clip_rule = Rule::NonZero;
  double stroke_width = 1;
  Cap cap = Cap::Butt;
  Join join = Join::Miter;
  double miter_limit = 4;
  std::vector<double> dashes;
  double dash_offset = 0;
  Rgba color;
  bool visible = true;
  double font_size = 16;
  // Text uses 12 instead of the initial 16 as long as no element on the way down has set a size,
  // so the fact has to be carried along with the value.
  bool font_size_set = false;
  std::vector<std::string> families;
  std::uint16_t weight = 400;
  // 0 is normal, 1 italic and 2 oblique.
  std::uint8_t font_style = 0;
  std::uint16_t stretch = 1000;
  // 0 anchors the text at its start, 1 at its middle and 2 at its end.
  std::uint8_t anchor = 0;
  double letter_spacing = 0, word_spacing = 0;
};

// The declared properties of one element, later entries winning.
struct Declared {
  // Filled from weakest to strongest source and searched from the back, so a stronger declaration
  // hides a weaker one without removing it.
  std::vector<std::pair<std::string, std::string>> list;
  const std::string* get(std::string_view name) const {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->first == name) return &it->second;
    return nullptr;
  }
};

// The attributes that count as style declarations. A property missing here still works in a style
// sheet or style attribute, but is ignored when written as an attribute of its own.
constexpr std::string_view kPresentation[] = {
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity", "stroke-linecap",
    "stroke-linejoin", "stroke-miterlimit", "stroke-dasharray", "stroke-dashoffset", "opacity", "color",
    "display", "visibility", "clip-path", "clip-rule", "mask", "stop-color", "stop-opacity", "font-size",
    "font-family", "font-weight", "font-style", "font-stretch", "text-anchor", "letter-spacing", "word-spacing",
    "mask-type",
};

// A font-family list: names unquoted and trimmed, in order.
std::vector<std::string> family_list(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // The bound includes the size itself so that an empty text or a trailing comma yields one last
  // empty name, which is dropped; i then passes the size and ends the loop.
  while (i <= text.size()) {
    std::size_t j = text.find(',', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view name = trim(text.substr(i, j - i));
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
      name = name.substr(1, name.size() - 2);
    if (!name.empty()) out.emplace_back(name);
    i = j + 1;
  }
  return out;
}

// The nine stretch keywords in thousandths.
std::optional<std::uint16_t> stretch_value(std::string_view v) {
  // Only keywords are known; for anything else the caller keeps the inherited stretch.
  constexpr std::pair<std::string_view, std::uint16_t> kSteps[] = {
      {"ultra-condensed", 500}, {"extra-condensed", 625}, {"condensed", 750}, {"semi-condensed", 875},
      {"normal", 1000}, {"semi-expanded", 1125}, {"expanded", 1250}, {"extra-expanded", 1500},
      {"ultra-expanded", 2000}};
  for (const auto& [name, value] : kSteps)
    if (v == name) return value;
  return std::nullopt;
}

// The pointer leads into the node itself, so it stays good only while the tree is alive and
// unchanged.
const std::string* attr(const XmlNode& n, std::string_view name) {
  for (const auto& [k, v] : n.attributes)
    if (k == name) return &v;
  return nullptr;
}

// Reads a number or percentage into 0 to 1: "50%" gives 0.5 and "3" gives 1. Text that does not
// start with a number counts as fully opaque.
double opacity_value(std::string_view s) {
  std::string_view t = trim(s);
  Scanner sc{t};
  auto v = sc.number();
  if (!v) return 1;
  double x = *v;
  if (sc.i < t.size() && t[sc.i] == '%') x /= 100;
  return std::clamp(x, 0.0, 1.0);
}

// Callers have three results to tell apart: none when the text is no url() at all, an empty string
// when it refers outside the document, and otherwise the id without its hash. "url(#a) red" gives
// "a".
std::optional<std::string> url_id(std::string_view s) {
  s = trim(s);
  if (!s.starts_with("url(")) return std::nullopt;
  std::size_t close = s.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inner = trim(s.substr(4, close - 4));
  if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'')) inner = inner.substr(1, inner.size() - 2);
  if (!inner.starts_with('#')) return std::string();  // outside the document: never followed
  return std::string(inner.substr(1));
}

// An empty result means the text was not understood, and the caller then keeps the inherited
// paint. That differs from "none", which yields a paint of kind None and overrides the parent's.
std::optional<PaintSpec> parse_paint(std::string_view text) {
  std::string_view s = trim(text);
  PaintSpec p;
  if (s == "none") return p;
  if (s == "currentColor" || s == "currentcolor") return p.kind = PaintSpec::Kind::Current, p;
  if (auto id = url_id(s)) {
    p.kind = PaintSpec::Kind::Url;
    p.url = *id;
    // The closing bracket is certain to be there, because url_id has already found it. What
    // follows it is the paint to use if the reference fails.
    std::string_view rest = trim(s.substr(s.find(')') + 1));
    if (rest == "none") p.fallback = PaintSpec::Kind::None;
    else if (rest == "currentColor" || rest == "currentcolor") p.fallback = PaintSpec::Kind::Current;
    else if (auto c = parse_color(rest)) p.fallback = PaintSpec::Kind::Color, p.fallback_color = *c;
    return p;
  }
  if (auto c = parse_color(s)) return p.kind = PaintSpec::Kind::Color, p.color = *c, p;
  return std::nullopt;
}

// The mean colour of stops over [0, 1], each stop's colour held up to the next.
Rgba mean_of_stops(const std::vector<std::pair<double, Rgba>>& stops) {
  // The list must not be empty. A single stop is returned as it is, wherever its offset lies.
  if (stops.size() == 1) return stops[0].second;
  double acc[4] = {0, 0, 0, 0};
  auto add = [&](const Rgba& c, double w) {
    // Premultiplied, so transparent stops do not tint.
    acc[0] += c.r * c.a * w, acc[1] += c.g * c.a * w, acc[2] += c.b * c.a * w, acc[3] += c.a * w;
  };
  // The first colour also fills the range before its offset, and the last colour the range after
  // its own, so all weights add up to 1.
  add(stops.front().second, stops.front().first);
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    // A linear ramp averages to the midpoint of its ends, so each end takes half of the interval.
    // With stops at 0.2 and 0.6 the first weighs 0.2 + 0.2 = 0.4 and the second 0.2 + 0.4 = 0.6.
    double w = stops[i + 1].first - stops[i].first;
    add(stops[i].second, w / 2);
    add(stops[i + 1].second, w / 2);
  }
  add(stops.back().second, 1 - stops.back().first);
  // With no alpha at all there is nothing to divide the premultiplied sums by.
  if (acc[3] <= 0) return Rgba{0, 0, 0, 0};
  return Rgba{float(acc[0] / acc[3]), float(acc[1] / acc[3]), float(acc[2] / acc[3]), float(std::min(1.0, acc[3]))};
}

// Rounded corners need both radii above zero. The radii are not limited here: a caller must keep
// them within half of each side, as shape_path does, or the straight edges would run backwards.
PathData rect_path(double x, double y, double w, double h, double rx = 0, double ry = 0) {
  PathData p;
  auto& s = p.segments;
  using K = Segment::Kind;
  if (rx <= 0 || ry <= 0) {
    s = {{K::Move, {}, {}, {x, y}}, {K::Line, {}, {}, {x + w, y}}, {K::Line, {}, {}, {x + w, y + h}},
         {K::Line, {}, {}, {x, y + h}}, {K::Close, {}, {}, {x, y}}};
    return p;
  }
  double kx = rx * kKappa, ky = ry * kKappa;
  // The outline starts after the top left corner and goes along the top edge first, one line and
  // one quarter curve per side. Close repeats the starting point.
  s.push_back({K::Move, {}, {}, {x + rx, y}});
  s.push_back({K::Line, {}, {}, {x + w - rx, y}});
  s.push_back({K::Cubic, {x + w - rx + kx, y}, {x + w, y + ry - ky}, {x + w, y + ry}});
  s.push_back({K::Line, {}, {}, {x + w, y + h - ry}});
  s.push_back({K::Cubic, {x + w, y + h - ry + ky}, {x + w - rx + kx, y + h}, {x + w - rx, y + h}});
  s.push_back({K::Line, {}, {}, {x + rx, y + h}});
  s.push_back({K::Cubic, {x + rx - kx, y + h}, {x, y + h - ry + ky}, {x, y + h - ry}});
  s.push_back({K::Line, {}, {}, {x, y + ry}});
  s.push_back({K::Cubic, {x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y}});
  s.push_back({K::Close, {}, {}, {x + rx, y}});
  return p;
}

// Four cubics, one per quarter, starting at the rightmost point and going towards larger y first.
// The control points lie kKappa times the radius away from the quarter's ends along the tangents.
PathData ellipse_path(double cx, double cy, double rx, double ry) {
  PathData p;
  using K = Segment::Kind;
  double kx = rx * kKappa, ky = ry * kKappa;
  auto& s = p.segments;
  s.push_back({K::Move, {}, {}, {cx + rx, cy}});
  s.push_back({K::Cubic, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}});
  s.push_back({K::Cubic, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}});
  s.push_back({K::Cubic, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}});
  s.push_back({K::Cubic, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}});
  s.push_back({K::Close, {}, {}, {cx + rx, cy}});
  return p;
}

// Counts the group itself and everything below it. An image or text node has an empty group beside
// it and therefore also counts as 1. pattern_fill uses the sum to price a copy of a tile.
std::size_t node_count(const DrawGroup& g) {
  std::size_t n = 1;
  for (const auto& c : g.children) n += c.path ? 1 : node_count(c.group);
  return n;
}

// Widens b to take in o. An empty o changes nothing, so content without extent does not pull the
// box towards the origin.
void append_bounds(std::optional<std::array<double, 4>>& b, const std::optional<std::array<double, 4>>& o) {
  if (!o) return;
  if (!b) b = o;
  else *b = {std::min((*b)[0], (*o)[0]), std::min((*b)[1], (*o)[1]), std::max((*b)[2], (*o)[2]), std::max((*b)[3], (*o)[3])};
}

}  // namespace

// The group's own transform applies first and the surrounding one after it. Clips and masks are
// not looked at, so the box is that of the content before any cutting.
std::optional<std::array<double, 4>> group_bounds(const DrawGroup& g, const Matrix& m, bool strokes) {
  return nodes_bounds(g.children, matrix_then(g.transform, m), strokes);
}

// The box of the nodes after `here`, or none if nothing has an extent. Text nodes add nothing,
// because their geometry is not known at this stage.
std::optional<std::array<double, 4>> nodes_bounds(const std::vector<DrawNode>& nodes, const Matrix& here, bool strokes) {
  std::optional<std::array<double, 4>> b;
  for (const auto& c : nodes) {
    if (c.path) {
      auto e = path_extent(path_transformed(c.path->path, here));
      if (e && strokes && c.path->stroke) {
        // As far as a miter tip or a square cap may reach, through the largest scale.
        const StrokeStyle& st = *c.path->stroke;
        // An upper bound, not the exact outline: a width of 2 with miter joins and a limit of 4
        // reaches 2 / 2 * 4 = 4 to each side, even where the path has no corner.
        double reach = st.width / 2 *
                       std::max({1.0, st.join == Join::Miter ? st.miter_limit : 1.0, st.cap == Cap::Square ? std::sqrt(2.0) : 1.0});
        // The two lengths are what the matrix makes of a unit step along x and along y. The larger
        // one is used on all four sides, so an uneven scale overstates one direction rather than
        // cutting the stroke.
        reach *= std::max(std::hypot(here.a, here.b), std::hypot(here.c, here.d));
        *e = {(*e)[0] - reach, (*e)[1] - reach, (*e)[2] + reach, (*e)[3] + reach};
      }
      append_bounds(b, e);
    } else if (c.image) {
      append_bounds(b, path_extent(path_transformed(rect_path(c.image->x, c.image->y, c.image->width, c.image->height), here)));
    } else {
      append_bounds(b, group_bounds(c.group, here, strokes));
    }
  }
  return b;
}

namespace {

// The size that relative lengths refer to. The diagonal serves lengths that belong to neither
// axis, such as a radius or a stroke width: 100 by 100 gives 100, and 30 by 40 gives about 35.4.
struct Viewport {
  double w = 100, h = 100;
  double diagonal() const { return std::sqrt((w * w + h * h) / 2); }
};

// Holds pointers into the XML tree, which must outlive it. The constructor indexes the whole
// document, then build walks it; the document's failure flag is to be checked after that walk.
class Builder {
 public:
  Builder(const XmlNode& root, std::size_t& elements) : elements_(elements) {
    index(root);
  }

  // The root is handled here and not by element(), so its viewport, view box transform and opacity
  // have to be set up by hand. The viewport must be pushed before inherit runs, since relative
  // stroke widths and spacings already read it.
  Drawing build(const XmlNode& svg, Viewport size) {
    Drawing d;
    d.width = size.w, d.height = size.h;
    viewports_.push_back(size);
    Style style;
    Declared decl = declared(svg);
    style = inherit(style, decl);
    DrawGroup content;
    content.transform = viewbox_transform(svg, 0, 0, size.w, size.h);
    if (auto v = decl.get("opacity")) content.opacity = opacity_value(*v);
    children(svg, style, content);
    d.root.children.push_back(DrawNode{std::nullopt, std::move(content), {}, {}});
    d.unknown_image = unknown_image_;
    return d;
  }

 private:
  // The caller's counter, filled during construction so that a document with too many elements can
  // be refused before anything is built.
  std::size_t& elements_;
  std::unordered_map<std::string, const XmlNode*> ids_;
  std::vector<CssRule> rules_;
  std::vector<Viewport> viewports_;
  // Clip paths, masks and patterns enter themselves here as well while their content is built, so
  // a cycle that mixes different kinds of reference is still found.
  std::vector<const XmlNode*> active_;  // elements being expanded by use, against cycles
  // depth_ follows the current nesting and falls again on return, while visits_ only grows over
  // the whole walk.
  std::size_t depth_ = 0, visits_ = 0;

 public:
  // Set when the document cannot be drawn within the caps.
  mutable std::optional<std::string> failure_;
  // Set when an image element embeds data of no kind we know.
  mutable bool unknown_image_ = false;

 private:

  // Visits elements and the document node only; other kinds have no ids or children of interest.
  // This runs before any drawing, so a reference may point to something further down.
  void index(const XmlNode& n) {
    if (n.kind != XmlNode::Kind::Element && n.kind != XmlNode::Kind::Document) {
      return;
    }
    if (n.kind == XmlNode::Kind::Element) {
      ++elements_;
      // With a repeated id the first element in document order keeps it.
      if (auto id = attr(n, "id")) ids_.try_emplace(*id, &n);
      // The text may be split over several nodes, so it is joined before it is parsed.
      if (n.name == "style") {
        std::string text;
        for (const auto& c : n.children)
          if (c.kind == XmlNode::Kind::Text) text += c.text;
        parse_style_sheet(text, rules_);
      }
    }
    for (const auto& c : n.children) index(c);
  }

  const XmlNode* lookup(const std::string& id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }

  // A plain href wins over xlink:href when an element has both.
  static const std::string* href_attr(const XmlNode& n) {
    const std::string* h = attr(n, "href");
    return h ? h : attr(n, "xlink:href");
  }

  // Returns the referenced element, or null for a missing attribute, an unknown id or a target
  // that is not a fragment of this document. Callers still have to check that the element is of a
  // kind they can use.
  const XmlNode* href(const XmlNode& n) const {
    const std::string* h = href_attr(n);
    if (!h) return nullptr;
    std::string_view v = trim(*h);
    if (!v.starts_with('#')) return nullptr;  // files and URLs are never followed
    return lookup(std::string(v.substr(1)));
  }

  // Collects declarations in rising strength: presentation attributes, then matching sheet rules,
  // then the style attribute. For a fill given in all three places, the one in the style attribute
  // is found first by get.
  Declared declared(const XmlNode& n) const {
    Declared d;
    for (const auto& [k, v] : n.attributes)
      if (std::find(std::begin(kPresentation), std::end(kPresentation), k) != std::end(kPresentation))
        d.list.emplace_back(k, v);
    if (!rules_.empty()) {
      std::vector<const CssRule*> hits;
      const std::string* id = attr(n, "id");
      const std::string* cls = attr(n, "class");
      for (const auto& r : rules_) {
        // An empty part of a selector matches anything; the parts that are given must all match.
        if (!r.type.empty() && r.type != n.name) continue;
        if (!r.id.empty() && (!id || *id != r.id)) continue;
        if (!r.cls.empty()) {
          if (!cls) continue;
          bool found = false;
          std::string_view all = *cls;
          // The class attribute is a list divided by white space, so class="a b" matches a rule
          // for b, but class="ab" does not.
          std::size_t i = 0;
          while (i < all.size() && !found) {
            while (i < all.size() && std::isspace(static_cast<unsigned char>(all[i]))) ++i;
            std::size_t j = i;
            while (j < all.size() && !std::isspace(static_cast<unsigned char>(all[j]))) ++j;
            found = all.substr(i, j - i) == r.cls;
            i = j;
          }
          if (!found) continue;
        }
        hits.push_back(&r);
      }
      // Weaker rules go first and, at equal specificity, earlier ones, because the last entry of
      // the list is the one that wins.
      std::stable_sort(hits.begin(), hits.end(), [](const CssRule* a, const CssRule* b) {
        return a->specificity != b->specificity ? a->specificity < b->specificity : a->order < b->order;
      });
      for (const CssRule* r : hits)
        for (const auto& kv : r->declarations) d.list.push_back(kv);
    }
    if (auto s = attr(n, "style"))
      for (auto& kv : parse_declarations(*s)) d.list.push_back(std::move(kv));
    return d;
  }

  const Viewport& viewport() const { return viewports_.back(); }

  // The axis chooses the reference for relative lengths: 0 is the viewport's width, 1 its height
  // and anything else its diagonal. A missing and an unreadable attribute both give the fallback,
  // so a caller can pass -1 to detect either.
  double length_attr(const XmlNode& n, std::string_view name, int axis, double fallback, double font_size = 16) const {
    const std::string* v = attr(n, name);
    if (!v) return fallback;
    double ref = axis == 0 ? viewport().w : axis == 1 ? viewport().h : viewport().diagonal();
    return parse_length(*v, ref, font_size).value_or(fallback);
  }

  // Starts from a copy of the parent's style and overwrites what the element declares. For most
  // lengths, numbers and colours an unreadable value leaves the inherited one in place, whereas
  // keyword properties such as stroke-linecap fall back to their initial keyword.
  Style inherit(const Style& parent, const Declared& d) const {
    Style s = parent;
    auto get = [&](std::string_view name) -> const std::string* {
      const std::string* v = d.get(name);
      // The word "inherit" is treated as if nothing had been declared, which leaves the copied
      // parent value.
      return v && trim(*v) != "inherit" ? v : nullptr;
    };
    // This must come first: it is measured against the parent's size, while the lengths further
    // down are measured against the new size in s.
    if (auto v = get("font-size"))
      if (auto l = parse_length(*v, parent.font_size, parent.font_size); l && *l >= 0) s.font_size = *l, s.font_size_set = true;
    if (auto v = get("font-family")) s.families = family_list(*v);
    // The relative keywords step by 300 from the parent and stay within 100 to 900: bolder turns
    // 400 into 700, and lighter turns it into 100. Other text must be a number, which is clamped
    // to the same range.
    if (auto v = get("font-weight")) {
      std::string_view t = trim(*v);
      if (t == "normal") s.weight = 400;
      else if (t == "bold") s.weight = 700;
      else if (t == "bolder") s.weight = std::uint16_t(std::min(900, parent.weight + 300));
      else if (t == "lighter") s.weight = std::uint16_t(std::max(100, parent.weight - 300));
      else if (auto n = Scanner{t}.number()) s.weight = std::uint16_t(std::clamp(*n, 100.0, 900.0));
    }
    if (auto v = get("font-style")) {
      std::string_view t = trim(*v);
      s.font_style = t == "italic" ? 1 : t == "oblique" ? 2 : 0;
    }
    if (auto v = get("font-stretch"))
      if (auto st = stretch_value(trim(*v))) s.stretch = *st;
    if (auto v = get("text-anchor")) {
      std::string_view t = trim(*v);
      s.anchor = t == "middle" ? 1 : t == "end" ? 2 : 0;
    }
    auto spacing = [&](std::string_view name, double& to) {
      if (auto v = get(name)) {
        if (trim(*v) == "normal") to = 0;
        else if (auto l = parse_length(*v, viewport().diagonal(), s.font_size)) to = *l;
      }
    };
    spacing("letter-spacing", s.letter_spacing);
    spacing("word-spacing", s.word_spacing);
    if (auto v = get("color"))
      if (auto c = parse_color(*v)) s.color = *c;
    if (auto v = get("fill"))
      if (auto p = parse_paint(*v)) s.fill = *p;
    if (auto v = get("stroke"))
      if (auto p = parse_paint(*v)) s.stroke = *p;
    if (auto v = get("fill-opacity")) s.fill_opacity = opacity_value(*v);
    if (auto v = get("stroke-opacity")) s.stroke_opacity = opacity_value(*v);
    if (auto v = get("fill-rule")) s.fill_rule = trim(*v) == "evenodd" ? Rule::EvenOdd : Rule::NonZero;
    if (auto v = get("clip-rule")) s.clip_rule = trim(*v) == "evenodd" ? Rule::EvenOdd : Rule::NonZero;
    if (auto v = get("stroke-width"))
      if (auto l = parse_length(*v, viewport().diagonal(), s.font_size); l && *l >= 0) s.stroke_width = *l;
    if (auto v = get("stroke-linecap")) {
      std::string_view t = trim(*v);
      s.cap = t == "round" ? Cap::Round : t == "square" ? Cap::Square : Cap::Butt;
    }
    if (auto v = get("stroke-linejoin")) {
      std::string_view t = trim(*v);
      s.join = t == "round" ? Join::Round : t == "bevel" ? Join::Bevel : Join::Miter;
    }
    if (auto v = get("stroke-miterlimit")) {
      Scanner sc{*v};
      if (auto m = sc.number(); m && *m >= 1) s.miter_limit = *m;
    }
    // A new list replaces the inherited one even when it turns out unusable, so a bad value gives
    // a solid line and not the parent's dashes.
    if (auto v = get("stroke-dasharray")) {
      s.dashes.clear();
      if (trim(*v) != "none") {
        std::string text = *v;
        std::replace(text.begin(), text.end(), ',', ' ');
        std::size_t i = 0;
        bool ok = true;
        while (i < text.size() && ok) {
          while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
          if (i >= text.size()) break;
          std::size_t j = text.find(' ', i);
          if (j == std::string::npos) j = text.size();
          auto l = parse_length(std::string_view(text).substr(i, j - i), viewport().diagonal(), s.font_size);
          if (!l || *l < 0) ok = false;
          else s.dashes.push_back(*l);
          i = j;
        }
        // A list of zeros has no length to repeat, so it means a solid line, as does a negative or
        // unreadable entry.
        double sum = 0;
        for (double x : s.dashes) sum += x;
        if (!ok || sum <= 0) s.dashes.clear();
        else if (s.dashes.size() % 2) {
          // An odd list is repeated once so that dashes and gaps alternate evenly: 5 3 2 becomes 5
          // 3 2 5 3 2. The count is taken before the loop because the vector grows inside it.
          std::size_t n = s.dashes.size();
          for (std::size_t k = 0; k < n; ++k) s.dashes.push_back(s.dashes[k]);
        }
      }
    }
    if (auto v = get("stroke-dashoffset"))
      if (auto l = parse_length(*v, viewport().diagonal(), s.font_size)) s.dash_offset = *l;
    // Unlike display, this is inherited and can be undone: a visible child of a hidden group is
    // still drawn. That is why it is kept in the style and tested for each shape.
    if (auto v = get("visibility")) {
      std::string_view t = trim(*v);
      s.visible = t != "hidden" && t != "collapse";
    }
    return s;
  }

  // The stops of a gradient, following its href chain for stops it lacks.
  std::vector<std::pair<double, Rgba>> gradient_stops(const XmlNode& g, int depth = 0) const {
    // Own stops, if there are any, win over those of the referenced gradient; the two sets are
    // never merged. The depth limit also ends a chain that refers back to itself.
    std::vector<std::pair<double, Rgba>> stops;
    double last = 0;
    for (const auto& c : g.children) {
      if (c.kind != XmlNode::Kind::Element || c.name != "stop") continue;
      Declared d = declared(c);
      double off = 0;
      if (auto v = attr(c, "offset")) {
        std::string_view t = trim(*v);
        Scanner sc{t};
        if (auto n = sc.number()) off = sc.i < t.size() && t[sc.i] == '%' ? *n / 100 : *n;
      }
      off = std::clamp(off, 0.0, 1.0);
      // Offsets may not go back: 0.5 followed by 0.3 is read as 0.5 and 0.5, which makes a hard
      // edge. mean_of_stops relies on this order, since a falling offset would give a negative
      // weight.
      off = std::max(off, last);
      last = off;
      Rgba color{0, 0, 0, 1};
      if (auto v = d.get("stop-color")) {
        if (trim(*v) == "currentColor") color = Rgba{};
        else if (auto col = parse_color(*v)) color = *col;
      }
      // Multiplied in, so an alpha that the colour already has is kept.
      if (auto v = d.get("stop-opacity")) color.a *= float(opacity_value(*v));
      stops.emplace_back(off, color);
    }
    if (stops.empty() && depth < 8)
      if (const XmlNode* next = href(g); next && next != &g) return gradient_stops(*next, depth + 1);
    return stops;
  }

  // An attribute of a gradient or of the gradients its href chain names.
  const std::string* gradient_attr(const XmlNode& g, std::string_view name) const {
    // The nearest gradient that has the attribute decides. At most eight are looked at, which also
    // stops a cycle, and a link to anything but a gradient ends the chain.
    const XmlNode* at = &g;
    for (int depth = 0; at && depth < 8; ++depth) {
      if (const std::string* v = attr(*at, name)) return v;
      const XmlNode* next = href(*at);
      at = next && next != at && (next->name == "linearGradient" || next->name == "radialGradient") ? next : nullptr;
    }
    return nullptr;
  }

  // The gradient that paints `outline`, its stops' alpha times `opacity`; none when it
  // paints nothing (no stops, or an empty box for box units).
  std::optional<GradientPaint> gradient_paint(const XmlNode& g, const PathData& outline, double opacity) const {
    GradientPaint out;
    out.kind = g.name == "radialGradient" ? GradientPaint::Kind::Radial : GradientPaint::Kind::Linear;
    out.stops = gradient_stops(g);
    if (out.stops.empty()) return std::nullopt;
    // The opacity goes into the stops themselves, so whoever paints the gradient needs no separate
    // factor.
    for (auto& [o, c] : out.stops) c.a *= float(opacity);
    const std::string* units = gradient_attr(g, "gradientUnits");
    bool box = !units || trim(*units) != "userSpaceOnUse";
    if (box) {
      // Box units need a box with width and height, so a straight horizontal or vertical line gets
      // no paint from such a gradient. The negated comparisons also turn NaN away.
      auto b = path_extent(outline);
      if (!b || !((*b)[2] > (*b)[0]) || !((*b)[3] > (*b)[1])) return std::nullopt;
      // Maps the unit square onto the box. For a box from (10, 20) to (110, 70) the point (0.5,
      // 0.5) lands on (60, 45).
      out.to_user = Matrix{(*b)[2] - (*b)[0], 0, 0, (*b)[3] - (*b)[1], (*b)[0], (*b)[1]};
    }
    if (const std::string* t = gradient_attr(g, "gradientTransform"))
      if (auto m = parse_transform(*t)) out.to_user = matrix_then(*m, out.to_user);
    if (const std::string* sp = gradient_attr(g, "spreadMethod")) {
      std::string_view v = trim(*sp);
      out.spread = v == "reflect" ? GradientPaint::Spread::Reflect
                   : v == "repeat" ? GradientPaint::Spread::Repeat
                                   : GradientPaint::Spread::Pad;
    }
    // A coordinate: in box units a number or a fraction of the box; else a user length.
    auto coord = [&](std::string_view name, int axis, double fallback) {
      const std::string* v = gradient_attr(g, name);
      if (!v) return fallback;
      if (box) {
        std::string_view t = trim(*v);
        Scanner sc{t};
        auto n = sc.number();
        if (!n) return fallback;
        return sc.i < t.size() && t[sc.i] == '%' ? *n / 100 : *n;
      }
      double ref = axis == 0 ? viewport().w : axis == 1 ? viewport().h : viewport().diagonal();
      return parse_length(*v, ref).value_or(fallback);
    };
    // The meaning of 100% in the gradient's units: 1 in box units, otherwise the viewport's width,
    // height or diagonal.
    auto full = [&](int axis) { return box ? 1.0 : axis == 0 ? viewport().w : axis == 1 ? viewport().h : viewport().diagonal(); };
    if (out.kind == GradientPaint::Kind::Linear) {
      out.x1 = coord("x1", 0, 0), out.y1 = coord("y1", 1, 0);
      out.x2 = coord("x2", 0, full(0)), out.y2 = coord("y2", 1, 0);
    } else {
      // The centre has to be read before the focal point, which defaults to it.
      out.cx = coord("cx", 0, full(0) / 2), out.cy = coord("cy", 1, full(1) / 2);
      out.r = coord("r", 2, full(2) / 2);
      out.fx = coord("fx", 0, out.cx), out.fy = coord("fy", 1, out.cy);
      out.fr = std::max(0.0, coord("fr", 2, 0));
      if (!(out.r > 0)) {
        // A zero radius paints with the last stop.
        out.stops = {out.stops.back()};
      }
    }
    return out;
  }

  // Returns null for anything but a gradient in this document, which sends draw_path on to
  // resolve_paint and its fallback.
  const XmlNode* gradient_of(const PaintSpec& p) const {
    if (p.kind != PaintSpec::Kind::Url || p.url.empty()) return nullptr;
    const XmlNode* n = lookup(p.url);
    return n && (n->name == "linearGradient" || n->name == "radialGradient") ? n : nullptr;
  }

  // Reduces a paint to one flat colour with the opacity multiplied in; an empty result paints
  // nothing. Shapes with a gradient take another way in draw_path, so the gradient case here
  // serves text. A reference to a pattern or to an unknown id ends in the fallback.
  std::optional<Rgba> resolve_paint(const PaintSpec& p, const Style& s, double opacity) const {
    std::optional<Rgba> c;
    switch (p.kind) {
      case PaintSpec::Kind::None: break;
      case PaintSpec::Kind::Color: c = p.color; break;
      case PaintSpec::Kind::Current: c = s.color; break;
      case PaintSpec::Kind::Url: {
        const XmlNode* n = p.url.empty() ? nullptr : lookup(p.url);
        if (n && (n->name == "linearGradient" || n->name == "radialGradient")) {
          auto stops = gradient_stops(*n);
          // A gradient that exists but has no stops paints nothing, and the fallback is not used
          // for it.
          if (stops.empty()) return std::nullopt;
          c = mean_of_stops(stops);
        } else if (p.fallback == PaintSpec::Kind::Color) {
          c = p.fallback_color;
        } else if (p.fallback == PaintSpec::Kind::Current) {
          c = s.color;
        }
        break;
      }
    }
    if (c) c->a *= float(opacity);
    return c;
  }

  // The transform that maps an element's view box into its viewport.
  Matrix viewbox_transform(const XmlNode& n, double x, double y, double w, double h) const {
    // Without a usable viewBox, meaning four numbers with a positive width and height, the content
    // is only moved to (x, y) at its own scale.
    Matrix m{1, 0, 0, 1, x, y};
    const std::string* vb = attr(n, "viewBox");
    if (!vb) return m;
    auto v = number_list(*vb);
    if (v.size() != 4 || v[2] <= 0 || v[3] <= 0) return m;
    std::string par = attr(n, "preserveAspectRatio") ? std::string(trim(*attr(n, "preserveAspectRatio"))) : "";
    return aspect_fit(par, v[0], v[1], v[2], v[3], x, y, w, h);
  }

  // The box (vx, vy, vw, vh) fitted into (x, y, w, h) as a preserveAspectRatio value asks.
  static Matrix aspect_fit(std::string par, double vx, double vy, double vw, double vh, double x, double y, double w,
                           double h) {
    std::vector<double> v{vx, vy, vw, vh};
    if (par.starts_with("defer")) par = std::string(trim(std::string_view(par).substr(5)));
    // One scale per axis that would fill the target exactly. "none" uses both and distorts;
    // otherwise a single scale is chosen, the larger one to cover the target with "slice" or the
    // smaller one to fit inside it.
    double sx = w / v[2], sy = h / v[3];
    if (par.starts_with("none")) return Matrix{sx, 0, 0, sy, x - v[0] * sx, y - v[1] * sy};
    bool slice = par.find("slice") != std::string::npos;
    double s = slice ? std::max(sx, sy) : std::min(sx, sy);
    // The share of the leftover room that goes before the content, centred by default. A 100 by 50
    // box in 200 by 200 is scaled by 2 to 200 by 100; of the 100 left over vertically, half moves
    // it down by 50.
    double ax = 0.5, ay = 0.5;
    // Reads the fixed layout of names such as "xMidYMin", with the x part at position 1 and the y
    // part at position 5.
    if (par.size() >= 8 && par[0] == 'x') {
      std::string_view xs = std::string_view(par).substr(1, 3), ys = std::string_view(par).substr(5, 3);
      ax = xs == "Min" ? 0 : xs == "Max" ? 1 : 0.5;
      ay = ys == "Min" ? 0 : ys == "Max" ? 1 : 0.5;
    }
    return Matrix{s, 0, 0, s, x - v[0] * s + (w - v[2] * s) * ax, y - v[1] * s + (h - v[3] * s) * ay};
  }

  // Skips text nodes: characters count only inside a text element, where text_pieces reads them.
  void children(const XmlNode& n, const Style& style, DrawGroup& out) {
    for (const auto& c : n.children)
      if (c.kind == XmlNode::Kind::Element) element(c, style, out);
  }

  // The rx and ry of a rect or ellipse: a missing or negative one takes the other's.
  std::pair<std::optional<double>, std::optional<double>> radii(const XmlNode& n, double fs) const {
    // An unreadable radius becomes -1 and is then treated like a missing one. At the end either
    // both values are set or neither, which the ellipse case of shape_path relies on when it tests
    // only rx before using ry.
    std::optional<double> rx, ry;
    if (attr(n, "rx")) rx = length_attr(n, "rx", 0, -1, fs);
    if (attr(n, "ry")) ry = length_attr(n, "ry", 1, -1, fs);
    if (rx && *rx < 0) rx.reset();
    if (ry && *ry < 0) ry.reset();
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    return {rx, ry};
  }

  // The outline of a basic shape or path element; none for any other element.
  std::optional<PathData> shape_path(const XmlNode& n, const Style& s) const {
    const std::string& k = n.name;
    double fs = s.font_size;
    if (k == "path") {
      const std::string* d = attr(n, "d");
      return d ? parse_path_data(*d) : PathData{};
    }
    if (k == "rect") {
      double x = length_attr(n, "x", 0, 0, fs), y = length_attr(n, "y", 1, 0, fs);
      double w = length_attr(n, "width", 0, 0, fs), h = length_attr(n, "height", 1, 0, fs);
      if (w <= 0 || h <= 0) return PathData{};
      auto [rx, ry] = radii(n, fs);
      // Each radius is limited to half of its side: a width of 10 with rx of 8 uses 5, which
      // leaves no straight part between the corners.
      double rxv = std::min(rx.value_or(0), w / 2), ryv = std::min(ry.value_or(0), h / 2);
      return rect_path(x, y, w, h, rxv, ryv);
    }
    if (k == "circle") {
      double r = length_attr(n, "r", 2, 0, fs);
      if (r <= 0) return PathData{};
      return ellipse_path(length_attr(n, "cx", 0, 0, fs), length_attr(n, "cy", 1, 0, fs), r, r);
    }
    if (k == "ellipse") {
      auto [rx, ry] = radii(n, fs);
      if (!rx || *rx <= 0 || *ry <= 0) return PathData{};
      return ellipse_path(length_attr(n, "cx", 0, 0, fs), length_attr(n, "cy", 1, 0, fs), *rx, *ry);
    }
    if (k == "line") {
      PathData p;
      p.segments.push_back({Segment::Kind::Move, {}, {}, {length_attr(n, "x1", 0, 0, fs), length_attr(n, "y1", 1, 0, fs)}});
      p.segments.push_back({Segment::Kind::Line, {}, {}, {length_attr(n, "x2", 0, 0, fs), length_attr(n, "y2", 1, 0, fs)}});
      return p;
    }
    if (k == "polyline" || k == "polygon") {
      PathData p;
      const std::string* pts = attr(n, "points");
      if (!pts) return p;
      auto v = number_list(*pts);
      // Numbers are taken in pairs and a last one without a partner is dropped, so "0,0 10,0 5"
      // gives two points.
      for (std::size_t i = 0; i + 1 < v.size(); i += 2)
        p.segments.push_back({i == 0 ? Segment::Kind::Move : Segment::Kind::Line, {}, {}, {v[i], v[i + 1]}});
      if (k == "polygon" && !p.segments.empty()) p.segments.push_back({Segment::Kind::Close, {}, {}, {v[0], v[1]}});
      return p;
    }
    return std::nullopt;
  }

  // Resolves fill and stroke for an outline and returns none when neither would show. The outline
  // is moved into the result last, because box gradients still measure it.
  std::optional<DrawPath> draw_path(PathData path, const Style& s) const {
    if (path.segments.empty() || !s.visible) return std::nullopt;
    DrawPath d;
    if (const XmlNode* g = gradient_of(s.fill)) {
      if (auto gp = gradient_paint(*g, path, s.fill_opacity)) {
        // The mean colour is stored even beside a gradient, as the flat equivalent of the fill.
        // With a single stop that flat colour is already exact and no gradient is kept.
        d.fill = mean_of_stops(gp->stops);
        if (gp->stops.size() > 1) d.fill_gradient = std::move(*gp);
      }
    } else {
      d.fill = resolve_paint(s.fill, s, s.fill_opacity);
    }
    // A transparent flat fill is the same as no fill, so a shape without a stroke then disappears
    // from the tree.
    if (d.fill && d.fill->a <= 0 && !d.fill_gradient) d.fill.reset();
    d.fill_rule = s.fill_rule;
    std::optional<Rgba> stroke_color;
    std::shared_ptr<const GradientPaint> stroke_gradient;
    if (const XmlNode* g = gradient_of(s.stroke)) {
      if (auto gp = gradient_paint(*g, path, s.stroke_opacity)) {
        stroke_color = mean_of_stops(gp->stops);
        if (gp->stops.size() > 1) stroke_gradient = std::make_shared<const GradientPaint>(std::move(*gp));
      }
    } else {
      stroke_color = resolve_paint(s.stroke, s, s.stroke_opacity);
    }
    if (auto c = stroke_color; c && (c->a > 0 || stroke_gradient) && s.stroke_width > 0) {
      StrokeStyle st;
      st.color = *c;
      st.gradient = std::move(stroke_gradient);
      st.width = s.stroke_width;
      st.cap = s.cap;
      st.join = s.join;
      st.miter_limit = s.miter_limit;
      st.dashes = s.dashes;
      st.dash_offset = s.dash_offset;
      d.stroke = st;
    }
    if (!d.fill && !d.stroke) return std::nullopt;
    d.path = std::move(path);
    return d;
  }

  // The union of a clip path's shapes in the user space of the element it clips; none
  // when the reference is unusable (the element is then drawn unclipped).
  std::optional<PathData> clip_path(const XmlNode& clip, const DrawGroup& content, const Style& parent, Rule& rule) {
    // A clip path that is reached again through itself is unusable. That differs from an empty
    // path, which finish takes as hiding the whole element.
    if (std::find(active_.begin(), active_.end(), &clip) != active_.end()) return std::nullopt;
    active_.push_back(&clip);
    Matrix m;
    if (auto t = attr(clip, "transform"))
      if (auto pm = parse_transform(*t)) m = *pm;
    if (auto u = attr(clip, "clipPathUnits"); u && trim(*u) == "objectBoundingBox") {
      // Box units refer to the content in its own user space, before the element's transform.
      // Without a box no clip can be placed, so the empty path hides the element.
      auto b = nodes_bounds(content.children, Matrix{});
      if (!b) {
        active_.pop_back();
        return PathData{};
      }
      m = matrix_then(m, Matrix{(*b)[2] - (*b)[0], 0, 0, (*b)[3] - (*b)[1], (*b)[0], (*b)[1]});
    }
    PathData out;
    // The shapes inherit from the clip path's own declarations, not from the clipped element; only
    // the font size is taken from there, for lengths relative to it.
    Style st;
    st.font_size = parent.font_size;
    st = inherit(st, declared(clip));
    // One rule for the union: even-odd only when every shape asks for it.
    bool all_even_odd = true, any = false;
    for (const auto& c : clip.children) {
      if (c.kind != XmlNode::Kind::Element) continue;
      const XmlNode* target = &c;
      Matrix cm;
      if (auto t = attr(c, "transform"))
        if (auto pm = parse_transform(*t)) cm = *pm;
      // A use is followed for one step to its target. The target's transform applies first, then
      // the shift by x and y, then the transform of the use itself.
      if (c.name == "use") {
        target = href(c);
        if (!target) continue;
        cm = matrix_then(Matrix{1, 0, 0, 1, length_attr(c, "x", 0, 0), length_attr(c, "y", 1, 0)}, cm);
        if (auto t = attr(*target, "transform"))
          if (auto pm = parse_transform(*t)) cm = matrix_then(*pm, cm);
      }
      Declared d = declared(*target);
      if (auto disp = d.get("display"); disp && trim(*disp) == "none") continue;
      Style s = inherit(st, d);
      if (!s.visible) continue;
      // Children that are no shapes, such as groups and text, add nothing to the clip.
      auto p = shape_path(*target, s);
      if (!p) continue;
      any = true;
      all_even_odd = all_even_odd && s.clip_rule == Rule::EvenOdd;
      // Each shape goes through its own matrix and then through that of the clip path, so that all
      // segments share one coordinate system.
      for (const auto& seg : path_transformed(*p, matrix_then(cm, m)).segments) out.segments.push_back(seg);
    }
    active_.pop_back();
    rule = any && all_even_odd ? Rule::EvenOdd : Rule::NonZero;
    return out;
  }

  // Clips the group's content in its user space: the transform moves to an outer group.
  static void wrap_clip(DrawGroup& g, PathData clip, Rule rule = Rule::NonZero) {
    DrawGroup inner = std::move(g);
    DrawGroup outer;
    outer.transform = inner.transform;
    inner.transform = Matrix{};
    outer.opacity = inner.opacity;
    inner.opacity = 1;
    outer.clip = std::move(clip);
    outer.clip_rule = rule;
    outer.children.push_back(DrawNode{std::nullopt, std::move(inner), {}, {}});
    g = std::move(outer);
  }

  // A mask's drawing in the masked element's user space, cut to the mask's region; none
  // when the reference is unusable (the element is then drawn unmasked), an empty group
  // when it hides everything.
  std::optional<DrawGroup> mask_drawing(const XmlNode& mask, const DrawGroup& content) {
    // A mask may draw any content, including elements that use masks themselves, so besides the
    // check for cycles the nesting is limited.
    if (std::find(active_.begin(), active_.end(), &mask) != active_.end() || active_.size() >= kMaxUseDepth)
      return std::nullopt;
    auto box = nodes_bounds(content.children, Matrix{});
    auto units_bbox = [&](std::string_view name, bool fallback) {
      const std::string* v = attr(mask, name);
      return v ? trim(*v) == "objectBoundingBox" : fallback;
    };
    // The defaults differ: the region is measured in fractions of the box, the content in user
    // units.
    bool region_bbox = units_bbox("maskUnits", true), content_bbox = units_bbox("maskContentUnits", false);
    // If something depends on the box and the box has no area, the mask hides everything, which
    // the empty group tells finish.
    if ((region_bbox || content_bbox) && (!box || !((*box)[2] > (*box)[0]) || !((*box)[3] > (*box)[1])))
      return DrawGroup{};
    double bx = box ? (*box)[0] : 0, by = box ? (*box)[1] : 0;
    double bw = box ? (*box)[2] - bx : 0, bh = box ? (*box)[3] - by : 0;
    // The region: fractions of the box, or user lengths.
    auto dim = [&](std::string_view name, int axis, double fallback) {
      const std::string* v = attr(mask, name);
      if (region_bbox) {
        double f = fallback;
        if (v) {
          std::string_view t = trim(*v);
          Scanner sc{t};
          if (auto n = sc.number()) f = sc.i < t.size() && t[sc.i] == '%' ? *n / 100 : *n;
        }
        // Axes 0 and 1 are positions and add the box's corner; 2 and 3 are sizes and do not. With
        // the default fractions, a box 100 wide at x = 50 gets a region from 40 with a width of
        // 120.
        return axis == 0 ? bx + f * bw : axis == 1 ? by + f * bh : axis == 2 ? f * bw : f * bh;
      }
      double ref = axis % 2 == 0 ? viewport().w : viewport().h;
      return v ? parse_length(*v, ref).value_or(fallback * ref) : fallback * ref;
    };
    double x = dim("x", 0, -0.1), y = dim("y", 1, -0.1), w = dim("width", 2, 1.2), h = dim("height", 3, 1.2);
    if (!(w > 0) || !(h > 0)) return DrawGroup{};
    DrawGroup shapes;
    if (content_bbox) shapes.transform = Matrix{bw, 0, 0, bh, bx, by};
    active_.push_back(&mask);
    // The mask's content starts from initial values and the mask's own declarations; nothing is
    // inherited from the masked element.
    Style base;
    children(mask, inherit(base, declared(mask)), shapes);
    active_.pop_back();
    DrawGroup out;
    if (shapes.children.empty()) return out;
    // The region is cut on the outer group because its coordinates are in user space, while the
    // inner group may carry the box transform.
    out.clip = rect_path(x, y, w, h);
    out.children.push_back(DrawNode{std::nullopt, std::move(shapes), {}, {}});
    return out;
  }

  // Wraps `content` for an element's transform, opacity and clip, and appends it.
  void finish(const XmlNode& n, const Declared& d, const Style& style, DrawGroup content, DrawGroup& out,
              const Matrix* extra = nullptr) {
    // Empty content is dropped at once, so no group is left behind for it. The order below
    // matters: transform and opacity are set first, then the clip wraps the group, and the mask
    // goes on the wrapped result.
    if (content.children.empty()) return;
    DrawGroup g = std::move(content);
    // The extra shift of a use applies before the element's own transform, so x and y are measured
    // in the transformed system.
    if (extra) g.transform = matrix_then(*extra, g.transform);
    if (auto t = attr(n, "transform"))
      if (auto m = parse_transform(*t)) g.transform = matrix_then(g.transform, *m);
    if (auto v = d.get("opacity")) g.opacity *= opacity_value(*v);
    if (g.opacity <= 0) return;
    if (auto v = d.get("clip-path")) {
      if (auto id = url_id(*v); id && !id->empty()) {
        if (const XmlNode* c = lookup(*id); c && c->name == "clipPath") {
          Rule rule = Rule::NonZero;
          auto clip = clip_path(*c, g, style, rule);
          // An empty path hides the element, while no path at all leaves it unclipped.
          if (clip && clip->segments.empty()) return;  // clipped away entirely
          if (clip) wrap_clip(g, std::move(*clip), rule);
        }
      }
    }
    if (auto v = d.get("mask")) {
      if (auto id = url_id(*v); id && !id->empty()) {
        if (const XmlNode* m = lookup(*id); m && m->name == "mask") {
          // The group may already be wrapped by a clip. The box measured for the mask is still
          // that of the full content, because bounds ignore clips.
          auto mask = mask_drawing(*m, g);
          if (mask && mask->children.empty()) return;  // masked away entirely
          if (mask) {
            g.mask = std::make_shared<const DrawGroup>(std::move(*mask));
            const auto mask_style = declared(*m);
            const std::string* type = mask_style.get("mask-type");
            // Marks a mask that works by its alpha, which has to be asked for explicitly.
            g.mask_alpha = type && trim(*type) == "alpha";
          }
        }
      }
    }
    // A group that changes nothing is dissolved into its parent, which keeps the tree small for
    // documents with many plain groups.
    if (matrix_is_identity(g.transform) && g.opacity == 1 && !g.clip && !g.mask) {
      for (auto& c : g.children) out.children.push_back(std::move(c));
      return;
    }
    out.children.push_back(DrawNode{std::nullopt, std::move(g), {}, {}});
  }

  const XmlNode* pattern_of(const PaintSpec& p) const {
    if (p.kind != PaintSpec::Kind::Url || p.url.empty()) return nullptr;
    const XmlNode* n = lookup(p.url);
    return n && n->name == "pattern" ? n : nullptr;
  }

  // An attribute of a pattern or of the patterns its href chain names.
  const std::string* pattern_attr(const XmlNode& p, std::string_view name) const {
    // The nearest pattern that has the attribute wins, over at most eight links, and the chain
    // ends at anything that is not a pattern.
    const XmlNode* at = &p;
    for (int depth = 0; at && depth < 8; ++depth) {
      if (const std::string* v = attr(*at, name)) return v;
      const XmlNode* next = href(*at);
      at = next && next->name == "pattern" && next != at ? next : nullptr;
    }
    return nullptr;
  }
  const XmlNode& pattern_content(const XmlNode& p) const {
    // Content is taken as a whole from the first pattern of the chain that has a child element. If
    // none has one, the pattern itself is returned, and its empty tile then makes pattern_fill
    // give up.
    const XmlNode* at = &p;
    for (int depth = 0; depth < 8; ++depth) {
      for (const auto& c : at->children)
        if (c.kind == XmlNode::Kind::Element) return *at;
      const XmlNode* next = href(*at);
      if (!next || next->name != "pattern" || next == at) break;
      at = next;
    }
    return p;
  }

  // The pattern's tiles covering the outline, clipped to it; none when it draws nothing.
  std::optional<DrawGroup> pattern_fill(const XmlNode& pattern, const PathData& outline, double opacity) {
    // An outline without bounds, a pattern used inside itself and nesting that is too deep all
    // yield no tiles; the stroke of the shape is still drawn by the caller.
    auto box = path_bounds(outline);
    if (!box || std::find(active_.begin(), active_.end(), &pattern) != active_.end() || active_.size() >= kMaxUseDepth)
      return std::nullopt;
    double bx = (*box)[0], by = (*box)[1], bw = (*box)[2] - bx, bh = (*box)[3] - by;
    auto units_bbox = [&](std::string_view name, bool fallback) {
      const std::string* v = pattern_attr(pattern, name);
      return v ? trim(*v) == "objectBoundingBox" : fallback;
    };
    bool tile_bbox = units_bbox("patternUnits", true), content_bbox = units_bbox("patternContentUnits", false);
    auto dim = [&](std::string_view name, int axis) {
      const std::string* v = pattern_attr(pattern, name);
      if (tile_bbox) {
        std::string_view t = v ? trim(*v) : std::string_view("0");
        Scanner sc{t};
        double f = sc.number().value_or(0);
        if (sc.i < t.size() && t[sc.i] == '%') f /= 100;
        // As with masks, axes 0 and 1 include the corner of the outline's box and the sizes do
        // not. A missing width or height reads as 0 and leads to no tiles.
        return axis == 0 ? bx + f * bw : axis == 1 ? by + f * bh : axis == 2 ? f * bw : f * bh;
      }
      return v ? parse_length(*v, axis % 2 == 0 ? viewport().w : viewport().h).value_or(0) : 0.0;
    };
    double x = dim("x", 0), y = dim("y", 1), w = dim("width", 2), h = dim("height", 3);
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    Matrix pt;
    if (const std::string* t = pattern_attr(pattern, "patternTransform"))
      if (auto m = parse_transform(*t)) pt = *m;
    // The outline's box in pattern space, to know which tiles it touches.
    double det = pt.a * pt.d - pt.b * pt.c;
    // A transform that flattens the plane has no inverse, so the tiles could not be located.
    if (std::fabs(det) < 1e-12) return std::nullopt;
    Matrix inv{pt.d / det, -pt.b / det, -pt.c / det, pt.a / det, (pt.c * pt.f - pt.d * pt.e) / det,
               (pt.b * pt.e - pt.a * pt.f) / det};
    auto pbox = path_bounds(path_transformed(outline, inv));
    // The half-open range of tile columns and rows that the outline touches. With an outline from
    // 0 to 100, x = 10 and w = 30, it is -1 up to 3: tiles starting at -20, 10, 40 and 70, which
    // cover it to its end.
    double i0 = std::floor(((*pbox)[0] - x) / w), i1 = std::ceil(((*pbox)[2] - x) / w);
    double j0 = std::floor(((*pbox)[1] - y) / h), j1 = std::ceil(((*pbox)[3] - y) / h);
    // Counted in floating point before any conversion, so a tiny tile under a huge shape is
    // refused here.
    if ((i1 - i0) * (j1 - j0) > kMaxPatternTiles) return std::nullopt;
    // One tile's content.
    DrawGroup tile;
    const XmlNode& source = pattern_content(pattern);
    if (pattern_attr(pattern, "viewBox")) {
      // pattern_attr has just found a viewBox on this chain, so the walk reaches it. A viewBox
      // takes precedence over box units for the content.
      const XmlNode* at = &pattern;
      while (!attr(*at, "viewBox")) at = href(*at);
      tile.transform = viewbox_transform(*at, 0, 0, w, h);
    } else if (content_bbox) {
      // Only the scale of the box is used; the position comes from each cell.
      tile.transform = Matrix{bw, 0, 0, bh, 0, 0};
    }
    active_.push_back(&pattern);
    // Relative lengths inside the pattern refer to the tile. Both stacks are popped right after
    // the content is built, before any return.
    viewports_.push_back(Viewport{w, h});
    Style base;
    children(source, inherit(base, declared(source)), tile);
    viewports_.pop_back();
    active_.pop_back();
    if (tile.children.empty()) return std::nullopt;
    // The copies are charged to the same budget as visited elements, so 100 tiles of 5 nodes cost
    // 500. Limiting visits_ before the subtraction keeps the unsigned result from wrapping.
    std::size_t copies = std::size_t((i1 - i0) * (j1 - j0)) * node_count(tile);
    if (copies > kMaxVisits - std::min(visits_, kMaxVisits)) return std::nullopt;
    visits_ += copies;
    DrawGroup tiles;
    tiles.transform = pt;
    for (double j = j0; j < j1; ++j)
      for (double i = i0; i < i1; ++i) {
        DrawGroup cell;
        // Each cell shifts the same tile to its place within pattern space; the pattern's
        // transform sits once on the group around all cells.
        cell.transform = Matrix{1, 0, 0, 1, x + i * w, y + j * h};
        const std::string* overflow = attr(pattern, "overflow");
        if (!overflow || trim(*overflow) != "visible") cell.clip = rect_path(0, 0, w, h);
        cell.children.push_back(DrawNode{std::nullopt, tile, {}, {}});
        tiles.children.push_back(DrawNode{std::nullopt, std::move(cell), {}, {}});
      }
    DrawGroup clipped;
    // The outline clips outside the pattern's transform, since it is given in user space. The fill
    // opacity applies to all tiles together as one group.
    clipped.clip = outline;
    clipped.opacity = opacity;
    clipped.children.push_back(DrawNode{std::nullopt, std::move(tiles), {}, {}});
    return clipped;
  }

  void element(const XmlNode& n, const Style& parent, DrawGroup& out) {
    // References can multiply the tree (a use of a group of uses ...): the expansion is
    // bounded in depth and in the elements visited.
    if (depth_ >= kMaxDepth || visits_ >= kMaxVisits) return;
    // Elements beyond either limit are left out without an error, and the rest of the drawing is
    // kept.
    ++visits_;
    ++depth_;
    element_inner(n, parent, out);
    --depth_;
  }

  void element_inner(const XmlNode& n, const Style& parent, DrawGroup& out) {
    const std::string& k = n.name;
    // These draw nothing where they stand. Some take effect only through a reference that looks
    // them up by id, and style was already read while indexing.
    if (k == "defs" || k == "symbol" || k == "clipPath" || k == "mask" || k == "pattern" || k == "linearGradient" ||
        k == "radialGradient" || k == "style" || k == "title" || k == "desc" || k == "metadata" || k == "marker" ||
        k == "filter" || k == "foreignObject" || k == "script")
      return;
    Declared d = declared(n);
    // Tested before any content is built, so the whole subtree is skipped, whatever its children
    // declare.
    if (auto v = d.get("display"); v && trim(*v) == "none") return;
    Style s = inherit(parent, d);
    DrawGroup content;
    if (auto p = shape_path(n, s)) {
      if (const XmlNode* pattern = pattern_of(s.fill); pattern && s.visible && !p->segments.empty()) {
        // The pattern's tiles under the outline, then the stroke on top.
        if (auto tiles = pattern_fill(*pattern, *p, s.fill_opacity)) content.children.push_back(DrawNode{std::nullopt, std::move(*tiles), {}, {}});
        // The same style without its fill, so draw_path adds the stroke alone. Tiles and stroke go
        // into one group, and the element's opacity, clip and mask then apply to both together.
        Style stroke_only = s;
        stroke_only.fill = PaintSpec{};
        if (auto dp = draw_path(std::move(*p), stroke_only)) content.children.push_back(DrawNode{std::move(*dp), {}, {}, {}});
      } else if (auto dp = draw_path(std::move(*p), s)) {
        content.children.push_back(DrawNode{std::move(*dp), {}, {}, {}});
      }
      finish(n, d, s, std::move(content), out);
      return;
    }
    if (k == "g" || k == "a" || k == "switch") {
      if (k == "switch") {
        // Takes the first child element without testing any conditions on it.
        for (const auto& c : n.children)
          if (c.kind == XmlNode::Kind::Element) {
            element(c, s, content);
            break;
          }
      } else {
        children(n, s, content);
      }
      finish(n, d, s, std::move(content), out);
      return;
    }
    if (k == "svg") {
      double x = length_attr(n, "x", 0, 0), y = length_attr(n, "y", 1, 0);
      // A nested svg without a size fills the surrounding viewport.
      double w = length_attr(n, "width", 0, viewport().w), h = length_attr(n, "height", 1, viewport().h);
      if (w <= 0 || h <= 0) return;
      viewport_children(n, s, x, y, w, h, content);
      finish(n, d, s, std::move(content), out);
      return;
    }
    if (k == "use") {
      const XmlNode* target = href(n);
      // A target that is already being expanded would never end, so such a use draws nothing.
      if (!target || active_.size() >= kMaxUseDepth ||
          std::find(active_.begin(), active_.end(), target) != active_.end())
        return;
      active_.push_back(target);
      double x = length_attr(n, "x", 0, 0), y = length_attr(n, "y", 1, 0);
      Matrix move{1, 0, 0, 1, x, y};
      // Handled here because element() skips symbols, and because the width and height of the use
      // replace those of the target.
      if (target->name == "symbol" || target->name == "svg") {
        Declared td = declared(*target);
        if (auto v = td.get("display"); !(v && trim(*v) == "none")) {
          Style ts = inherit(s, td);
          // The -1 marks a size that is not given. The target's own size comes next, and the full
          // viewport last.
          double w = length_attr(n, "width", 0, -1), h = length_attr(n, "height", 1, -1);
          if (w < 0) w = length_attr(*target, "width", 0, viewport().w);
          if (h < 0) h = length_attr(*target, "height", 1, viewport().h);
          if (w > 0 && h > 0) {
            DrawGroup inner;
            viewport_children(*target, ts, 0, 0, w, h, inner);
            finish(*target, td, ts, std::move(inner), content);
          }
        }
      } else {
        // The target inherits from the use and not from its place in the document, so the same
        // shape can have a different fill at each use.
        element(*target, s, content);
      }
      active_.pop_back();
      finish(n, d, s, std::move(content), out, &move);
      return;
    }
    if (k == "text") {
      DrawText text;
      TextWalk walk;
      text_pieces(n, s, text, walk, true);
      // Trailing white space of the element goes too.
      while (!text.pieces.empty()) {
        std::string& last = text.pieces.back().text;
        while (!last.empty() && last.back() == ' ') last.pop_back();
        // Removal stops at a piece with text left or with a position of its own; blank pieces
        // behind it are dropped, even when they came from a later tspan.
        if (!last.empty() || text.pieces.back().x || text.pieces.back().y) break;
        text.pieces.pop_back();
      }
      if (!text.pieces.empty()) {
        content.children.push_back(DrawNode{std::nullopt, {}, std::nullopt, std::move(text)});
        finish(n, d, s, std::move(content), out);
      }
      return;
    }
    if (k == "image") {
      // A drawing is tried first; it gives none for raster data, which then goes to image().
      if (auto vector = nested_svg_image(n, s)) {
        content.children.push_back(DrawNode{std::nullopt, std::move(*vector), {}, {}});
        finish(n, d, s, std::move(content), out);
      } else if (auto im = image(n, s)) {
        content.children.push_back(DrawNode{std::nullopt, {}, std::move(*im), {}});
        finish(n, d, s, std::move(content), out);
      }
      return;
    }
    // text and unknown elements draw nothing.
  }

  // The lengths of a coordinate list attribute (x, y, dx, dy); `axis` 2 reads plain
  // numbers (rotate).
  std::vector<double> coordinate_list(const XmlNode& n, std::string_view name, int axis, double fs) const {
    std::vector<double> out;
    const std::string* v = attr(n, name);
    if (!v) return out;
    std::string text = *v;
    std::replace(text.begin(), text.end(), ',', ' ');
    double ref = axis == 0 ? viewport().w : viewport().h;
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size()) break;
      std::size_t j = i;
      while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      std::string_view item = std::string_view(text).substr(i, j - i);
      std::optional<double> value = axis == 2 ? Scanner{item}.number() : parse_length(item, ref, fs);
      // Values before an unreadable entry are kept, so "1 2 x 4" gives 1 and 2.
      if (!value) break;  // the list up to its first error
      out.push_back(*value);
      i = j;
    }
    return out;
  }

  // The per-character lists of the text and tspan elements around a character, innermost
  // last, and where the walk stands: characters are counted after white space collapses.
  struct TextLists {
    std::size_t start = 0;  // index of the element's first character
    std::vector<double> x, y, dx, dy, rotate;
  };
  // State shared by the whole recursion through one text element. Character count and white space
  // run on across tspan borders, and path_pending marks that the next piece is the first on its
  // path.
  struct TextWalk {
    std::vector<TextLists> lists;
    std::size_t count = 0;
    bool space_before = true;  // leading white space of the element goes
    std::shared_ptr<const PathData> path;
    bool path_pending = false;
    double path_start = 0;
    bool path_start_percent = false;
  };

  // The value of a list for the character at index k: the innermost element whose list
  // reaches it. A rotate list's last value goes on for the characters after it.
  static std::optional<double> list_value(const TextWalk& walk, std::vector<double> TextLists::*list, std::size_t k,
                                          bool last_goes_on = false) {
    for (auto it = walk.lists.rbegin(); it != walk.lists.rend(); ++it) {
      const std::vector<double>& v = (*it).*list;
      if (v.empty()) continue;
      // A list counts from its element's first character. With x="0 10 20" on the text and x="50"
      // on a tspan starting at character 1, that character gets 50, and character 2, beyond the
      // inner list, gets 20 from the outer one.
      std::size_t i = k - it->start;
      if (i < v.size()) return v[i];
      if (last_goes_on) return v.back();
    }
    return std::nullopt;
  }

  // The path a textPath element refers to, in the text's user space.
  std::shared_ptr<const PathData> text_path_of(const XmlNode& tp, const Style& s) const {
    const XmlNode* target = href(tp);
    if (!target) return nullptr;
    auto p = shape_path(*target, s);
    if (!p || p->segments.empty()) return nullptr;
    // The target is taken out of its place in the document, so only its own transform is applied,
    // not those of its ancestors.
    if (auto t = attr(*target, "transform"))
      if (auto m = parse_transform(*t)) *p = path_transformed(*p, *m);
    return std::make_shared<const PathData>(std::move(*p));
  }

  // The text nodes of a text, tspan or textPath element as pieces in their styles, white
  // space collapsed as by default (newlines dropped, runs of blanks as one), cut where a
  // character has a position of its own.
  void text_pieces(const XmlNode& n, const Style& s, DrawText& out, TextWalk& walk, bool outer) {
    double fs = s.font_size_set ? s.font_size : 12;
    TextLists lists{walk.count, coordinate_list(n, "x", 0, fs), coordinate_list(n, "y", 1, fs),
                    coordinate_list(n, "dx", 0, fs), coordinate_list(n, "dy", 1, fs), coordinate_list(n, "rotate", 2, fs)};
    // Only the outermost element gets a default position of 0, so the first character has both
    // coordinates, while a tspan without x or y continues where the text is.
    if (outer && lists.x.empty()) lists.x = {0};
    if (outer && lists.y.empty()) lists.y = {0};
    walk.lists.push_back(std::move(lists));
    auto piece_for = [&](const Style& st) {
      TextPiece p;
      p.families = st.families;
      p.weight = st.weight;
      p.style = st.font_style;
      p.stretch = st.stretch;
      p.size = st.font_size_set ? st.font_size : 12;
      p.anchor = st.anchor;
      p.letter_spacing = st.letter_spacing;
      p.word_spacing = st.word_spacing;
      p.path = walk.path;
      // Consumed by the first piece made on the path, so later pieces go on along it and do not
      // start again.
      if (walk.path_pending) {
        p.path_begins = true;
        p.path_start = walk.path_start;
        p.path_start_percent = walk.path_start_percent;
        walk.path_pending = false;
      }
      // The piece keeps its font and spacing but has neither fill nor stroke, so the text after it
      // does not move up.
      if (!st.visible) return p;  // hidden text keeps its room
      p.fill = resolve_paint(st.fill, st, st.fill_opacity);
      if (const XmlNode* g = gradient_of(st.fill)) {
        // Text gets a flat colour: a gradient is reduced to the mean of its stops.
        auto stops = gradient_stops(*g);
        p.fill = stops.empty() ? std::nullopt : std::optional<Rgba>(mean_of_stops(stops));
        if (p.fill) p.fill->a *= float(st.fill_opacity);
      }
      if (auto c = resolve_paint(st.stroke, st, st.stroke_opacity); c && c->a > 0 && st.stroke_width > 0) {
        StrokeStyle sk;
        sk.color = *c;
        sk.width = st.stroke_width;
        sk.cap = st.cap, sk.join = st.join, sk.miter_limit = st.miter_limit;
        p.stroke = sk;
      }
      return p;
    };
    for (const auto& c : n.children) {
      if (c.kind == XmlNode::Kind::Text) {
        std::string collapsed;
        for (char ch : c.text) {
          // A line break vanishes and does not become a blank. "a", blank, break, two blanks, "b"
          // gives "a b", since a blank after a blank is skipped. The state lives in the walk, so a
          // run across two elements also shrinks to one.
          if (ch == '\n' || ch == '\r') continue;
          if (ch == '\t') ch = ' ';
          if (ch == ' ' && walk.space_before) continue;
          walk.space_before = ch == ' ';
          collapsed += ch;
        }
        bool fresh = true;
        for (std::size_t i = 0; i < collapsed.size();) {
          auto lead = static_cast<unsigned char>(collapsed[i]);
          // The length of the UTF-8 sequence follows from its first byte, so positions are counted
          // per code point. The limit keeps a sequence cut short from reading past the end.
          std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
          len = std::min(len, collapsed.size() - i);
          std::size_t k = walk.count++;
          auto x = list_value(walk, &TextLists::x, k), y = list_value(walk, &TextLists::y, k);
          auto dx = list_value(walk, &TextLists::dx, k), dy = list_value(walk, &TextLists::dy, k);
          double rotate = list_value(walk, &TextLists::rotate, k, true).value_or(0);
          // The flag is tested first, so the last piece is looked at only once this text node has
          // added one. A new piece starts where a character has a position or a different
          // rotation; others are appended.
          if (fresh || x || y || dx || dy || walk.path_pending || rotate != out.pieces.back().rotate) {
            TextPiece p = piece_for(s);
            p.x = x, p.y = y, p.dx = dx.value_or(0), p.dy = dy.value_or(0), p.rotate = rotate;
            out.pieces.push_back(std::move(p));
            fresh = false;
          }
          out.pieces.back().text.append(collapsed, i, len);
          i += len;
        }
      } else if (c.kind == XmlNode::Kind::Element && (c.name == "tspan" || c.name == "a" || c.name == "textPath")) {
        Declared d = declared(c);
        if (auto v = d.get("display"); v && trim(*v) == "none") continue;
        Style cs = inherit(s, d);
        if (c.name != "textPath") {
          text_pieces(c, cs, out, walk, false);
          continue;
        }
        auto path = walk.path ? nullptr : text_path_of(c, cs);  // text paths do not nest
        // Without a usable path, or inside another text path, the element's text is left out
        // entirely.
        if (!path) continue;
        double start = 0;
        bool percent = false;
        if (const std::string* v = attr(c, "startOffset")) {
          std::string_view t = trim(*v);
          if (t.ends_with('%')) {
            percent = true;
            // A percentage is kept as a fraction with a flag, because the length of the path is
            // not worked out here.
            start = Scanner{t}.number().value_or(0) / 100;
          } else {
            start = parse_length(t, viewport().diagonal(), fs).value_or(0);
          }
        }
        walk.path = std::move(path);
        walk.path_pending = true;
        walk.path_start = start;
        walk.path_start_percent = percent;
        text_pieces(c, cs, out, walk, false);
        // Text after the element is off the path again. The pending flag is cleared too, in case
        // the element had no characters to consume it.
        walk.path.reset();
        walk.path_pending = false;
      }
    }
    walk.lists.pop_back();
  }

  // An image element with embedded raster data; other references are never followed.
  // An image element whose data URL holds an SVG document: its drawing fitted into the
  // element's box and clipped to it. Nesting is bounded.
  std::optional<DrawGroup> nested_svg_image(const XmlNode& n, const Style& s) const {
    // The count is kept per thread and not in the Builder, so that it carries across the separate
    // svg_parse call made for each embedded document.
    thread_local int nesting = 0;
    if (!s.visible || nesting >= 4) return std::nullopt;
    const std::string* h = href_attr(n);
    if (!h) return std::nullopt;
    auto bytes = data_url_bytes(*h, kSvgMaxBytes);
    if (!bytes || bytes->empty()) return std::nullopt;
    auto format = image_format_detect({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!format || !std::holds_alternative<VectorFormat>(*format)) return std::nullopt;
    ++nesting;
    auto inner = svg_parse(*bytes);
    --nesting;
    if (!inner) return std::nullopt;
    // Passes the finding of an embedded document up to the one that contains it.
    if (inner->unknown_image) unknown_image_ = true;
    double fs = s.font_size;
    double x = length_attr(n, "x", 0, 0, fs), y = length_attr(n, "y", 1, 0, fs);
    auto extent = [&](std::string_view name, int axis) -> std::optional<double> {
      const std::string* v = attr(n, name);
      if (!v || trim(*v) == "auto") return std::nullopt;
      return length_attr(n, name, axis, 0, fs);
    };
    std::optional<double> w = extent("width", 0), hh = extent("height", 1);
    // One missing side follows from the drawing's proportions: a 200 by 100 drawing with a width
    // of 50 is 25 high. With neither given, its own size is used.
    if (!w && !hh) w = inner->width, hh = inner->height;
    else if (!w) w = *hh * inner->width / inner->height;
    else if (!hh) hh = *w * inner->height / inner->width;
    if (!(*w > 0) || !(*hh > 0)) return std::nullopt;
    const std::string* par = attr(n, "preserveAspectRatio");
    DrawGroup placed = std::move(inner->root);
    // The drawing's own transform applies first and the fit into the box second. The clip sits on
    // a group outside both, since it is given in the coordinates of the element.
    placed.transform = matrix_then(placed.transform, aspect_fit(par ? std::string(trim(*par)) : std::string(), 0, 0,
                                                                inner->width, inner->height, x, y, *w, *hh));
    DrawGroup clipped;
    clipped.clip = rect_path(x, y, *w, *hh);
    clipped.children.push_back(DrawNode{std::nullopt, std::move(placed), {}, {}});
    return clipped;
  }

  std::optional<DrawImage> image(const XmlNode& n, const Style& s) const {
    const std::string* h = href_attr(n);
    if (!h) return std::nullopt;
    auto bytes = data_url_bytes(*h, kSvgMaxBytes);
    if (!bytes || bytes->empty()) return std::nullopt;
    std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    auto codec = raster_codec_guess(raw);
    if (!codec) {
      // Neither pixels nor a drawing: the document cannot be converted as it stands.
      auto format = image_format_detect(raw);
      // Data known to be a drawing can still arrive here if nested_svg_image refused it; it is
      // left out but not reported as unknown.
      if (!format || !std::holds_alternative<VectorFormat>(*format)) unknown_image_ = true;
      return std::nullopt;
    }
    // Comes after the kind is checked, so unknown data is noted even for a hidden image.
    if (!s.visible) return std::nullopt;
    auto info = raster_info(raw, *codec);
    // Stops nothing at this point: the walk goes on, and build_drawing turns the message into an
    // error at the end.
    if (!info && info.error() == "file is too large") failure_ = info.error();  // decoded, it would pass the cap
    if (!info || info->width == 0 || info->height == 0) return std::nullopt;
    DrawImage im;
    im.pixel_width = info->width, im.pixel_height = info->height;
    switch (*codec) {
      case RasterCodec::Png: im.codec = DrawImage::Codec::Png; break;
      case RasterCodec::Jpeg: im.codec = DrawImage::Codec::Jpeg; break;
      case RasterCodec::Gif: im.codec = DrawImage::Codec::Gif; break;
      case RasterCodec::Webp: {
        // WebP is decoded at once, while the other formats keep their encoded bytes. The decoded
        // samples replace the buffer that raw points into, so raw must not be used after that.
        auto px = decode_webp(raw);
        if (!px) return std::nullopt;
        im.codec = DrawImage::Codec::Rgba8;
        im.pixel_width = px->width, im.pixel_height = px->height;
        *bytes = std::move(px->samples);
        break;
      }
    }
    im.data = std::move(*bytes);
    double fs = s.font_size;
    double x = length_attr(n, "x", 0, 0, fs), y = length_attr(n, "y", 1, 0, fs);
    auto extent = [&](std::string_view name, int axis) -> std::optional<double> {
      const std::string* v = attr(n, name);
      if (!v || trim(*v) == "auto") return std::nullopt;
      return length_attr(n, name, axis, 0, fs);
    };
    double pw = im.pixel_width, ph = im.pixel_height;
    std::optional<double> w = extent("width", 0), hh = extent("height", 1);
    if (!w && !hh) w = pw, hh = ph;
    else if (!w) w = *hh * pw / ph;
    else if (!hh) hh = *w * ph / pw;
    if (!(*w > 0) || !(*hh > 0)) return std::nullopt;
    const std::string* par = attr(n, "preserveAspectRatio");
    Matrix m = aspect_fit(par ? std::string(trim(*par)) : std::string(), 0, 0, pw, ph, x, y, *w, *hh);
    // The fit has no rotation and the source starts at (0, 0), so the matrix gives position and
    // size directly.
    im.x = m.e, im.y = m.f, im.width = pw * m.a, im.height = ph * m.d;
    // A clip is needed only when the image sticks out of its box, as it can with "slice". The
    // small tolerance keeps rounding from adding one.
    if (im.x < x - 1e-9 || im.y < y - 1e-9 || im.x + im.width > x + *w + 1e-9 || im.y + im.height > y + *hh + 1e-9)
      im.clip = rect_path(x, y, *w, *hh);
    return im;
  }

  // A nested viewport: its view box mapped into (x, y, w, h), clipped to it.
  void viewport_children(const XmlNode& n, const Style& s, double x, double y, double w, double h, DrawGroup& out) {
    DrawGroup inner;
    inner.transform = viewbox_transform(n, x, y, w, h);
    // Inside, relative lengths refer to the view box if it is usable, since that is the coordinate
    // system the children are drawn in; otherwise they refer to the placed size.
    Viewport vp{w, h};
    if (auto vb = attr(n, "viewBox")) {
      auto v = number_list(*vb);
      if (v.size() == 4 && v[2] > 0 && v[3] > 0) vp = Viewport{v[2], v[3]};
    }
    viewports_.push_back(vp);
    children(n, s, inner);
    viewports_.pop_back();
    if (inner.children.empty()) return;
    const std::string* overflow = attr(n, "overflow");
    // Clipping is the default and is turned off only by "visible" or "auto". The clip goes on a
    // separate outer group because x, y, w and h are in the parent's coordinates.
    bool clip = !overflow || (trim(*overflow) != "visible" && trim(*overflow) != "auto");
    DrawGroup outer;
    if (clip) outer.clip = rect_path(x, y, w, h);
    outer.children.push_back(DrawNode{std::nullopt, std::move(inner), {}, {}});
    out.children.push_back(DrawNode{std::nullopt, std::move(outer), {}, {}});
  }
};

}  // namespace

std::expected<Drawing, std::string> build_drawing(const XmlNode& document) {
  const XmlNode* svg = nullptr;
  for (const auto& c : document.children)
    if (c.kind == XmlNode::Kind::Element) svg = &c;
  if (!svg || svg->name != "svg") return std::unexpected(std::string("failed to parse SVG (missing root node)"));
  std::size_t elements = 0;
  Builder b(document, elements);
  // The index has already counted the elements, so an oversized document is refused before the
  // walk.
  if (elements > kMaxElements) return std::unexpected(std::string("file is too large"));
  // The document's size: width and height, else the view box's, else 100 by 100.
  const std::string invalid = "failed to parse SVG (width, height, or viewbox is invalid)";
  std::optional<std::array<double, 4>> vb;
  if (const std::string* v = attr(*svg, "viewBox")) {
    auto n = number_list(*v);
    // A broken view box on the root is an error, whereas on a nested element it is merely ignored.
    if (n.size() != 4 || n[2] <= 0 || n[3] <= 0) return std::unexpected(invalid);
    vb = std::array<double, 4>{n[0], n[1], n[2], n[3]};
  }
  auto dimension = [&](std::string_view name, int axis) -> std::optional<double> {
    const std::string* v = attr(*svg, name);
    if (!v) return std::nullopt;
    // Relative root sizes refer to the view box's side, or to 100 without one. An unreadable size
    // counts as missing, but one of zero or less is refused below.
    double ref = vb ? (*vb)[2 + axis] : 100;
    return parse_length(*v, ref);
  };
  std::optional<double> w = dimension("width", 0), h = dimension("height", 1);
  if ((w && *w <= 0) || (h && *h <= 0)) return std::unexpected(invalid);
  // A missing side keeps the view box's proportions: with 200 by 100 and a width of 50, the height
  // is 25.
  if (vb) {
    if (!w && !h) w = (*vb)[2], h = (*vb)[3];
    else if (!w) w = *h * (*vb)[2] / (*vb)[3];
    else if (!h) h = *w * (*vb)[3] / (*vb)[2];
  }
  Viewport size{w.value_or(100), h.value_or(100)};
  Drawing drawing = b.build(*svg, size);
  // The message can only be set during the walk, so it is checked here, and the drawing built so
  // far is given up.
  if (b.failure_) return std::unexpected(*b.failure_);
  return drawing;
}

}  // namespace setmark::svg
