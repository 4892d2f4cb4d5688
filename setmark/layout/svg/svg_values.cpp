// The value syntax of SVG attributes and style sheets.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "layout/svg/svg_parts.hpp"

namespace setmark::svg {

namespace {

// Reads the values found in SVG attributes and style sheets, and holds the matrix and path box
// arithmetic that goes with them. Scanner is the shared cursor: number_list and parse_length read
// through it, and parse_transform takes its arguments from number_list. Style sheets are cut into
// rules by parse_style_sheet, which hands each block to parse_declarations. Most parsers report
// bad input as an empty optional, while the list readers keep what they could read.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The CSS colour keywords, as name and 0xRRGGBB.
struct NamedColor {
  const char* name;
  std::uint32_t rgb;
};
// Names are in lower case because parse_color lowers its text before comparing. The table is
// scanned from start to end, so its order carries no meaning.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700},
    {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00},
    {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000},
    {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080},
    {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee},
    {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// NaN becomes 0 first, since clamp would let it through and from_chars accepts the text "nan".
float clamp01(double v) { return float(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0)); }

// The arguments of a functional colour: numbers with an optional '%' each.
bool color_args(std::string_view inner, std::vector<std::pair<double, bool>>& out) {
  // With commas and slashes turned into spaces, "1, 2, 3" and "1 2 3 / 50%" go through the same
  // loop.
  std::string s(inner);
  for (char& c : s)
    if (c == ',' || c == '/') c = ' ';
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    if (i >= s.size()) break;
    double v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (r.ec != std::errc()) return false;
    i = std::size_t(r.ptr - s.data());
    bool pct = i < s.size() && s[i] == '%';
    if (pct) ++i;
    else
      while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;  // deg
    // The percent mark is kept beside the number because its meaning depends on the channel:
    // parse_color divides by 100 with it and by 255 or nothing without.
    out.push_back({v, pct});
  }
  return true;
}

// One channel of an HSL colour, where p is the lowest level, q the highest and t the hue in turns,
// shifted by a third for red and blue. It wraps t only once, which suffices because the caller's
// hue is within a turn of 0. With p = 0 and q = 1, t = 1/3 gives 1 and t = 0 gives 0.
float hue_to_rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return float(p + (q - p) * 6 * t);
  if (t < 0.5) return float(q);
  if (t < 2.0 / 3) return float(p + (q - p) * (2.0 / 3 - t) * 6);
  return float(p);
}

}  // namespace

// The result points into the caller's text and is valid only as long as that is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

void Scanner::skip_space() {
  while (i < s.size() && is_space(s[i])) ++i;
}
// A second comma is left in place, so the next number() fails on it: "1,,2" yields just the 1 in a
// list.
void Scanner::skip_separator() {
  skip_space();
  if (i < s.size() && s[i] == ',') ++i;
  skip_space();
}
bool Scanner::done() {
  skip_space();
  return i >= s.size();
}

// Finds the number's extent by hand, then converts just that span. It stops where the number can't
// continue, so "10.5.5" reads as 10.5 and .5, and "1-2" as 1 and -2. On failure only leading
// whitespace has been passed.
std::optional<double> Scanner::number() {
  skip_space();
  std::size_t start = i, j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  bool digits = false;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, digits = true;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, digits = true;
  }
  if (!digits) return std::nullopt;
  // An exponent counts only when digits follow it, so "2em" reads as 2 and leaves "em" for the
  // unit.
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      j = k;
    }
  }
  double v = 0;
  const char* b = s.data() + start;
  // from_chars takes a leading minus but not a plus.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, s.data() + j, v);
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return std::nullopt;
  if (!std::isfinite(v)) return std::nullopt;
  i = j;
  return v;
}

// Takes a single character, so flags may stand without a separator between them.
std::optional<bool> Scanner::flag() {
  skip_space();
  if (i < s.size() && (s[i] == '0' || s[i] == '1')) return s[i++] == '1';
  return std::nullopt;
}

// Stops at the first thing that isn't a number and returns those before it; empty text gives an
// empty list.
std::vector<double> number_list(std::string_view s) {
  std::vector<double> out;
  Scanner sc{s};
  while (!sc.done()) {
    auto v = sc.number();
    if (!v) break;
    out.push_back(*v);
    sc.skip_separator();
  }
  return out;
}

// Whatever follows the number must be one known unit in either case, so "10 20" and "5foo" give
// none. Absolute units are taken at 96 to the inch: 12pt is 12 * 96 / 72 = 16.
std::optional<double> parse_length(std::string_view s, double percent_of, double font_size) {
  Scanner sc{trim(s)};
  auto v = sc.number();
  if (!v) return std::nullopt;
  std::string unit = lower(trim(sc.s.substr(sc.i)));
  if (unit.empty() || unit == "px") return *v;
  // 50% with a reference of 200 gives 100.
  if (unit == "%") return *v / 100.0 * percent_of;
  if (unit == "pt") return *v * 96.0 / 72.0;
  if (unit == "pc") return *v * 16.0;
  if (unit == "in") return *v * 96.0;
  if (unit == "cm") return *v * 96.0 / 2.54;
  if (unit == "mm") return *v * 96.0 / 25.4;
  if (unit == "em") return *v * font_size;
  // The x-height is taken as half the font size.
  if (unit == "ex") return *v * font_size / 2;
  return std::nullopt;
}

std::optional<Rgba> parse_color(std::string_view text) {
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  if (s[0] == '#') {
    std::string_view h = s.substr(1);
    // Every digit is checked before any is used, so the lookups below never see -1.
    for (char c : h)
      if (hex_digit(c) < 0) return std::nullopt;
    auto d = [&](std::size_t k) { return hex_digit(h[k]); };
    if (h.size() == 3 || h.size() == 4) {
      // Multiplying by 17 doubles the hex digit: 8 becomes 136, which is 0x88, and f becomes 255.
      Rgba c{d(0) * 17 / 255.0f, d(1) * 17 / 255.0f, d(2) * 17 / 255.0f, 1};
      if (h.size() == 4) c.a = d(3) * 17 / 255.0f;
      return c;
    }
    if (h.size() == 6 || h.size() == 8) {
      auto byte = [&](std::size_t k) { return float(d(k) * 16 + d(k + 1)) / 255.0f; };
      Rgba c{byte(0), byte(2), byte(4), 1};
      if (h.size() == 8) c.a = byte(6);
      return c;
    }
    return std::nullopt;
  }
  // Function names and keywords match in any case from here on.
  std::string l = lower(s);
  std::size_t open = l.find('(');
  if (open != std::string::npos && l.back() == ')') {
    std::string fn(trim(std::string_view(l).substr(0, open)));
    std::vector<std::pair<double, bool>> a;
    // The length leaves out both brackets. Fewer than three arguments, or one that isn't a number,
    // makes the colour none.
    if (!color_args(std::string_view(l).substr(open + 1, l.size() - open - 2), a) || a.size() < 3) return std::nullopt;
    // "0.5" and "50%" both give 0.5; without a fourth argument the colour is opaque.
    float alpha = a.size() > 3 ? clamp01(a[3].second ? a[3].first / 100 : a[3].first) : 1.0f;
    if (fn == "rgb" || fn == "rgba") {
      // 255 and 100% both give 1, and values outside the range are clamped.
      auto ch = [&](std::size_t k) { return clamp01(a[k].second ? a[k].first / 100 : a[k].first / 255); };
      return Rgba{ch(0), ch(1), ch(2), alpha};
    }
    if (fn == "hsl" || fn == "hsla") {
      // The hue becomes a fraction of a turn. fmod keeps the sign, so -90 gives -0.25 and one more
      // turn makes it 0.75.
      double hue = std::fmod(a[0].first / 360.0, 1.0);
      if (hue < 0) hue += 1;
      double sat = clamp01(a[1].first / 100), lig = clamp01(a[2].first / 100);
      // q is the strongest channel level and p the weakest, with the lightness halfway between.
      // Full saturation at lightness 0.5 gives q = 1 and p = 0.
      double q = lig < 0.5 ? lig * (1 + sat) : lig + sat - lig * sat, p = 2 * lig - q;
      return Rgba{hue_to_rgb(p, q, hue + 1.0 / 3), hue_to_rgb(p, q, hue), hue_to_rgb(p, q, hue - 1.0 / 3), alpha};
    }
    return std::nullopt;
  }
  if (l == "transparent") return Rgba{0, 0, 0, 0};
  for (const auto& n : kNamedColors)
    if (l == n.name)
      return Rgba{float((n.rgb >> 16) & 0xff) / 255.0f, float((n.rgb >> 8) & 0xff) / 255.0f, float(n.rgb & 0xff) / 255.0f,
                  1};
  return std::nullopt;
}

// The order of the arguments matters: moving by 10 and then scaling by 2 puts the origin at 20,
// the other way round at 10.
Matrix matrix_then(const Matrix& m, const Matrix& n) {
  // n · m: m applied first.
  return Matrix{n.a * m.a + n.c * m.b,        n.b * m.a + n.d * m.b,        n.a * m.c + n.c * m.d,
                n.b * m.c + n.d * m.d,        n.a * m.e + n.c * m.f + n.e, n.b * m.e + n.d * m.f + n.f};
}

// Compares exactly, so a matrix that is off by rounding doesn't count as the identity.
bool matrix_is_identity(const Matrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

Point matrix_apply(const Matrix& m, Point p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

// Mapping the control points maps the whole curve, as the transform is affine. The points are
// mapped for every kind of segment, used or not, and the input path stays as it is.
PathData path_transformed(const PathData& p, const Matrix& m) {
  PathData out = p;
  for (auto& s : out.segments) {
    s.c1 = matrix_apply(m, s.c1);
    s.c2 = matrix_apply(m, s.c2);
    s.to = matrix_apply(m, s.to);
  }
  return out;
}

// A cubic lies within the hull of its points, so this box contains the curve but may be larger
// than it; path_extent gives the tight one.
std::optional<std::array<double, 4>> path_bounds(const PathData& p) {
  std::optional<std::array<double, 4>> b;
  auto add = [&](Point q) {
    // The first point opens the box, so a path without points gives none rather than a box at the
    // origin.
    if (!b) b = std::array<double, 4>{q.x, q.y, q.x, q.y};
    else *b = {std::min((*b)[0], q.x), std::min((*b)[1], q.y), std::max((*b)[2], q.x), std::max((*b)[3], q.y)};
  };
  for (const auto& s : p.segments) {
    if (s.kind == Segment::Kind::Close) continue;
    if (s.kind == Segment::Kind::Cubic) add(s.c1), add(s.c2);
    add(s.to);
  }
  return b;
}

// Adds each segment's end and, for cubics, the points where x or y turns. For (0, 0), (0, 10),
// (10, 10), (10, 0) the height is 7.5, where path_bounds gives 10.
std::optional<std::array<double, 4>> path_extent(const PathData& p) {
  std::optional<std::array<double, 4>> b;
  auto add = [&](Point q) {
    if (!b) b = std::array<double, 4>{q.x, q.y, q.x, q.y};
    else *b = {std::min((*b)[0], q.x), std::min((*b)[1], q.y), std::max((*b)[2], q.x), std::max((*b)[3], q.y)};
  };
  // The end of the previous segment, which is where a cubic starts. A Close leaves it alone;
  // parse_path_data puts a Move before whatever is drawn after one.
  Point at;
  for (const auto& s : p.segments) {
    if (s.kind == Segment::Kind::Close) continue;
    if (s.kind == Segment::Kind::Cubic) {
      // The curve's extremes: where a coordinate's derivative is zero.
      auto extremes = [&](double p0, double p1, double p2, double p3, auto&& put) {
        // The derivative over 3, as a·t² + bb·t + c. The y values 0, 10, 10, 0 give a = 0, bb =
        // -20 and c = 10, so the turn is at t = 0.5.
        double a = -p0 + 3 * p1 - 3 * p2 + p3, bb = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
        auto try_t = [&](double t) {
          // The ends are left out here because they are added as segment ends anyway.
          if (t > 0 && t < 1) put(t);
        };
        // With almost no quadratic term the equation is solved as a line, since dividing by 2a
        // would blow up. If bb vanishes too, the coordinate has no turning point to find.
        if (std::fabs(a) < 1e-12) {
          if (std::fabs(bb) > 1e-12) try_t(-c / bb);
        } else {
          double disc = bb * bb - 4 * a * c;
          // A negative value means the coordinate never turns along the curve.
          if (disc >= 0) {
            double r = std::sqrt(disc);
            try_t((-bb + r) / (2 * a));
            try_t((-bb - r) / (2 * a));
          }
        }
      };
      auto point_at = [&](double t) {
        double u = 1 - t;
        double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        // The whole point is added though only one coordinate is at its extreme; it lies on the
        // curve, so it can't make the box too large.
        add(Point{w0 * at.x + w1 * s.c1.x + w2 * s.c2.x + w3 * s.to.x, w0 * at.y + w1 * s.c1.y + w2 * s.c2.y + w3 * s.to.y});
      };
      extremes(at.x, s.c1.x, s.c2.x, s.to.x, point_at);
      extremes(at.y, s.c1.y, s.c2.y, s.to.y, point_at);
    }
    add(s.to);
    at = s.to;
  }
  return b;
}

namespace {
// Takes both the standard alphabet and the URL one, with '-' and '_'. Anything else gives -1, and
// the caller decides whether that is whitespace or an error.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}
// The -1 lets data_url_bytes tell a real escape from a plain percent sign.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// The part between the scheme and the first comma selects the decoding, and the rest is the data.
// A result of exactly `limit` bytes is still accepted.
std::optional<std::string> data_url_bytes(std::string_view url, std::size_t limit) {
  url = trim(url);
  if (url.size() < 5 || !(url.substr(0, 5) == "data:" || url.substr(0, 5) == "DATA:")) return std::nullopt;
  std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view meta = url.substr(5, comma - 5), body = url.substr(comma + 1);
  // The marker has to be the last thing before the comma.
  bool base64 = meta.size() >= 7 && meta.substr(meta.size() - 7) == ";base64";
  std::string out;
  if (base64) {
    // Refuses oversized data before any memory is reserved. The estimate ignores padding, hence
    // the slack of 3: 16 characters count as 12 bytes but may decode to 10. The exact check comes
    // at the end.
    if (body.size() / 4 * 3 > limit + 3) return std::nullopt;
    out.reserve(body.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : body) {
      if (c == '=') break;
      int v = base64_value(c);
      if (v < 0) {
        if (is_space(c)) continue;
        return std::nullopt;
      }
      // Six bits enter at the bottom and a byte leaves once eight are waiting. For "TW", 19 * 64 +
      // 22 = 1238 with 12 bits; shifted down by 4 that is 77, the letter M. Older bits fall off
      // the top of the unsigned value without effect.
      acc = (acc << 6) | std::uint32_t(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += char((acc >> bits) & 0xFF);
      }
    }
  } else {
    for (std::size_t i = 0; i < body.size(); ++i) {
      // A percent sign without two hex digits after it is kept as an ordinary character.
      if (body[i] == '%' && i + 2 < body.size() && hex_value(body[i + 1]) >= 0 && hex_value(body[i + 2]) >= 0) {
        out += char(hex_value(body[i + 1]) * 16 + hex_value(body[i + 2]));
        i += 2;
      } else {
        out += body[i];
      }
    }
  }
  if (out.size() > limit) return std::nullopt;
  return out;
}

// Builds one matrix from the list. An unknown name, a missing bracket or a wrong number of
// arguments rejects the whole list, while empty text gives the identity. "translate(10) scale(2)"
// takes x = 1 to 2 and then to 12.
std::optional<Matrix> parse_transform(std::string_view text) {
  Matrix m;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (is_space(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    std::size_t name_start = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    std::string name(text.substr(name_start, i - name_start));
    while (i < text.size() && is_space(text[i])) ++i;
    if (name.empty() || i >= text.size() || text[i] != '(') return std::nullopt;
    std::size_t close = text.find(')', i);
    if (close == std::string_view::npos) return std::nullopt;
    // The list ends at the first bad argument, so the counts tested below also catch most
    // malformed text.
    std::vector<double> a = number_list(text.substr(i + 1, close - i - 1));
    i = close + 1;
    Matrix t;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    // Names match in this exact case only. A single argument to translate leaves y unmoved, while
    // a single one to scale applies to both axes.
    if (name == "matrix" && a.size() == 6) t = {a[0], a[1], a[2], a[3], a[4], a[5]};
    else if (name == "translate" && (a.size() == 1 || a.size() == 2)) t.e = a[0], t.f = a.size() == 2 ? a[1] : 0;
    else if (name == "scale" && (a.size() == 1 || a.size() == 2)) t.a = a[0], t.d = a.size() == 2 ? a[1] : a[0];
    else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
      double r = a[0] * kRad, cs = std::cos(r), sn = std::sin(r);
      t = {cs, sn, -sn, cs, 0, 0};
      if (a.size() == 3) {
        Matrix to{1, 0, 0, 1, a[1], a[2]}, back{1, 0, 0, 1, -a[1], -a[2]};
        // Moves the centre to the origin, turns, and moves it back, so the centre stays fixed:
        // rotate(90 10 0) leaves (10, 0) where it is.
        t = matrix_then(matrix_then(back, t), to);
      }
    } else if (name == "skewX" && a.size() == 1) t.c = std::tan(a[0] * kRad);
    else if (name == "skewY" && a.size() == 1) t.b = std::tan(a[0] * kRad);
    else return std::nullopt;
    // Later transforms in the list apply first.
    m = matrix_then(t, m);
  }
  return m;
}

// Parts without a colon or without a name are skipped. Repeated names are all kept in the order
// written, so the choice between them is left to the caller.
std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t semi = text.find(';', i);
    if (semi == std::string_view::npos) semi = text.size();
    std::string_view decl = text.substr(i, semi - i);
    i = semi + 1;
    // Only the first colon divides, so a value may contain others.
    std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = lower(trim(decl.substr(0, colon)));
    std::string_view value = trim(decl.substr(colon + 1));
    // The mark is cut off and not recorded: "red !important" becomes plain "red".
    if (std::size_t bang = value.find("!important"); bang != std::string_view::npos) value = trim(value.substr(0, bang));
    if (!name.empty()) out.emplace_back(std::move(name), std::string(value));
  }
  return out;
}

// Appends to `out` without clearing it, so the rules of several sheets can be gathered by calling
// it once for each.
void parse_style_sheet(std::string_view text, std::vector<CssRule>& out) {
  // Comments out first.
  std::string sheet;
  for (std::size_t i = 0; i < text.size();) {
    // A comment that is never closed swallows the rest of the sheet.
    if (text.substr(i, 2) == "/*") {
      std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      sheet += text[i++];
    }
  }
  std::size_t i = 0;
  while (i < sheet.size()) {
    std::size_t open = sheet.find('{', i);
    if (open == std::string::npos) break;
    std::size_t close = sheet.find('}', open);
    // A last block without its closing brace runs to the end of the sheet.
    if (close == std::string::npos) close = sheet.size();
    std::string_view selectors = trim(std::string_view(sheet).substr(i, open - i));
    auto decls = parse_declarations(std::string_view(sheet).substr(open + 1, close - open - 1));
    i = close + 1;
    if (selectors.starts_with('@')) continue;
    std::size_t at = 0;
    // After the last selector `at` is one past the size, which ends the loop. It equals the size
    // only for an empty list or after a trailing comma, and the empty selector is then skipped.
    while (at <= selectors.size()) {
      std::size_t comma = selectors.find(',', at);
      if (comma == std::string_view::npos) comma = selectors.size();
      std::string sel(trim(selectors.substr(at, comma - at)));
      at = comma + 1;
      // Descendant and other combinators, attribute selectors and pseudo-classes are dropped one
      // selector at a time; the others in the same list still count.
      if (sel.empty() || sel.find_first_of(" >+~[:") != std::string::npos) continue;
      CssRule r;
      std::size_t k = 0;
      bool ok = true;
      // Reads from k up to the next '.' or '#', leaving k on that mark for the loop below.
      auto ident = [&] {
        std::size_t s0 = k;
        while (k < sel.size() && sel[k] != '.' && sel[k] != '#') ++k;
        return sel.substr(s0, k - s0);
      };
      // '*' leaves the type empty and adds no specificity. A type adds 1, a class 10 and an id
      // 100, so "rect.a" comes to 11.
      if (sel[0] == '*') k = 1;
      else if (sel[0] != '.' && sel[0] != '#') r.type = ident(), r.specificity += 1;
      while (k < sel.size() && ok) {
        char c = sel[k++];
        std::string name = ident();
        // An empty name, a second class or a second id drops the selector, as CssRule has room for
        // one of each.
        if (name.empty()) ok = false;
        else if (c == '.' && r.cls.empty()) r.cls = name, r.specificity += 10;
        else if (c == '#' && r.id.empty()) r.id = name, r.specificity += 100;
        else ok = false;
      }
      if (!ok) continue;
      // Counts on across sheets, so a later rule has the higher number.
      r.order = out.size();
      // Each selector of a list gets its own copy of the block, because each has its own
      // specificity.
      r.declarations = decls;
      out.push_back(std::move(r));
    }
  }
}

}  // namespace setmark::svg
