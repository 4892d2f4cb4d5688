/*
 * Checks key parsing and signature checking against keys and signatures that TestSigner makes
 * afresh on each run. The signature test is a table: a row holds a callable that builds a
 * signature, the data to check it against, and either the words the refusal must contain or null
 * when it must verify. All rows are checked with the first signer's key, so the other signers
 * stand for wrong keys.
 */
#include "shell/update/minisign.h"

#include <functional>

#include <gtest/gtest.h>

#include "shell/update/test_signer.h"

namespace hostkit::update {
namespace {

using testing::TestSigner;
using testing::bytes;

TEST(MinisignPublicKey, ParsesTheConfiguredForm) {
  TestSigner signer;
  const std::string configured = signer.public_key_config();
  // The key file has 39 characters of comment, 16 of key id, a newline, 56 of base64 for the 42
  // key bytes and a newline. Those 113 bytes make 38 groups of 4 characters, so 152.
  EXPECT_EQ(configured.size(), 152u);
  auto key = parse_minisign_public_key(configured);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->key_id, signer.key_id);
  EXPECT_EQ(key->key, signer.public_key);

  for (std::string_view bad : {std::string_view("not base64!"), std::string_view(""),
                               std::string_view("dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRPQo=")}) {
    auto refused = parse_minisign_public_key(bad);
    ASSERT_FALSE(refused) << bad;
    // The page sorts error texts by words, so every refusal has to contain this one.
    EXPECT_NE(refused.error().find("signature"), std::string::npos) << refused.error();
  }
}

TEST(MinisignSignature, VerifiesOnlyAuthenticUntamperedData) {
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape.
  const std::string data = "new executable \x7f" "ELF...";
  TestSigner signer, other;
  TestSigner impostor;  // a different key that claims the configured key id
  // Only the id is copied, so the id check passes and the refusal has to come from the signature
  // itself.
  impostor.key_id = signer.key_id;
  const MinisignPublicKey key = *parse_minisign_public_key(signer.public_key_config());

  struct Case {
    const char* name;
    std::function<std::string()> signature;
    std::string data;
    const char* error;  // nullptr: verifies
  };
  const Case cases[] = {
      {"plain", [&] { return signer.sign(bytes(data)); }, data, nullptr},
      {"prehashed", [&] { return signer.sign(bytes(data), true); }, data, nullptr},
      {"empty data", [&] { return signer.sign(bytes("")); }, "", nullptr},
      {"tampered data", [&] { return signer.sign(bytes(data)); }, data + "!", "does not match"},
      {"tampered data, prehashed", [&] { return signer.sign(bytes(data), true); }, "x" + data, "does not match"},
      {"other key id", [&] { return other.sign(bytes(data)); }, data, "was made with key"},
      {"other key, same id", [&] { return impostor.sign(bytes(data)); }, data, "does not match"},
      {"tampered trusted comment",
       [&] {
         auto parts = signer.sign_parts(bytes(data));
         // The comment changes after the global signature was made, while the signature of the
         // data still holds.
         parts.trusted_comment += "\tfile:other";
         return parts.encode();
       },
       data, "trusted comment does not verify"},
      {"plain signature labelled prehashed",
       [&] {
         auto parts = signer.sign_parts(bytes(data));
         // Only the label changes: the signature was made over the data itself, not over its
         // digest.
         parts.algorithm = "ED";
         return parts.encode();
       },
       data, "does not match"},
      {"unknown algorithm",
       [&] {
         auto parts = signer.sign_parts(bytes(data));
         parts.algorithm = "Xy";
         return parts.encode();
       },
       data, "unsupported algorithm"},
      {"not base64", [] { return std::string("%%%"); }, data, "malformed"},
      {"three lines", [] { return testing::base64("untrusted comment: a\nUkU=\ntrusted comment: b\n"); }, data,
       "malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = verify_minisign_signature(bytes(c.data), c.signature(), key);
    if (!c.error) {
      ASSERT_TRUE(result) << result.error();
      // The text comes back without its "trusted comment: " prefix; it is the default of
      // sign_parts.
      EXPECT_EQ(*result, "timestamp:1700000000\tfile:proselane");
    } else {
      ASSERT_FALSE(result);
      EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
      EXPECT_NE(result.error().find("signature"), std::string::npos) << result.error();
    }
  }
}

}  // namespace
}  // namespace hostkit::update
