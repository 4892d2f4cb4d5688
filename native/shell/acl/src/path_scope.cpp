/*
 * Normalises paths and tests them against scope patterns, component by component. A pattern first
 * has its variable expanded, then pattern and path are split the same way and handed to the
 * recursive matcher. This is purely textual: no link is resolved and the disk is not read. The
 * granted-folders pattern bypasses the matcher and asks the caller's lookup instead.
 */
#include "hostkit/acl/path_scope.h"

#include <vector>

#include "hostkit/acl/glob.h"

namespace hostkit::acl {
namespace {

// The parts are views into the text given to split(), which must outlive them.
struct Components {
  bool absolute = false;
  std::vector<std::string_view> parts;
};

Components split(std::string_view path) {
  Components c;
  c.absolute = path.starts_with('/');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      // A ".." removes a real component, but not an earlier "..": "a/../../b" becomes "../b". In
      // an absolute path with nothing left to remove it is dropped, so "/../a" is "/a".
      if (!c.parts.empty() && c.parts.back() != "..") {
        c.parts.pop_back();
      } else if (!c.absolute) {
        c.parts.push_back(part);
      }
    } else {
      c.parts.push_back(part);
    }
    start = end + 1;
  }
  return c;
}

std::string join(const Components& c) {
  if (!c.absolute && c.parts.empty()) return std::string(1, '.');
  std::string out;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    if (i || c.absolute) out += '/';
    out += c.parts[i];
  }
  if (out.empty()) out.push_back('/');
  return out;
}

// Component-wise match; "**" takes any number of components.
bool match_parts(const std::vector<std::string_view>& pattern, std::size_t p,
                 const std::vector<std::string_view>& path, std::size_t t) {
  while (p < pattern.size()) {
    if (pattern[p] == "**") {
      while (p < pattern.size() && pattern[p] == "**") ++p;
      if (p == pattern.size()) return true;
      // Tries each possible length for the "**", including none and all the remaining components.
      for (std::size_t skip = t; skip <= path.size(); ++skip) {
        if (match_parts(pattern, p, path, skip)) return true;
      }
      return false;
    }
    if (t == path.size() || !glob_match(pattern[p], path[t])) return false;
    ++p;
    ++t;
  }
  return t == path.size();
}

// The pattern with its leading "$NAME" replaced by the resolved folder.
std::optional<std::string> expand(std::string_view pattern, const BaseDirResolver& resolver) {
  if (!pattern.starts_with('$')) return std::string(pattern);
  std::size_t end = pattern.find('/');
  // For "$HOME/x" the slash is at 5, so four characters, "HOME", are taken; without a slash the
  // name runs to the end.
  std::string_view name = pattern.substr(1, end == std::string_view::npos ? end : end - 1);
  if (!resolver) return std::nullopt;
  auto base = resolver(name);
  // A relative base counts as unresolved, so the pattern matches nothing.
  if (!base || !base->starts_with('/')) return std::nullopt;
  std::string out = *base;
  if (end != std::string_view::npos) {
    out += '/';
    out += pattern.substr(end + 1);
  }
  return out;
}

template <typename F>
bool any_path_entry(const std::vector<nlohmann::json>& entries, F&& matches) {
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    auto it = entry.find("path");
    if (it != entry.end() && it->is_string() && matches(it->get_ref<const std::string&>())) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string normalize_path(std::string_view path) { return join(split(path)); }

bool path_pattern_match(std::string_view pattern, std::string_view path,
                        const BaseDirResolver& resolver, const GrantLookup& granted) {
  // Just the exact text is special; "$GRANTED/x" goes through the resolver like other variables. A
  // relative path is refused before the lookup is asked.
  if (pattern == kGrantedPattern) return granted && path.starts_with('/') && granted(normalize_path(path));
  auto expanded = expand(pattern, resolver);
  if (!expanded) return false;
  Components p = split(*expanded);  // splitting normalises
  Components t = split(path);
  // A pattern that starts with "**" takes absolute and relative paths alike.
  bool leading_any = !p.absolute && !p.parts.empty() && p.parts.front() == "**";
  if (!leading_any && p.absolute != t.absolute) return false;
  return match_parts(p.parts, 0, t.parts, 0);
}

bool path_allowed(std::span<const proselane::ScopeRules> scopes, std::string_view path,
                  const BaseDirResolver& resolver, const GrantLookup& granted) {
  auto matches = [&](const std::string& pattern) {
    return path_pattern_match(pattern, path, resolver, granted);
  };
  // A deny match ends the search at once, but an allow match cannot, since a later scope may still
  // deny. Without scopes the answer is no.
  bool allowed = false;
  for (const auto& scope : scopes) {
    if (any_path_entry(scope.deny, matches)) return false;
    allowed = allowed || any_path_entry(scope.allow, matches);
  }
  return allowed;
}

}  // namespace hostkit::acl
