#include "pdf/generate.h"

namespace proselane::pdf {

std::expected<void, std::string> generate_pdf(const nlohmann::ordered_json&, const std::string&) {
  // Nothing is written until the engine can compile a whole book.
  return std::unexpected("PDF generation error: the typesetting engine cannot compile books yet");
}

}  // namespace proselane::pdf
