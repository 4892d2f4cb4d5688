// Deeply nested values: the debug text, the repr and the data writers stay within their
// depth bounds instead of exhausting the stack.
#include <gtest/gtest.h>

#include "library/loading/data_write.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {
namespace {

// `levels` arrays around the integer 1.
ScriptValue nested(std::size_t levels) {
  ScriptValue v(std::int64_t(1));
  for (std::size_t i = 0; i < levels; ++i) {
    Array a;
    a.push_back(std::move(v));
    v = ScriptValue(std::move(a));
  }
  return v;
}

TEST(ValueDepth, TextFormsOfAVeryDeepValue) {
  ScriptValue deep = nested(200000);
  std::string debug = debug_format_script_value(deep);
  EXPECT_EQ(debug.substr(0, 3), "[[[");
  EXPECT_NE(debug.find(".."), std::string::npos);
  EXPECT_LT(debug.size(), 2000u);
  std::string repr = repr_script_value_text(deep);
  EXPECT_NE(repr.find(".."), std::string::npos);
  EXPECT_LT(repr.size(), 200000u);
  // Shallow values are shown whole.
  EXPECT_EQ(debug_format_script_value(nested(3)), "[[[1]]]");
}

TEST(ValueDepth, WritersRefuseBeyondTheBound) {
  EXPECT_EQ(encode_nesting_error(nested(kMaxEncodeDepth)), std::nullopt);
  EXPECT_EQ(encode_nesting_error(nested(kMaxEncodeDepth + 1)), "maximum nesting depth exceeded");
  EXPECT_EQ(encode_nesting_error(nested(200000)), "maximum nesting depth exceeded");
  // Empty collections at the bottom add no level.
  Array empty;
  ScriptValue v(std::move(empty));
  for (std::size_t i = 0; i < kMaxEncodeDepth; ++i) {
    Array a;
    a.push_back(std::move(v));
    v = ScriptValue(std::move(a));
  }
  EXPECT_EQ(encode_nesting_error(v), std::nullopt);
  // Up to the bound every writer works.
  ScriptValue ok = nested(kMaxEncodeDepth);
  EXPECT_EQ(serialize_script_value_json(ok).size(), 2 * kMaxEncodeDepth + 1);
  EXPECT_FALSE(serialize_script_value_yaml(ok).empty());
  std::string cbor;
  serialize_script_value_cbor(ok, cbor);
  EXPECT_EQ(cbor.size(), kMaxEncodeDepth + 1);
}

}  // namespace
}  // namespace setmark
