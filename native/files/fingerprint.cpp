#include "files/fingerprint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <fmt/format.h>

namespace proselane::files {
namespace {

constexpr std::uint32_t kOffset = 2166136261u;
constexpr std::uint32_t kPrime = 16777619u;

struct Hash {
  std::uint32_t value = kOffset;
  std::size_t size = 0;
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) value = (value ^ c) * kPrime;
    size += bytes.size();
  }
  std::string text() const { return fmt::format("{}:{:08x}", size, value); }
};

}  // namespace

std::string content_fingerprint(std::string_view bytes) {
  Hash h;
  h.add(bytes);
  return h.text();
}

FingerprintResult file_fingerprint_at(int dir, const std::string& name) {
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FingerprintResult{} : FingerprintResult{std::nullopt, errno};
  Hash h;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return {std::nullopt, err};
    }
    if (n == 0) break;
    h.add(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return {h.text(), 0};
}

}  // namespace proselane::files
