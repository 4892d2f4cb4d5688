// Gradients as shading patterns: axial and radial shadings with their stop functions,
// conic gradients as Coons-patch meshes.
#include <cmath>
#include <mutex>

#include "library/visualize/gradient.hpp"
#include "pdf/big_endian.hpp"
#include "pdf/export_parts.hpp"
#include "realize/memo.hpp"

namespace setmark::pdf {

namespace {

void hash_transform(Hasher128& h, const Transform& t) {
  for (double v : {t.sx.v.v, t.ky.v.v, t.kx.v.v, t.sy.v.v, t.tx.v, t.ty.v}) h.write_f64(v);
}

// The pair that colour values are written in: n must equal the component count of convert, as
// encode reads that many values and range_of declares that many ranges.
struct OutputSpace {
  ColorSpace convert;  // what colours are converted into
  int n;
};

// Must stay in step with write_color_space_value, which names the space these numbers are read in.
// Spaces without a case of their own, such as Oklch, are converted to sRGB with three components.
OutputSpace output_space(ColorSpace s) {
  switch (s) {
    case ColorSpace::D65Gray: return {ColorSpace::D65Gray, 1};
    case ColorSpace::LinearRgb: return {ColorSpace::LinearRgb, 3};
    case ColorSpace::Cmyk: return {ColorSpace::Cmyk, 4};
    default: return {ColorSpace::Srgb, 3};
  }
}

// Spaces with a hue angle: a straight mix there passes through other hues, which one linear step
// between the two converted end colours would miss. They get finer steps in both stop_functions
// and conic_mesh.
bool sampled(ColorSpace s) { return s == ColorSpace::Oklch || s == ColorSpace::Hsl || s == ColorSpace::Hsv; }

// Clamping brings colours outside the target gamut into the 0 to 1 range that range_of and the
// mesh's Decode array declare.
std::vector<float> encode(const Color& c, const OutputSpace& out) {
  auto v = color_to_vec4(convert_color(c, out.convert));
  std::vector<float> r;
  for (int i = 0; i < out.n; ++i) r.push_back(std::clamp(v[std::size_t(i)], 0.0f, 1.0f));
  return r;
}

std::vector<float> range_of(const OutputSpace& out) {
  std::vector<float> r;
  for (int i = 0; i < out.n; ++i) {
    r.push_back(0);
    r.push_back(1);
  }
  return r;
}

// With N = 1 the exponential function is a plain linear blend from C0 at 0 to C1 at 1.
ObjectRef exponential(ObjectChunk& c, const OutputSpace& out, const Color& from, const Color& to) {
  ObjectRef id = c.alloc();
  Dict d = begin_dict_object(c, id);
  d.integer("FunctionType", 2).reals("Range", range_of(out)).reals("C0", encode(from, out)).reals("C1", encode(to, out));
  d.raw("Domain", "[0 1]").integer("N", 1);
  end_dict_object(d);
  return id;
}

// Builds the function from gradient offset to colour out of one linear piece per neighbouring pair
// of stops, or many for hue-based spaces, and returns its reference. The stop list must hold at
// least two stops, since funcs and bounds are filled per pair.
ObjectRef stop_functions(ObjectChunk& c, const GradientPlacement& p, const OutputSpace& out) {
  const GradientRecord& rec = gradient_record(p.gradient);
  ObjectRef stitch = c.alloc();
  std::vector<ObjectRef> funcs;
  std::vector<float> bounds, enc;
  for (std::size_t i = 0; i + 1 < rec.stops.size(); ++i) {
    const ColorStop &a = rec.stops[i], &b = rec.stops[i + 1];
    if (sampled(rec.space)) {
      Color prev = a.color;
      for (int j = 0; j <= 32; ++j) {
        // Walks from a to b in 32nds of the way: for offsets 0.2 and 0.6, j = 8 gives 0.25 * 0.6 +
        // 0.75 * 0.2 = 0.3. A NaN offset is taken as 0.
        double u = (j * 0.03125) * b.offset + (1 - j * 0.03125) * a.offset;
        if (u != u) u = 0;
        Color here = gradient_sample_at(p.gradient, SamplePosition(Ratio{Scalar(u)}));
        funcs.push_back(exponential(c, out, prev, here));
        // Each function pushes its upper limit and an encode pair of 0 and 1, which stretches its
        // part of the domain over its full input. The three lists must grow together.
        bounds.push_back(float(u));
        enc.push_back(0);
        enc.push_back(1);
        prev = here;
      }
    }
    bounds.push_back(float(b.offset));
    funcs.push_back(exponential(c, out, a.color, b.color));
    enc.push_back(0);
    enc.push_back(1);
  }
  // A single piece already covers the whole domain, so no stitching is needed.
  if (funcs.size() == 1) return funcs.front();
  // A stitching function with k pieces takes only the k - 1 limits between them; the last limit is
  // the end of the domain. Stops at 0, 0.3 and 1 leave the bounds [0.3].
  bounds.pop_back();
  Dict d = begin_dict_object(c, stitch);
  d.integer("FunctionType", 3).raw("Domain", "[0 1]").reals("Range", range_of(out)).refs("Functions", funcs);
  d.reals("Bounds", bounds).reals("Encode", enc);
  end_dict_object(d);
  return stitch;
}

// Scales to the 16 bits per component that the mesh dictionary declares, so 0.5 becomes 32768. The
// NaN test is needed because clamping lets NaN through and its conversion to an integer is
// undefined.
std::vector<std::uint16_t> quantize(const Color& c, const OutputSpace& out) {
  std::vector<std::uint16_t> r;
  for (float v : encode(c, out)) {
    float q = std::round(v * 65535.0f);
    r.push_back(std::uint16_t(q != q ? 0.0f : std::clamp(q, 0.0f, 65535.0f)));
  }
  return r;
}

// Appends one wedge of the circle inscribed in the unit square, from offset t0 to t1, as a Coons
// patch. Growing offsets turn towards smaller angles, so delta is negative; its sign carries into
// k and makes both handles follow the arc. The layout is a flag byte, 12 points and 4 colours: 1 +
// 48 + 24 = 73 bytes with three components.
void conic_patch(std::string& o, float t0, float t1, const std::vector<std::uint16_t>& c0,
                 const std::vector<std::uint16_t>& c1, float angle) {
  const float two_pi = 6.2831855f, pi = 3.1415927f;
  float th0 = angle - two_pi * t0 + pi, th1 = angle - two_pi * t1 + pi;
  float delta = th1 - th0;
  float q = two_pi / delta;
  float x = delta / std::fabs(q);
  float k = std::tan(x) * 4.0f / 3.0f * 0.5f;
  if (k != k) k = 0;
  auto coord = [](float v) { return std::uint16_t(std::clamp(std::round(v * 65535.0f), 0.0f, 65535.0f)); };
  struct P {
    float x, y;
    bool center;
  };
  P C{0.5f, 0.5f, true};
  P A{0.5f + 0.5f * std::cos(th0), 0.5f + 0.5f * std::sin(th0), false};
  P B{0.5f + 0.5f * std::cos(th1), 0.5f + 0.5f * std::sin(th1), false};
  P H0{A.x - k * std::sin(th0), A.y + k * std::cos(th0), false};
  P H1{B.x + k * std::sin(th1), B.y - k * std::cos(th1), false};
  // Flag 0 starts a new patch that shares no edge with the one before, so all points and colours
  // must follow.
  o += '\0';
  // The points run from the centre straight to A, along the arc to B and straight back; the fourth
  // side collapses into the centre. Repeated points make the straight sides.
  for (const P& p : {C, C, A, A, H0, H1, B, B, C, C, C, C}) {
    put_u16(o, p.center ? 0x8000 : coord(p.x));
    put_u16(o, p.center ? 0x8000 : coord(p.y));
  }
  // One colour per corner, in the order centre, A, B, centre. The colour therefore changes with
  // the angle and stays constant along each radius.
  for (const auto* col : {&c0, &c0, &c1, &c1})
    for (auto v : *col) put_u16(o, v);
}

Color mix_in(const Color& a, const Color& b, double f, ColorSpace space) {
  ColorStop stops[2] = {{a, 0.0}, {b, 1.0}};
  return mix_two_stops(stops, space, f);
}

// The compressed mesh of a conic gradient, once per gradient and aspect ratio.
std::string conic_mesh(const GradientPlacement& p, const OutputSpace& out) {
  static auto* cache = new KeyedMemoCache<std::shared_ptr<const std::string>>();
  Hasher128 h;
  Hasher128Ops ops(h);
  // The placement's transform is not in the key because the mesh lives in the unit square and the
  // transform goes into the pattern's matrix. The output space follows from the gradient's own
  // space.
  hash_gradient(p.gradient, ops);
  h.write_f64(p.aspect_ratio);
  u128 key = h.finish();
  if (auto hit = cache->lookup(key)) return **hit;
  const GradientRecord& rec = gradient_record(p.gradient);
  float angle = float(correct_gradient_angle(rec.angle, p.aspect_ratio));
  std::string o;
  for (std::size_t i = 0; i + 1 < rec.stops.size(); ++i) {
    const ColorStop &a = rec.stops[i], &b = rec.stops[i + 1];
    double t1 = a.offset, t2 = b.offset;
    // Two stops at one offset are a hard colour change. The stepping loop would not run for them,
    // so they get a patch of zero width.
    if (t1 == t2) {
      conic_patch(o, float(t1), float(t2), quantize(a.color, out), quantize(b.color, out), angle);
      continue;
    }
    // The largest step as a share of the full turn: a quarter turn where the colour does not
    // change and only the arc matters, finer steps where colours are mixed, finest for hue-based
    // spaces.
    double largest = color_equals(a.color, b.color) ? 0.25 : sampled(rec.space) ? 0.005 : 0.05;
    double step = t2 - t1 != t2 - t1 ? largest : std::min(largest, t2 - t1);
    auto at = [&](double x) { return mix_in(a.color, b.color, (x - t1) / (t2 - t1), rec.space); };
    for (double z = t1; z < t2;) {
      double e = z + step;
      // The last step is cut to end exactly at t2, where the next pair begins. Offsets 0 to 0.12
      // with a step of 0.05 give patches ending at 0.05, 0.1 and 0.12. The negated test also
      // replaces a NaN end by t2.
      if (!(e <= t2)) e = t2;
      conic_patch(o, float(z), float(e), quantize(at(z), out), quantize(at(e), out), angle);
      z = e;
    }
  }
  return *cache->insert(key, std::make_shared<const std::string>(deflate_bytes(o)));
}

void space_entry(Dict& d, ColorSpace space, const IccProfileRefs& icc) {
  d.key("ColorSpace");
  write_color_space_value(d.chunk(), space, icc);
}

}  // namespace

// Comparing the record identity first skips the deep comparison for placements that share one
// gradient.
bool gradient_placement_eq(const GradientPlacement& a, const GradientPlacement& b) {
  return transform_eq(a.transform, b.transform) && a.aspect_ratio == b.aspect_ratio &&
         a.gradient.form == b.gradient.form &&
         (a.gradient.record == b.gradient.record || gradient_equals(a.gradient, b.gradient)) && a.angle == b.angle;
}

u128 gradient_placement_hash(const GradientPlacement& p) {
  Hasher128 h;
  Hasher128Ops ops(h);
  hash_gradient(p.gradient, ops);
  hash_transform(h, p.transform);
  h.write_f64(p.aspect_ratio);
  h.write_f64(p.angle);
  return h.finish();
}

// Writes only the value, so the key must already be in place. The ICC cases refer to the
// document-wide profile objects.
void write_color_space_value(ObjectChunk& c, ColorSpace space, const IccProfileRefs& icc) {
  switch (space) {
    case ColorSpace::D65Gray:
      c.out() += "[/ICCBased ";
      c.put_ref(icc.gray);
      c.out() += ']';
      break;
    case ColorSpace::LinearRgb:
      c.out() +=
          "[/CalRGB <<\n    /WhitePoint [0.9505 1 1.0888]\n    /Gamma [1 1 1]\n    /Matrix [0.4124 0.2126 0.0193 "
          "0.3576 0.715 0.1192 0.1805 0.0722 0.9505]\n  >>]";
      break;
    case ColorSpace::Cmyk: c.out() += "/DeviceCMYK"; break;
    default:
      c.out() += "[/ICCBased ";
      c.put_ref(icc.srgb);
      c.out() += ']';
  }
}

Result<ObjectChunk> emit_gradient_patterns(ExportRun& run) {
  ObjectChunk c;
  // The callback cannot stop the walk over the resource sets, so an error is kept here, makes the
  // later calls return early and is passed on at the end.
  Result<void> failed;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    for (const GradientPlacement& p : set.gradients) {
      if (!failed) return;
      // Patterns are shared across the run by full comparison; a placement met before keeps its
      // first reference.
      bool known = std::any_of(run.gradient_refs.begin(), run.gradient_refs.end(),
                               [&](const auto& e) { return gradient_placement_eq(e.first, p); });
      if (known) continue;
      const GradientRecord& rec = gradient_record(p.gradient);
      if (rec.space == ColorSpace::Cmyk && run.settings.conformance.archival) {
        DiagnosticList l;
        l.push_back(SourceDiagnostic::error(Span::detached(), "cmyk colors are not currently supported by PDF/A export"));
        failed = std::unexpected(std::move(l));
        return;
      }
      OutputSpace out = output_space(rec.space);
      // The pattern's reference is taken first but its dictionary is opened only after the mesh or
      // functions are written, because they are separate objects in the same chunk.
      ObjectRef n = c.alloc();
      run.gradient_refs.emplace_back(p, n);
      std::optional<Dict> pattern;
      if (p.gradient.form == kGradientConic) {
        std::string mesh = conic_mesh(p, out);
        ObjectRef m = c.alloc();
        Dict d = begin_dict_object(c, m);
        space_entry(d, rec.space, run.icc);
        d.integer("BitsPerCoordinate", 16).integer("BitsPerComponent", 16).integer("BitsPerFlag", 8);
        d.integer("ShadingType", 6);
        // Maps the 16-bit coordinates back to the unit square, followed by one range per colour
        // component. Order and widths must match what conic_patch writes.
        std::vector<float> decode{0, 1, 0, 1};
        for (float v : range_of(out)) decode.push_back(v);
        d.reals("Decode", decode).boolean("AntiAlias", rec.anti_alias).name("Filter", "FlateDecode");
        end_stream_object(d, mesh);
        pattern.emplace(begin_dict_object(c, n));
        pattern->name("Type", "Pattern").integer("PatternType", 2).ref("Shading", m);
      } else {
        ObjectRef f = stop_functions(c, p, out);
        pattern.emplace(begin_dict_object(c, n));
        pattern->name("Type", "Pattern").integer("PatternType", 2);
        Dict sh = pattern->sub("Shading");
        sh.integer("ShadingType", p.gradient.form == kGradientRadial ? 3 : 2);
        space_entry(sh, rec.space, run.icc);
        sh.boolean("AntiAlias", rec.anti_alias).ref("Function", f);
        if (p.gradient.form == kGradientRadial) {
          // The focal circle comes first, so offset 0 lies there and offset 1 on the outer circle.
          sh.reals("Coords", {float(rec.focal_center.x), float(rec.focal_center.y), float(rec.focal_radius),
                              float(rec.center.x), float(rec.center.y), float(rec.radius)});
        } else {
          double th = p.angle;
          // The length of the unit square's projection onto the gradient direction, so the axis
          // just reaches from edge to edge. At 45 degrees it is 1.414 and the axis runs from (0,
          // 0) to (1, 1).
          double L = std::fabs(std::sin(th)) + std::fabs(std::cos(th));
          double deg = std::fmod(th / 0.017453292519943295, 360.0);
          // fmod keeps the sign of its input, so -45 degrees has to be lifted to 315 before the
          // quadrant is chosen.
          if (deg < 0) deg += 360.0;
          double ex = L * std::cos(th), ey = L * std::sin(th);
          double x0 = 0, y0 = 0;
          // Picks the corner from which the direction points into the square. 135 degrees starts
          // at (1, 0) and ends at (0, 1); 315 degrees starts at (0, 1) and ends at (1, 0).
          if (deg > 270) y0 = 1;
          else if (deg > 180) x0 = y0 = 1;
          else if (deg > 90) x0 = 1;
          sh.reals("Coords", {float(x0), float(y0), float(ex + x0), float(ey + y0)});
        }
        sh.raw("Extend", "[true true]");
        sh.close();
      }
      const Transform& t = p.transform;
      // PDF wants the order a b c d e f, so ky comes before kx; only the translation is converted
      // to points.
      pattern->reals("Matrix", {float(t.sx.v.v), float(t.ky.v.v), float(t.kx.v.v), float(t.sy.v.v),
                                float(t.tx.v / kUnitsPerPt), float(t.ty.v / kUnitsPerPt)});
      end_dict_object(*pattern);
    }
  });
  if (!failed) return std::unexpected(failed.error());
  return c;
}

}  // namespace setmark::pdf
