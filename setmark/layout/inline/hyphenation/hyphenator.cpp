#include "layout/inline/hyphenation/hyphenator.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// The patterns of one language as a trie over their letters. An edge (node, letter) is found
// in one open-addressed table; a node that ends a pattern points at its digits, one between
// each pair of letters (depth + 1 of them).
class Patterns {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);

  // The child of the node by the letter, made if missing.
  std::uint32_t step(std::uint32_t node, char32_t c) {
    if ((edges_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t key = edge_key(node, c);
    std::size_t i = slot_of(key);
    for (; slots_[i].key != 0; i = (i + 1) & mask_)
      if (slots_[i].key == key) return slots_[i].child;
    const auto next = std::uint32_t(digits_at_.size());
    digits_at_.push_back(kNone);
    slots_[i] = Slot{key, next};
    ++edges_;
    return next;
  }

  // Gives the node a pattern's digits; those of equal letters merge by their maximum.
  void merge_digits(std::uint32_t node, const std::vector<std::uint8_t>& digits) {
    std::uint32_t& at = digits_at_[node];
    if (at == kNone) {
      at = std::uint32_t(digits_.size());
      digits_.insert(digits_.end(), digits.begin(), digits.end());
    } else {
      for (std::size_t i = 0; i < digits.size(); ++i) digits_[at + i] = std::max(digits_[at + i], digits[i]);
    }
  }

  std::uint32_t child(std::uint32_t node, char32_t c) const {
    if (slots_.empty() || c > 0x10FFFF) return kNone;
    const std::uint64_t key = edge_key(node, c);
    for (std::size_t i = slot_of(key);; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return slots_[i].child;
      if (slots_[i].key == 0) return kNone;
    }
  }

  // The digits of the pattern ending at the node, or null.
  const std::uint8_t* digits(std::uint32_t node) const {
    const std::uint32_t at = digits_at_[node];
    return at == kNone ? nullptr : digits_.data() + at;
  }

 private:
  struct Slot {
    std::uint64_t key = 0;  // 0 marks an empty slot
    std::uint32_t child = 0;
  };

  static std::uint64_t edge_key(std::uint32_t node, char32_t c) {
    return (std::uint64_t(node) + 1) << 21 | std::uint64_t(c & 0x1FFFFF);
  }
  std::size_t slot_of(std::uint64_t key) const {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  void place(Slot s) {
    std::size_t i = slot_of(s.key);
    while (slots_[i].key != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.key != 0) place(s);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0, edges_ = 0;
  std::vector<std::uint32_t> digits_at_{kNone};  // per node; the root is node 0
  std::vector<std::uint8_t> digits_;
};

// Each space-separated pattern goes down the trie letter by letter as it is decoded.
std::unique_ptr<Patterns> parse(const char* text) {
  auto p = std::make_unique<Patterns>();
  const std::string_view all(text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(all.data());
  std::vector<std::uint8_t> digits;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(' ', pos);
    if (end == std::string_view::npos) end = all.size();
    std::uint32_t node = 0;
    digits.assign(1, 0);
    for (std::int32_t i = std::int32_t(pos), n = std::int32_t(end); i < n;) {
      UChar32 c = 0;
      U8_NEXT(bytes, i, n, c);
      if (c < 0) continue;
      if (c >= '0' && c <= '9') {
        digits.back() = std::uint8_t(c - '0');
      } else {
        node = p->step(node, char32_t(c));
        digits.push_back(0);
      }
    }
    if (digits.size() > 1) p->merge_digits(node, digits);
    pos = end + 1;
  }
  return p;
}

const char* patterns_text(std::string_view lang) {
  for (const PatternSet* s = kHyphenationPatterns; s->lang[0]; ++s)
    if (lang == s->lang) return s->patterns;
  return nullptr;
}

const Patterns* load_patterns(std::string_view lang) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Patterns>, std::less<>> loaded;
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(lang); it != loaded.end()) return it->second.get();
  const char* text = patterns_text(lang);
  auto& slot = loaded[std::string(lang)];
  if (text) slot = parse(text);
  return slot.get();
}

// The loaded patterns, the last language kept per thread; a loaded set lives to the end.
const Patterns* patterns_of(std::string_view lang) {
  thread_local char last[2] = {0, 0};
  thread_local const Patterns* last_patterns = nullptr;
  if (lang[0] != last[0] || lang[1] != last[1]) {
    last_patterns = load_patterns(lang);
    last[0] = lang[0];
    last[1] = lang[1];
  }
  return last_patterns;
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
  // Buffers kept per thread: a word costs no allocation but its result.
  thread_local std::u32string w;
  thread_local std::vector<std::uint8_t> score;
  w.resize(n + 2);
  w.front() = U'.';
  for (std::size_t i = 0; i < n; ++i) w[i + 1] = char32_t(u_tolower(UChar32(word[i])));
  w.back() = U'.';
  score.assign(w.size() + 1, 0);
  // Every pattern that starts at i lies on one path down the trie.
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::uint32_t node = 0;
    for (std::size_t j = i; j < w.size(); ++j) {
      node = p->child(node, w[j]);
      if (node == Patterns::kNone) break;
      if (const std::uint8_t* d = p->digits(node))
        for (std::size_t k = 0; k <= j + 1 - i; ++k) score[i + k] = std::max(score[i + k], d[k]);
    }
  }
  // score[j] sits before w[j]; a break before word character c is at j = c + 1.
  for (std::size_t c = m.before; c + m.after <= n; ++c)
    if (score[c + 1] % 2 == 1) out.push_back(c);
  return out;
}

}  // namespace setmark
