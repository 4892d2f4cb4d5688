#include "layout/inline/hyphenation/hyphenator.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "layout/inline/hyphenation/patterns.hpp"

namespace setmark {

namespace {

struct Minima {
  std::size_t before = 2, after = 2;
};

Minima minima_of(std::string_view lang) {
  Minima m;
  if (lang == "af" || lang == "el" || lang == "ka") m.before = 1;
  if (lang == "el") m.after = 1;
  if (lang == "en" || lang == "et" || lang == "pt" || lang == "sk") m.after = 3;
  return m;
}

// The patterns of one language: letters -> the digit between each pair (size letters + 1).
struct Patterns {
  std::unordered_map<std::u32string, std::vector<std::uint8_t>> table;
  std::size_t longest = 0;
};

std::u32string decode(std::string_view s) {
  std::u32string out;
  std::int32_t i = 0, n = std::int32_t(s.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, n, c);
    if (c >= 0) out.push_back(char32_t(c));
  }
  return out;
}

std::unique_ptr<Patterns> parse(const char* text) {
  auto p = std::make_unique<Patterns>();
  std::string_view all(text);
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(' ', pos);
    if (end == std::string_view::npos) end = all.size();
    std::u32string pat = decode(all.substr(pos, end - pos));
    pos = end + 1;
    std::u32string letters;
    std::vector<std::uint8_t> digits{0};
    for (char32_t c : pat) {
      if (c >= U'0' && c <= U'9') {
        digits.back() = std::uint8_t(c - U'0');
      } else {
        letters.push_back(c);
        digits.push_back(0);
      }
    }
    if (letters.empty()) continue;
    p->longest = std::max(p->longest, letters.size());
    auto& slot = p->table[letters];
    if (slot.empty()) {
      slot = std::move(digits);
    } else {
      for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = std::max(slot[i], digits[i]);
    }
  }
  return p;
}

const char* patterns_text(std::string_view lang) {
  for (const PatternSet* s = kHyphenationPatterns; s->lang[0]; ++s)
    if (lang == s->lang) return s->patterns;
  return nullptr;
}

const Patterns* patterns_of(std::string_view lang) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Patterns>, std::less<>> loaded;
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(lang); it != loaded.end()) return it->second.get();
  const char* text = patterns_text(lang);
  auto& slot = loaded[std::string(lang)];
  if (text) slot = parse(text);
  return slot.get();
}

}  // namespace

bool hyphenation_supported(std::string_view lang) { return lang.size() == 2 && patterns_text(lang) != nullptr; }

std::size_t hyphenation_shortest_word(std::string_view lang) {
  const Minima m = minima_of(lang);
  return m.before + m.after;
}

std::vector<std::size_t> hyphenate_word(std::string_view lang, std::u32string_view word) {
  std::vector<std::size_t> out;
  if (lang.size() != 2) return out;
  const Patterns* p = patterns_of(lang);
  if (!p) return out;
  const Minima m = minima_of(lang);
  const std::size_t n = word.size();
  if (n < m.before + m.after) return out;
  std::u32string w;
  w.reserve(n + 2);
  w.push_back(U'.');
  for (char32_t c : word) w.push_back(char32_t(u_tolower(UChar32(c))));
  w.push_back(U'.');
  std::vector<std::uint8_t> score(w.size() + 1, 0);
  std::u32string key;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const std::size_t max_len = std::min(p->longest, w.size() - i);
    for (std::size_t len = 1; len <= max_len; ++len) {
      key.assign(w, i, len);
      auto it = p->table.find(key);
      if (it == p->table.end()) continue;
      const auto& d = it->second;
      for (std::size_t k = 0; k < d.size(); ++k) score[i + k] = std::max(score[i + k], d[k]);
    }
  }
  // score[j] sits before w[j]; a break before word character c is at j = c + 1.
  for (std::size_t c = m.before; c + m.after <= n; ++c)
    if (score[c + 1] % 2 == 1) out.push_back(c);
  return out;
}

}  // namespace setmark
