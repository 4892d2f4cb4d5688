#include "app/telemetry/home_path_scrubber.h"

#include <re2/re2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace proselane::telemetry {
namespace {

// The patterns' \s means Unicode white space; RE2's own \s is ASCII only, so it is spelled out.
#define PROSELANE_WHITE_SPACE R"(\t\n\x0B\f\r\x{85}\p{Z})"

struct HomePattern {
  const char* pattern;
  const char* rewrite;
  const char* failure_text;
};

constexpr HomePattern kHomePatterns[] = {
    {R"(/Users/[^)" PROSELANE_WHITE_SPACE R"(/\\]+)", "/Users/<user>", "macOS home regex"},
    {R"(/home/[^)" PROSELANE_WHITE_SPACE R"(/\\]+)", "/home/<user>", "Linux home regex"},
    {R"(([A-Z]):\\Users\\[^\\)" PROSELANE_WHITE_SPACE R"(]+)", R"(\1:\\Users\\<user>)", "Windows home regex"},
};

#undef PROSELANE_WHITE_SPACE

struct CompiledPatterns {
  std::unique_ptr<RE2> re[std::size(kHomePatterns)];

  CompiledPatterns() {
    RE2::Options options;
    options.set_log_errors(false);
    for (std::size_t i = 0; i < std::size(kHomePatterns); ++i) {
      re[i] = std::make_unique<RE2>(kHomePatterns[i].pattern, options);
      if (!re[i]->ok()) {
        // A constant pattern that does not compile is a broken build: stop.
        std::fprintf(stderr, "%s: %s\n", kHomePatterns[i].failure_text, re[i]->error().c_str());
        std::abort();
      }
    }
  }
};

const CompiledPatterns& patterns() {
  static const CompiledPatterns compiled;  // thread-safe one-time initialisation
  return compiled;
}

}  // namespace

bool scrub_home_paths_in_place(std::string& text) {
  const CompiledPatterns& compiled = patterns();
  bool changed = false;
  for (std::size_t i = 0; i < std::size(kHomePatterns); ++i) {
    // GlobalReplace leaves the string alone when nothing matches.
    changed |= RE2::GlobalReplace(&text, *compiled.re[i], kHomePatterns[i].rewrite) > 0;
  }
  return changed;
}

std::string scrub_home_paths(std::string_view text) {
  std::string out(text);
  scrub_home_paths_in_place(out);
  return out;
}

void scrub_json_value(nlohmann::json& value) {
  if (value.is_string()) {
    scrub_home_paths_in_place(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& element : value) scrub_json_value(element);  // object: values only, keys stay
  }
}

}  // namespace proselane::telemetry
