// Helpers shared by the plug-ins: argument reading, error texts, base64,
// owned GLib objects and a serial work queue on the worker pool.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib-object.h>

#include "core/command_args.h"
#include "hostkit.h"

namespace hostkit::plugins {

template <class T>
using Result = std::expected<T, std::string>;

// Arguments are read without coercion; a failure is the channel's usual text:
// invalid args `key` for command `name`: <cause>. These are the only way a plug-in
// reads its arguments (args_of gives the full set of readers).
CommandArgs args_of(const PluginCall& call);
Result<std::string> string_arg(const PluginCall& call, const char* key);
Result<std::optional<std::string>> optional_string_arg(const PluginCall& call, const char* key);
Result<bool> bool_arg(const PluginCall& call, const char* key, bool fallback);
Result<std::int64_t> int_arg(const PluginCall& call, const char* key, std::optional<std::int64_t> fallback);
Result<Json> value_arg(const PluginCall& call, const char* key);  // any JSON value, null included
Result<std::vector<std::string>> string_list_arg(const PluginCall& call, const char* key);
// A map or a sequence, by pointer into call.args; optional ones give nullptr when absent or null.
Result<const Json*> object_arg(const PluginCall& call, const char* key);
Result<const Json*> optional_object_arg(const PluginCall& call, const char* key);
Result<const Json*> array_arg(const PluginCall& call, const char* key);
Result<const Json*> optional_array_arg(const PluginCall& call, const char* key);
std::string arg_error(const PluginCall& call, const char* key, const std::string& cause);

// Answers reply with what fn gives (a Result<Json>). Anything fn throws becomes an
// error answer and a line on stderr, so no exception leaves a plug-in's work.
void reply_with(const ReplyPtr& reply, std::string_view command, const std::function<Result<Json>()>& fn);

// The reply for a command the plug-in does not have.
void reject_unknown(const PluginCall& call, const std::string& plugin);

// The operating system's description of errno `err`: "No such file or directory (os error 2)".
std::string os_error_text(int err);

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);  // nullopt when malformed

// Lexical normalisation of an absolute path: "." and ".." resolved, doubled and
// trailing separators removed.
std::string normalize_path(const std::string& path);

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

// Runs posted work one item at a time, in order, on the shell's worker pool.
class Strand : public std::enable_shared_from_this<Strand> {
 public:
  void post(std::function<void()> work);
  void wait_idle();

 private:
  void drain();
  std::mutex mu_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
};

}  // namespace hostkit::plugins
