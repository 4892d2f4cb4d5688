// The loading library: the data-loading functions: read, csv, json, yaml, toml, cbor and xml.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_loading();

}  // namespace setmark
