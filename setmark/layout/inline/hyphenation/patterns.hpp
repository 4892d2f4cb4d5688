// The embedded hyphenation patterns, one set per language code, ended by an empty code.
#pragma once

namespace setmark {

struct PatternSet {
  const char* lang;
  const char* patterns;  // space-separated Liang patterns, UTF-8
};

extern const PatternSet kHyphenationPatterns[];

}  // namespace setmark
