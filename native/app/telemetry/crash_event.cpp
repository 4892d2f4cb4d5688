/*
 * Builds the JSON pieces of a crash event from the running process: a random id, the UTC time,
 * facts about the machine and the current call stack. The functions share no state and can be
 * called in any order, except that the frames from capture_stack_frames are meant as the last
 * argument of exception_interface.
 */
#include "app/telemetry/crash_event.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>

#include <fmt/format.h>

namespace proselane::telemetry {

// Four 32-bit draws fill the 16 bytes, lowest byte first; two bytes are then adjusted to carry the
// UUID's fixed bits.
std::string new_event_id() {
  std::random_device device;
  unsigned char bytes[16];
  for (std::size_t i = 0; i < sizeof bytes; i += 4) {
    const unsigned value = device();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(value >> (8 * k));
  }
  // Keeps the low four bits and sets the high four: 0xAB becomes 0x4B, so the 13th digit is 4.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
  std::string id;
  for (unsigned char b : bytes) id += fmt::format("{:02x}", b);
  return id;
}

std::string current_timestamp() {
  const auto now = std::chrono::system_clock::now();
  // Seconds and fraction both come from this one clock reading, so they cannot fall on different
  // sides of a second boundary.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, micros % 1'000'000);
}

nlohmann::json machine_contexts() {
  nlohmann::json contexts = nlohmann::json::object();
  utsname names{};
  // If uname fails, "os" and "device" are left out and "runtime" is still reported.
  if (::uname(&names) == 0) {
    contexts["os"] = {{"type", "os"}, {"name", names.sysname}, {"version", names.release},
                      {"kernel_version", names.release}, {"build", names.version}};
    contexts["device"] = {{"type", "device"}, {"arch", names.machine}};
  }
  contexts["runtime"] = {{"type", "runtime"}, {"name", "glibc"}, {"version", ::gnu_get_libc_version()}};
  return contexts;
}

// Inlining would remove this function's own frame, which the loop counts as index 0. With 10
// addresses and a skip of 2, indices 9 down to 3 are reported. A stack deeper than the 128 slots
// loses its outermost frames.
[[gnu::noinline]] nlohmann::json capture_stack_frames(int skip) {
  void* addresses[128];
  const int count = ::backtrace(addresses, static_cast<int>(std::size(addresses)));
  nlohmann::json frames = nlohmann::json::array();
  // backtrace lists the innermost frame first; the service wants the outermost first.
  for (int i = count - 1; i > skip; --i) {
    nlohmann::json frame = {{"instruction_addr", fmt::format("{:#x}", reinterpret_cast<std::uintptr_t>(addresses[i]))}};
    Dl_info info{};
    // An address that belongs to no loaded module keeps just its number.
    if (::dladdr(addresses[i], &info) != 0) {
      if (info.dli_sname) {
        int status = 0;
        // The demangler allocates with malloc, hence free as the deleter. A plain C name such as
        // main does not demangle and is used as it stands.
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
        frame["function"] = status == 0 && demangled ? demangled.get() : info.dli_sname;
      }
      if (info.dli_fname) {
        // Only the module's file name: its folder may be a home folder, and "package" is sent as is.
        std::string_view module = info.dli_fname;
        if (const std::size_t slash = module.rfind('/'); slash != std::string_view::npos)
          module.remove_prefix(slash + 1);
        if (!module.empty()) frame["package"] = module;
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

nlohmann::json exception_interface(std::string type, std::string value, std::string mechanism,
                                   nlohmann::json frames) {
  nlohmann::json exception = {{"type", std::move(type)},
                              {"value", std::move(value)},
                              {"mechanism", {{"type", std::move(mechanism)}, {"handled", false}}}};
  // An empty frame list leaves the key out altogether.
  if (!frames.empty()) exception["stacktrace"] = {{"frames", std::move(frames)}};
  return {{"values", nlohmann::json::array({std::move(exception)})}};
}

}  // namespace proselane::telemetry
