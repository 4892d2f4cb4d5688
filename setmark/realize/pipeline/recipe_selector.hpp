// The selector of a show rule as a `Selector`: rules keep the value as written (an element
// function, a text, a label, a regex, a selector), converted here once per distinct value.
#pragma once
#include <memory>

#include "library/foundations/selector.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// Null for a rule without selector (or one that is no selector at all).
std::shared_ptr<const Selector> recipe_selector(const ShowRecipe& rule);

}  // namespace setmark
