// Files dropped on a window reach the page as "hostkit://drag-drop" events.
#pragma once

#include <string>
#include <vector>

namespace hostkit {

inline constexpr const char* kDragDropEvent = "hostkit://drag-drop";

// The local file paths of a text/uri-list (RFC 2483): comments and non-file URIs are skipped.
std::vector<std::string> paths_of_uri_list(const std::string& uri_list);

}  // namespace hostkit
