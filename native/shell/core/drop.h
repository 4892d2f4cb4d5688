// Files dropped on a window reach the page as "hostkit://drag-drop" events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hostkit.h"

namespace hostkit {

inline constexpr const char* kDragDropEvent = "hostkit://drag-drop";

// The local file paths of a text/uri-list (RFC 2483): comments and non-file URIs are skipped.
std::vector<std::string> paths_of_uri_list(const std::string& uri_list);

// Told of the paths of each drop before the page is; the program makes them reachable.
struct DropGrants {
  std::function<void(const std::vector<std::string>& paths)> grant;
};

// Hands a drop's paths to the application's DropGrants, when it has one.
void grant_dropped_paths(App& app, const std::vector<std::string>& paths);

}  // namespace hostkit
