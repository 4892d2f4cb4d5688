// A paragraph under test: the host's fonts, children built from library elements with
// their style chains, and a frame routine that gives boxes a plain frame.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "layout/inline/inline.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/layout/regions.hpp"
#include "library/testing/element_args.hpp"
#include "tools/fs_environment.hpp"
#include "tools/system_fonts.hpp"

namespace setmark::test {

// Builds paragraph children and style chains from script arguments and runs layout_inline over
// them. A test makes chains with text_styles, chain or with_property, appends children with add or
// add_text, then calls layout or layout_ok, which lay out what children_ holds at that moment. The
// engine context points at members of the same fixture, so its warnings belong to one test, while
// the default environment is shared across tests. The deques own the elements and chains that
// children_ and the returned references point into.
inline Argument named(std::string_view n, ScriptValue v) { return testing::named_arg(n, std::move(v)); }
inline Argument pos(ScriptValue v) { return testing::positional_arg(std::move(v)); }
inline ScriptValue pt(double v) { return ScriptValue(Length{abs_pt(v), Scalar(0.0)}); }
inline ScriptValue str(std::string_view s) { return ScriptValue(Str(s)); }

// Boxes lay their body out as an empty frame: the region's size where it expands, else 10pt × 10pt.
inline Result<Frame> fake_layout_frame(EngineContext&, const Content&, Locator, const StyleCascade&,
                                       const LayoutRegion& region) {
  // Each axis is decided alone: a region 200pt wide that expands only in x gives a frame of 200pt
  // × 10pt.
  Size s{region.expand.x ? region.size.x : abs_pt(10), region.expand.y ? region.size.y : abs_pt(10)};
  return frame_hard(s);
}

class InlineFixture : public ::testing::Test {
 protected:
  // Made on the first call and kept for later tests. A test that needs other fonts points
  // engine_.world elsewhere, which ends with its own fixture object.
  static FsEnvironment& env() {
    static FsEnvironment e("/tmp", "/tmp/main.smk");
    return e;
  }

  InlineFixture() {
    routines_.layout_frame = &fake_layout_frame;
    engine_.routines = &routines_;
    engine_.world = &env();
    engine_.sink = &warnings_;
  }

  // A style chain of text settings inside the base chain (EB Garamond 12 at 10pt unless set).
  const StyleCascade& text_styles(std::vector<Argument> items, const StyleCascade* outer = nullptr) {
    if (!outer) outer = &base();
    return chain("global", "text", std::move(items), outer);
  }
  const StyleCascade& chain(std::string_view owner, std::string_view name, std::vector<Argument> items,
                            const StyleCascade* outer) {
    Arguments a = testing::args_of({});
    for (auto& i : items) a.items.push_back(std::move(i));
    auto s = table_element_kind(owner, name)->record->set(engine_, a);
    // A refused argument throws, so a mistake in a test's settings fails that test instead of
    // laying out with other styles.
    if (!s) throw std::runtime_error(std::string(s.error()[0].message.str()));
    // Stored before the cascade is built, so that the cascade is made from the kept element and
    // not from the local one, which has been moved from.
    styles_.push_back(std::move(*s));
    cascades_.push_back(outer ? style_cascade_extend(*outer, styles_.back()) : style_cascade_root(styles_.back()));
    return cascades_.back();
  }
  // A chain of one property inside `outer`.
  const StyleCascade& with_property(StyleProperty p, const StyleCascade* outer) {
    // Skips the element's set routine and its argument checks, so fields can be set that a test
    // has no argument for. `outer` is dereferenced and must not be null.
    styles_.push_back(styles_push_property(Styles{}, std::move(p)));
    cascades_.push_back(style_cascade_extend(*outer, styles_.back()));
    return cascades_.back();
  }
  const StyleCascade& base() {
    // Passes a null outer to chain directly: text_styles would replace the null with base() and
    // recurse, as base_ is still unset here.
    if (!base_) base_ = &chain("global", "text", {named("font", str("EB Garamond 12")), named("size", pt(10))}, nullptr);
    return *base_;
  }

  Content make(std::string_view owner, std::string_view name, std::vector<Argument> items) {
    Arguments a = testing::args_of({});
    for (auto& i : items) a.items.push_back(std::move(i));
    auto c = table_element_kind(owner, name)->record->construct(engine_, a);
    if (!c) throw std::runtime_error(std::string(c.error()[0].message.str()));
    return *c;
  }

  void add(Content c, const StyleCascade* styles = nullptr) {
    contents_.push_back(std::move(c));
    // Points at the stored element, so the content has to be pushed first. Clearing children_
    // starts a new paragraph but leaves the old elements in contents_.
    children_.push_back(RealizedPair{&contents_.back(), styles ? *styles : base()});
  }
  // Words become text elements with a space element between them, as markup gives them.
  void add_text(std::string_view text, const StyleCascade* styles = nullptr) {
    std::size_t i = 0;
    // Adjacent spaces give one space element each and no empty text: "a  b" becomes a, space,
    // space, b. With `<=` a trailing space ends in one round that adds nothing; an empty string
    // adds nothing either.
    while (i <= text.size()) {
      std::size_t j = text.find(' ', i);
      if (j == std::string_view::npos) j = text.size();
      if (j > i) add(table_element_kind("global", "text")->make({{"text", str(text.substr(i, j - i))}}), styles);
      if (j < text.size()) add(table_element_kind("none", "space")->make({}), styles);
      i = j + 1;
    }
  }

  Result<LayoutFragment> layout(double width_pt, ParagraphOptions options = {},
                                ParagraphPlacement placement = ParagraphPlacement::Consecutive,
                                const StyleCascade* shared = nullptr, bool expand = false) {
    Locator loc;
    // Infinity is passed on as it is, for a paragraph without a width limit; other widths are
    // converted from points.
    const double w = std::isinf(width_pt) ? width_pt : abs_pt(width_pt).v;
    return layout_inline(engine_, children_, loc, shared ? *shared : base(), Scalar(w), Scalar(abs_pt(1000).v),
                         expand, placement, options);
  }
  LayoutFragment layout_ok(double width_pt, ParagraphOptions options = {},
                           ParagraphPlacement placement = ParagraphPlacement::Consecutive,
                           const StyleCascade* shared = nullptr, bool expand = false) {
    auto r = layout(width_pt, options, placement, shared, expand);
    if (!r) {
      // Records the failure without ending the test, so the caller goes on with an empty fragment.
      ADD_FAILURE() << r.error()[0].message.str();
      return {};
    }
    return std::move(*r);
  }

  EngineRoutines routines_;
  EngineContext engine_;
  WarningLog warnings_;
  // Deques, because push_back on them leaves references to existing elements valid; in a vector,
  // growth would break the references chain returns and the pointers in children_.
  std::deque<Styles> styles_;
  std::deque<StyleCascade> cascades_;
  std::deque<Content> contents_;
  std::vector<RealizedPair> children_;
  const StyleCascade* base_ = nullptr;
};

}  // namespace setmark::test
