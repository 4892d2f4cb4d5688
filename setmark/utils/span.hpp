// Span: a 64-bit source position. The upper 16 bits hold the file id (0: no file),
// the lower 48 bits a node number, or, with bit 47 set, a raw byte range.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>

namespace setmark {

using FileId = std::uint16_t;

class Span {
 public:
  static constexpr std::uint64_t kNumberBits = 48;
  static constexpr std::uint64_t kNumberMask = (std::uint64_t(1) << kNumberBits) - 1;
  static constexpr std::uint64_t kRangeBit = std::uint64_t(1) << 47;
  static constexpr std::uint64_t kFullStart = 2;
  static constexpr std::uint64_t kFullEnd = std::uint64_t(1) << 47;
  static constexpr std::uint64_t kRangeStartBits = 24;
  static constexpr std::uint64_t kRangeEndBits = 23;

  constexpr Span() noexcept : v_(1) {}
  static constexpr Span detached() noexcept { return Span(); }
  static constexpr Span from_raw(std::uint64_t v) noexcept { return Span(v, 0); }
  static constexpr Span from_number(FileId id, std::uint64_t number) noexcept {
    return Span((std::uint64_t(id) << kNumberBits) | number, 0);
  }
  // A span that carries the byte range [start, end) of a file directly.
  static constexpr Span from_range(FileId id, std::uint64_t start, std::uint64_t end) noexcept {
    std::uint64_t maxs = (std::uint64_t(1) << kRangeStartBits) - 1;
    std::uint64_t maxe = (std::uint64_t(1) << kRangeEndBits) - 1;
    if (start > maxs) start = maxs;
    if (end > maxe) end = maxe;
    return from_number(id, kRangeBit | (start << kRangeEndBits) | end);
  }

  constexpr std::uint64_t raw() const noexcept { return v_; }
  constexpr bool is_detached() const noexcept { return (v_ >> kNumberBits) == 0; }
  constexpr std::optional<FileId> id() const noexcept {
    FileId f = FileId(v_ >> kNumberBits);
    if (f == 0) return std::nullopt;
    return f;
  }
  constexpr std::uint64_t number() const noexcept { return v_ & kNumberMask; }
  // The byte range of a raw-range span.
  constexpr std::optional<std::pair<std::uint64_t, std::uint64_t>> range() const noexcept {
    std::uint64_t n = number();
    if (!(n & kRangeBit)) return std::nullopt;
    return std::pair{(n - kRangeBit) >> kRangeEndBits, n & ((std::uint64_t(1) << kRangeEndBits) - 1)};
  }
  friend constexpr bool operator==(Span a, Span b) noexcept { return a.v_ == b.v_; }

 private:
  constexpr Span(std::uint64_t v, int) noexcept : v_(v) {}
  std::uint64_t v_;
};

static_assert(sizeof(Span) == 8);

}  // namespace setmark
