/*
 * Cuts the path out of a URI by searching the text, and hands percent-decoding to the serve
 * library.
 */
#include "core/uri.h"

#include "hostkit/serve/percent_decode.h"

namespace hostkit {

std::string uri_path(std::string_view uri) {
  auto scheme_end = uri.find("://");
  std::string_view rest = scheme_end == std::string_view::npos ? uri : uri.substr(scheme_end + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return "/";
  rest = rest.substr(slash);
  auto end = rest.find_first_of("?#");
  // Without a query or fragment, end is npos and substr keeps everything.
  return std::string(rest.substr(0, end));
}

std::string percent_decode(std::string_view text) { return serve::percent_decode_lossy(text); }

}  // namespace hostkit
