// The footnote a footnote by reference stands for: the chain of label references is
// followed to the first footnote with content, refusing self references and cycles.
#pragma once
#include <expected>
#include <functional>
#include <string>

#include "library/foundations/content.hpp"

namespace setmark {

// The one element carrying a label, or the message of a missing or repeated label.
using FootnoteLabelLookup = std::function<std::expected<Content, std::string>(Label)>;

// The footnote whose note the given footnote shows: itself when its body is content,
// else the end of its chain of references. Fails with "footnote cannot reference
// itself", "referenced element should be a footnote", the lookup's message, or
// "footnote references form a cycle" when the chain comes back to a footnote it passed.
std::expected<Content, std::string> footnote_declaration(const Content& footnote, const FootnoteLabelLookup& lookup);

}  // namespace setmark
