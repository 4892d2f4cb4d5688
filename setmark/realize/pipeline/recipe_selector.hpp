// The selector of a show rule as a `Selector`: rules keep the value as written (an element
// function, a text, a label, a regex, a selector), converted once per distinct value and kept
// with the rule.
#pragma once
#include <memory>

#include "library/foundations/selector.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// Null for a rule without selector (or one that is no selector at all). A converted value
// is kept with the rule, so later calls on the same rule convert nothing.
std::shared_ptr<const Selector> recipe_selector(const ShowRecipe& rule);
// The same, borrowed from the rule (valid while the rule lives unchanged).
const Selector* recipe_selector_view(const ShowRecipe& rule);

}  // namespace setmark
