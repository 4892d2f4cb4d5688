/*
 * Wraps Oniguruma: compile builds a pattern that copies of a Regex share, and search runs it over
 * a text, using one match region per thread.
 */
#include "highlight/regex.hpp"

#include <oniguruma.h>

#include <mutex>

namespace setmark::hl {

struct Regex::Impl {
  std::string pattern;
  regex_t* reg = nullptr;
  ~Impl() {
    if (reg) onig_free(reg);
  }
};

namespace {

void init_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

// One match region per thread, reused by every search.
struct RegionHolder {
  OnigRegion* region = onig_region_new();
  ~RegionHolder() { onig_region_free(region, 1); }
};

}  // namespace

std::expected<Regex, std::string> Regex::compile(std::string_view pattern) {
  init_once();
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  OnigErrorInfo info;
  const auto* start = reinterpret_cast<const OnigUChar*>(impl->pattern.data());
  // With Ruby syntax a named group stops plain groups from capturing; the option keeps both, so
  // numbered captures still work.
  int r = onig_new(&impl->reg, start, start + impl->pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                   ONIG_SYNTAX_RUBY, &info);
  if (r != ONIG_NORMAL) {
    OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig_error_code_to_str(message, r, &info);
    // Cleared so that ~Impl frees nothing after a failed compile.
    impl->reg = nullptr;
    return std::unexpected(std::string(reinterpret_cast<const char*>(message)));
  }
  Regex out;
  out.impl_ = std::move(impl);
  return out;
}

// The whole text is passed with an offset, so look-behind and `\b` can see what stands before
// `start`. `out` is left alone without a match, and `failed` is set but not cleared here, so
// callers initialise it.
bool Regex::search(std::string_view text, std::size_t start, Captures& out, bool* failed) const {
  thread_local RegionHolder holder;
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = begin + text.size();
  if (start > text.size()) return false;
  int r = onig_search(impl_->reg, begin, end, begin + start, end, holder.region, ONIG_OPTION_NONE);
  if (r < 0) {
    if (r != ONIG_MISMATCH && failed) *failed = true;
    return false;
  }
  out.groups.resize(std::size_t(holder.region->num_regs));
  for (int i = 0; i < holder.region->num_regs; ++i) out.groups[std::size_t(i)] = {holder.region->beg[i], holder.region->end[i]};
  return true;
}

const std::string& Regex::pattern() const { return impl_->pattern; }

}  // namespace setmark::hl
