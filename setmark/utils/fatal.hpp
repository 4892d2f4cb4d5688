// The engine's one internal fatal-error type: thrown on a broken invariant,
// caught only at the command boundary.
#pragma once
#include <exception>
#include <string>
#include <string_view>

namespace setmark {

class FatalError : public std::exception {
 public:
  explicit FatalError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

[[noreturn]] void fatal(std::string_view message);

// Checks an internal invariant; a violation is fatal.
inline void invariant(bool ok, std::string_view message) {
  if (!ok) fatal(message);
}

}  // namespace setmark
