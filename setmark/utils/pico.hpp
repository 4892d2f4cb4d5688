// Interned names: a 64-bit handle per text. Short lower-case names are packed
// inline, eleven fixed names have reserved handles, the rest live in a process-wide
// table that is never shrunk.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace setmark {

using InternedName = std::uint64_t;

// The text of a handle: a process-lifetime text, or an inline buffer of up to 12 bytes.
class ResolvedName {
 public:
  static ResolvedName borrowed(std::string_view s) noexcept {
    ResolvedName r;
    r.ptr_ = s.data();
    r.len_ = std::uint8_t(0xFF);
    r.blen_ = s.size();
    return r;
  }
  static ResolvedName inline_text(const char* p, std::size_t n) noexcept {
    ResolvedName r;
    for (std::size_t i = 0; i < n; ++i) r.buf_[i] = p[i];
    r.len_ = std::uint8_t(n);
    return r;
  }
  std::string_view view() const noexcept {
    if (len_ == 0xFF) return {ptr_, blen_};
    return {buf_, len_};
  }

 private:
  const char* ptr_ = nullptr;
  std::size_t blen_ = 0;
  char buf_[12] = {};
  std::uint8_t len_ = 0;
};

InternedName pico_str_intern(std::string_view text);
ResolvedName pico_str_resolve(InternedName handle);

inline std::string_view resolved_pico_str_as_str(const ResolvedName& r) noexcept {
  return r.view();
}
inline bool resolved_pico_str_eq(const ResolvedName& a, const ResolvedName& b) noexcept {
  return a.view() == b.view();
}
inline int resolved_pico_str_cmp(const ResolvedName& a, const ResolvedName& b) noexcept {
  int c = a.view().compare(b.view());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
// Debug form: the text in double quotes, with quotes, backslashes and controls escaped.
std::string pico_str_fmt(InternedName handle);
// Plain text, honouring a width and alignment (fmt's string format spec, e.g. "<10").
std::string resolved_pico_str_fmt(const ResolvedName& name, std::string_view spec = {});

}  // namespace setmark

template <>
struct fmt::formatter<setmark::ResolvedName> : fmt::formatter<std::string_view> {
  auto format(const setmark::ResolvedName& r, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(r.view(), ctx);
  }
};
