// Minisign signatures (Ed25519, libsodium), as the updater checks downloads with them.
//
// Public key, as configured: base64 of the minisign public-key file
//   "untrusted comment: …\n" + base64("Ed" ‖ key id (8 bytes) ‖ public key (32 bytes)) + "\n"
// (the comment line may be missing).
// Signature, as the feed gives it: base64 of the minisign signature file
//   "untrusted comment: …\n"
//   base64(algorithm "Ed" (plain) or "ED" (BLAKE2b-512 prehashed) ‖ key id ‖ signature (64))
//   "trusted comment: …\n"
//   base64(global signature (64) over signature ‖ trusted-comment text)
// Every error text contains the word "signature".
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace hostkit::update {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;
};

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view configured);

// Checks the key id, the signature of `data` and the global signature of the trusted comment.
// On success, the trusted comment's text.
std::expected<std::string, std::string> verify_minisign_signature(std::span<const std::uint8_t> data,
                                                                  std::string_view signature_base64,
                                                                  const MinisignPublicKey& key);

// The key id as minisign prints it: 16 upper-case hex digits of the little-endian number.
std::string format_key_id(const std::array<std::uint8_t, 8>& key_id);

}  // namespace hostkit::update
