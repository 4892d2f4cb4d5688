/*
 * Makes key files and signature files for tests, calling libsodium directly for the cryptography.
 * A signer draws its keys and id on construction, sign_parts produces the separate pieces of a
 * signature, and encode joins them into the text that a feed carries. A test can change a piece
 * between those two steps, and nothing is signed again to match.
 */
#include "shell/update/test_signer.h"

#include <stdexcept>
#include <vector>

#include "shell/update/minisign.h"

namespace hostkit::update::testing {

std::string base64(std::span<const std::uint8_t> bytes) {
  // The encoded length counts the terminating NUL, which libsodium writes and the pop_back below
  // removes.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

std::string base64(std::string_view bytes) {
  return base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string SignatureParts::encode() const {
  std::vector<std::uint8_t> line(algorithm.begin(), algorithm.end());
  line.insert(line.end(), key_id.begin(), key_id.end());
  line.insert(line.end(), signature.begin(), signature.end());
  // Base64 is applied twice: to the binary lines here, then to the whole file.
  const std::string file = "untrusted comment: signature from minisign secret key\n" + base64(line) +
                           "\ntrusted comment: " + trusted_comment + "\n" + base64(global_signature) + "\n";
  return base64(file);
}

TestSigner::TestSigner() {
  // sodium_init returns 1 when the library is already set up, so a second signer is no error.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  crypto_sign_keypair(public_key.data(), secret_key.data());
  // The id is drawn independently of the key pair, so a test can give two signers the same id.
  randombytes_buf(key_id.data(), key_id.size());
}

std::string TestSigner::public_key_config() const {
  // 2 bytes of algorithm, 8 of id and 32 of key make 42 bytes.
  std::vector<std::uint8_t> line = {'E', 'd'};
  line.insert(line.end(), key_id.begin(), key_id.end());
  line.insert(line.end(), public_key.begin(), public_key.end());
  return base64("untrusted comment: minisign public key " + format_key_id(key_id) + "\n" + base64(line) + "\n");
}

SignatureParts TestSigner::sign_parts(std::span<const std::uint8_t> data, bool prehashed,
                                      std::string trusted_comment) const {
  SignatureParts parts;
  parts.algorithm = prehashed ? "ED" : "Ed";
  parts.key_id = key_id;
  if (prehashed) {
    // The digest is 64 bytes long, the BLAKE2b-512 size that the "ED" form calls for.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    crypto_sign_detached(parts.signature.data(), nullptr, digest.data(), digest.size(), secret_key.data());
  } else {
    crypto_sign_detached(parts.signature.data(), nullptr, data.data(), data.size(), secret_key.data());
  }
  parts.trusted_comment = std::move(trusted_comment);
  // The global signature covers the 64 signature bytes followed by the comment, so the data has to
  // be signed first. The algorithm and key id are not part of it.
  std::vector<std::uint8_t> global(parts.signature.begin(), parts.signature.end());
  global.insert(global.end(), parts.trusted_comment.begin(), parts.trusted_comment.end());
  crypto_sign_detached(parts.global_signature.data(), nullptr, global.data(), global.size(), secret_key.data());
  return parts;
}

}  // namespace hostkit::update::testing
