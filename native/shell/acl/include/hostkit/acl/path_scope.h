// The file-system plug-in's path scopes.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "proselane/permission_tables.h"

namespace hostkit::acl {

// Resolves a base-folder variable by its name without the "$" ("DOCUMENT",
// "HOME", "DESKTOP", "TEMP", …) to an absolute folder; nothing when unknown.
using BaseDirResolver = std::function<std::optional<std::string>(std::string_view name)>;

// Whether the folders and files the user granted (and the program's own folders) cover a
// path; stands for the pattern "$GRANTED".
using GrantLookup = std::function<bool(std::string_view path)>;
inline constexpr std::string_view kGrantedPattern = "$GRANTED";

// Lexical normalisation: repeated "/" and "." components go, ".." removes the
// component before it (and nothing above the root). "/a/./b/../c" → "/a/c";
// "" → "."; relative paths keep their leading "..".
std::string normalize_path(std::string_view path);

// Whether a path pattern matches a path. The pattern may begin with "$NAME";
// both are normalised first. Components match with "*" (any run within one
// component) and "?"; a "**" component matches any number of components, so
// "X/**" takes the folder X and everything below it and "**" alone every path.
// A pattern whose variable doesn't resolve matches nothing. The pattern "$GRANTED" matches
// what `granted` covers (nothing without it).
bool path_pattern_match(std::string_view pattern, std::string_view path,
                        const BaseDirResolver& resolver, const GrantLookup& granted = {});

// A path passes when, normalised, it matches an allow entry ({"path": …}) of
// one of the scopes and no deny entry of any.
bool path_allowed(std::span<const proselane::ScopeRules> scopes, std::string_view path,
                  const BaseDirResolver& resolver, const GrantLookup& granted = {});

}  // namespace hostkit::acl
