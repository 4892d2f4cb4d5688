// Set and show rules, and the content operations of evaluation that sit on the content
// and styles library.
#pragma once
#include <variant>

#include "eval/evaluator.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// What a set rule (a style list) or a show rule (a recipe) evaluates to.
using StyleRule = std::variant<Styles, ShowRecipe>;

Result<Styles> eval_set_rule(Evaluator& ev, const SyntaxNode& node);
Result<ShowRecipe> eval_show_rule(Evaluator& ev, const SyntaxNode& node);
// Either of the two by the node's kind.
Result<StyleRule> eval_style_rule(Evaluator& ev, const SyntaxNode& node);
// Styles the rest of a sequence with the rule.
Result<Content> apply_style_rule(Evaluator& ev, StyleRule rule, Content rest);
// The lists of set rules that style one another's results directly, innermost first, as
// one list (outermost entries first): styling with it equals styling with each in turn,
// at the cost of their total length.
Styles merge_style_run(std::vector<Styles>& run);

// One content of many: empty, the item itself, or a sequence.
Content content_sequence_from_vec(std::vector<Content> items);
// A context expression's content: one context element holding the function.
Content context_content_new(Function func);
// Whether the content holds a state or counter update anywhere.
bool content_holds_state_update(const Content& content);

}  // namespace setmark
