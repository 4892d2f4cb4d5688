/*
 * Reads minisign public keys and verifies update signatures with libsodium. Both arrive as base64
 * around a whole minisign file, whose key and signature lines are base64 again, so each is decoded
 * twice with a split into lines between. Parse the key first and pass it to
 * verify_minisign_signature, which checks format, algorithm, key id, file signature and comment
 * signature in that order. It returns the trusted comment only when all of them pass.
 */
#include "shell/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace hostkit::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure. The static runs it once, even with several threads.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Four characters give three bytes, and the extra 3 cover an incomplete last group: 56
  // characters reserve 45 bytes for 42 decoded ones.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still report success, so
  // end must also have reached the end of the text. Whitespace is skipped.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines are views into text, so the decoded buffer must outlive them. Blank lines are dropped
// only at the end: "a\r\nb\n\n" gives "a" and "b", but a blank line in the middle still counts.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

std::string format_key_id(const std::array<std::uint8_t, 8>& key_id) {
  std::string out;
  // Prints the last byte first, as the id is stored little-endian: bytes 01 to 08 give
  // 0807060504030201.
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) out += fmt::format("{:02X}", *it);
  return out;
}

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view configured) {
  const auto fail = [](std::string_view why) {
    return std::unexpected(
        fmt::format("cannot verify the update signature: the configured public key is malformed ({})", why));
  };
  const auto file = decode_base64(configured);
  if (!file) return fail("not base64");
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  std::vector<std::string_view> lines = split_lines(text);
  // The comment line is optional here, so a bare key line wrapped in base64 is accepted too.
  if (!lines.empty() && lines.front().starts_with(kUntrustedPrefix)) lines.erase(lines.begin());
  if (lines.size() != 1) return fail("expected one key line");
  const auto raw = decode_base64(lines.front());
  // Two bytes of algorithm, eight of key id and 32 of key, 42 in all; the copies below rely on
  // this length.
  if (!raw || raw->size() != 2 + 8 + 32) return fail("the key line is not a minisign public key");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return fail("not an Ed25519 key");

  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

std::expected<std::string, std::string> verify_minisign_signature(std::span<const std::uint8_t> data,
                                                                  std::string_view signature_base64,
                                                                  const MinisignPublicKey& key) {
  const auto malformed = [](std::string_view why) {
    return std::unexpected(fmt::format("the update signature is malformed: {}", why));
  };
  if (!sodium_ready()) return std::unexpected(std::string("cannot verify the update signature: libsodium failed to start"));

  const auto file = decode_base64(signature_base64);
  if (!file) return malformed("not base64");
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  const std::vector<std::string_view> lines = split_lines(text);
  if (lines.size() != 4) return malformed("expected four lines");
  if (!lines[0].starts_with(kUntrustedPrefix)) return malformed("no untrusted comment");
  if (!lines[2].starts_with(kTrustedPrefix)) return malformed("no trusted comment");

  const auto sig = decode_base64(lines[1]);
  // The same layout as the key, with a 64-byte signature from offset 10, so 74 bytes.
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES) return malformed("bad signature line");
  const auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return malformed("bad global signature line");

  // "ED" signs a hash of the file, "Ed" the file itself; the case of the second letter decides
  // what is verified below.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd'))
    return std::unexpected(std::string("the update signature uses an unsupported algorithm"));

  std::array<std::uint8_t, 8> key_id;
  std::copy_n(sig->begin() + 2, 8, key_id.begin());
  // The id only helps to give a clearer message. It isn't proof of the key; that comes from the
  // signature check.
  if (key_id != key.key_id) {
    return std::unexpected(fmt::format("the update signature was made with key {}, not with the configured key {}",
                                       format_key_id(key_id), format_key_id(key.key_id)));
  }
  const std::uint8_t* signature = sig->data() + 10;

  int verified;
  if (prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    // An unkeyed 64-byte BLAKE2b hash; the size must match the signer's, or no signature would
    // verify.
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature, digest.data(), digest.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature, data.data(), data.size(), key.key.data());
  }
  if (verified != 0) return std::unexpected(std::string("the update signature does not match the downloaded file"));

  const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // The global signature covers the file signature followed by the comment without its prefix,
  // which ties the comment to this signature and stops it being swapped for another.
  std::vector<std::uint8_t> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key.key.data()) != 0)
    return std::unexpected(std::string("the update signature's trusted comment does not verify"));
  // Copied, because trusted points into the decoded file, which goes away on return.
  return std::string(trusted);
}

}  // namespace hostkit::update
