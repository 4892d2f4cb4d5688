// Test support: minisign key pairs and signatures made with libsodium, the way the release
// tooling makes them, so tests can sign packages and tamper with any part of a signature.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hostkit::update::testing {

// The bytes of a text, as the signing and verifying calls take them.
inline std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string base64(std::string_view bytes);
std::string base64(std::span<const std::uint8_t> bytes);

struct SignatureParts {
  std::string algorithm = "Ed";  // "Ed" plain, "ED" prehashed
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};

  // base64 of the four-line signature file.
  std::string encode() const;
};

class TestSigner {
 public:
  TestSigner();  // a fresh key pair with a random key id

  // base64 of the public-key file, as the configuration holds it.
  std::string public_key_config() const;
  SignatureParts sign_parts(std::span<const std::uint8_t> data, bool prehashed = false,
                            std::string trusted_comment = "timestamp:1700000000\tfile:proselane") const;
  std::string sign(std::span<const std::uint8_t> data, bool prehashed = false) const {
    return sign_parts(data, prehashed).encode();
  }

  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

}  // namespace hostkit::update::testing
