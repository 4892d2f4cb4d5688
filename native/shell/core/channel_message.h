// The command channel's messages: decoding one page message and routing it to the
// plug-in or the program command it names, so that every message gets one answer.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The same for a message decoded already: every check after the decoding applies alike.
void route_decoded(const ChannelTargets& to, std::expected<ChannelMessage, std::string> msg, CallOrigin origin,
                   ReplyPtr reply);

// A call whose text is long comes as ordered pieces, each a message of its own:
// "piece {"call":C,"index":I,"last":false}\n" followed by the piece's share of the call's text; the
// call is routed when its last piece has come.
inline constexpr std::string_view kPiecePrefix = "piece ";
// Texts longer than this are decoded on a worker, not on the main loop.
inline constexpr std::size_t kInlineDecodeBytes = std::size_t(256) << 10;

struct MessagePiece {
  long long call = 0;
  long long index = 0;
  bool last = false;
  std::string_view text;  // into the message
};

// Nothing when the message is not a piece; else the piece, or the answer for a malformed one.
std::optional<std::expected<MessagePiece, std::string>> read_message_piece(std::string_view message);

// An answer whose text is long goes to the page in pieces, so that no turn of the main loop hands
// over megabytes at once: the first message is "pieces {"reply":R,"count":N}\n" followed by the
// first piece, and the page asks for each next one with "reply-piece {"reply":R,"index":I}", which
// is answered with "+" and the piece's text (an error is answered as any error). A piece is at most kReplyPieceBytes and never cuts a
// UTF-8 sequence. Used on the main thread, one per page.
inline constexpr std::string_view kReplyPiecesPrefix = "pieces ";
inline constexpr std::string_view kReplyPiecePrefix = "reply-piece ";
inline constexpr std::size_t kReplyPieceBytes = std::size_t(256) << 10;

class LongReplies {
 public:
  // What to send for an answer's text: the text itself when short, else its first piece.
  std::string first(std::string text);
  // Nothing when the message is not a piece asked for; else its answer, or what is wrong. The
  // answer is dropped once its last piece is taken.
  std::optional<std::expected<std::string, std::string>> piece(std::string_view message);
  // A new page: the answers the last one did not take are dropped.
  void page_started() { replies_.clear(); }
  std::size_t held() const { return replies_.size(); }

 private:
  struct Reply {
    std::string text;
    std::vector<std::size_t> ends;  // each piece's end in text
  };
  std::map<long long, Reply> replies_;
  long long next_ = 1;
};

// Long texts a page's calls build on, so that a call whose long argument differs little from the
// last one sends only the difference. In place of a string anywhere in its arguments a call may send
// {"$long": {"slot": S, "as": N, "text": T}}: the text T, kept under S as N; or
// {"$long": {"slot": S, "as": N, "of": M, "changes": [{"at": A, "removed": R, "text": T}, …], "length": L}}:
// the text kept under S as M with, for each change in order, R UTF-16 units at A (in M) replaced
// by T, L units long, kept as N in its place.
// A call may also ask that its answer be kept: {"$keep": {"slot": S, "as": N, "over": U}} among its
// arguments (taken out before the command sees them) keeps an answer that is a text longer than U
// UTF-16 units under S as N, as if sent so (a file read, which the next write of the file builds on).
// A call that builds on a text not kept fails with kKeptTextGone; the page then sends it whole.
inline constexpr std::string_view kKeptTextGone = "the long text this call builds on is not kept";
// Markers are looked for in maps and lists this deep within the arguments.
inline constexpr std::size_t kKeptTextDepth = 8;
// The most kept at once, in bytes; the longest unused goes first.
inline constexpr std::size_t kKeptTextBytes = std::size_t(64) << 20;

class KeptTexts {
 public:
  // Puts the text of each such argument of `args` in its place; the error answer when one cannot be made.
  std::optional<std::string> resolve(Json& args);
  // Keeps `text` under `slot` as `id` when it is longer than `over` UTF-16 units.
  void keep(const std::string& slot, long long id, const std::string& text, std::size_t over);
  void clear();
  std::size_t bytes() const;

 private:
  // Puts the text of each long-text marker within `value` (at `key`) in its place.
  std::optional<std::string> put(Json& value, const std::string& key, std::size_t depth);
  struct Kept {
    long long id = 0;
    std::string text;
    // Counted when a call first builds on the text (on the worker that decodes it), not when kept.
    std::optional<std::size_t> units;
    unsigned long long used = 0;
  };
  // Drops the texts used longest ago while they are over the bound; the mutex is held.
  void bound();
  mutable std::mutex mutex_;
  std::map<std::string, Kept> slots_;
  unsigned long long uses_ = 0;
};

// The messages of one page, handled in the order they came: pieces joined into their call, and a
// long text decoded on a worker while the messages after it wait. Used on the main thread.
class InboundChannel {
 public:
  using Route = std::function<void(std::expected<ChannelMessage, std::string>, CallOrigin, ReplyPtr)>;
  explicit InboundChannel(Route route);
  ~InboundChannel();
  InboundChannel(const InboundChannel&) = delete;
  InboundChannel& operator=(const InboundChannel&) = delete;

  void receive(std::string_view message, CallOrigin origin, ReplyPtr reply);
  // A new page: the pieces of a call it had not finished are dropped.
  void page_started();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Runs one program command through handler. An unknown name and anything thrown
// become the error answer. True when the command deferred work, to be run with
// run_deferred_work before the next program command starts.
bool start_program_command(const CommandHandler& handler, Invocation& inv);
// Runs the deferred work of inv; anything thrown becomes a failed outcome.
Invocation::Outcome run_deferred_work(const Invocation& inv);

// Inside a catch block: logs the exception in flight and gives the error answer for it.
std::string answer_for_exception(std::string_view command);

}  // namespace hostkit
