// The command channel's messages: decoding one page message and routing it to the
// plug-in or the program command it names, so that every message gets one answer.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "builder.h"
#include "hostkit.h"

namespace hostkit {

// Deeper JSON is refused before it is built: copies and dumps of values recurse.
inline constexpr std::size_t kMaxMessageDepth = 512;
// Far above any real message (a project archive crosses base64 in one write_file).
inline constexpr std::size_t kMaxMessageBytes = std::size_t(512) << 20;

// One page message: {"cmd": name, "args": {…}} or {"cmd": name, "bytes": true}.
struct ChannelMessage {
  std::string cmd;
  Json args = Json::object();  // always an object; empty for a bytes payload
  bool bytes = false;
};

// Parses JSON text nested at most max_depth levels; the error says what is wrong.
std::expected<Json, std::string> parse_bounded_json(std::string_view text, std::size_t max_depth);

// Reads one message; the error is the answer for the page.
std::expected<ChannelMessage, std::string> decode_channel_message(std::string_view text);

// What routing needs of the shell and of the page a message came from.
struct ChannelTargets {
  App& app;
  const PermissionCheck& permissions;             // empty: every plug-in command is refused
  std::multimap<std::string, long long>& listened;  // the page's event listeners, by event
  // Takes a program command (a name without "plugin:") to run in its turn.
  std::function<void(std::unique_ptr<Invocation>)> enqueue;
};

// Decodes the message and answers it or hands it on; never throws.
void route_message(const ChannelTargets& to, std::string_view text, CallOrigin origin, ReplyPtr reply);

// Runs one program command through handler. An unknown name and anything thrown
// become the error answer. True when the command deferred work, to be run with
// run_deferred_work before the next program command starts.
bool start_program_command(const CommandHandler& handler, Invocation& inv);
// Runs the deferred work of inv; anything thrown becomes a failed outcome.
Invocation::Outcome run_deferred_work(const Invocation& inv);

// Inside a catch block: logs the exception in flight and gives the error answer for it.
std::string answer_for_exception(std::string_view command);

}  // namespace hostkit
