/*
 * Reads typed arguments out of plug-in calls, turns the outcome of plug-in work into a resolve or
 * a reject, and supplies base64, path and work-queue helpers. The readers build a CommandArgs from
 * the call and return either the value or the finished error text, so a function run by reply_with
 * can pass that error on as its own result. Strand guards its queue and running flag with one
 * mutex: post starts a drain when none is running, and the drain takes items in order until the
 * queue is empty.
 */
#include "support.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/channel_message.h"

namespace hostkit::plugins {

CommandArgs args_of(const PluginCall& call) { return CommandArgs(call.args, call.command); }

std::string arg_error(const PluginCall& call, const char* key, const std::string& cause) {
  return args_of(call).error(key, cause);
}

Result<std::string> string_arg(const PluginCall& call, const char* key) { return args_of(call).string(key); }

Result<std::optional<std::string>> optional_string_arg(const PluginCall& call, const char* key) {
  return args_of(call).optional_string(key);
}

Result<bool> bool_arg(const PluginCall& call, const char* key, bool fallback) {
  auto v = args_of(call).optional_boolean(key);
  if (!v) return std::unexpected(v.error());
  return v->value_or(fallback);
}

// The outer Result tells whether the read worked and the inner optional whether there was a value.
// Without a fallback the argument is required, and an explicit null gets the missing-key text just
// as an absent key does.
Result<std::int64_t> int_arg(const PluginCall& call, const char* key, std::optional<std::int64_t> fallback) {
  auto args = args_of(call);
  auto v = args.optional_integer(key);
  if (!v) return std::unexpected(v.error());
  if (*v) return **v;
  if (fallback) return *fallback;
  return std::unexpected(args.missing(key));
}

Result<Json> value_arg(const PluginCall& call, const char* key) {
  auto v = args_of(call).value(key);
  if (!v) return std::unexpected(v.error());
  return **v;
}

Result<std::vector<std::string>> string_list_arg(const PluginCall& call, const char* key) {
  return args_of(call).string_list(key);
}

Result<const Json*> object_arg(const PluginCall& call, const char* key) { return args_of(call).object(key); }

Result<const Json*> optional_object_arg(const PluginCall& call, const char* key) {
  return args_of(call).optional_object(key);
}

Result<const Json*> array_arg(const PluginCall& call, const char* key) { return args_of(call).array(key); }

Result<const Json*> optional_array_arg(const PluginCall& call, const char* key) {
  auto args = args_of(call);
  // has() comes first because at() throws on a missing key.
  if (!args.has(key) || call.args.at(key).is_null()) return nullptr;
  return args.array(key);
}

void reply_with(const ReplyPtr& reply, std::string_view command, const std::function<Result<Json>()>& fn) {
  Result<Json> r = std::unexpected(std::string());
  try {
    r = fn();
  } catch (...) {
    r = std::unexpected(answer_for_exception(command));
  }
  // Answering outside the try block keeps an exception thrown by resolve or reject from being
  // turned into a second answer.
  if (r)
    reply->resolve(std::move(*r));
  else
    reply->reject(std::move(r.error()));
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
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, padding included.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut from the top into four 6-bit indexes: "Man" is 0x4D616E,
    // giving 19, 22, 5 and 46, so "TWFu".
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
      // Padding is accepted only in the last two places of the last group. It shifts in zero bits
      // to keep the data aligned: "TQ==" ends with n = 0x4D0000 and pad = 2, so one byte comes
      // out.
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
  // Works on the text alone, so symbolic links are not followed. "/a/./b/../c/" becomes "/a/c/",
  // and the loop below then drops the last slash but spares a lone "/".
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
  // The captured shared pointer keeps the strand alive until the drain ends, so a Strand has to be
  // owned by a shared_ptr before post is called.
  if (start) run_async([self = shared_from_this()] { self->drain(); });
}

void Strand::drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mu_);
      // Testing the queue and clearing the flag under one lock means that a concurrent post is
      // either seen here or finds running_ false and starts a new drain.
      if (queue_.empty()) {
        running_ = false;
        idle_.notify_all();
        return;
      }
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so an item may post to its own strand. It must not call wait_idle there,
    // because running_ stays true until the drain ends.
    work();
  }
}

void Strand::wait_idle() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return !running_ && queue_.empty(); });
}

}  // namespace hostkit::plugins
