// The book PDF generator behind the generate_pdf command.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace proselane::pdf {

// Typesets the book record and writes the PDF to output_path; one error text on failure.
std::expected<void, std::string> generate_pdf(const nlohmann::ordered_json& book, const std::string& output_path);

}  // namespace proselane::pdf
