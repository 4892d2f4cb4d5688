// A laid-out document, what compilation gives and the PDF export reads: its pages in order,
// the document information and the introspector built from the finished pages.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "library/introspection/introspector.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/layout/frame.hpp"
#include "library/model/document_info.hpp"
#include "library/visualize/paint.hpp"

namespace setmark {

struct LaidOutPage {
  Frame frame;
  // Unset (automatic), none, or a paint.
  struct AutoFill {};
  struct NoFill {};
  std::variant<AutoFill, NoFill, Paint> fill = AutoFill{};
  std::optional<Numbering> numbering;
  std::optional<Content> supplement;
  std::size_t number = 1;  // the page's logical number
};

struct LaidOutDocument {
  std::vector<LaidOutPage> pages;
  DocumentInfo info;
  std::shared_ptr<const Introspector> introspector;
};

}  // namespace setmark
