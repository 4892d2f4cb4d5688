/*
 * Reads tmTheme XML into a Theme and resolves scope stacks to styles. Expat callbacks build a tree
 * of Plist values from the inside out: a container waits on a stack until its end tag, then moves
 * into its parent. parse_tm_theme walks that tree, separating global settings from scoped items
 * and stopping at the first item with a bad colour. StyleResolver then scores the items against a
 * stack and caches the answer behind a shared mutex.
 */
#include "highlight/theme.hpp"

#include <expat.h>

#include <memory>
#include <variant>

namespace setmark::hl {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A property list value: a string (integers, reals and dates kept as their text), a
// boolean, an array or a dictionary.
struct Plist {
  enum class Kind { String, Bool, Array, Dict } kind = Kind::String;
  std::string text;
  bool flag = false;
  std::vector<Plist> items;
  std::vector<std::pair<std::string, Plist>> entries;
  // Linear search in file order, so the first of duplicate keys wins. The pointer refers into
  // entries and lasts only as long as this value is neither changed nor moved.
  const Plist* get(std::string_view key) const {
    for (const auto& [k, v] : entries)
      if (k == key) return &v;
    return nullptr;
  }
};

struct PlistReader {
  std::vector<Plist> stack;  // open containers
  // Arrays push an entry too, though they don't use it, so this vector and stack always have the
  // same length and back() belongs to the top container.
  std::vector<std::string> pending_keys;  // one per open dictionary
  std::optional<Plist> root;
  std::string text;
  std::string error;
  bool in_text = false;

  // Hands a finished value to the innermost open container, or makes it the root when none is
  // open.
  void put(Plist v) {
    if (stack.empty()) {
      root = std::move(v);
      return;
    }
    Plist& top = stack.back();
    if (top.kind == Plist::Kind::Array) {
      top.items.push_back(std::move(v));
    } else {
      top.entries.emplace_back(std::move(pending_keys.back()), std::move(v));
      // Leaves a known empty string after the move, so one key can't label two values.
      pending_keys.back().clear();
    }
  }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) {
  auto& r = *static_cast<PlistReader*>(data);
  std::string_view n = name;
  // Drops whatever was gathered before this tag, so indentation between elements never ends up in
  // a value.
  r.text.clear();
  r.in_text = false;
  if (n == "dict" || n == "array") {
    Plist v;
    v.kind = n == "dict" ? Plist::Kind::Dict : Plist::Kind::Array;
    r.stack.push_back(std::move(v));
    r.pending_keys.emplace_back();
  } else if (n == "key" || n == "string" || n == "integer" || n == "real" || n == "date" || n == "data") {
    r.in_text = true;
  }
}

void XMLCALL on_end(void* data, const XML_Char* name) {
  auto& r = *static_cast<PlistReader*>(data);
  std::string_view n = name;
  if (n == "dict" || n == "array") {
    if (r.stack.empty()) return;
    // The container must leave the stack before put runs, or it would be added to itself instead
    // of its parent.
    Plist v = std::move(r.stack.back());
    r.stack.pop_back();
    r.pending_keys.pop_back();
    r.put(std::move(v));
  } else if (n == "key") {
    if (!r.stack.empty() && r.stack.back().kind == Plist::Kind::Dict) r.pending_keys.back() = r.text;
  } else if (n == "string" || n == "integer" || n == "real" || n == "date" || n == "data") {
    Plist v;
    v.text = r.text;
    r.put(std::move(v));
  } else if (n == "true" || n == "false") {
    Plist v;
    v.kind = Plist::Kind::Bool;
    v.flag = n == "true";
    r.put(std::move(v));
  }
  r.in_text = false;
  r.text.clear();
}

void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  auto& r = *static_cast<PlistReader*>(data);
  // Expat may deliver one run of text in several calls, and s is not null-terminated, so the
  // pieces are appended by length.
  if (r.in_text) r.text.append(s, std::size_t(len));
}

std::expected<Plist, std::string> parse_plist(std::string_view xml) {
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                                 XML_ParserFree);
  if (!parser) return std::unexpected(std::string("out of memory"));
  PlistReader reader;
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  // The final argument marks this as the last chunk, so elements still open are reported as an
  // error. The message is built while the parser, which holds the error code and line, is still
  // alive.
  if (XML_Parse(parser.get(), xml.data(), int(xml.size()), 1) == XML_STATUS_ERROR)
    return std::unexpected(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(parser.get())));
  if (!reader.root) return std::unexpected(std::string("the file holds no property list"));
  return std::move(*reader.root);
}

// An absent or non-string value gives nullopt and leaves error alone; an unreadable colour gives
// nullopt and sets error. Callers must check error to tell the two apart.
std::optional<Rgba> color_field(const Plist& settings, std::string_view key, std::string& error) {
  const Plist* v = settings.get(key);
  if (!v || v->kind != Plist::Kind::String) return std::nullopt;
  auto c = parse_color(v->text);
  if (!c) error = "invalid color `" + v->text + "`";
  return c;
}

}  // namespace

std::optional<Rgba> parse_color(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::vector<int> d;
  for (char c : text) {
    int h = hex(c);
    if (h < 0) return std::nullopt;
    d.push_back(h);
  }
  // Two digits make one byte: "8a" is 8 * 16 + 10 = 138. The lambdas don't check bounds; the
  // switch on the digit count keeps their indexes valid.
  auto pair = [&](std::size_t i) { return std::uint8_t(d[i] * 16 + d[i + 1]); };
  // Multiplying by 17 repeats the digit, so "a" becomes 10 * 17 = 170, the same as "aa".
  auto single = [&](std::size_t i) { return std::uint8_t(d[i] * 17); };
  switch (d.size()) {
    case 3: return Rgba{single(0), single(1), single(2), 255};
    case 4: return Rgba{single(0), single(1), single(2), single(3)};
    case 6: return Rgba{pair(0), pair(2), pair(4), 255};
    case 8: return Rgba{pair(0), pair(2), pair(4), pair(6)};
    default: return std::nullopt;
  }
}

std::uint8_t parse_font_style(std::string_view text) {
  std::uint8_t bits = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find_first_of(" \t,", i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view w = text.substr(i, j - i);
    if (w == "bold") bits |= kBold;
    if (w == "italic") bits |= kItalic;
    if (w == "underline") bits |= kUnderline;
    // Steps over one separator. Two in a row yield an empty word, which matches nothing, as do
    // unknown words; "italic bold" gives 4 | 1 = 5.
    i = j + 1;
  }
  return bits;
}

std::expected<Theme, std::string> parse_tm_theme(std::string_view xml) {
  auto plist = parse_plist(xml);
  if (!plist) return std::unexpected(std::move(plist.error()));
  if (plist->kind != Plist::Kind::Dict) return std::unexpected(std::string("the property list is not a dictionary"));
  Theme theme;
  if (const Plist* n = plist->get("name"); n && n->kind == Plist::Kind::String) theme.name = n->text;
  const Plist* settings = plist->get("settings");
  if (!settings || settings->kind != Plist::Kind::Array)
    return std::unexpected(std::string("missing the `settings` array"));
  std::string error;
  for (const Plist& item : settings->items) {
    if (item.kind != Plist::Kind::Dict) continue;
    const Plist* s = item.get("settings");
    if (!s || s->kind != Plist::Kind::Dict) continue;
    const Plist* scope = item.get("scope");
    // A blank scope counts as none. If several items are global, the later one replaces just the
    // colours it sets.
    if (!scope || scope->kind != Plist::Kind::String || scope->text.find_first_not_of(" \t\n") == std::string::npos) {
      // No scope: the global settings.
      if (auto c = color_field(*s, "foreground", error)) theme.foreground = c;
      if (auto c = color_field(*s, "background", error)) theme.background = c;
    } else {
      ThemeItem t;
      t.selector = ScopeSelector::parse(scope->text);
      t.foreground = color_field(*s, "foreground", error);
      t.background = color_field(*s, "background", error);
      // An empty fontStyle still stores 0, which differs from an absent one: it can clear a style
      // that a lower-scoring item set.
      if (const Plist* f = s->get("fontStyle"); f && f->kind == Plist::Kind::String) t.font_style = parse_font_style(f->text);
      theme.items.push_back(std::move(t));
    }
    if (!error.empty()) return std::unexpected(std::move(error));
  }
  return theme;
}

std::size_t StyleResolver::StackHash::operator()(const ScopeStack& s) const noexcept {
  // Each scope is closed with an extra 0xFFFF, so the single scope a.b and the two scopes a, b
  // feed different sequences into the hash.
  std::size_t h = 1469598103934665603ull;
  for (const Scope& sc : s)
    for (std::size_t i = 0; i <= sc.len; ++i) {
      h ^= i < sc.len ? sc.atoms[i] : 0xFFFFu;
      h *= 1099511628211ull;
    }
  return h;
}

// The theme is kept by reference, so it must outlive the resolver, and it must not change either,
// because cached styles are not recomputed.
StyleResolver::StyleResolver(const Theme& theme) : theme_(theme) {
  if (theme.foreground) base_.foreground = *theme.foreground;
  if (theme.background) base_.background = *theme.background;
}

Style StyleResolver::style_for(const ScopeStack& stack) const {
  {
    // The shared lock ends with this block. Still holding it when the exclusive lock is requested
    // below would deadlock.
    std::shared_lock lock(mutex_);
    if (auto it = cache_.find(stack); it != cache_.end()) return it->second;
  }
  Style style = base_;
  // Each property keeps its own best score, so the foreground may come from one item and the
  // background from another.
  double fg = -1, bg = -1, fs = -1;
  // Later items win ties, as in TextMate.
  for (const ThemeItem& item : theme_.items) {
    auto s = item.selector.score(stack);
    if (!s) continue;
    if (item.foreground && *s >= fg) fg = *s, style.foreground = *item.foreground;
    if (item.background && *s >= bg) bg = *s, style.background = *item.background;
    if (item.font_style && *s >= fs) fs = *s, style.font_style = *item.font_style;
  }
  std::unique_lock lock(mutex_);
  // Bounds the cache by emptying it whole. Styles are returned by value, so callers are
  // unaffected. If two threads computed the same stack, emplace keeps the first entry, and both
  // results are equal.
  if (cache_.size() > 65536) cache_.clear();
  cache_.emplace(stack, style);
  return style;
}

}  // namespace setmark::hl
