// The CSL texts built into the engine: the 81 built-in styles in archive order and the
// locales, embedded at build time.
#pragma once
#include <span>
#include <string_view>

namespace setmark {

std::span<const std::string_view> csl_archive_style_texts();
std::span<const std::string_view> csl_archive_locale_texts();

}  // namespace setmark
