#pragma once

#include <string_view>

namespace hostkit::serve {

// The type told by a known file signature at the start of the bytes (images,
// WebAssembly, PDF, archives, fonts, media, and HTML, XML or shell-script
// text by their beginnings); empty when none matches.
std::string_view sniff_content_type(std::string_view bytes);

// The type told by the last extension of the path's last segment; "text/html"
// for any extension not in the table (and for none).
std::string_view content_type_for_extension(std::string_view path);

// The content type of a served body: the signature, unless the path ends in
// ".svg" or the signature says nothing better than "text/plain"; otherwise the
// extension.
std::string_view content_type_for(std::string_view path, std::string_view bytes);

}  // namespace hostkit::serve
