// Frames: building, pushing child frames, group wrapping, hiding, moving and resizing,
// the shared item list and the dump.
#include "library/layout/frame.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "library/foundations/content.hpp"
#include "library/foundations/content_build.hpp"
#include "library/layout/frame_dump.hpp"
#include "points.hpp"
#include "utils/fatal.hpp"

namespace setmark {
namespace {

using testing::point_pt;

// Builds small frames from links, shapes, tags and glyph runs, changes them, and compares the
// result as text, hash or shared storage. Most checks go through `layout_of`, which flattens one
// level of entries into "name@x,y", so nested groups have to be opened and checked separately.
// Frames copy cheaply because they share their item lists, and groups and glyph lists are shared
// in the same way. Much of the code therefore changes one holder and then confirms that the other
// still has its old contents.
Size sz(double w, double h) { return {abs_pt(w), abs_pt(h)}; }
ShapeItem rect(double w, double h) { return ShapeItem{Shape{ShapeRect{sz(w, h)}, Color{}, FillRule::NonZero, std::nullopt}}; }
LinkItem link(std::string_view url) { return LinkItem{Str(url), sz(1, 1)}; }

// A soft frame of `n` link entries at (i, 0).
Frame links(std::size_t n, FrameKind kind = FrameKind::Soft) {
  Frame f = kind == FrameKind::Soft ? frame_soft(sz(10, 10)) : frame_hard(sz(10, 10));
  for (std::size_t i = 0; i < n; ++i) frame_push(f, point_pt(double(i), 0), link("u" + std::to_string(i)));
  return f;
}

// Each entry's URL (or kind) with its position in points.
std::string layout_of(const Frame& f) {
  std::string out;
  for (const FrameEntry& e : frame_entries(f)) {
    if (!out.empty()) out += " ";
    // The destination must be a URL here: `std::get<Str>` throws for a link that points to a
    // position.
    if (auto* l = frame_node_if<LinkItem>(&e.node)) out += std::string(std::get<Str>(l->dest).view());
    else if (frame_node_is<FrameGroup>(e.node)) out += "group";
    else if (frame_node_is<Tag>(e.node)) out += "tag";
    else out += "item";
    out += "@" + fmt_abs_pt(e.point.x) + "," + fmt_abs_pt(e.point.y);
  }
  return out;
}

TEST(Frame, BuildingKeepsOrderAndPositions) {
  struct Case {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each works
    // only on the frame it is given.
    void (*build)(Frame&);
    std::string_view want;
  };
  const Case cases[] = {
      {"push appends", [](Frame& f) {
         frame_push(f, point_pt(1, 2), link("a"));
         frame_push(f, point_pt(3, 4), link("b"));
       }, "a@1pt,2pt b@3pt,4pt"},
      {"prepend goes first", [](Frame& f) {
         frame_push(f, point_pt(1, 2), link("a"));
         frame_prepend(f, point_pt(5, 6), link("b"));
       }, "b@5pt,6pt a@1pt,2pt"},
      {"insert in the middle and at the end", [](Frame& f) {
         frame_push(f, point_pt(0, 0), link("a"));
         frame_push(f, point_pt(0, 0), link("c"));
         // Inserting at 1 pushes "c" to index 2. The list then has three entries, so index 3
         // equals the count and is still valid, acting as an append.
         frame_insert(f, 1, point_pt(0, 1), link("b"));
         frame_insert(f, 3, point_pt(0, 2), link("d"));
       }, "a@0pt,0pt b@0pt,1pt c@0pt,0pt d@0pt,2pt"},
      {"translate moves every entry", [](Frame& f) {
         frame_push(f, point_pt(1, 2), link("a"));
         frame_push(f, point_pt(0, 0), link("b"));
         frame_translate(f, point_pt(1, 2));
       }, "a@2pt,4pt b@1pt,2pt"},
      {"translate then push keeps the new entry where it was put", [](Frame& f) {
         frame_push(f, point_pt(1, 1), link("a"));
         // Translation rewrites the positions of entries already present and leaves no offset
         // behind for later pushes.
         frame_translate(f, point_pt(10, 0));
         frame_push(f, point_pt(1, 1), link("b"));
       }, "a@11pt,1pt b@1pt,1pt"},
      {"a small soft child is inlined at its point", [](Frame& f) {
         frame_push(f, point_pt(0, 0), link("a"));
         Frame c = frame_soft(sz(5, 5));
         frame_push(c, point_pt(1, 1), link("b"));
         frame_push(c, point_pt(2, 2), link("c"));
         // Inlining adds the push point to each child position: (1, 1) + (10, 20) gives (11, 21),
         // and (2, 2) gives (12, 22).
         frame_push_frame(f, point_pt(10, 20), c);
       }, "a@0pt,0pt b@11pt,21pt c@12pt,22pt"},
      {"six entries into an empty frame are inlined", [](Frame& f) { frame_push_frame(f, point_pt(0, 0), links(6)); },
       "u0@0pt,0pt u1@1pt,0pt u2@2pt,0pt u3@3pt,0pt u4@4pt,0pt u5@5pt,0pt"},
      {"six entries into a frame with one become a group", [](Frame& f) {
         // The parent's contents matter as well as the child's size. With one entry already
         // present, six child entries stay together as a group, while the empty parent in the case
         // above takes the same six inlined.
         frame_push(f, point_pt(0, 0), link("a"));
         frame_push_frame(f, point_pt(3, 3), links(6));
       }, "a@0pt,0pt group@3pt,3pt"},
      {"five entries are always inlined", [](Frame& f) {
         frame_push(f, point_pt(0, 0), link("a"));
         frame_push_frame(f, point_pt(0, 1), links(5));
       }, "a@0pt,0pt u0@0pt,1pt u1@1pt,1pt u2@2pt,1pt u3@3pt,1pt u4@4pt,1pt"},
      {"a hard child of one entry is a group", [](Frame& f) { frame_push_frame(f, point_pt(0, 0), links(1, FrameKind::Hard)); },
       "group@0pt,0pt"},
      {"an empty soft child adds nothing", [](Frame& f) { frame_push_frame(f, point_pt(4, 4), frame_soft(sz(1, 1))); }, ""},
      {"prepend after an inlined child", [](Frame& f) {
         frame_push_frame(f, point_pt(0, 0), links(2));
         frame_prepend(f, point_pt(9, 9), link("p"));
       }, "p@9pt,9pt u0@0pt,0pt u1@1pt,0pt"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh soft frame, so no entries carry over between rows.
    Frame f = frame_soft(sz(100, 100));
    c.build(f);
    EXPECT_EQ(layout_of(f), c.want) << c.name;
  }
}

TEST(Frame, InsertPastTheEndIsFatal) {
  Frame f = links(2);
  // With two entries, index 2 would append and 3 is the first invalid index. The failed call must
  // leave the list as it was.
  EXPECT_THROW(frame_insert(f, 3, point_pt(0, 0), link("x")), FatalError);
  EXPECT_EQ(frame_entry_count(f), 2u);
}

TEST(Frame, NonFiniteSizeIsFatal) {
  const double inf = std::numeric_limits<double>::infinity();
  // One infinite axis is enough to fail, whichever axis it is and whichever sign it has.
  for (Size s : {Size{Scalar(inf), abs_pt(1)}, Size{abs_pt(1), Scalar(-inf)}}) {
    try {
      frame_soft(s);
      ADD_FAILURE() << "no failure";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message(), "assertion failed: size.is_finite()");
    }
  }
  // NaN becomes 0 on the way into a scalar, so a NaN size is a zero size.
  EXPECT_EQ(frame_soft(Size{Scalar(std::nan("")), Scalar(0.0)}).size, Size{});
  EXPECT_EQ(frame_entry_count(frame_hard(Size{})), 0u);
}

TEST(Frame, SharedListsAreCopiedOnWrite) {
  Frame child = links(2);
  Frame parent = frame_soft(sz(10, 10));
  // The parent is empty and the child lands at the origin, so no position changes and the parent
  // can adopt the child's list instead of copying it.
  frame_push_frame(parent, point_pt(0, 0), child);
  EXPECT_TRUE(frame_shares_items(parent, child));
  // The first write through either frame has to detach it from the shared list; otherwise "new"
  // would also show up in `child`.
  frame_push(parent, point_pt(5, 5), link("new"));
  EXPECT_FALSE(frame_shares_items(parent, child));
  EXPECT_EQ(layout_of(child), "u0@0pt,0pt u1@1pt,0pt");
  EXPECT_EQ(layout_of(parent), "u0@0pt,0pt u1@1pt,0pt new@5pt,5pt");

  Frame copy = child;
  // A zero offset changes nothing, so it must not force a copy. The non-zero offset below does
  // detach the list.
  frame_translate(copy, point_pt(0, 0));
  EXPECT_TRUE(frame_shares_items(copy, child));
  frame_translate(copy, point_pt(1, 2));
  EXPECT_EQ(layout_of(child), "u0@0pt,0pt u1@1pt,0pt");
  EXPECT_EQ(layout_of(copy), "u0@1pt,2pt u1@2pt,2pt");
}

TEST(Frame, HashFollowsChanges) {
  Frame a = links(2), b = links(2);
  // The two frames were built separately, so equal hashes show that the hash depends on contents
  // and not on storage.
  EXPECT_EQ(frame_hash(a), frame_hash(b));
  Frame shared = a;
  frame_push(a, point_pt(0, 0), link("x"));
  EXPECT_NE(frame_hash(a), frame_hash(b));
  // `shared` was copied before the push, so it still hashes like the untouched `b`. Moving `b`
  // then breaks that match, which shows that positions count too.
  EXPECT_EQ(frame_hash(shared), frame_hash(b));
  frame_translate(b, point_pt(0, 1));
  EXPECT_NE(frame_hash(shared), frame_hash(b));
}

TEST(Frame, GroupWrapping) {
  Frame empty = frame_soft(sz(10, 10));
  // Clipping, transforming and setting a parent have nothing to act on in an empty frame, so none
  // of them adds a group.
  frame_clip(empty, curve_rect(sz(10, 10)));
  frame_transform(empty, transform_scale(Ratio{2.0}, Ratio{2.0}));
  frame_with_parent(empty, Location{7});
  EXPECT_EQ(frame_entry_count(empty), 0u);

  // A label is different: it wraps even an empty frame, since the label needs a group to sit on.
  frame_label(empty, Label{});
  ASSERT_EQ(frame_entry_count(empty), 1u);
  EXPECT_EQ(frame_debug(empty), "Frame [Group Frame []]");

  Frame f = links(2);
  f.baseline = abs_pt(7);
  // Wrapping moves the old entries into an inner frame and leaves one group in the outer one. Both
  // frames keep the baseline, so text alignment outside the group does not shift.
  frame_transform(f, transform_scale(Ratio{-1.0}, Ratio{1.0}));
  EXPECT_EQ(f.baseline->v, abs_pt(7).v);
  EXPECT_EQ(f.kind, FrameKind::Soft);
  ASSERT_EQ(frame_entry_count(f), 1u);
  const auto& g = frame_node_get<FrameGroup>(frame_entries(f)[0].node);
  EXPECT_EQ(g.transform.sx.v.v, -1.0);
  EXPECT_EQ(g.frame.baseline->v, abs_pt(7).v);
  EXPECT_EQ(layout_of(g.frame), "u0@0pt,0pt u1@1pt,0pt");
}

TEST(Frame, HideKeepsOnlyTags) {
  // This hard child has no tags, so hiding empties its group and the group itself must go.
  // `tagged` below keeps its group because a tag remains inside.
  Frame shapes = frame_hard(sz(5, 5));
  frame_push(shapes, point_pt(0, 0), rect(5, 5));
  Frame tagged = frame_hard(sz(5, 5));
  frame_push(tagged, point_pt(0, 0), rect(1, 1));
  frame_push(tagged, point_pt(2, 2), Tag::end(Location{3}, 9));

  Frame f = frame_soft(sz(20, 20));
  frame_push(f, point_pt(1, 1), link("text"));
  frame_push(f, point_pt(2, 2), Tag::end(Location{1}, 1));
  frame_push_frame(f, point_pt(3, 3), shapes);
  frame_push_frame(f, point_pt(4, 4), tagged);
  frame_hide(f);
  EXPECT_EQ(layout_of(f), "tag@2pt,2pt group@4pt,4pt");
  // The tag keeps its position relative to its own frame; the group's (4, 4) is not folded into
  // it.
  EXPECT_EQ(layout_of(frame_node_get<FrameGroup>(frame_entries(f)[1].node).frame), "tag@2pt,2pt");
  // Hidden content still takes up its space, so the size stays the same.
  EXPECT_EQ(f.size, sz(20, 20));
  EXPECT_EQ(frame_entry_count(tagged), 2u);  // the caller's copy is untouched
}

// An element picked by its location, 1: dropped with what lies up to its end tag.
Content located(std::uint64_t loc) {
  Content c = empty_content();
  // The location pairs a start tag with its end: `located(1)` matches `Tag::end(Location{1}, 1)`.
  content_set_location(c, Location{u128(loc)});
  return c;
}
bool first_location(const Content& c) { return content_location(c) == Location{1}; }

// An entry copied into another frame (a group inlined with its frame's entries) holds the
// same item; hiding the copy changes its own group only.
TEST(Frame, CopiedEntriesShareTheirItemsUntilChanged) {
  Frame tagged = frame_hard(sz(5, 5));
  frame_push(tagged, point_pt(0, 0), rect(1, 1));
  frame_push(tagged, point_pt(2, 2), Tag::end(Location{3}, 9));
  Frame kept = frame_soft(sz(10, 10));
  frame_push_frame(kept, point_pt(1, 1), tagged);
  Frame page = frame_soft(sz(20, 20));
  // This entry makes `page` non-empty, so `kept` is inlined by copying its entries rather than by
  // adopting its whole list. The group moves from (1, 1) to (4, 4).
  frame_push(page, point_pt(0, 0), link("first"));
  frame_push_frame(page, point_pt(3, 3), kept);
  // Both references point into the item lists. They are read before `frame_hide`, which may
  // replace the page's list and leave `in_page` dangling.
  const FrameNode& in_kept = frame_entries(kept)[0].node;
  const FrameNode& in_page = frame_entries(page)[1].node;
  EXPECT_TRUE(std::get<FrameBox<FrameGroup>>(in_page).shares_with(std::get<FrameBox<FrameGroup>>(in_kept)));
  // Entries are copied whenever a child is inlined, so their size is capped; large items belong
  // behind the shared box, not inside the entry.
  EXPECT_LE(sizeof(FrameEntry), 40u);

  frame_hide(page);
  // The link is gone, so the group that was at index 1 is now at index 0.
  EXPECT_EQ(layout_of(page), "group@4pt,4pt");
  EXPECT_EQ(layout_of(frame_node_get<FrameGroup>(frame_entries(page)[0].node).frame), "tag@2pt,2pt");
  EXPECT_EQ(layout_of(frame_node_get<FrameGroup>(frame_entries(kept)[0].node).frame), "item@0pt,0pt tag@2pt,2pt");
}

TEST(Frame, DropElementsTakesTheirItemsUpToTheirEnd) {
  Frame line = frame_hard(sz(20, 5));
  frame_push(line, point_pt(0, 0), link("before"));
  // Dropping location 1 removes three entries, the start tag, "marker" and the end tag, which
  // leaves four of the seven. The pair for location 2 stays.
  frame_push(line, point_pt(1, 0), Tag::start(located(1), 1));
  frame_push(line, point_pt(1, 0), link("marker"));
  frame_push(line, point_pt(1, 0), Tag::end(Location{1}, 1));
  frame_push(line, point_pt(2, 0), Tag::start(located(2), 2));
  frame_push(line, point_pt(2, 0), Tag::end(Location{2}, 2));
  frame_push(line, point_pt(3, 0), link("after"));
  Frame f = frame_soft(sz(20, 20));
  // `line` is hard and so becomes a group, which means the drop has to search nested frames as
  // well as the top level.
  frame_push_frame(f, point_pt(0, 4), line);
  EXPECT_TRUE(frame_drop_elements(f, first_location));
  EXPECT_EQ(layout_of(frame_node_get<FrameGroup>(frame_entries(f)[0].node).frame),
            "before@0pt,0pt tag@2pt,0pt tag@2pt,0pt after@3pt,0pt");
  EXPECT_EQ(frame_entry_count(line), 7u);  // the caller's copy is untouched
  // The result tells whether anything was removed. The first pass took the only match, so a second
  // one returns false.
  EXPECT_FALSE(frame_drop_elements(f, first_location));

  // An end tag in another list: the start tag goes, and so does that end tag, nothing else.
  Frame split = frame_soft(sz(20, 20));
  frame_push(split, point_pt(0, 0), Tag::start(located(1), 1));
  frame_push(split, point_pt(1, 0), link("kept"));
  Frame tail = frame_hard(sz(5, 5));
  frame_push(tail, point_pt(0, 0), link("also kept"));
  frame_push(tail, point_pt(1, 0), Tag::end(Location{1}, 1));
  // Being hard, `tail` becomes a group with its own list, which puts the end tag in a different
  // list from its start.
  frame_push_frame(split, point_pt(0, 10), tail);
  EXPECT_TRUE(frame_drop_elements(split, first_location));
  EXPECT_EQ(layout_of(split), "kept@1pt,0pt group@0pt,10pt");
  EXPECT_EQ(layout_of(frame_node_get<FrameGroup>(frame_entries(split)[1].node).frame), "also kept@0pt,0pt");
}

TEST(Frame, TranslateResizeDescent) {
  Frame f = links(1);
  f.baseline = abs_pt(3);
  // The baseline follows the vertical offset only: 3pt + 2pt gives 5pt.
  frame_translate(f, point_pt(1, 2));
  EXPECT_EQ(f.baseline->v, abs_pt(5).v);

  Frame r = frame_soft(sz(10, 10));
  frame_push(r, point_pt(0, 0), link("a"));
  // The offset comes from the size difference. Centred across, (20 - 10) / 2 = 5pt; end-aligned
  // down, 30 - 10 = 20pt.
  AbsPoint by = frame_resize(r, sz(20, 30), {AxisAlignment::Center, AxisAlignment::End});
  EXPECT_EQ(by, point_pt(5, 20));
  EXPECT_EQ(r.size, sz(20, 30));
  EXPECT_EQ(layout_of(r), "a@5pt,20pt");
  EXPECT_EQ(frame_resize(r, sz(20, 30), {AxisAlignment::End, AxisAlignment::End}), AbsPoint{});
  // Shrinking gives a negative offset, 10 - 20 = -10pt across, so contents aligned to the end may
  // stick out past the start edge.
  EXPECT_EQ(frame_resize(r, sz(10, 30), {AxisAlignment::End, AxisAlignment::Start}), point_pt(-10, 0));

  Frame d = frame_soft(sz(4, 12));
  // Without a baseline, the bottom edge serves as one, so the descent is 0. With a baseline at 9pt
  // in a 12pt frame it is 3pt.
  EXPECT_EQ(frame_descent(d).v, 0.0);
  d.baseline = abs_pt(9);
  EXPECT_EQ(frame_descent(d).v, abs_pt(3).v);
}

TEST(Frame, Dump) {
  Frame inner = frame_hard(sz(5, 5));
  frame_push(inner, point_pt(0, 0), rect(5, 5));
  // The hard frame moves into the group and the frame around it becomes soft, as the expected text
  // shows with "frame soft" outside "frame hard".
  frame_transform(inner, transform_scale(Ratio{-1.0}, Ratio{1.0}));
  Frame f = frame_soft(sz(100, 50));
  f.baseline = abs_pt(40);
  frame_push(f, point_pt(1, 2), LinkItem{Str("https://example.org"), sz(10, 4)});
  // An identity transform and absent optional parts are left out of the dump, so this line is just
  // "group".
  frame_push(f, point_pt(10, 20), FrameGroup{inner, transform_identity(), std::nullopt, std::nullopt, std::nullopt});
  frame_push(f, point_pt(0, 0), LinkItem{LinkPosition{2, point_pt(0, 5)}, sz(1, 1)});
  frame_push(f, point_pt(0, 0), Tag::end(Location{1}, 1));
  const std::string want =
      "frame soft 100pt x 50pt baseline 40pt\n"
      "  (1pt, 2pt) link Url(https://example.org) 10pt x 4pt\n"
      "  (10pt, 20pt) group\n"
      "    frame soft 5pt x 5pt\n"
      "      (0pt, 0pt) group transform (-1, 0, 0, 1, 0pt, 0pt)\n"
      "        frame hard 5pt x 5pt\n"
      "          (0pt, 0pt) shape Rect(5pt, 5pt) fill rgb(\"#000000\")\n"
      "  (0pt, 0pt) link Position(page 2 at (0pt, 5pt)) 1pt x 1pt\n"
      "  (0pt, 0pt) tag end\n";
  EXPECT_EQ(frame_dump(f), want);
  // Pages are numbered from 1 in the dump, although the array starts at 0.
  Frame pages[] = {frame_soft(sz(1, 2)), frame_hard(sz(3, 4))};
  EXPECT_EQ(pages_dump(pages), "page 1\n  frame soft 1pt x 2pt\npage 2\n  frame hard 3pt x 4pt\n");
}

// The debug text of a shape: its fill and its fixed stroke in their optional forms, the
// stroke part by part.
TEST(Frame, ShapeDebugText) {
  Frame f = frame_soft(sz(10, 10));
  frame_push(f, point_pt(0, 0), rect(5, 5));
  // Only the cap and dash are set. The paint, thickness, join and miter limit in the expected text
  // are the defaults.
  FixedStroke stroke;
  stroke.cap = LineCap::Round;
  stroke.dash = FixedDash{{abs_pt(1), abs_pt(2)}, abs_pt(0.5)};
  frame_push(f, point_pt(0, 0), ShapeItem{Shape{ShapeLine{point_pt(4, 0)}, std::nullopt, FillRule::NonZero, stroke}});
  EXPECT_EQ(frame_debug(f),
            "Frame [Shape { geometry: Rect(5pt, 5pt), fill: Some(Rgb(0.0, 0.0, 0.0, 1.0)), fill_rule: NonZero, "
            "stroke: None }, Shape { geometry: Line(4pt, 0pt), fill: None, fill_rule: NonZero, stroke: "
            "Some(FixedStroke { paint: Luma(0.0, 1.0), thickness: 1.0pt, cap: Round, join: Miter, "
            "dash: Some(DashPattern { array: [1.0pt, 2.0pt], phase: 0.5pt }), miter_limit: 4.0 }) }]");
}

Font dejavu() {
  // The test depends on this font being installed. A missing file reads as no bytes, the load then
  // fails, and the error below names the package.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = Font::load(Bytes(std::move(bytes)), 0);
  if (!font) throw std::runtime_error("DejaVu Sans (fonts-dejavu) is missing");
  return *font;
}

GlyphRun hello(double advance) {
  GlyphRun run{dejavu(), abs_pt(10), Str("en"), std::nullopt, Color{}, nullptr, Str("hé"), {}};
  // Ranges are byte offsets into the UTF-8 text: "h" takes byte 0 and "é" takes bytes 1 and 2, so
  // the second glyph runs from 1 to 3.
  run.glyphs.push_back(TextGlyph{.x_advance = advance, .id = 1, .range_start = 0, .range_end = 1});
  run.glyphs.push_back(TextGlyph{.x_advance = std::nan(""), .id = 2, .range_start = 1, .range_end = 3});
  return run;
}

TEST(GlyphRun, WidthTextIdentityAndDump) {
  GlyphRun run = hello(0.5);
  // Advances are in ems, so 0.5 at a font size of 10pt gives 5pt.
  EXPECT_EQ(glyph_run_width(run).v, abs_pt(5).v);  // the NaN advance counts as 0
  EXPECT_EQ(glyph_text(run, run.glyphs[1]), "é");
  GlyphRun far = hello(std::numeric_limits<double>::infinity());
  EXPECT_EQ(glyph_run_width(far).v, 0.0);

  // Both runs hold a NaN advance. Plain floating-point comparison would make them unequal even
  // with identical contents, so equality must treat NaN as matching itself.
  EXPECT_TRUE(glyph_run_eq(run, hello(0.5)));
  EXPECT_FALSE(glyph_run_eq(run, hello(0.25)));
  GlyphRun stroked = hello(0.5);
  // Even a default stroke differs from a null one, and the difference must also reach the frame
  // hash below.
  stroked.stroke = std::make_shared<const FixedStroke>();
  EXPECT_FALSE(glyph_run_eq(run, stroked));

  Frame a = frame_soft(sz(20, 12)), b = frame_soft(sz(20, 12));
  frame_push(a, point_pt(0, 9), run);
  frame_push(b, point_pt(0, 9), hello(0.5));
  EXPECT_EQ(frame_hash(a), frame_hash(b));
  Frame c = frame_soft(sz(20, 12));
  frame_push(c, point_pt(0, 9), stroked);
  EXPECT_NE(frame_hash(a), frame_hash(c));
  // A text run shows its text as a quoted literal, unlike the text element.
  EXPECT_EQ(frame_debug(a), "Frame [Text(\"hé\")]");
  EXPECT_EQ(frame_dump(c),
            "frame soft 20pt x 12pt\n"
            "  (0pt, 9pt) text \"hé\" 10pt font \"DejaVu Sans\" glyphs 2 width 5pt fill rgb(\"#000000\") "
            "stroke 1pt + luma(0%)\n");

  // A copied entry shares the font.
  Frame parent = frame_soft(sz(20, 12));
  frame_push(parent, point_pt(0, 0), link("first"));
  frame_push_frame(parent, point_pt(1, 1), a);
  const auto& copied = frame_node_get<GlyphRun>(frame_entries(parent)[1].node);
  EXPECT_TRUE(copied.font == run.font);
}

// A line inlined into its page while the line frame is kept elsewhere (as a memoised line
// is) shares its glyphs instead of copying them; a change to the page's copy stays there.
TEST(GlyphRun, InlinedLineSharesItsGlyphsUntilChanged) {
  Frame line = frame_soft(sz(20, 12));
  frame_push(line, point_pt(0, 9), hello(0.5));
  Frame page = frame_soft(sz(100, 100));
  frame_push(page, point_pt(0, 0), link("first"));
  frame_push_frame(page, point_pt(5, 5), line);
  const auto& kept = frame_node_get<GlyphRun>(frame_entries(line)[0].node);
  EXPECT_TRUE(frame_node_get<GlyphRun>(frame_entries(page)[1].node).glyphs.shares_with(kept.glyphs));
  GlyphRun placed = frame_node_get<GlyphRun>(frame_entries(page)[1].node);
  // Copying the run shares its glyph list, and `at_mut` gives this run its own list before the
  // write. The other glyphs carry over unchanged.
  placed.glyphs.at_mut(0).x_advance = 0.25;
  EXPECT_FALSE(placed.glyphs.shares_with(kept.glyphs));
  EXPECT_EQ(kept.glyphs[0].x_advance, 0.5);
  EXPECT_EQ(placed.glyphs[0].x_advance, 0.25);
  EXPECT_EQ(placed.glyphs[1].id, kept.glyphs[1].id);
}

}  // namespace
}  // namespace setmark
