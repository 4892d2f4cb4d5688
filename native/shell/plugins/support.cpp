#include "support.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace hostkit::plugins {
namespace {

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.dump());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", v.dump());
    case Json::value_t::string: return fmt::format("string {}", v.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

const Json* find(const PluginCall& call, const char* key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

std::string missing(const PluginCall& call, const char* key) {
  return arg_error(call, key, fmt::format("command {} missing required key {}", call.command, key));
}

std::string wrong_type(const PluginCall& call, const char* key, const Json& v, const char* expected) {
  return arg_error(call, key, fmt::format("invalid type: {}, expected {}", describe(v), expected));
}

}  // namespace

std::string arg_error(const PluginCall& call, const char* key, const std::string& cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, call.command, cause);
}

Result<std::string> string_arg(const PluginCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_string()) return std::unexpected(wrong_type(call, key, *v, "a string"));
  return v->get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const PluginCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return std::unexpected(wrong_type(call, key, *v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<bool> bool_arg(const PluginCall& call, const char* key, bool fallback) {
  const Json* v = find(call, key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_boolean()) return std::unexpected(wrong_type(call, key, *v, "a boolean"));
  return v->get<bool>();
}

Result<std::int64_t> int_arg(const PluginCall& call, const char* key, std::optional<std::int64_t> fallback) {
  const Json* v = find(call, key);
  if (!v || v->is_null()) {
    if (fallback) return *fallback;
    return std::unexpected(missing(call, key));
  }
  if (!v->is_number_integer()) return std::unexpected(wrong_type(call, key, *v, "an integer"));
  return v->get<std::int64_t>();
}

Result<Json> value_arg(const PluginCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  return *v;
}

Result<std::vector<std::string>> string_list_arg(const PluginCall& call, const char* key) {
  const Json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_array()) return std::unexpected(wrong_type(call, key, *v, "a sequence of strings"));
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string()) return std::unexpected(wrong_type(call, key, item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

void reject_unknown(const PluginCall& call, const std::string& plugin) {
  call.reply->reject(fmt::format("Command plugin:{}|{} not found", plugin, call.command));
}

std::string os_error_text(int err) {
  return fmt::format("{} (os error {})", std::generic_category().message(err), err);
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    unsigned n = at(i) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    unsigned n = (at(i) << 16) | (at(i + 1) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int k = 0; k < 64; ++k) t[static_cast<unsigned char>(kAlphabet[k])] = k;
    return t;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    unsigned n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c == '=' && last && k >= 2) {
        ++pad;
        n <<= 6;
        continue;
      }
      if (pad || table[c] < 0) return std::nullopt;
      n = (n << 6) | static_cast<unsigned>(table[c]);
    }
    out += static_cast<char>((n >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(n & 0xff);
  }
  return out;
}

std::string normalize_path(const std::string& path) {
  if (path.empty()) return ".";
  std::string s = std::filesystem::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

void Strand::post(std::function<void()> work) {
  bool start = false;
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(work));
    if (!running_) running_ = start = true;
  }
  if (start) run_async([self = shared_from_this()] { self->drain(); });
}

void Strand::drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mu_);
      if (queue_.empty()) {
        running_ = false;
        idle_.notify_all();
        return;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void Strand::wait_idle() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return !running_ && queue_.empty(); });
}

}  // namespace hostkit::plugins
