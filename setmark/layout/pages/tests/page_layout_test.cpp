// Document and page layout with a stand-in flow driver: each "WxH" child is a box stacked
// down the body (a box that does not fit starts the next page), tag children become tags,
// and marginals are laid out by a stand-in layout-frame routine that draws the page number
// as a 10pt x 5pt box at its alignment.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "element_args.hpp"
#include "layout/pages/page_run.hpp"
#include "layout/pages/pages.hpp"
#include "layout/pages/page_seams.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/layout/tag_element.hpp"

namespace setmark {
namespace {

using testing::named_arg;
using testing::positional_arg;

// The second part of the length is zero, so the value is the given points and nothing else.
ScriptValue pt(double v) { return ScriptValue(Length{abs_pt(v), Scalar(0.0)}); }

// Encodes the size in the text of an ordinary text element, so box(10, 20) carries "10ptx20pt".
// box_size reads that format back, and the two must change together.
Content box(double w, double h) {
  return table_element_kind("global", "text")->make({{"text", ScriptValue(Str(fmt_abs_pt(abs_pt(w)) + "x" + fmt_abs_pt(abs_pt(h))))}});
}
// Returns nothing for content that is not a text element, which lets the driver skip it. Text in
// another format gives no error: width and height start at zero and keep that value where the scan
// does not match.
std::optional<Size> box_size(const Content& c) {
  const TableElementKind* text = table_element_kind("global", "text");
  if (!text->is(c)) return std::nullopt;
  double w = 0, h = 0;
  std::sscanf(std::string(text->get(c, "text")->as<Str>().view()).c_str(), "%lfptx%lfpt", &w, &h);
  return Size{abs_pt(w), abs_pt(h)};
}

// Takes the size of the first region for all its frames and ignores styles, columns and role, so
// the expected dumps depend on page geometry alone. A child that is neither a tag nor a text
// element is dropped without an error.
Result<LayoutFragment> stand_in_driver(EngineContext&, std::span<const RealizedPair> children, Locator&,
                                       const StyleCascade&, RegionSequence regions, std::size_t, ColumnGutter,
                                       FlowRole) {
  LayoutFragment out;
  auto fresh = [&] { out.frames.push_back(frame_hard(regions.size)); };
  // The first frame is made before any child is read, so an empty run still yields one body.
  // EmptyDocumentHasOneDefaultPage rests on this.
  fresh();
  AbsLength y{0.0};
  for (const RealizedPair& c : children) {
    // A tag has no height: it is placed at the current y and leaves y as it was. After a 10pt box
    // it lands at (0pt, 10pt), the position the tag tests expect.
    if (const Tag* t = tag_element_tag(*c.content)) {
      frame_push(out.frames.back(), AbsPoint{Scalar(0.0), y}, FrameNode(*t));
    } else if (auto size = box_size(*c.content)) {
      // The second condition keeps a box taller than the region on the frame it would start, where
      // it overflows; without it a blank frame would come first. With a region 60pt high and 50pt
      // boxes, 50 + 50 exceeds 60, so the second box opens a new frame.
      if (scalar_add(y, size->y).v > regions.size.y.v && y.v > 0) {
        fresh();
        y = Scalar(0.0);
      }
      frame_push(out.frames.back(), AbsPoint{Scalar(0.0), y},
                 FrameNode(ShapeItem{Shape{ShapeRect{*size}, std::nullopt, FillRule::NonZero, std::nullopt}}));
      y = scalar_add(y, size->y);
    }
  }
  return out;
}

// A marginal: the page number as a 10 x 5 box at the alignment its styles give.
Result<Frame> stand_in_layout_frame(EngineContext&, const Content& content, Locator, const StyleCascade& styles,
                                    const LayoutRegion& region) {
  Frame f = frame_soft(region.size);
  Content c = content;
  // Pushing to a deque leaves references to its earlier elements valid, so the style lists and
  // cascades stay in place while the chain grows. A vector could move them.
  std::deque<Styles> lists;
  std::deque<StyleCascade> chain{styles};
  // Unwraps nested styles from the outside in and extends the chain at each step, so the innermost
  // styles are added last and chain.back() is what applies to the bare content.
  while (const StyledPayload* s = content_as_styled(c)) {
    lists.push_back(s->styles);
    chain.push_back(style_cascade_extend(chain.back(), lists.back()));
    c = s->child;
  }
  // Content other than a counter display leaves the frame empty, so a marginal without a page
  // number adds no shape to a dump.
  if (table_element_kind("none", "counter-display")->is(c)) {
    Axes<AxisAlignment> a = resolve_alignment_dir(style_alignment(chain.back()), Direction::Ltr);
    // The alignment is applied to the space left over once the 10 x 5 box is taken off. Centred in
    // a region 453.54pt wide, x is (453.54 - 10) / 2 = 221.77pt.
    AbsPoint at{Scalar(align_position(a.x, region.size.x.v - abs_pt(10).v)),
                Scalar(align_position(a.y, region.size.y.v - abs_pt(5).v))};
    frame_push(f, at, FrameNode(ShapeItem{Shape{ShapeRect{Size{abs_pt(10), abs_pt(5)}}, std::nullopt, FillRule::NonZero,
                                                std::nullopt}}));
  }
  return f;
}

class PageLayout : public ::testing::Test {
 protected:
  // The driver must be saved before it is overwritten. The engine gets a pointer to routines_, so
  // a test may still set another routine there afterwards, as DocumentLayoutBuildsTheIntrospector
  // does.
  void SetUp() override {
    saved_ = page_flow_driver();
    page_flow_driver() = &stand_in_driver;
    routines_.layout_frame = &stand_in_layout_frame;
    engine_.routines = &routines_;
  }
  void TearDown() override { page_flow_driver() = saved_; }

  // Page settings as a set rule, flagged as the document's base styles are.
  StyleCascade page_styles(std::initializer_list<Argument> items) {
    EngineContext engine;
    Arguments args = testing::args_of(items);
    auto s = page_set_rule(engine, args);
    // ASSERT macros need a function that returns void, so a helper with a result throws instead,
    // and gtest reports the exception as a failure of the test.
    if (!s) throw std::runtime_error(std::string(s.error()[0].message.view()));
    // The list is stored first and the cascade is built on the stored element, not on the local
    // result, which ends with this call.
    styles_.push_back(styles_flag_all_entries(*s));
    return style_cascade_root(styles_.back());
  }
  Content pagebreak(std::initializer_list<Argument> items) {
    EngineContext engine;
    Arguments args = testing::args_of(items);
    // Goes through the element's own constructor, so the arguments are read and checked there and
    // a bad one surfaces as the exception below.
    auto c = PagebreakElem::record().construct(engine, args);
    if (!c) throw std::runtime_error(std::string(c.error()[0].message.view()));
    return *c;
  }
  // Children under one chain; the contents live in the fixture.
  std::vector<RealizedPair> children(std::initializer_list<Content> items, const StyleCascade& styles) {
    // Pairs hold pointers to content, and the items of an initializer list end with the call, so
    // they are copied into contents_ first. As that is a deque, pairs from earlier calls stay
    // valid when more are added; BoundaryBreakKeepsTheInitialStyles joins the results of two
    // calls.
    std::vector<RealizedPair> out;
    for (const Content& c : items) {
      contents_.push_back(c);
      out.push_back(RealizedPair{&contents_.back(), styles});
    }
    return out;
  }
  // The pairs are kept in kids_ so that they outlive the call; the next call replaces them. Each
  // call starts from a new Locator.
  Result<std::vector<LaidOutPage>> pages(std::vector<RealizedPair> kids, const StyleCascade& initial) {
    kids_ = std::move(kids);
    return layout_pages(engine_, kids_, Locator{}, initial);
  }
  // A failed layout becomes an "error: ..." string, so a comparison shows the message instead of
  // reading a missing value. The "page N" lines count positions in the result from 1 and do not
  // show the page's own number.
  static std::string dump(const Result<std::vector<LaidOutPage>>& p) {
    if (!p) return "error: " + std::string(p.error()[0].message.view());
    std::string out;
    for (std::size_t i = 0; i < p->size(); ++i) out += "page " + std::to_string(i + 1) + "\n" + frame_dump((*p)[i].frame);
    return out;
  }

  EngineRoutines routines_;
  EngineContext engine_;
  PageFlowDriver saved_ = nullptr;
  // Both stores are deques because cascades and pairs are built on their elements and must survive
  // later additions.
  std::deque<Styles> styles_;
  std::deque<Content> contents_;
  std::vector<RealizedPair> kids_;
};

// The body is the page less its margin on both sides: 595.28 - 2 x 70.87 = 453.54pt wide. Without
// numbering there is no header or footer entry beside it.
TEST_F(PageLayout, EmptyDocumentHasOneDefaultPage) {
  StyleCascade base{};
  auto p = pages({}, base);
  EXPECT_EQ(dump(p),
            "page 1\n"
            "frame hard 595.28pt x 841.89pt\n"
            "  (70.87pt, 70.87pt) group\n    frame hard 453.54pt x 700.16pt\n");
}

// layout_document starts from unrealized content and so needs a realize routine, unlike
// layout_pages, which takes finished pairs. An empty list leads to the single default page.
Result<std::vector<RealizedPair>> realize_nothing(RealizeTarget&, EngineContext&, Locator&, RealizeArenas&, const Content&,
                                                  const StyleCascade&) {
  return std::vector<RealizedPair>{};
}

TEST_F(PageLayout, DocumentLayoutBuildsTheIntrospector) {
  routines_.realize = &realize_nothing;
  StyleCascade base{};
  auto doc = layout_document(engine_, Content(), base);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->pages.size(), 1u);
  ASSERT_TRUE(doc->introspector);
  EXPECT_EQ(doc->introspector->page_count(), 1u);
}

// The relative margin shows that each axis uses its own side: a tenth is 59.53pt across and
// 84.19pt down, which leaves 595.28 - 2 x 59.53 = 476.22pt for the body width.
TEST_F(PageLayout, PageSizesAndMargins) {
  struct Case {
    std::string_view name;
    std::vector<Argument> rule;
    std::string_view first_lines;
  };
  const Case cases[] = {
      {"flipped keeps the default margin", {named_arg("flipped", ScriptValue(true))},
       "frame hard 841.89pt x 595.28pt\n  (70.87pt, 70.87pt) group\n    frame hard 700.16pt x 453.54pt\n"},
      {"a relative margin resolves against its side", {named_arg("margin", ScriptValue(Ratio{Scalar(0.1)}))},
       "frame hard 595.28pt x 841.89pt\n  (59.53pt, 84.19pt) group\n    frame hard 476.22pt x 673.51pt\n"},
      {"an explicit size", {named_arg("width", pt(200)), named_arg("height", pt(100)), named_arg("margin", pt(10))},
       "frame hard 200pt x 100pt\n  (10pt, 10pt) group\n    frame hard 180pt x 80pt\n"},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    Arguments args = testing::args_of({});
    // The rule is a vector, while args_of takes a braced list, so the arguments are added one at a
    // time and page_styles is not used.
    for (const Argument& a : c.rule) args.items.push_back(a);
    auto s = page_set_rule(engine, args);
    ASSERT_TRUE(s) << c.name;
    styles_.push_back(styles_flag_all_entries(*s));
    StyleCascade chain = style_cascade_root(styles_.back());
    std::string got = dump(pages({}, chain));
    // Cuts off the "page 1" line and compares the whole rest, so a second page would also fail the
    // case.
    EXPECT_EQ(got.substr(got.find('\n') + 1), c.first_lines) << c.name;
  }
}

// The content after the break would fall on page 2; an odd request puts a blank page there and
// moves the content to page 3.
TEST_F(PageLayout, OddPageBreakInsertsABlankPage) {
  StyleCascade base{};
  auto p = pages(children({box(10, 10), pagebreak({named_arg("to", ScriptValue(Str("odd")))}), box(20, 20)}, base),
                 base);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 3u);
  EXPECT_EQ(frame_dump(p->at(1).frame),
            "frame hard 595.28pt x 841.89pt\n  (70.87pt, 70.87pt) group\n    frame hard 453.54pt x 700.16pt\n");
  EXPECT_NE(frame_dump(p->at(2).frame).find("Rect(20pt, 20pt)"), std::string::npos);
  // The blank page counts in the numbering.
  EXPECT_EQ(p->at(2).number, 3u);

  // An even request after page 1 adds nothing; an odd one first of all gives two blank pages.
  auto even = pages(children({box(10, 10), pagebreak({named_arg("to", ScriptValue(Str("even")))}), box(20, 20)}, base), base);
  ASSERT_TRUE(even);
  EXPECT_EQ(even->size(), 2u);
  // The strong break first closes an empty page 1, then page 2 is added to reach an odd number, so
  // the box lands on page 3.
  auto first = pages(children({pagebreak({named_arg("to", ScriptValue(Str("odd")))}), box(20, 20)}, base), base);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 3u);
  // A weak break at the start adds nothing.
  auto weak = pages(children({pagebreak({named_arg("weak", ScriptValue(true))}), box(20, 20)}, base), base);
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak->size(), 1u);
}

// A strong break ends a page even when nothing is on it, while a weak one acts only if there is
// content to close. So box, strong, strong, box gives 1, a blank 2, and 3.
TEST_F(PageLayout, BreaksBetweenStretches) {
  StyleCascade base{};
  Content weak = pagebreak({named_arg("weak", ScriptValue(true))});
  struct Case {
    std::string_view name;
    std::vector<Content> items;
    std::size_t pages;
  };
  const Case cases[] = {
      {"a strong break at the start gives a blank first page", {pagebreak({}), box(1, 1)}, 2},
      {"two strong breaks leave a blank page between", {box(1, 1), pagebreak({}), pagebreak({}), box(1, 1)}, 3},
      {"a weak break after a strong one adds nothing", {box(1, 1), pagebreak({}), weak, box(1, 1)}, 2},
      {"a weak break still starts a new page", {box(1, 1), weak, box(1, 1)}, 2},
      {"a strong break at the end gives a last blank page", {box(1, 1), pagebreak({})}, 2},
  };
  for (const Case& c : cases) {
    std::vector<RealizedPair> kids;
    for (const Content& item : c.items) {
      // The items come from a vector, so the pairs are built by hand in the way children() does
      // it, with the content stored before its address is taken.
      contents_.push_back(item);
      kids.push_back(RealizedPair{&contents_.back(), base});
    }
    auto p = pages(std::move(kids), base);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->size(), c.pages) << c.name;
  }
}

// The y margins leave 100 - 40 = 60pt of height, so the three 50pt boxes take a page each. The
// left margin is then the inside one, 10pt, on pages 1 and 3 and the outside one, 30pt, on page 2.
TEST_F(PageLayout, TwoSidedMarginsSwapOnEvenPages) {
  Dictionary margin;
  margin.insert(Str("inside"), pt(10));
  margin.insert(Str("outside"), pt(30));
  margin.insert(Str("y"), pt(20));
  StyleCascade styles = page_styles({named_arg("width", pt(200)), named_arg("height", pt(100)),
                                     named_arg("margin", ScriptValue(margin))});
  auto p = pages(children({box(10, 50), box(10, 50), box(10, 50)}, styles), styles);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 3u);
  std::string bodies;
  for (const LaidOutPage& page : *p) {
    // No footer is drawn after the body here, so the body is the last entry and its x is the left
    // margin.
    const FrameEntry& body = frame_entries(page.frame).back();
    bodies += fmt_abs_pt(body.point.x) + " ";
  }
  EXPECT_EQ(bodies, "10pt 30pt 10pt ");
}

TEST_F(PageLayout, NumberingPutsACentredNumberInTheFooter) {
  StyleCascade styles = page_styles({named_arg("numbering", ScriptValue(Str("1")))});
  auto p = pages(children({box(10, 10)}, styles), styles);
  EXPECT_EQ(dump(p),
            "page 1\n"
            "frame hard 595.28pt x 841.89pt\n"
            "  (70.87pt, 70.87pt) group\n"
            "    frame hard 453.54pt x 700.16pt\n"
            "      (0pt, 0pt) shape Rect(10pt, 10pt)\n"
            "  (292.64pt, 792.28pt) shape Rect(10pt, 5pt)\n");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->front().numbering.has_value());

  // Top + right moves the number into the header, at the bottom right.
  StyleCascade top = page_styles({named_arg("numbering", ScriptValue(Str("1"))),
                                  named_arg("number-align", alignment_to_value(Alignment{HAlign::Right, VAlign::Top}))});
  // The same arithmetic gives x = 70.87 + 443.54 = 514.41pt, and y = 49.61 - 5 = 44.61pt at the
  // bottom of the header region.
  std::string header = dump(pages(children({box(10, 10)}, top), top));
  EXPECT_NE(header.find("\n  (514.41pt, 44.61pt) shape Rect(10pt, 5pt)\n"), std::string::npos)
      << header;
}

// The update travels as a start tag that the driver places in the first body. Page 1 therefore
// already has number 5, and the next page counts on from it to 6.
TEST_F(PageLayout, PageCounterUpdatesSetTheNumber) {
  Array five;
  five.push_back(ScriptValue(std::int64_t(5)));
  Content update = table_element_kind("none", "counter-update")
                       ->make({{"key", ScriptValue(element_function(page_element_record()))}, {"update", ScriptValue(five)}});
  StyleCascade base{};
  auto p = pages(children({tag_element(Tag::start(update, 1)), box(10, 10), pagebreak({}), box(10, 10)}, base), base);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 2u);
  EXPECT_EQ(p->at(0).number, 5u);
  EXPECT_EQ(p->at(1).number, 6u);
}

// A start tag that trails the page with its end still to come belongs with what follows the break,
// so it opens page 2 at y 0, ahead of the box. The pair closed before the break stays on page 1.
TEST_F(PageLayout, OpenStartTagsMoveToTheNextPage) {
  Content heading = box(1, 1);
  // An end tag carries a location and no content, so the content of the start tag needs the same
  // location for the two to be matched.
  content_set_location(heading, Location{7});
  Content closed = box(2, 2);
  content_set_location(closed, Location{8});
  StyleCascade base{};
  auto p = pages(children({box(10, 10), tag_element(Tag::start(closed, 2)), tag_element(Tag::end(Location{8}, 2)),
                           tag_element(Tag::start(heading, 1)), pagebreak({}), box(10, 10),
                           tag_element(Tag::end(Location{7}, 1))},
                          base),
                 base);
  EXPECT_EQ(dump(p),
            "page 1\n"
            "frame hard 595.28pt x 841.89pt\n"
            "  (70.87pt, 70.87pt) group\n"
            "    frame hard 453.54pt x 700.16pt\n"
            "      (0pt, 0pt) shape Rect(10pt, 10pt)\n"
            "      (0pt, 10pt) tag start text\n"
            "      (0pt, 10pt) tag end\n"
            "page 2\n"
            "frame hard 595.28pt x 841.89pt\n"
            "  (70.87pt, 70.87pt) group\n"
            "    frame hard 453.54pt x 700.16pt\n"
            "      (0pt, 0pt) tag start text\n"
            "      (0pt, 0pt) shape Rect(10pt, 10pt)\n"
            "      (0pt, 10pt) tag end\n");
}

// These tags are never closed and there is no later page to take them. The layout must still
// finish, with one page.
TEST_F(PageLayout, DocumentOfOnlyOpenTagsStillEnds) {
  Content a = box(1, 1);
  content_set_location(a, Location{3});
  StyleCascade base{};
  auto p = pages(children({tag_element(Tag::start(a, 1)), tag_element(Tag::start(a, 1))}, base), base);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), 1u);
}

// In the weak case the end tag's line is indented like the body group, not like its contents: it
// sits on the page frame itself, at y 841.89pt, the full page height.
TEST_F(PageLayout, TagsAfterTheLastBreak) {
  // End tags after the last break: a strong break gives them a page of their own, a weak
  // one puts them on the last page at its foot.
  Content open = box(1, 1);
  content_set_location(open, Location{9});
  StyleCascade base{};
  struct Case {
    bool weak;
    std::size_t pages;
    std::string_view last_page;
  };
  const Case cases[] = {
      {false, 2,
       "frame hard 595.28pt x 841.89pt\n  (70.87pt, 70.87pt) group\n    frame hard 453.54pt x 700.16pt\n"
       "      (0pt, 0pt) tag end\n"},
      {true, 1,
       "frame hard 595.28pt x 841.89pt\n  (70.87pt, 70.87pt) group\n    frame hard 453.54pt x 700.16pt\n"
       "      (0pt, 0pt) tag start text\n      (0pt, 0pt) shape Rect(10pt, 10pt)\n"
       "  (0pt, 841.89pt) tag end\n"},
  };
  for (const Case& c : cases) {
    Content brk = c.weak ? pagebreak({named_arg("weak", ScriptValue(true))}) : pagebreak({});
    auto p = pages(children({tag_element(Tag::start(open, 1)), box(10, 10), brk, tag_element(Tag::end(Location{9}, 1))},
                            base),
                   base);
    ASSERT_TRUE(p) << c.weak;
    // Stops the test on a wrong count, before the last page is read.
    ASSERT_EQ(p->size(), c.pages) << c.weak;
    EXPECT_EQ(frame_dump(p->back().frame), c.last_page) << c.weak;
  }
}

// The box after the break has the narrow styles in both cases, so the second page's width shows
// whether the break's settings were taken, not those of the content.
TEST_F(PageLayout, BoundaryBreakKeepsTheInitialStyles) {
  // The page after a break takes the break's page settings, unless it is a boundary break,
  // whose settings are those of the stretch it closes.
  StyleCascade base{};
  StyleCascade narrow = page_styles({named_arg("width", pt(200))});
  struct Case {
    std::string_view name;
    Content brk;
    std::string_view second_width;
  };
  const Case cases[] = {
      {"a weak break", pagebreak({named_arg("weak", ScriptValue(true))}), "200pt"},
      {"a boundary break", shared_boundary_pagebreak(), "595.28pt"},
  };
  for (const Case& c : cases) {
    std::vector<RealizedPair> kids = children({box(10, 10)}, base);
    std::vector<RealizedPair> rest = children({c.brk, box(10, 10)}, narrow);
    kids.insert(kids.end(), rest.begin(), rest.end());
    auto p = pages(std::move(kids), base);
    ASSERT_TRUE(p) << c.name;
    ASSERT_EQ(p->size(), 2u) << c.name;
    EXPECT_EQ(fmt_abs_pt(p->at(1).frame.size.x), c.second_width) << c.name;
  }
}

// With binding 0 the margins swap on even pages, with binding 1 on odd ones, and a one-sided page
// keeps them whatever the binding. A swap shows as the body's x going from 10pt to 30pt.
TEST_F(PageLayout, FinalizeSwapsOnlyTwoSidedMargins) {
  struct Case {
    bool two_sided;
    std::uint8_t binding;
    std::uint64_t physical;
    std::string_view want_x;
  };
  const Case cases[] = {
      {false, 1, 1, "10pt"}, {true, 0, 1, "10pt"}, {true, 0, 2, "30pt"}, {true, 1, 1, "30pt"}, {true, 1, 2, "10pt"},
  };
  for (const Case& c : cases) {
    RunPage page;
    page.body = frame_hard(Size{abs_pt(100), abs_pt(100)});
    // The page is 5 + 100 + 5 = 110pt high, so the 40pt footer has to start at 70pt to end at the
    // bottom edge.
    page.left = abs_pt(10), page.right = abs_pt(30), page.top = abs_pt(5), page.bottom = abs_pt(5);
    page.two_sided = c.two_sided;
    page.binding = c.binding;
    page.footer = frame_hard(Size{abs_pt(100), abs_pt(40)});
    PageCounterState counter{c.physical, 1};
    std::vector<Tag> pending;
    auto out = finalize_page(engine_, counter, pending, std::move(page));
    ASSERT_TRUE(out);
    auto entries = frame_entries(out->frame);
    // There is no header, so the entries are the body and then the footer, and the indexes below
    // rely on that order.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(fmt_abs_pt(entries[0].point.x), c.want_x);
    // A footer taller than the bottom margin still ends at the page's bottom edge.
    EXPECT_EQ(fmt_abs_pt(entries[1].point.y), "70pt");
    EXPECT_EQ(counter.physical, c.physical + 1);
  }
  RunPage last;
  last.body = frame_hard(Size{abs_pt(1), abs_pt(1)});
  // At the largest value the physical count stays where it is; wrapping round would restart it at
  // zero.
  PageCounterState full{UINT64_MAX, 1};
  std::vector<Tag> none;
  ASSERT_TRUE(finalize_page(engine_, full, none, std::move(last)));
  EXPECT_EQ(full.physical, UINT64_MAX);
}

}  // namespace
}  // namespace setmark
