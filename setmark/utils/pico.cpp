/*
 * Maps each text to one 64-bit handle and back. Three disjoint ranges are tried in turn: packed
 * names with bit 63 set, 1 to 11 for the fixed names, 12 and up for the table. The handle alone
 * tells the resolver its range. Threads share the table under its lock.
 */
#include "utils/pico.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "utils/fatal.hpp"

namespace setmark {
namespace {

constexpr std::uint64_t kInlineBit = std::uint64_t(1) << 63;
constexpr std::uint64_t kFirstTable = 12;

// Must stay sorted for the binary search, and a name's position plus one is its handle.
constexpr std::array<std::string_view, 11> kFixed = {
    "cjk-latin-spacing", "discretionary-ligatures", "h5", "h6",
    "historical-ligatures", "number-clearance", "number-margin", "numbering-scope",
    "page-numbering", "par-line-marker", "transparentize",
};

// Codes start at 1, so a zero group can end a packed name; a byte without a code gives -1 and
// rules out packing.
int code_of(unsigned char b) {
  if (b >= 'a' && b <= 'z') return b - 'a' + 1;
  if (b == '-') return 27;
  if (b >= '1' && b <= '4') return 28 + (b - '1');
  return -1;
}
char char_of(unsigned code) {
  if (code >= 1 && code <= 26) return char('a' + code - 1);
  if (code == 27) return '-';
  return char('1' + (code - 28));
}

struct NameTable {
  std::shared_mutex lock;
  std::deque<std::string> texts;  // stable addresses, never freed
  std::unordered_map<std::string_view, InternedName> map;
};
NameTable& table() {
  static NameTable* t = new NameTable();  // lives for the whole process
  return *t;
}

}  // namespace

InternedName pico_str_intern(std::string_view text) {
  if (text.size() <= 12) {
    std::uint64_t v = 0;
    bool ok = true;
    // Packs from the last character, so the first lands in the low five bits: "ab" gives 2, then 2
    // * 32 + 1 = 65. Twelve characters take 60 bits, clear of bit 63.
    for (std::size_t i = text.size(); i-- > 0;) {
      int c = code_of(static_cast<unsigned char>(text[i]));
      if (c < 0) {
        ok = false;
        break;
      }
      v = (v << 5) | std::uint64_t(c);
    }
    if (ok) return kInlineBit | v;
  }
  auto it = std::lower_bound(kFixed.begin(), kFixed.end(), text);
  if (it != kFixed.end() && *it == text) return InternedName(it - kFixed.begin() + 1);

  NameTable& t = table();
  // One exclusive lock spans lookup and insertion, so two threads adding the same text get one
  // handle.
  std::unique_lock guard(t.lock);
  if (auto f = t.map.find(text); f != t.map.end()) return f->second;
  InternedName h = kFirstTable + t.texts.size();
  t.texts.emplace_back(text);
  // The key must view the stored copy, since the caller's text may not outlive the call.
  t.map.emplace(std::string_view(t.texts.back()), h);
  return h;
}

ResolvedName pico_str_resolve(InternedName handle) {
  if (handle >= 1 && handle <= kFixed.size()) return ResolvedName::borrowed(kFixed[handle - 1]);
  if (!(handle & kInlineBit) && handle >= kFirstTable) {
    NameTable& t = table();
    std::shared_lock guard(t.lock);
    std::uint64_t i = handle - kFirstTable;
    if (i >= t.texts.size()) fatal("index out of bounds: unknown interned name");
    // The view outlasts the lock because growing the deque at its end moves no entry.
    return ResolvedName::borrowed(t.texts[i]);
  }
  char buf[12];
  std::size_t n = 0;
  std::uint64_t v = handle & ~kInlineBit;
  while (v != 0 && n < 12) {
    buf[n++] = char_of(unsigned(v & 31));
    v >>= 5;
  }
  return ResolvedName::inline_text(buf, n);
}

std::string pico_str_fmt(InternedName handle) {
  std::string out = "\"";
  for (char c : pico_str_resolve(handle).view()) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", unsigned(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string resolved_pico_str_fmt(const ResolvedName& name, std::string_view spec) {
  if (spec.empty()) return std::string(name.view());
  // A spec of "<10" builds the format "{:<10}".
  return fmt::format(fmt::runtime("{:" + std::string(spec) + "}"), name.view());
}

}  // namespace setmark
