// The working record of one realization and the steps that share it.
#pragma once
#include <optional>
#include <span>
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"
#include "library/introspection/split_locator.hpp"
#include "realize/pipeline/kinds.hpp"

namespace setmark {

enum class GroupKind : std::uint8_t { TextRun, Paragraph, Citations, BulletList, NumberedList, TermList };

struct ActiveGroup {
  GroupKind kind;
  std::size_t start;
  bool interrupted = false;
};

// Finishing loops stop after this many groups.
inline constexpr std::size_t kMaxGroupClosings = 513;
inline constexpr std::size_t kMaxOpenGroups = 3;

struct RealizeState {
  RealizeTarget& target;
  EngineContext& engine;
  SplitLocator locator;
  RealizeArenas& arenas;
  std::vector<RealizedPair> out;
  std::vector<GroupKind> groupers;
  std::vector<ActiveGroup> groups;
  bool page_level = false;
  bool after_paragraph = false;
  bool paragraph_break_seen = false;

  bool is_fragment() const { return target.kind == RealizeTarget::Fragment || target.kind == RealizeTarget::HtmlFragment; }
  bool has_grouper(GroupKind g) const;
  const Content* store(Content c);
  const StyleCascade* store_link(const StyleCascade& link);
  const Styles& store_styles(Styles s);
};

Result<void> realize_one(RealizeState& s, const Content& content, const StyleCascade& styles);
// `owned`: the list was made here and must be kept in the arenas while used.
Result<void> visit_styled_content(RealizeState& s, const Content& content, const Styles& local, bool owned,
                                  const StyleCascade& outer);

// Show rules; true when the content was handled.
Result<bool> apply_show_rules(RealizeState& s, const Content& content, const StyleCascade& styles);

// Grouping.
Result<bool> try_grouping(RealizeState& s, const Content& content, const StyleCascade& styles);
Result<void> close_innermost_group(RealizeState& s);
Result<void> close_interrupted_groups(RealizeState& s, const ElementRecord* element);
void compact_spaces(std::vector<RealizedPair>& out, std::size_t start);
bool same_link(const StyleCascade& a, const StyleCascade& b);
SourceDiagnostic grouping_depth_error();

// Text runs and regular-expression show rules.
struct RegexHit {
  StyleCascade styles;
  const ShowRecipe* rule = nullptr;
  std::size_t offset = 0;
  std::string text;
  std::uint64_t index = 0;
};
std::optional<RegexHit> regex_match_in_text(std::string_view text, const StyleCascade& cascade);
Result<void> build_text_run(RealizeState& s, std::size_t start);
Result<void> realize_regex_match(RealizeState& s, std::span<const RealizedPair> run, const RegexHit& hit);

// The number of show rules in a cascade.
std::uint64_t count_show_rules(const StyleCascade& cascade);

}  // namespace setmark
