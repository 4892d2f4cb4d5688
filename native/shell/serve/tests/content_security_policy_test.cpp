/*
 * Checks the Content-Security-Policy text that content_security_policy builds from an origin,
 * script hashes and extra hosts. The tests split the text back into a map of directives with parse
 * and look for single sources with has, so apart from default-src and object-src they don't depend
 * on the order of sources. One test covers well-formed input, the other entries that contain
 * separators or keywords.
 */
#include "hostkit/serve/content_security_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

namespace hostkit::serve {
namespace {

// directive → its sources
std::map<std::string, std::vector<std::string>> parse(const std::string& policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::stringstream directives(policy);
  std::string directive;
  while (std::getline(directives, directive, ';')) {
    std::stringstream words(directive);
    std::string name, source;
    words >> name;
    // The map would silently merge a repeated directive, while a browser ignores the second one,
    // so a repeat has to fail here.
    EXPECT_FALSE(out.contains(name)) << name << " twice";
    auto& sources = out[name];
    while (words >> source) sources.push_back(source);
  }
  return out;
}

bool has(const std::vector<std::string>& sources, std::string_view source) {
  return std::find(sources.begin(), sources.end(), source) != sources.end();
}

const std::string kHash = "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='";

TEST(ContentSecurityPolicy, AllowsOnlyTheAppsOriginAndNamedExtras) {
  std::vector<std::string> hashes{kHash};
  std::vector<std::string> hosts{"api.anthropic.com", "wss://voice.example.test"};
  auto policy = parse(content_security_policy("hostkit://localhost", hashes, hosts));
  const std::vector<std::string> self{"'self'", "hostkit://localhost"};
  EXPECT_EQ(policy["default-src"], self);
  EXPECT_EQ(policy["object-src"], std::vector<std::string>{"'none'"});

  const auto& script = policy["script-src"];
  EXPECT_TRUE(has(script, "hostkit://localhost"));
  EXPECT_TRUE(has(script, "'wasm-unsafe-eval'"));
  EXPECT_TRUE(has(script, kHash));
  EXPECT_FALSE(has(script, "'unsafe-inline'"));
  EXPECT_FALSE(has(script, "'unsafe-eval'"));

  EXPECT_TRUE(has(policy["style-src"], "'unsafe-inline'"));
  for (const char* d : {"img-src", "font-src"}) {
    for (const char* s : {"asset:", "data:", "blob:"}) EXPECT_TRUE(has(policy[d], s)) << d << s;
  }

  const auto& connect = policy["connect-src"];
  for (const char* s : {"hostkit://localhost", "https://api.anthropic.com", "wss://voice.example.test",
                        "http://127.0.0.1:*", "http://localhost:*", "ws://127.0.0.1:*"}) {
    EXPECT_TRUE(has(connect, s)) << s;
  }
  EXPECT_FALSE(has(connect, "*"));
}

TEST(ContentSecurityPolicy, DropsEntriesThatWouldChangeItsStructure) {
  // The first entry is a single string holding two sources; if it were copied through, the space
  // would turn its second half into a source of its own.
  std::vector<std::string> hashes{"'sha256-abc' 'unsafe-inline'", "'unsafe-inline'"};
  std::vector<std::string> hosts{"evil.test; script-src *", "a b", "ok.test"};
  std::string text = content_security_policy("hostkit://localhost", hashes, hosts);
  auto policy = parse(text);
  EXPECT_FALSE(has(policy["script-src"], "'unsafe-inline'"));
  EXPECT_FALSE(has(policy["script-src"], "*"));
  EXPECT_TRUE(has(policy["connect-src"], "https://ok.test"));
  // Searches the raw text, which shows that the bad host was dropped whole and not cut at its
  // semicolon.
  EXPECT_EQ(text.find("evil"), std::string::npos);
}

}  // namespace
}  // namespace hostkit::serve
