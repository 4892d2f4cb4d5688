// The hash feeds of the engine's types, as tables: a value built twice hashes alike, and
// every field that can change a memoised result changes the hash.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "eval/tests/helpers.hpp"
#include "layout/shapes/image.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/library.hpp"
#include "utils/pico.hpp"

namespace setmark::test {
namespace {

// Evaluates one expression in an empty scope and gives its value. A failed evaluation is recorded
// with EXPECT_TRUE, since GoogleTest's ASSERT macros need a function that returns void; the caller
// then goes on with a none value, so a failing row can report a hash mismatch as well.
ScriptValue value(std::string_view code) {
  // Created on the first call and shared by the later ones, while the sink, the engine context and
  // the scope are new for each call, so no definition passes from one evaluated string to the
  // next.
  static MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  // Code mode reads the text as an expression, which is why the tables write `1em + 1pt` bare and
  // put markup in brackets, as in `[a *b*]`.
  auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
  EXPECT_TRUE(r) << code;
  return r ? *r : ScriptValue::none();
}

// Evaluates the text anew on each call, so a row with the same text on both sides compares two
// values built separately, not one value with itself.
u128 value_hash(std::string_view code) { return script_value_hash(value(code)); }

// Equality in the language is not the measure here: two values that compare equal as numbers must
// still hash apart if they are stored differently, because a memoised result could show the
// difference.
TEST(HashFeeds, ValuesHashByTheirStoredForm) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Some rows guard against feeds that look sufficient. `("ab", "c")` and `("a", "bc")` both run
  // together to `abc`, so the boundaries between strings must count. `0.0` and `-0.0` are equal in
  // a float comparison, so the sign must count. Decimals 1.0 and 1.00 differ only in their
  // trailing digit, and the two dictionaries only in the order of their keys.
  const Case cases[] = {
      {"1.0", "1.0", true},
      {"decimal(\"1.0\")", "decimal(\"1.0\")", true},
      {"decimal(\"1.0\")", "decimal(\"1.00\")", false},
      {"0.0", "-0.0", false},
      {"1", "1.0", false},
      {"(\"ab\", \"c\")", "(\"a\", \"bc\")", false},
      {"()", "(\"\",)", false},
      {"(a: 1, b: 2)", "(a: 1, b: 2)", true},
      {"(a: 1, b: 2)", "(b: 2, a: 1)", false},
      {"1em", "1pt", false},
      {"1em + 1pt", "1em + 1pt", true},
      {"50% + 1pt", "50% + 2pt", false},
      {"<a>", "<b>", false},
      {"rgb(10, 20, 30)", "rgb(10, 20, 31)", false},
      {"version(1, 2)", "version(1, 2, 0)", false},
      {"heading", "heading", true},
      {"heading", "par", false},
      {"heading.where(level: 1)", "heading.where(level: 2)", false},
      {"selector(heading).or(par)", "selector(par).or(heading)", false},
      {"heading.with(level: 1)", "heading", false},
      {"duration(seconds: 1)", "duration(seconds: 2)", false},
      {"datetime(year: 2024, month: 1, day: 1)", "datetime(year: 2024, month: 1, day: 2)", false},
      {"[a *b*]", "[a *c*]", false},
  };
  for (const Case& c : cases) {
    // The else belongs to `c.equal`: the GoogleTest macros are written so that they can stand
    // unbraced in an if without capturing it.
    if (c.equal) EXPECT_EQ(value_hash(c.a), value_hash(c.b)) << c.a << " / " << c.b;
    else EXPECT_NE(value_hash(c.a), value_hash(c.b)) << c.a << " / " << c.b;
  }
}

// The definitions of a main module made from `text`.
Scope main_scope(std::string text) {
  // The environment lives only for this call, so the scope is handed back by value and the tests
  // can read functions from it afterwards.
  MemoryEnv env;
  env.add("/main.smk", std::move(text));
  env.set_main("/main.smk");
  DiagnosticSink sink;
  auto module = eval_main_module(env, sink);
  EXPECT_TRUE(module);
  // After a failed evaluation the scope is empty, and looking up a name in it finds nothing to
  // read.
  return module ? module->record->scope : Scope();
}

// A function defined in `scope`.
Function defined(const Scope& scope, std::string_view name) { return scope.get(name)->value.as<Function>(); }

TEST(HashFeeds, ClosuresWrittenAlikeInTwoPlacesDiffer) {
  const Scope scope = main_scope("#let f = (x) => x + 1\n#let g = (x) => x + 1\n#let h = f\n#let k = (x) => x + 2\n");
  auto closure = [&](std::string_view name) { return script_value_hash(ScriptValue(defined(scope, name))); };
  // The spans inside the syntax nodes tell the two apart; a copy is the same closure.
  auto fn = [&](std::string_view name) { return defined(scope, name); };
  // Settles the premise before the hashes are compared: `f` and `g` have the same text but
  // different spans, on the function and on its syntax node. Without that difference the
  // inequality of their hashes would have nothing to rest on.
  EXPECT_NE(fn("f").span.raw(), fn("g").span.raw());
  EXPECT_NE(fn("f").closure()->closure.node.span().raw(), fn("g").closure()->closure.node.span().raw());
  EXPECT_NE(closure("f"), closure("g"));
  // `k` differs from `f` in its body as well as its place, so this holds by the spans alone; `h`
  // is bound to the value of `f` and keeps its spans, hence the equality after it.
  EXPECT_NE(closure("f"), closure("k"));
  EXPECT_EQ(closure("f"), closure("h"));
}

// A function with pre-applied arguments feeds them as an arguments value: the call's span and
// each argument's span and value span too, where its errors are placed.
TEST(HashFeeds, PreAppliedArgumentsFeedTheirSpans) {
  const Scope scope = main_scope("#let f(x, y: 0) = x\n#let g = f.with(1, y: 2)\n");
  const Function g = defined(scope, "g");
  // The call's span and its one argument, which a change alters.
  struct Parts {
    // The three spans have different numbers, and the changes below use 21, 22 and 23, which match
    // none of them, so every span change really alters its field.
    Span call = Span::from_raw(11);
    Argument arg{std::nullopt, ScriptValue(std::int64_t(1)), Span::from_raw(13), Span::from_raw(12)};
  };
  // Builds the function from the start for each set of parts, always on the same `f`, so what
  // varies between two results is what the parts hold.
  auto hash = [&](const Parts& p) {
    Arguments args;
    args.span = p.call;
    args.items.push_back(p.arg);
    Function with = function_with(defined(scope, "f"), std::move(args));
    // Gives every rebuilt function the span of `g`, which keeps the function's own span out of the
    // comparisons: a difference has to come from the arguments.
    with.span = g.span;
    return script_value_hash(ScriptValue(with));
  };
  const u128 base = hash(Parts{});
  EXPECT_EQ(hash(Parts{}), base);
  // `g` was made by a call in the source with two arguments, 1 and `y: 2`, while the base has the
  // single argument 1 and invented spans.
  EXPECT_NE(script_value_hash(ScriptValue(g)), base);
  struct Change {
    const char* what;
    std::function<void(Parts&)> apply;
  };
  const Change changes[] = {
      {"call span", [](Parts& p) { p.call = Span::from_raw(21); }},
      {"argument span", [](Parts& p) { p.arg.span = Span::from_raw(22); }},
      {"value span", [](Parts& p) { p.arg.value_span = Span::from_raw(23); }},
      {"value", [](Parts& p) { p.arg.value = ScriptValue(std::int64_t(2)); }},
      {"name", [](Parts& p) { p.arg.name = Str("x"); }},
  };
  for (const Change& c : changes) {
    // Starts again from the default parts, so each row is compared with the base by one change and
    // not by the sum of those before it.
    Parts changed;
    c.apply(changed);
    EXPECT_NE(hash(changed), base) << c.what;
  }
}

// Modules hash by name, scope, content and file, not by their record: two records made
// alike hash equal, and each of those fields tells two modules apart.
TEST(HashFeeds, ModulesFeedNameScopeContentAndFile) {
  // Makes a new scope on each call with `x` as its one definition, so equal numbers give scopes
  // that are alike but separate.
  auto scope_of = [](std::int64_t x) {
    Scope s;
    s.define(Str("x"), ScriptValue(x));
    return s;
  };
  auto hash = [](const Module& m) { return script_value_hash(ScriptValue(m)); };
  // Evaluated once and passed to the base and to most rows, so the body cannot be what tells those
  // modules apart; only the content row evaluates another.
  const Content body = value("[body]").as<Content>();
  const Module base = module_from_file(Str("lib"), scope_of(1), body, FileId(3));
  EXPECT_EQ(hash(base), hash(module_from_file(Str("lib"), scope_of(1), body, FileId(3))));
  struct Case {
    const char* name;
    Module m;
  };
  const Case cases[] = {
      {"name", module_from_file(Str("other"), scope_of(1), body, FileId(3))},
      {"no name", module_from_file(std::nullopt, scope_of(1), body, FileId(3))},
      {"scope", module_from_file(Str("lib"), scope_of(2), body, FileId(3))},
      {"content", module_from_file(Str("lib"), scope_of(1), value("[other]").as<Content>(), FileId(3))},
      {"file", module_from_file(Str("lib"), scope_of(1), body, FileId(4))},
  };
  for (const Case& c : cases) EXPECT_NE(hash(c.m), hash(base)) << c.name;
  // Made without a file: differs from the same module made from one.
  Module unnamed = module_new_unnamed(scope_of(1));
  // Takes the content of the unnamed module itself and an equal scope, again without a name, so
  // that the file is the difference left to detect.
  Module filed = module_from_file(std::nullopt, scope_of(1), unnamed.record->content, FileId(3));
  EXPECT_NE(hash(unnamed), hash(filed));
}

// A curve feeds the points each segment uses: a cubic its control points and end, a move
// or line its end, a close nothing.
TEST(HashFeeds, CurveSegmentsFeedTheirOwnPoints) {
  // Hashes the segments as the geometry of a shape without fill or stroke and with a fixed fill
  // rule, so two results can differ by the segments alone.
  auto hash = [](std::vector<CurveSegment> segments) {
    Shape shape{CurvePath{std::move(segments)}, std::nullopt, FillRule::NonZero, std::nullopt};
    Hasher128 h;
    hash_shape(shape, h);
    return h.finish();
  };
  // `a` and `b` share no coordinate, so replacing one by the other changes both x and y.
  const AbsPoint a{abs_pt(1), abs_pt(2)}, b{abs_pt(3), abs_pt(4)}, z{};
  using K = CurveSegment::Kind;
  // The last point in the braces is the end, the two before it are the control points. A line from
  // (z, z, a) and one from (b, b, a) draw the same, so leftovers in the unused places must not
  // split them into two cache keys; for a close, all three points are leftovers.
  EXPECT_EQ(hash({{K::Line, z, z, a}}), hash({{K::Line, b, b, a}}));
  EXPECT_EQ(hash({{K::Close, z, z, z}}), hash({{K::Close, a, b, a}}));
  EXPECT_NE(hash({{K::Line, z, z, a}}), hash({{K::Line, z, z, b}}));
  // With the end the same, the kind alone must tell a line from a move.
  EXPECT_NE(hash({{K::Line, z, z, a}}), hash({{K::Move, z, z, a}}));
  // This pair changes only the first control point and the next only the second, so a feed that
  // left out either one would fail here.
  EXPECT_NE(hash({{K::Cubic, a, z, b}}), hash({{K::Cubic, b, z, b}}));
  EXPECT_NE(hash({{K::Cubic, z, a, b}}), hash({{K::Cubic, z, b, b}}));
}

// The span is fed unless the caller says otherwise; the test below relies on that default for its
// span row.
u128 content_hash(const Content& c, bool with_span = true) {
  Hasher128 h;
  hash_content(c, h, with_span);
  return h.finish();
}

TEST(HashFeeds, ContentFeedsLabelLocationMarksAndSpanAroundItsPayload) {
  const Content base = value("[Hello]").as<Content>();
  struct Change {
    const char* what;
    std::function<void(Content&)> apply;
  };
  const Change changes[] = {
      {"label", [](Content& c) { content_set_label(c, Label{pico_str_intern("memo-label")}); }},
      {"location", [](Content& c) { content_set_location(c, Location{u128(7)}); }},
      {"prepared mark", [](Content& c) { content_set_mark0(c); }},
      {"show rule mark", [](Content& c) { c = content_with_mark(c, 3); }},
      {"far show rule mark", [](Content& c) { c = content_with_mark(c, 90); }},
      {"span", [](Content& c) { c = content_clone_into(c, Span::from_raw(12345)); }},
  };
  // The control for the rows below: a clone that keeps the span hashes like its source, so cloning
  // by itself accounts for none of the differences.
  const Content again = content_clone_into(base, base.span);
  EXPECT_EQ(content_hash(base), content_hash(again));
  for (const Change& change : changes) {
    // A new clone for each row keeps the changes from adding up.
    Content c = content_clone_into(base, base.span);
    change.apply(c);
    EXPECT_NE(content_hash(c), content_hash(base)) << change.what;
    // The payload is the same: only the fields around it tell the two apart.
    EXPECT_EQ(content_payload_hash(c), content_payload_hash(base)) << change.what;
  }
}

// Reads and loads the font file anew on each call, so two calls with one name give fonts made from
// separate copies of the bytes.
Font font_file(const char* name) {
  // The stream is not checked: a file that cannot be opened reads as an empty string, and the
  // result of the load decides.
  std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = Font::load(Bytes(std::move(bytes)), 0);
  // There is no font to return, so this throws; GoogleTest by default reports an exception that
  // leaves a test body as that test's failure.
  if (!font) throw std::runtime_error("DejaVu fonts (fonts-dejavu) are missing");
  return *font;
}

// The parts of a frame holding one item of each kind; `build` puts them together.
struct FrameParts {
  // The parts stay separate members until `build` pushes them, so a change can set one field by
  // name without searching for the item in a finished frame.
  Frame frame = frame_soft({abs_pt(100), abs_pt(50)});
  AbsPoint first_point{abs_pt(1), abs_pt(2)};
  GlyphRun run{font_file("DejaVuSans.ttf"), abs_pt(10), Str("en"), std::nullopt, Color{}, nullptr, Str("hi"), {}};
  ShapeItem rect;
  ShapeItem line;
  LinkItem link{Str("https://example.org"), {abs_pt(5), abs_pt(5)}};
  Tag tag = Tag::end(Location{u128(9)}, u128(3));
  FrameGroup group{frame_hard({abs_pt(10), abs_pt(10)}), transform_identity(), std::nullopt, std::nullopt,
                   std::nullopt};
  // Makes `build` push the tag a second time: seven items instead of six, with nothing new in the
  // added one.
  bool extra = false;

  // Fills in what the changes below need to find: a glyph at index 0, a fill that can be removed,
  // and a stroke, since the stroke rows write through it without a check.
  FrameParts() {
    TextGlyph g;
    g.id = 5;
    g.x_advance = 0.5;
    // The run's text `hi` is two bytes long, so this one glyph covers all of it.
    g.range_end = 2;
    run.glyphs.push_back(g);
    rect.shape.geometry = ShapeRect{{abs_pt(3), abs_pt(4)}};
    rect.shape.fill = Paint(Color{});
    line.shape.geometry = ShapeLine{{abs_pt(10), abs_pt(0)}};
    line.shape.stroke = FixedStroke{};
  }
  Frame build() const {
    // Works on a copy, so `build` leaves the parts as they were. The items go in at a fixed order,
    // which keeps the order from being a difference between two frames.
    Frame f = frame;
    frame_push(f, first_point, run);
    frame_push(f, {}, rect);
    frame_push(f, {}, line);
    frame_push(f, {}, link);
    frame_push(f, {}, tag);
    frame_push(f, {}, group);
    if (extra) frame_push(f, {}, tag);
    return f;
  }
};

TEST(HashFeeds, FramesFeedEveryFieldOfTheirItems) {
  install_standard_library();  // the value operations that paints hash through
  // Each side constructs its own parts and reads the font again, so equal hashes here mean that
  // the feed goes by what the fields hold and not by where the objects lie in memory.
  EXPECT_EQ(frame_hash(FrameParts().build()), frame_hash(FrameParts().build()));
  struct Change {
    const char* what;
    std::function<void(FrameParts&)> apply;
  };
  // Each row sets one field, or adds or removes one optional part. The clip row uses an empty
  // path, so merely having a clip must count. The glyph offset row uses negative zero, which a
  // float comparison cannot tell from zero, so the sign has to be fed.
  const Change changes[] = {
      {"width", [](FrameParts& p) { p.frame.size.x = abs_pt(101); }},
      {"height", [](FrameParts& p) { p.frame.size.y = abs_pt(51); }},
      {"baseline", [](FrameParts& p) { p.frame.baseline = abs_pt(40); }},
      {"kind", [](FrameParts& p) { p.frame.kind = FrameKind::Hard; }},
      {"item position", [](FrameParts& p) { p.first_point.x = abs_pt(1.5); }},
      {"item count", [](FrameParts& p) { p.extra = true; }},
      {"run font", [](FrameParts& p) { p.run.font = font_file("DejaVuSans-Bold.ttf"); }},
      {"run size", [](FrameParts& p) { p.run.size = abs_pt(11); }},
      {"run lang", [](FrameParts& p) { p.run.lang = Str("de"); }},
      {"run region", [](FrameParts& p) { p.run.region = Str("GB"); }},
      {"run fill", [](FrameParts& p) { p.run.fill = Paint(Color{3, {1.0f, 0.0f, 0.0f, 1.0f}}); }},
      {"run stroke", [](FrameParts& p) { p.run.stroke = std::make_shared<const FixedStroke>(); }},
      {"run text", [](FrameParts& p) { p.run.text = Str("ho"); }},
      {"glyph id", [](FrameParts& p) { p.run.glyphs.at_mut(0).id = 6; }},
      {"glyph advance", [](FrameParts& p) { p.run.glyphs.at_mut(0).x_advance = 0.6; }},
      {"glyph offset", [](FrameParts& p) { p.run.glyphs.at_mut(0).x_offset = -0.0; }},
      {"glyph range start", [](FrameParts& p) { p.run.glyphs.at_mut(0).range_start = 1; }},
      {"glyph range end", [](FrameParts& p) { p.run.glyphs.at_mut(0).range_end = 1; }},
      {"glyph span", [](FrameParts& p) { p.run.glyphs.at_mut(0).span = Span::from_raw(99); }},
      {"glyph span offset", [](FrameParts& p) { p.run.glyphs.at_mut(0).span_offset = 1; }},
      {"shape geometry", [](FrameParts& p) { p.rect.shape.geometry = ShapeRect{{abs_pt(3), abs_pt(5)}}; }},
      {"shape fill", [](FrameParts& p) { p.rect.shape.fill.reset(); }},
      {"shape fill rule", [](FrameParts& p) { p.rect.shape.fill_rule = FillRule::EvenOdd; }},
      {"shape span", [](FrameParts& p) { p.rect.span = Span::from_raw(77); }},
      {"stroke thickness", [](FrameParts& p) { p.line.shape.stroke->thickness = abs_pt(2); }},
      {"stroke cap", [](FrameParts& p) { p.line.shape.stroke->cap = LineCap::Round; }},
      {"stroke join", [](FrameParts& p) { p.line.shape.stroke->join = LineJoin::Bevel; }},
      {"stroke dash", [](FrameParts& p) { p.line.shape.stroke->dash = FixedDash{{abs_pt(1)}, abs_pt(0)}; }},
      {"stroke miter", [](FrameParts& p) { p.line.shape.stroke->miter_limit = 5; }},
      {"link url", [](FrameParts& p) { p.link.dest = Str("https://example.com"); }},
      {"link kind", [](FrameParts& p) { p.link.dest = Location{u128(1)}; }},
      {"link size", [](FrameParts& p) { p.link.size.x = abs_pt(6); }},
      {"tag location", [](FrameParts& p) { p.tag.location = Location{u128(10)}; }},
      {"tag key", [](FrameParts& p) { p.tag.key = u128(4); }},
      {"group frame", [](FrameParts& p) { p.group.frame.size.x = abs_pt(11); }},
      {"group transform", [](FrameParts& p) { p.group.transform.tx = abs_pt(1); }},
      {"group label", [](FrameParts& p) { p.group.label = Label{pico_str_intern("g")}; }},
      {"group parent", [](FrameParts& p) { p.group.parent = Location{u128(2)}; }},
      {"group clip", [](FrameParts& p) { p.group.clip = CurvePath{}; }},
  };
  const u128 base = frame_hash(FrameParts().build());
  for (const Change& change : changes) {
    FrameParts parts;
    change.apply(parts);
    EXPECT_NE(frame_hash(parts.build()), base) << change.what;
  }
  // The clip's fill rule counts once there is a clip.
  FrameParts clipped, even_odd;
  // Both groups get the same empty path, which leaves the rule as the only thing set differently.
  clipped.group.clip = CurvePath{};
  even_odd.group.clip = CurvePath{};
  even_odd.group.clip_rule = FillRule::EvenOdd;
  EXPECT_NE(frame_hash(clipped.build()), frame_hash(even_odd.build()));
}

LayoutImage base_image() {
  LayoutImage image;
  // The hexadecimal escape ends at `P`, which is not a hexadecimal digit, so the first byte is
  // 0x89 and the letters follow as written.
  image.data = Bytes("\x89PNG pixels");
  image.format = RasterFormat(ExchangeFormat::Png);
  image.width = 2;
  image.height = 3;
  return image;
}

TEST(HashFeeds, ImageRecordsFeedKindSourceFormatProfileAltAndScaling) {
  EXPECT_EQ(base_image().hash128(), base_image().hash128());
  struct Change {
    const char* what;
    std::function<void(LayoutImage&)> apply;
  };
  // The data row changes only the last letter and keeps the length, so feeding the length or a
  // leading part would not be enough. The pixel format row repeats the image's own 2 and 3, so its
  // difference comes from the kind of format and not from new dimensions.
  const Change changes[] = {
      {"kind", [](LayoutImage& i) { i.kind = LayoutImage::Kind::Vector; }},
      {"data", [](LayoutImage& i) { i.data = Bytes("\x89PNG pixelz"); }},
      {"exchange format", [](LayoutImage& i) { i.format = RasterFormat(ExchangeFormat::Gif); }},
      {"pixel format", [](LayoutImage& i) { i.format = RasterFormat(PixelFormat{PixelEncoding::Rgb8, 2, 3}); }},
      {"icc profile", [](LayoutImage& i) { i.icc = Bytes("icc"); }},
      {"alt", [](LayoutImage& i) { i.alt = Str("a cat"); }},
      {"empty alt", [](LayoutImage& i) { i.alt = Str(""); }},
      {"scaling", [](LayoutImage& i) { i.scaling = ImageScalingMode::Pixelated; }},
  };
  const u128 base = base_image().hash128();
  for (const Change& change : changes) {
    // Built anew for each row, so the base hash is compared with an image that has one field
    // changed.
    LayoutImage image = base_image();
    change.apply(image);
    EXPECT_NE(image.hash128(), base) << change.what;
  }
  // Two pixel formats of other sizes differ.
  LayoutImage a = base_image(), b = base_image();
  // 2 by 3 and 3 by 2 both come to 6 pixels in the same encoding, so the two sides must be fed
  // separately and in order, not as a product.
  a.format = RasterFormat(PixelFormat{PixelEncoding::Rgb8, 2, 3});
  b.format = RasterFormat(PixelFormat{PixelEncoding::Rgb8, 3, 2});
  EXPECT_NE(a.hash128(), b.hash128());
}

}  // namespace
}  // namespace setmark::test
