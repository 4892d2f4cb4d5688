/*
 * Loads sublime-syntax definitions and highlights text with them, one line at a time.
 * parse_sublime_syntax reads the YAML into a tree of nodes, and a Loader turns that into contexts
 * and match patterns that refer to each other by index, with includes flattened last.
 * highlight_line runs a stack of contexts over a line: the earliest match wins, yields tokens and
 * may change the stack. What is left of the stack goes back into ParseState, so the lines of a
 * text must be passed in order, beginning with the state from parse_state_start.
 */
#include "highlight/syntax.hpp"

#include <yaml.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "highlight/regex.hpp"

namespace setmark::hl {

// --- YAML as a small tree -------------------------------------------------------------

namespace {

// `kind` tells which member is filled: `text`, `items` or `entries`. Entries keep the order of the
// source, and a repeated key is stored twice, with get returning the first. `line` counts from 1
// and serves error messages.
struct Node {
  enum class Kind { Scalar, Seq, Map } kind = Kind::Scalar;
  std::string text;
  std::vector<Node> items;
  std::vector<std::pair<std::string, Node>> entries;
  int line = 0;
  const Node* get(std::string_view key) const {
    for (const auto& [k, v] : entries)
      if (k == key) return &v;
    return nullptr;
  }
};

struct YamlParser {
  yaml_parser_t parser;
  YamlParser() { yaml_parser_initialize(&parser); }
  ~YamlParser() { yaml_parser_delete(&parser); }
};

// Owns the memory libyaml attaches to an event. `live` is set after a successful parse, so an
// event that was not filled is not deleted.
struct YamlEvent {
  yaml_event_t event;
  bool live = false;
  ~YamlEvent() {
    if (live) yaml_event_delete(&event);
  }
};

constexpr int kMaxDepth = 64;

std::expected<Node, std::string> read_node(yaml_parser_t& p, YamlEvent& first, int depth);

// Releases the event still held in `e` before reading the next one into it. After a failure `e` is
// not live. libyaml counts lines from 0, hence the + 1 in the message.
std::expected<bool, std::string> next_event(yaml_parser_t& p, YamlEvent& e) {
  if (e.live) yaml_event_delete(&e.event), e.live = false;
  if (!yaml_parser_parse(&p, &e.event))
    return std::unexpected(std::string(p.problem ? p.problem : "invalid YAML") + " at line " +
                           std::to_string(p.problem_mark.line + 1));
  e.live = true;
  return true;
}

// Builds the node that begins with `first`, an event the caller has already read, and consumes
// events up to the matching end. Sequences and mappings recurse, so the depth limit also bounds
// the call stack. Scalar text is copied, because the event's memory goes away with its YamlEvent.
std::expected<Node, std::string> read_node(yaml_parser_t& p, YamlEvent& first, int depth) {
  if (depth > kMaxDepth) return std::unexpected(std::string("the definition is nested too deeply"));
  Node n;
  n.line = int(first.event.start_mark.line) + 1;
  switch (first.event.type) {
    case YAML_SCALAR_EVENT:
      n.text.assign(reinterpret_cast<const char*>(first.event.data.scalar.value), first.event.data.scalar.length);
      return n;
    case YAML_SEQUENCE_START_EVENT: {
      n.kind = Node::Kind::Seq;
      for (;;) {
        YamlEvent e;
        if (auto r = next_event(p, e); !r) return std::unexpected(r.error());
        if (e.event.type == YAML_SEQUENCE_END_EVENT) return n;
        auto item = read_node(p, e, depth + 1);
        if (!item) return item;
        n.items.push_back(std::move(*item));
      }
    }
    case YAML_MAPPING_START_EVENT: {
      n.kind = Node::Kind::Map;
      for (;;) {
        YamlEvent k;
        if (auto r = next_event(p, k); !r) return std::unexpected(r.error());
        if (k.event.type == YAML_MAPPING_END_EVENT) return n;
        auto key = read_node(p, k, depth + 1);
        if (!key) return key;
        if (key->kind != Node::Kind::Scalar) return std::unexpected("a key that is not text at line " + std::to_string(key->line));
        YamlEvent v;
        if (auto r = next_event(p, v); !r) return std::unexpected(r.error());
        auto value = read_node(p, v, depth + 1);
        if (!value) return value;
        n.entries.emplace_back(std::move(key->text), std::move(*value));
      }
    }
    case YAML_ALIAS_EVENT: return std::unexpected("aliases are not supported (line " + std::to_string(n.line) + ")");
    default: return std::unexpected("unexpected YAML structure at line " + std::to_string(n.line));
  }
}

// Skips the stream and document start events and reads the first document's root; what follows
// that root is not looked at.
std::expected<Node, std::string> parse_yaml(std::string_view text) {
  YamlParser yp;
  yaml_parser_set_input_string(&yp.parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  for (;;) {
    YamlEvent e;
    if (auto r = next_event(yp.parser, e); !r) return std::unexpected(r.error());
    if (e.event.type == YAML_STREAM_END_EVENT) return std::unexpected(std::string("the file holds no document"));
    if (e.event.type == YAML_STREAM_START_EVENT || e.event.type == YAML_DOCUMENT_START_EVENT) continue;
    return read_node(yp.parser, e, 0);
  }
}

}  // namespace

// --- The definition -------------------------------------------------------------------

namespace {

enum class Op : std::uint8_t { None, Push, Pop, Set };

// A pattern from a `match` entry, shared by index among the contexts that include it. `captures`
// pairs a group number with the scopes for that group's text.
struct MatchPattern {
  Regex regex;
  std::vector<Scope> scope;
  std::vector<std::pair<std::size_t, std::vector<Scope>>> captures;
  Op op = Op::None;
  std::vector<std::uint32_t> targets;  // contexts pushed or set
};

struct Context {
  std::string name;
  std::vector<Scope> meta_scope, meta_content_scope;
  // How many scopes to take off the stack before this context adds its own; the largest value
  // stands for the whole stack.
  std::size_t clear_scopes = 0;
  bool include_prototype = true;
  // Patterns and includes in their order, before flattening: a match index, or an include.
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> raw;
  std::vector<std::uint32_t> patterns;  // flattened match indices
};

}  // namespace

// Contexts and patterns are addressed by index, not by pointer, because both vectors grow while a
// definition loads, and a context may push itself or one that comes later.
struct Syntax::Impl {
  std::string name;
  std::vector<std::string> extensions;
  Scope scope;
  std::vector<Context> contexts;
  std::vector<MatchPattern> patterns;
  std::uint32_t main = 0;
};

const std::string& Syntax::name() const { return impl_->name; }
const std::vector<std::string>& Syntax::file_extensions() const { return impl_->extensions; }

// Compares without regard to ASCII case: with the extensions py, pyw and pyi and the name Python,
// the tags "PY" and "python" both match.
bool Syntax::answers_to(std::string_view tag) const {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
  };
  std::string t = lower(tag);
  for (const std::string& e : impl_->extensions)
    if (lower(e) == t) return true;
  return lower(impl_->name) == t;
}

namespace {

using Error = std::unexpected<std::string>;

std::string at_line(const Node& n) { return " (line " + std::to_string(n.line) + ")"; }

// Replaces every {{name}} by the variable's value, itself substituted; unknown names
// and cycles are errors.
std::expected<std::string, std::string> substitute(std::string_view text, const Node* vars, int depth = 0) {
  // A cycle is not detected as such but runs into this depth limit, which a chain of more than 16
  // nested variables would also hit.
  if (depth > 16) return Error("variables refer to themselves");
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find("{{", i);
    if (open == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    std::size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    std::string_view name = text.substr(open + 2, close - open - 2);
    bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    out += text.substr(i, open - i);
    // Braces around something that is not a word are regex text, as in `{{1,2}}`: the opening pair
    // is copied and the scan goes on right behind it.
    if (!word) {
      out += "{{";
      i = open + 2;
      continue;
    }
    const Node* v = vars ? vars->get(name) : nullptr;
    if (!v || v->kind != Node::Kind::Scalar) return Error("unknown variable `" + std::string(name) + "`");
    // The value is expanded before it is inserted, so variables may use each other whatever their
    // order. With the Python definition, `\b(class)\s+({{ident}})` becomes
    // `\b(class)\s+([A-Za-z_][A-Za-z_0-9]*)`.
    auto inner = substitute(v->text, vars, depth + 1);
    if (!inner) return inner;
    out += *inner;
    i = close + 2;
  }
  return out;
}

// Fills `s` from the node tree. `by_name` must hold all named contexts before the first
// fill_context call, because push and set targets are looked up while the patterns are read.
struct Loader {
  Syntax::Impl& s;
  const Node* vars = nullptr;
  std::map<std::string, std::uint32_t, std::less<>> by_name;
  int anonymous = 0;

  std::expected<std::uint32_t, std::string> context_named(std::string_view name, const Node& at) {
    if (auto it = by_name.find(name); it != by_name.end()) return it->second;
    return Error("unknown context `" + std::string(name) + "`" + at_line(at));
  }

  // The contexts a push or set names: a name, a list of names, or an inline context.
  std::expected<std::vector<std::uint32_t>, std::string> targets(const Node& n) {
    if (n.kind == Node::Kind::Scalar) {
      auto c = context_named(n.text, n);
      if (!c) return Error(c.error());
      return std::vector<std::uint32_t>{*c};
    }
    if (n.kind != Node::Kind::Seq) return Error("a context must be named or listed" + at_line(n));
    // A list without mappings is a list of contexts, as in `push: [a, b]`; one with a mapping is
    // itself the body of a single inline context. An empty list also counts as an inline context,
    // one without patterns.
    bool names = !n.items.empty() && std::all_of(n.items.begin(), n.items.end(),
                                                 [](const Node& i) { return i.kind != Node::Kind::Map; });
    std::vector<std::uint32_t> out;
    if (names) {
      for (const Node& i : n.items) {
        if (i.kind == Node::Kind::Scalar) {
          auto c = context_named(i.text, i);
          if (!c) return Error(c.error());
          out.push_back(*c);
        } else {
          auto c = inline_context(i);
          if (!c) return Error(c.error());
          out.push_back(*c);
        }
      }
      return out;
    }
    auto c = inline_context(n);
    if (!c) return Error(c.error());
    out.push_back(*c);
    return out;
  }

  // The slot is reserved before its content is read, since nested inline contexts append further
  // slots meanwhile. The context is not entered in `by_name`, so its pattern reaches it by index
  // alone.
  std::expected<std::uint32_t, std::string> inline_context(const Node& list) {
    auto index = std::uint32_t(s.contexts.size());
    s.contexts.emplace_back();
    s.contexts.back().name = "#anonymous" + std::to_string(++anonymous);
    if (auto r = fill_context(index, list); !r) return Error(r.error());
    return index;
  }

  std::expected<std::vector<Scope>, std::string> scopes(const Node* n) {
    if (!n) return std::vector<Scope>{};
    if (n->kind != Node::Kind::Scalar) return Error("a scope must be text" + at_line(*n));
    return parse_scope_list(n->text);
  }

  // Reads the entries of one context in order. The context is looked up by `index` at each use:
  // targets() may append inline contexts and move the vector, which would leave a held reference
  // dangling.
  std::expected<void, std::string> fill_context(std::uint32_t index, const Node& list) {
    if (list.kind != Node::Kind::Seq) return Error("a context must be a list" + at_line(list));
    for (const Node& item : list.items) {
      if (item.kind != Node::Kind::Map) return Error("a context entry must be a mapping" + at_line(item));
      if (const Node* m = item.get("meta_scope")) {
        auto sc = scopes(m);
        if (!sc) return Error(sc.error());
        s.contexts[index].meta_scope = *sc;
      }
      if (const Node* m = item.get("meta_content_scope")) {
        auto sc = scopes(m);
        if (!sc) return Error(sc.error());
        s.contexts[index].meta_content_scope = *sc;
      }
      if (const Node* m = item.get("meta_include_prototype")) s.contexts[index].include_prototype = m->text != "false";
      if (const Node* m = item.get("clear_scopes"))
        s.contexts[index].clear_scopes = m->text == "true" ? std::size_t(-1) : std::size_t(std::atoi(m->text.c_str()));
      if (const Node* inc = item.get("include")) {
        if (inc->kind != Node::Kind::Scalar) return Error("an include must name a context" + at_line(*inc));
        // Includes are kept by name and resolved in flatten(), when the contexts they refer to
        // have been filled. Their place in `raw` decides where the included patterns rank.
        s.contexts[index].raw.emplace_back(std::nullopt, inc->text);
        continue;
      }
      const Node* match = item.get("match");
      // Entries that carry just meta keys end here.
      if (!match) continue;
      if (match->kind != Node::Kind::Scalar) return Error("a match must be text" + at_line(*match));
      auto pattern = substitute(match->text, vars);
      if (!pattern) return Error(pattern.error() + at_line(*match));
      auto regex = Regex::compile(*pattern);
      // The message quotes the pattern as written, before variables were replaced.
      if (!regex) return Error("invalid pattern `" + match->text + "`: " + regex.error() + at_line(*match));
      MatchPattern p{std::move(*regex), {}, {}, Op::None, {}};
      auto sc = scopes(item.get("scope"));
      if (!sc) return Error(sc.error());
      p.scope = *sc;
      if (const Node* caps = item.get("captures")) {
        for (const auto& [k, v] : caps->entries) {
          auto cs = scopes(&v);
          if (!cs) return Error(cs.error());
          p.captures.emplace_back(std::size_t(std::atoi(k.c_str())), *cs);
        }
      }
      if (const Node* pop = item.get("pop")) {
        if (pop->text != "false") p.op = Op::Pop;
      }
      // These run after `pop`, so push or set overrides it in the same entry, and set overrides
      // push.
      for (auto [key, op] : {std::pair{"push", Op::Push}, std::pair{"set", Op::Set}}) {
        if (const Node* t = item.get(key)) {
          auto ts = targets(*t);
          if (!ts) return Error(ts.error());
          p.op = op;
          p.targets = *ts;
        }
      }
      if (item.get("embed")) return Error("`embed` is not supported" + at_line(item));
      // The index is taken after targets() has run, because an inline context adds its own
      // patterns to the same vector first.
      auto pi = std::uint32_t(s.patterns.size());
      s.patterns.push_back(std::move(p));
      s.contexts[index].raw.emplace_back(pi, std::string());
    }
    return {};
  }

  // Flattens includes (and the prototype) into each context's pattern list.
  std::expected<void, std::string> flatten() {
    std::optional<std::uint32_t> proto;
    if (auto it = by_name.find("prototype"); it != by_name.end()) proto = it->second;
    // The prototype's patterns go in front of a context's own, so they win when both match at the
    // same place. The prototype itself is left out, as is a context with `meta_include_prototype:
    // false`. Inline contexts are covered too, since they sit in the same vector.
    for (std::uint32_t c = 0; c < s.contexts.size(); ++c) {
      std::vector<std::uint32_t> out;
      std::vector<std::uint32_t> visiting;
      if (proto && *proto != c && s.contexts[c].include_prototype)
        if (auto r = collect(*proto, out, visiting); !r) return r;
      if (auto r = collect(c, out, visiting); !r) return r;
      s.contexts[c].patterns = std::move(out);
    }
    return {};
  }

  std::expected<void, std::string> collect(std::uint32_t c, std::vector<std::uint32_t>& out,
                                           std::vector<std::uint32_t>& visiting) {
    // `visiting` holds the chain of includes now being followed. A context met again on that chain
    // adds nothing, which ends cycles; since it is removed from the chain at the end, two separate
    // includes of one context both add its patterns.
    if (std::find(visiting.begin(), visiting.end(), c) != visiting.end()) return {};
    visiting.push_back(c);
    for (const auto& [pattern, include] : s.contexts[c].raw) {
      if (pattern) {
        out.push_back(*pattern);
        continue;
      }
      auto it = by_name.find(include);
      if (it == by_name.end()) return Error("unknown context `" + include + "` in an include");
      if (auto r = collect(it->second, out, visiting); !r) return r;
    }
    visiting.pop_back();
    return {};
  }
};

}  // namespace

std::expected<Syntax, std::string> parse_sublime_syntax(std::string_view yaml) {
  auto doc = parse_yaml(yaml);
  if (!doc) return Error(doc.error());
  if (doc->kind != Node::Kind::Map) return Error("the definition is not a mapping");
  auto impl = std::make_shared<Syntax::Impl>();
  if (const Node* n = doc->get("name")) impl->name = n->text;
  if (const Node* n = doc->get("scope")) impl->scope = Scope::parse(n->text);
  else return Error("missing key `scope`");
  if (const Node* n = doc->get("file_extensions"))
    for (const Node& e : n->items) impl->extensions.push_back(e.text);
  const Node* contexts = doc->get("contexts");
  if (!contexts || contexts->kind != Node::Kind::Map) return Error("missing key `contexts`");
  Loader loader{*impl, doc->get("variables")};
  // First pass: give every named context its slot. The vector starts empty, so slot i belongs to
  // entry i, which the filling loop below relies on; inline contexts land behind the named ones.
  for (const auto& [name, _] : contexts->entries) {
    loader.by_name.emplace(name, std::uint32_t(impl->contexts.size()));
    impl->contexts.emplace_back();
    impl->contexts.back().name = name;
  }
  auto main = loader.by_name.find("main");
  if (main == loader.by_name.end()) return Error("missing context `main`");
  impl->main = main->second;
  for (std::uint32_t i = 0; i < contexts->entries.size(); ++i)
    if (auto r = loader.fill_context(i, contexts->entries[i].second); !r) return Error(r.error());
  // Has to come last: it needs the raw lists of all contexts, inline ones included.
  if (auto r = loader.flatten(); !r) return Error(r.error());
  return Syntax(std::move(impl));
}

ParseState parse_state_start(const Syntax& syntax) { return ParseState{{syntax.impl().main}}; }

// --- Highlighting -----------------------------------------------------------------------

namespace {

// Pushes beyond this depth are ignored, so a text that keeps nesting cannot grow the state without
// bound.
constexpr std::size_t kMaxFrames = 256;
constexpr int kMaxStalls = 64;  // stack changes in a row without moving on

// The working state for one line: `stack` holds the scopes that the current frames produce, and
// emit turns ranges of the line into styled tokens in `out`.
struct LineRun {
  const Syntax::Impl& s;
  const StyleResolver& styles;
  std::string_view text;  // the line with its line break
  std::size_t visible;    // the line's length without it
  std::vector<Token>& out;
  ScopeStack stack;

  // The stack is computed anew from the frames instead of being cut back on a pop, because
  // `clear_scopes` may have removed scopes of the contexts below, and these have to return.
  void rebuild(const std::vector<std::uint32_t>& frames) {
    stack.clear();
    stack.push_back(s.scope);
    for (std::uint32_t f : frames) push_context(s.contexts[f], true);
  }
  // `content` is false for the text that opens or closes a context: that text gets the meta scope
  // but not the meta content scope.
  void push_context(const Context& c, bool content) {
    std::size_t clear = std::min(c.clear_scopes, stack.size());
    stack.resize(stack.size() - clear);
    stack.insert(stack.end(), c.meta_scope.begin(), c.meta_scope.end());
    if (content) stack.insert(stack.end(), c.meta_content_scope.begin(), c.meta_content_scope.end());
  }
  void emit(std::size_t from, std::size_t to, const ScopeStack& with) {
    // Clamping to `visible` keeps the added line break out of the tokens.
    from = std::min(from, visible);
    to = std::min(to, visible);
    if (to <= from) return;
    Style st = styles.style_for(with);
    // Adjacent ranges of equal style are joined, so the tokens show changes of style, not of
    // scope.
    if (!out.empty() && out.back().end == from && out.back().style == st) {
      out.back().end = std::uint32_t(to);
      return;
    }
    out.push_back(Token{std::uint32_t(from), std::uint32_t(to), st});
  }
  // The matched text, with its captures scoped on top of `base`.
  void emit_match(const Captures& m, const MatchPattern& p, ScopeStack base) {
    base.insert(base.end(), p.scope.begin(), p.scope.end());
    if (p.captures.empty()) {
      emit(std::size_t(m.start()), std::size_t(m.end()), base);
      return;
    }
    // Splits the match at the edges of its groups, so a piece lies wholly inside or outside a
    // group. For `def foo` with groups 0-3 and 4-7 the cuts are 0, 3, 4, 7, which gives "def", the
    // blank and "foo".
    std::vector<std::size_t> cuts{std::size_t(m.start()), std::size_t(m.end())};
    for (const auto& [g, _] : p.captures)
      if (g < m.groups.size() && m.groups[g].first >= 0) {
        cuts.push_back(std::size_t(m.groups[g].first));
        cuts.push_back(std::size_t(m.groups[g].second));
      }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<std::pair<std::size_t, const std::vector<Scope>*>> caps;
    for (const auto& [g, sc] : p.captures) caps.emplace_back(g, &sc);
    // An outer group has a lower number than the groups inside it, so sorting puts its scopes
    // beneath theirs.
    std::sort(caps.begin(), caps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      std::size_t a = cuts[i], b = cuts[i + 1];
      // A group captured in a look-ahead or look-behind can reach outside the match; those pieces
      // are not part of it.
      if (a < std::size_t(m.start()) || b > std::size_t(m.end())) continue;
      ScopeStack with = base;
      for (const auto& [g, sc] : caps)
        if (g < m.groups.size() && m.groups[g].first >= 0 && std::size_t(m.groups[g].first) <= a &&
            b <= std::size_t(m.groups[g].second))
          with.insert(with.end(), sc->begin(), sc->end());
      emit(a, b, with);
    }
  }
};

}  // namespace

// Returns false when a regex search fails or the stack keeps changing on empty matches. `out` is
// then empty and `state` as it was, since the frames are worked on in a copy.
bool highlight_line(const Syntax& syntax, ParseState& state, const StyleResolver& styles, std::string_view line,
                    std::vector<Token>& out) {
  const Syntax::Impl& s = syntax.impl();
  std::string text(line);
  // The line break lets an empty line enter the loop too, so a pattern such as `$` can still pop a
  // context there.
  text += '\n';
  out.clear();
  std::vector<std::uint32_t> frames = state.frames;
  if (frames.empty()) frames.push_back(s.main);
  LineRun run{s, styles, text, line.size(), out, {}};
  run.rebuild(frames);
  // Per pattern of the current context: the match found from an earlier position, or
  // that there is none up to the end of the line.
  struct Cached {
    bool searched = false, found = false;
    Captures m;
  };
  std::vector<Cached> cache;
  std::size_t pos = 0;
  int stalls = 0;
  bool failed = false;
  auto reset_cache = [&] { cache.assign(s.contexts[frames.back()].patterns.size(), Cached{}); };
  reset_cache();
  while (pos < text.size()) {
    const Context& ctx = s.contexts[frames.back()];
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < ctx.patterns.size(); ++i) {
      Cached& c = cache[i];
      // A stored match that starts at or after `pos` is still the next one, and a search that
      // found nothing holds for the rest of the line. So a pattern is searched again just when its
      // match begins before `pos`.
      if (!c.searched || (c.found && std::size_t(c.m.start()) < pos)) {
        c.searched = true;
        c.found = s.patterns[ctx.patterns[i]].regex.search(text, pos, c.m, &failed);
        if (failed) {
          out.clear();
          return false;
        }
      }
      // The strict comparison keeps the earlier pattern on a tie, which is what gives the order in
      // a definition its meaning.
      if (c.found && (!best || c.m.start() < cache[*best].m.start())) best = i;
    }
    if (!best) {
      run.emit(pos, text.size(), run.stack);
      break;
    }
    // Copied, because reset_cache below discards the cache before `pos` is set from this match.
    const Captures m = cache[*best].m;
    const MatchPattern& p = s.patterns[ctx.patterns[*best]];
    run.emit(pos, std::size_t(m.start()), run.stack);
    const bool empty = m.start() == m.end();
    if (p.op == Op::None) {
      run.emit_match(m, p, run.stack);
      if (empty) {
        // Nothing consumed and nothing changed: step over one character.
        std::size_t next = std::size_t(m.end()) + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        run.emit(std::size_t(m.end()), next, run.stack);
        pos = next;
        reset_cache();
        continue;
      }
      pos = std::size_t(m.end());
      continue;
    }
    // An empty match can change the stack without moving `pos`, so two contexts that push each
    // other this way would loop forever. Some are legitimate, such as a pop at `$`, so the line is
    // given up at the 65th.
    if (empty && ++stalls > kMaxStalls) {
      out.clear();
      return false;
    }
    if (!empty) stalls = 0;
    if (p.op == Op::Push) {
      ScopeStack with = run.stack;
      LineRun tmp = run;
      tmp.stack = with;
      // The opening text already belongs to the new contexts: the `"` that starts a Python string
      // is emitted with source.python and string.quoted.double.python.
      for (std::uint32_t t : p.targets) tmp.push_context(s.contexts[t], false);
      run.emit_match(m, p, tmp.stack);
      for (std::uint32_t t : p.targets)
        if (frames.size() < kMaxFrames) frames.push_back(t);
    } else {
      // Pop and set: the matched text keeps the context's meta scope but not its content scope.
      std::vector<std::uint32_t> below(frames.begin(), frames.end() - (frames.size() > 1 ? 1 : 0));
      LineRun tmp = run;
      tmp.rebuild(below);
      if (frames.size() > 1) tmp.push_context(ctx, false);
      if (p.op == Op::Set) {
        tmp.rebuild(below);
        for (std::uint32_t t : p.targets) tmp.push_context(s.contexts[t], false);
      }
      run.emit_match(m, p, tmp.stack);
      // The bottom frame stays, so `frames` is not empty and `frames.back()` remains valid even
      // when the outermost context pops.
      if (frames.size() > 1) frames.pop_back();
      if (p.op == Op::Set)
        for (std::uint32_t t : p.targets)
          if (frames.size() < kMaxFrames) frames.push_back(t);
    }
    // Both depend on the changed frames: the stack for the next emit, and the cache for its size,
    // one slot per pattern of the new top context.
    run.rebuild(frames);
    reset_cache();
    pos = std::size_t(m.end());
  }
  state.frames = std::move(frames);
  return true;
}

// The caller's definitions are asked first and can replace a built-in one. A result from `own`
// points into that span and lives no longer than its storage.
const Syntax* find_syntax(std::span<const Syntax> own, std::string_view tag) {
  for (const Syntax& s : own)
    if (s.answers_to(tag)) return &s;
  for (const Syntax& s : builtin_syntaxes())
    if (s.answers_to(tag)) return &s;
  return nullptr;
}

}  // namespace setmark::hl
