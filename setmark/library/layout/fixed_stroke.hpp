// A stroke as layout draws it: every part fixed, lengths absolute.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "library/layout/length.hpp"
#include "library/visualize/color.hpp"
#include "library/visualize/stroke.hpp"
#include "utils/siphash.hpp"

namespace setmark {

struct FixedDash {
  std::vector<AbsLength> array;
  AbsLength phase;
};

struct FixedStroke {
  Paint paint = make_luma(0.0f);  // black
  AbsLength thickness = abs_pt(1.0);
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::optional<FixedDash> dash;
  double miter_limit = 4.0;
};

// Paints compare and hash as their values do.
ScriptValue paint_to_value(const Paint& p);
bool paint_eq(const Paint& a, const Paint& b);
void hash_paint(const Paint& p, Hasher128& h);

bool fixed_stroke_eq(const FixedStroke& a, const FixedStroke& b);
void hash_fixed_stroke(const FixedStroke& s, Hasher128& h);
// "1pt + rgb(...)", with cap, join, dash and miter limit when they differ from the default.
std::string fixed_stroke_debug(const FixedStroke& s);
// The struct form: FixedStroke { paint: .., thickness: 1.0pt, cap: Butt, join: Miter, dash:
// None, miter_limit: 4.0 }.
std::string fixed_stroke_struct_debug(const FixedStroke& s);

}  // namespace setmark
