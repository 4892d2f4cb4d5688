/*
 * Turns the text of a file drop into local paths, and passes such paths to the application's grant
 * callback if there is one.
 */
#include "core/drop.h"

#include <glib.h>

#include <sstream>

namespace hostkit {

std::vector<std::string> paths_of_uri_list(const std::string& uri_list) {
  std::vector<std::string> out;
  std::istringstream in(uri_list);
  std::string line;
  while (std::getline(in, line)) {
    // Lines of the format end in CRLF, and getline removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Gives null for other schemes; otherwise a decoded string to free.
    char* path = g_filename_from_uri(line.c_str(), nullptr, nullptr);
    if (!path) continue;
    out.emplace_back(path);
    g_free(path);
  }
  return out;
}

void grant_dropped_paths(App& app, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  if (auto grants = app.state<DropGrants>(); grants && grants->grant) grants->grant(paths);
}

}  // namespace hostkit
