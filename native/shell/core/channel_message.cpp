/*
 * Takes the texts a page sends, turns them into calls and carries the answers back.
 * InboundChannel::receive tells pieces of a long call from whole messages, State queues the calls
 * in order and decodes the long ones on a worker, and the route function gets the decoded result.
 * route_decoded then sends a call to a plugin or to the program's queue. LongReplies does the
 * reverse, cutting a long answer into pieces. KeptTexts stores long texts between calls, so that a
 * later call can send changes instead of the whole text; the main loop and the worker share it
 * under a mutex.
 */
#include "core/channel_message.h"

#include "core/loop_profile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/command_args.h"
#include "core/utf16_offsets.h"

namespace hostkit {
namespace {

constexpr const char* kInvalid = "invalid message on the command channel";

// The first bracket that opens more than max_depth levels; strings are skipped.
std::optional<std::size_t> too_deep_at(std::string_view text, std::size_t max_depth) {
  // Runs before the real parser, so it counts brackets without checking that they pair up;
  // malformed text is left for the parser to report. With a limit of 2, "[[[" gives position 2.
  // Brackets inside strings don't count, which is why quotes and escapes are followed.
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The caller gets the position of the bracket that went too far, for use in its error text.
      if (++depth > max_depth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

std::string invalid(std::string_view cause) { return fmt::format("{}: {}", kInvalid, cause); }

std::string field_type(std::string_view field, const Json& v, std::string_view expected) {
  return invalid(fmt::format("`{}` is {}, expected {}", field, describe_json_value(v), expected));
}

// plugin:event|listen and |unlisten: the page's listeners are the channel's own record.
void listen(std::multimap<std::string, long long>& listened, const Json& args, const ReplyPtr& reply) {
  CommandArgs a(args, "listen");
  auto event = a.string("event");
  if (!event) return reply->reject(event.error());
  if (event->empty()) return reply->reject(a.error("event", "the event name must not be empty"));
  auto handler = a.integer("handler");
  if (!handler) return reply->reject(handler.error());
  // Recorded once both arguments have proved valid. The answer is the handler's own id, the number
  // unlisten later expects as eventId.
  listened.emplace(*event, *handler);
  reply->resolve(*handler);
}

void unlisten(std::multimap<std::string, long long>& listened, const Json& args, const ReplyPtr& reply) {
  CommandArgs a(args, "unlisten");
  auto event = a.string("event");
  if (!event) return reply->reject(event.error());
  auto id = a.integer("eventId");
  if (!id) return reply->reject(id.error());
  auto range = listened.equal_range(*event);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == *id) {
      // Removes one matching pair and stops, because the erase invalidates the iterator. An
      // unknown id changes nothing and is still answered with null.
      listened.erase(it);
      break;
    }
  reply->resolve(nullptr);
}

void route_plugin_call(const ChannelTargets& to, ChannelMessage& msg, CallOrigin origin, const ReplyPtr& reply) {
  const std::string& name = msg.cmd;
  // The permission comes before the plugin lookup, so a refused call gets the same text whether or
  // not the plugin exists. Without a permission function, every plugin call is refused.
  auto scopes = to.permissions ? to.permissions(name, origin)
                               : std::expected<std::shared_ptr<const CallScopes>, std::string>(
                                     std::unexpected("Command " + name + " not allowed by ACL"));
  if (!scopes) return reply->reject(scopes.error());
  // 7 is the length of "plugin:". "plugin:fs|read_file" gives "fs" and "read_file"; "plugin:fs"
  // gives "fs" and an empty command.
  std::string rest = name.substr(7);
  auto bar = rest.find('|');
  std::string plugin_name = rest.substr(0, bar);
  std::string command = bar == std::string::npos ? "" : rest.substr(bar + 1);
  Plugin* p = to.app.plugin(plugin_name);
  if (!p) return reply->reject(fmt::format("plugin {} not found", plugin_name));
  // These two are answered here and don't reach the plugin's handle, yet a plugin named "event"
  // must be registered, because the lookup above has to succeed first.
  if (plugin_name == "event" && command == "listen") return listen(to.listened, msg.args, reply);
  if (plugin_name == "event" && command == "unlisten") return unlisten(to.listened, msg.args, reply);
  // Moves the arguments and the origin out of the message, so it has to stay the last use of both.
  p->handle(PluginCall{to.app, std::move(command), std::move(msg.args), std::move(origin), *scopes, reply});
}

}  // namespace

std::expected<Json, std::string> parse_bounded_json(std::string_view text, std::size_t max_depth) {
  // The depth is checked first, so a text nested too deeply is refused before a value is built
  // from it.
  if (auto at = too_deep_at(text, max_depth))
    return std::unexpected(fmt::format("the JSON nests deeper than {} levels (at byte {})", max_depth, *at));
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at …": the part after the tag.
    std::string_view what = e.what();
    if (auto end = what.find("] "); what.starts_with("[json.") && end != std::string_view::npos)
      what.remove_prefix(end + 2);
    return std::unexpected(fmt::format("not valid JSON: {}", what));
  }
}

std::expected<ChannelMessage, std::string> decode_channel_message(std::string_view text) {
  // The cheapest check comes first: an oversized text is refused before it is scanned or parsed.
  if (text.size() > kMaxMessageBytes)
    return std::unexpected(invalid(fmt::format("{} bytes, more than the limit of {}", text.size(), kMaxMessageBytes)));
  auto parsed = parse_bounded_json(text, kMaxMessageDepth);
  if (!parsed) return std::unexpected(invalid(parsed.error()));
  Json& msg = *parsed;
  if (!msg.is_object())
    return std::unexpected(invalid(fmt::format("the message is {}, expected a map", describe_json_value(msg))));
  ChannelMessage out;
  bool has_cmd = false, has_args = false;
  // The loop takes the values by reference so that args can be moved out instead of copied.
  // Unknown fields are errors, so a new field in the page's messages needs a branch here.
  for (auto& [key, value] : msg.items()) {
    if (key == "cmd") {
      if (!value.is_string()) return std::unexpected(field_type("cmd", value, "a string"));
      out.cmd = value.get<std::string>();
      has_cmd = true;
    } else if (key == "args") {
      if (!value.is_object()) return std::unexpected(field_type("args", value, "a map of named arguments"));
      out.args = std::move(value);
      has_args = true;
    } else if (key == "bytes") {
      if (!value.is_boolean()) return std::unexpected(field_type("bytes", value, "a boolean"));
      out.bytes = value.get<bool>();
    } else {
      return std::unexpected(invalid(fmt::format("unknown field `{}`", key)));
    }
  }
  if (!has_cmd) return std::unexpected(invalid("the field `cmd` is missing"));
  if (out.cmd.empty()) return std::unexpected(invalid("`cmd` is empty"));
  // Tests whether the field was present, not what it held: a bytes message with an empty args map
  // is refused too.
  if (out.bytes && has_args) return std::unexpected(invalid("a bytes payload carries no `args`"));
  return out;
}

void route_message(const ChannelTargets& to, std::string_view text, CallOrigin origin, ReplyPtr reply) {
  std::expected<ChannelMessage, std::string> msg;
  // Decoding can throw, for example when memory runs out; the page still gets an answer then.
  try {
    msg = decode_channel_message(text);
  } catch (...) {
    return reply->reject(answer_for_exception("a command message"));
  }
  route_decoded(to, std::move(msg), std::move(origin), std::move(reply));
}

void route_decoded(const ChannelTargets& to, std::expected<ChannelMessage, std::string> msg, CallOrigin origin,
                   ReplyPtr reply) {
  // A general name until the message is known to be good. It is copied from cmd before cmd is
  // moved into the Invocation, so that the handler below can still say which command failed.
  std::string name = "a command message";
  try {
    if (!msg) return reply->reject(msg.error());
    name = msg->cmd;
    if (name.starts_with("plugin:")) return route_plugin_call(to, *msg, std::move(origin), reply);
    to.enqueue(std::make_unique<Invocation>(to.app, std::move(msg->cmd), std::move(msg->args), msg->bytes,
                                            std::move(origin), reply));
  } catch (...) {
    reply->reject(answer_for_exception(name));
  }
}

// Has three results: nothing when the message isn't a piece at all, an error when it claims to be
// one but is malformed, and the piece itself. After the prefix comes a JSON header such as
// {"call":4,"index":0,"last":false}, then a line break, then the raw text.
std::optional<std::expected<MessagePiece, std::string>> read_message_piece(std::string_view message) {
  if (!message.starts_with(kPiecePrefix)) return std::nullopt;
  auto bad = [](std::string_view cause) -> std::expected<MessagePiece, std::string> {
    return std::unexpected(invalid(fmt::format("a piece of a long call {}", cause)));
  };
  std::string_view rest = message.substr(kPiecePrefix.size());
  auto end = rest.find('\n');
  if (end == std::string_view::npos) return bad("has no end to its header");
  auto header = parse_bounded_json(rest.substr(0, end), 2);
  if (!header) return bad(fmt::format("has a header that is {}", header.error()));
  if (!header->is_object()) return bad("has a header that is not a map");
  MessagePiece piece;
  std::size_t found = 0;
  for (auto& [key, value] : header->items()) {
    if (key == "last") {
      if (!value.is_boolean()) return bad(fmt::format("has `last` {}, expected a boolean", describe_json_value(value)));
      piece.last = value.get<bool>();
    } else if (key == "call" || key == "index") {
      // The sign is checked as well as the type, since call and index count up from zero or more.
      if (!value.is_number_integer() || value.get<long long>() < 0)
        return bad(fmt::format("has `{}` {}, expected a whole number", key, describe_json_value(value)));
      (key == "call" ? piece.call : piece.index) = value.get<long long>();
    } else {
      return bad(fmt::format("has an unknown field `{}`", key));
    }
    ++found;
  }
  // Keys in a parsed object are unique and unknown ones have already returned, so a count of three
  // means that all three fields are there.
  if (found != 3) return bad("needs `call`, `index` and `last` in its header");
  piece.text = rest.substr(end + 1);
  return piece;
}

namespace {

// Where a piece from `at` ends: at most kReplyPieceBytes on, never inside a UTF-8 sequence.
std::size_t reply_piece_end(std::string_view text, std::size_t at) {
  // If the limit falls inside a character, the end moves back to its first byte. With a limit of
  // 10 and a three-byte character at bytes 9 to 11, the end goes from 10 to 9. It stays at least
  // one byte past the start, so the loop in LongReplies::first advances even over malformed text.
  std::size_t end = std::min(text.size(), at + kReplyPieceBytes);
  while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

// A short answer is returned unchanged. For a longer one the end of each piece is noted, the whole
// text is stored under a new id, and the first piece goes out behind a header. With pieces of 10
// bytes, 25 ASCII bytes give the ends 10, 20 and 25 and a count of 3.
std::string LongReplies::first(std::string text) {
  if (text.size() <= kReplyPieceBytes) return text;
  Reply reply;
  for (std::size_t at = 0; at < text.size();) reply.ends.push_back(at = reply_piece_end(text, at));
  long long id = next_++;
  std::string out = fmt::format("{}{{\"reply\":{},\"count\":{}}}\n", kReplyPiecesPrefix, id, reply.ends.size());
  // Must come before the text is moved into the stored reply.
  out.append(text, 0, reply.ends[0]);
  reply.text = std::move(text);
  replies_.emplace(id, std::move(reply));
  return out;
}

std::optional<std::expected<std::string, std::string>> LongReplies::piece(std::string_view message) {
  if (!message.starts_with(kReplyPiecePrefix)) return std::nullopt;
  auto asked = parse_bounded_json(message.substr(kReplyPiecePrefix.size()), 2);
  // Indexing a missing key adds a null, so a missing field fails the same type test as a wrong
  // one.
  if (!asked || !asked->is_object() || !(*asked)["reply"].is_number_integer() || !(*asked)["index"].is_number_integer())
    return std::unexpected(invalid("a piece of a long answer asked for without its reply and index"));
  long long id = (*asked)["reply"].get<long long>();
  long long index = (*asked)["index"].get<long long>();
  auto it = replies_.find(id);
  if (it == replies_.end()) return std::unexpected(invalid(fmt::format("no long answer {} is waiting", id)));
  const Reply& reply = it->second;
  // Piece 0 went out with the header, so valid requests run from 1 to the count less one. This
  // also keeps the index minus one below from going under zero.
  if (index < 1 || std::size_t(index) >= reply.ends.size())
    return std::unexpected(invalid(fmt::format("the long answer {} has no piece {}", id, index)));
  std::size_t from = reply.ends[std::size_t(index) - 1];
  // The plus sign tells the page that this is a piece and not an error answer.
  std::string out = "+";
  out.append(reply.text, from, reply.ends[std::size_t(index)] - from);
  // Fetching the last piece frees the stored text, so the last one has to be asked for last. Any
  // later request for this id is told that no such answer is waiting. The piece is copied first,
  // because reply refers into the erased entry.
  if (std::size_t(index) + 1 == reply.ends.size()) replies_.erase(it);
  return out;
}

namespace {
// Only a message that holds this can build on a kept text.
constexpr std::string_view kLongMarker = "\"$long\"";

// Whether the text is longer than `units` UTF-16 units, read no further than it takes to tell.
inline bool utf16_units_over(std::string_view text, std::size_t units) {
  // A unit takes one to three bytes.
  if (text.size() <= units) return false;
  // The two size tests settle most lengths without reading the text. For a limit of 10 units, up
  // to 10 bytes can't exceed it and 33 bytes or more must; between those the characters are
  // counted, with a four-byte one as two units.
  if (text.size() / 3 > units) return true;
  std::size_t counted = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80 && (counted += c >= 0xF0 ? 2 : 1) > units) return true;
  return false;
}
}  // namespace

// Walks the arguments and replaces each object whose sole key is "$long" with the text it
// describes. key is the path so far, such as "blocks[2].text", and serves the error messages.
// Returns nothing on success. Containers at the depth limit are not searched further, but a
// "$long" object found at that depth is still replaced.
std::optional<std::string> KeptTexts::put(Json& value, const std::string& key, std::size_t depth) {
  if (value.is_array() && depth < kKeptTextDepth) {
    for (std::size_t i = 0; i < value.size(); ++i)
      if (auto failed = put(value[i], fmt::format("{}[{}]", key, i), depth + 1)) return failed;
    return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  if (value.size() != 1 || !value.contains("$long")) {
    if (depth >= kKeptTextDepth) return std::nullopt;
    for (auto& [name, item] : value.items())
      if (auto failed = put(item, key.empty() ? name : fmt::format("{}.{}", key, name), depth + 1)) return failed;
    return std::nullopt;
  }
  {
    const Json& spec = value["$long"];
    auto wrong = [&](std::string_view what) { return invalid(fmt::format("`{}`: {}", key, what)); };
    if (!spec.is_object() || !spec.contains("slot") || !spec["slot"].is_string() || !spec.contains("as") ||
        !spec["as"].is_number_integer())
      return wrong("a long text needs a slot and an id");
    const auto slot = spec["slot"].get<std::string>();
    // Taken for one text at a time and after the recursive branches above, so a nested call
    // doesn't try to lock a mutex that its caller holds.
    std::lock_guard lock(mutex_);
    std::string text;
    std::size_t units = 0;
    // With "of", the spec holds changes to a text kept earlier; without it, the spec brings the
    // whole text.
    if (spec.contains("of")) {
      // A negative number is refused before the conversion, which would turn it into a huge size.
      auto count = [](const Json& in, const char* name) -> std::optional<std::size_t> {
        if (!in.contains(name) || !in[name].is_number_integer() || in[name].get<long long>() < 0) return std::nullopt;
        return in[name].get<std::size_t>();
      };
      auto length = count(spec, "length");
      if (!spec["of"].is_number_integer() || !length || !spec.contains("changes") || !spec["changes"].is_array())
        return wrong("the changes of a long text need `of`, `changes` and `length`");
      std::vector<Utf16Change> changes;
      for (const Json& change : spec["changes"]) {
        auto at = change.is_object() ? count(change, "at") : std::nullopt;
        auto removed = change.is_object() ? count(change, "removed") : std::nullopt;
        if (!at || !removed || !change.contains("text") || !change["text"].is_string())
          return wrong("each change needs `at`, `removed` and `text`");
        changes.push_back(Utf16Change{*at, *removed, change["text"].get<std::string>()});
      }
      auto found = slots_.find(slot);
      // A slot holds one text, the latest. The id must match it, because the positions in the
      // changes make sense for the text they were made against and no other.
      if (found == slots_.end() || found->second.id != spec["of"].get<long long>())
        return fmt::format("{} (`{}`)", kKeptTextGone, key);
      Kept& base = found->second;
      // keep stores a text without its length in units, so the count is made here at first use and
      // remembered.
      if (!base.units) base.units = utf16_units(base.text);
      // Works on a copy, so changes that don't fit leave the kept text as it was.
      text = base.text;
      units = *base.units;
      if (!splice_utf16(text, units, changes, *length))
        return wrong(fmt::format("{} changes do not fit a text of {} units to leave {}", changes.size(), *base.units, *length));
    } else {
      if (!spec.contains("text") || !spec["text"].is_string()) return wrong("a long text needs a text");
      text = spec["text"].get<std::string>();
      units = utf16_units(text);
    }
    // The result replaces the slot's text under the new id, ready for the next call to build on.
    // It is copied here because the next line moves it into the arguments.
    slots_[slot] = Kept{spec["as"].get<long long>(), text, units, ++uses_};
    value = Json(std::move(text));
  }
  return std::nullopt;
}

std::optional<std::string> KeptTexts::resolve(Json& args) {
  if (auto failed = put(args, "", 0)) return failed;
  std::lock_guard lock(mutex_);
  // Runs once after the whole message is done, so storing one long text can't push out another
  // that the same message still needs. The caller of bound must hold the lock, which put has
  // released by now.
  bound();
  return std::nullopt;
}

// A text that isn't longer than the threshold leaves the slot untouched; a later call that names
// this id is then told that the text is gone.
void KeptTexts::keep(const std::string& slot, long long id, const std::string& text, std::size_t over) {
  // Runs on the main loop: whether the text is longer than `over` is read from its first bytes only.
  if (!utf16_units_over(text, over)) return;
  std::lock_guard lock(mutex_);
  slots_[slot] = Kept{id, text, std::nullopt, ++uses_};
  bound();
}

void KeptTexts::bound() {
  std::size_t total = 0;
  for (const auto& [slot, kept] : slots_) total += kept.text.size();
  // Drops the least recently used texts until the total fits. With a limit of 100 and texts of 60,
  // 50 and 30, oldest first, dropping the 60 leaves 80 and ends the loop. The last remaining text
  // stays even if it is over the limit by itself.
  while (total > kKeptTextBytes && slots_.size() > 1) {
    auto oldest = slots_.begin();
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    total -= oldest->second.text.size();
    slots_.erase(oldest);
  }
}

namespace {
// A reply that keeps a text answer for the calls that build on it, then answers as `inner`.
class KeepingReply : public Reply {
 public:
  KeepingReply(ReplyPtr inner, std::weak_ptr<KeptTexts> kept, std::string slot, long long id, std::size_t over)
      : inner_(std::move(inner)), kept_(std::move(kept)), slot_(std::move(slot)), id_(id), over_(over) {}
  void resolve(Json value) override {
    // The text is kept before the value is moved into the inner reply, so the kept copy exists by
    // the time the page can refer to it. Answers that aren't strings pass straight through.
    if (value.is_string())
      if (auto kept = kept_.lock()) kept->keep(slot_, id_, value.get_ref<const std::string&>(), over_);
    inner_->resolve(std::move(value));
  }
  void reject(Json error) override { inner_->reject(std::move(error)); }

 private:
  ReplyPtr inner_;
  // Weak, so an answer still outstanding after a page change doesn't hold the old page's texts in
  // memory. If the store is gone, the answer is delivered without being kept.
  std::weak_ptr<KeptTexts> kept_;
  std::string slot_;
  long long id_;
  std::size_t over_;
};

// Takes the request to keep the answer out of the call's arguments; the reply that does so, or
// what is wrong with the request.
std::expected<ReplyPtr, std::string> keeping_reply(ChannelMessage& msg, const ReplyPtr& reply, const std::shared_ptr<KeptTexts>& kept) {
  auto found = msg.args.find("$keep");
  if (found == msg.args.end()) return reply;
  // Moved out before the erase below invalidates the iterator. Erasing the entry means the command
  // doesn't see "$keep" among its arguments.
  const Json spec = std::move(*found);
  msg.args.erase(found);
  if (!spec.is_object() || !spec.contains("slot") || !spec["slot"].is_string() || !spec.contains("as") ||
      !spec["as"].is_number_integer() || !spec.contains("over") || !spec["over"].is_number_unsigned())
    return std::unexpected(invalid("`$keep` needs a slot, an id and a length"));
  return std::make_shared<KeepingReply>(reply, kept, spec["slot"].get<std::string>(), spec["as"].get<long long>(),
                                        spec["over"].get<std::size_t>());
}
}  // namespace

void KeptTexts::clear() {
  std::lock_guard lock(mutex_);
  slots_.clear();
}

std::size_t KeptTexts::bytes() const {
  std::lock_guard lock(mutex_);
  std::size_t total = 0;
  for (const auto& [slot, kept] : slots_) total += kept.text.size();
  return total;
}

// Holds the calls in the order they became whole. The call at the front blocks those behind it
// while a worker decodes it, so a short call can't overtake a long one. The worker gets the text
// and the kept store but not the queue, which changes on the main loop. It is shared so that the
// worker's answer can find out whether the channel still exists.
struct InboundChannel::State : std::enable_shared_from_this<InboundChannel::State> {
  struct Entry {
    std::vector<std::string> text;  // the call's text, in the pieces it came in
    std::size_t size = 0;
    CallOrigin origin;
    ReplyPtr reply;
    std::optional<std::expected<ChannelMessage, std::string>> decoded;
    bool worker = false;  // decoded on a worker
  };
  // The call whose pieces are coming.
  struct Assembly {
    long long call = 0;
    // The index the next piece must have; it goes up by one with each piece accepted.
    long long next = 0;
    std::vector<std::string> text;
    std::size_t size = 0;
    CallOrigin origin;
  };

  Route route;
  std::deque<Entry> queue;  // whole calls not yet routed; the first may be decoding
  bool decoding = false;
  std::optional<Assembly> open;

  std::shared_ptr<KeptTexts> kept = std::make_shared<KeptTexts>();

  // The message, with the long texts it builds on put in.
  static std::expected<ChannelMessage, std::string> decode_kept(std::string_view text, KeptTexts& kept) {
    auto msg = decode_channel_message(text);
    // A plain text search spares ordinary messages the walk through their arguments.
    if (!msg || text.find(kLongMarker) == std::string_view::npos) return msg;
    if (auto failed = kept.resolve(msg->args)) return std::unexpected(std::move(*failed));
    return msg;
  }

  static std::expected<ChannelMessage, std::string> decode(std::vector<std::string>& pieces, KeptTexts& kept) {
    try {
      if (pieces.size() == 1) return decode_kept(pieces[0], kept);
      std::size_t size = 0;
      for (auto& p : pieces) size += p.size();
      std::string text;
      text.reserve(size);
      // Swapping each piece for an empty string frees its memory as soon as it has been appended.
      for (auto& p : pieces) text.append(std::exchange(p, {}));
      return decode_kept(text, kept);
    } catch (...) {
      // An exception becomes an ordinary error result, so it doesn't escape on the worker and the
      // call still gets its answer.
      return std::unexpected(answer_for_exception("a command message"));
    }
  }

  // Routes the call, with a reply that keeps its answer when it asks for that.
  void deliver(std::expected<ChannelMessage, std::string> msg, CallOrigin origin, ReplyPtr reply) {
    if (msg) {
      auto keeping = keeping_reply(*msg, reply, kept);
      // A malformed "$keep" request goes through route like a decoding error, so errors reach the
      // page by one path.
      if (!keeping) return route(std::unexpected(std::move(keeping.error())), std::move(origin), std::move(reply));
      reply = std::move(*keeping);
    }
    route(std::move(msg), std::move(origin), std::move(reply));
  }

  // A call that builds on a kept text makes it whole again: megabytes, decoded on a worker too.
  static bool long_to_decode(std::string_view text) {
    return text.size() > kInlineDecodeBytes || text.find(kLongMarker) != std::string_view::npos;
  }

  void take(std::string_view text, CallOrigin origin, ReplyPtr reply) {
    // A short call is decoded on the spot if nothing is waiting. Otherwise it joins the queue, or
    // it would run before calls sent earlier.
    if (queue.empty() && !long_to_decode(text)) {
      std::expected<ChannelMessage, std::string> msg;
      try {
        msg = decode_kept(text, *kept);
      } catch (...) {
        msg = std::unexpected(answer_for_exception("a command message"));
      }
      return deliver(std::move(msg), std::move(origin), reply);
    }
    queue.push_back(Entry{{std::string(text)}, text.size(), std::move(origin), std::move(reply), std::nullopt,
                          long_to_decode(text)});
    pump();
  }

  void add(const MessagePiece& piece, CallOrigin origin, ReplyPtr reply) {
    auto fail = [&](std::string cause) {
      // Forgets the call being assembled, so its remaining pieces fail as well, with the message
      // about a missing piece before them.
      open.reset();
      reply->reject(invalid(fmt::format("{}; the call is dropped", cause)));
    };
    if (piece.index == 0) {
      // Both calls are lost here: the open one is dropped and the new one isn't started.
      if (open) return fail(fmt::format("call {} began before call {} had all its pieces", piece.call, open->call));
      open = Assembly{piece.call, 0, {}, 0, origin};
    } else if (!open || open->call != piece.call || open->next != piece.index) {
      return fail(fmt::format("piece {} of call {} came without the piece before it", piece.index + 1, piece.call));
    }
    // Checked for every piece, so text from one page can't be joined to a call begun by another.
    if (origin.url != open->origin.url || origin.window_label != open->origin.window_label)
      return fail(fmt::format("the pieces of call {} came from different pages", piece.call));
    // Tested before the copy, so the assembled text doesn't grow past the limit.
    if (open->size + piece.text.size() > kMaxMessageBytes)
      return fail(fmt::format("call {} is longer than the limit of {} bytes", piece.call, kMaxMessageBytes));
    // Kept as it came: the main loop copies each piece once and the worker joins them.
    open->text.emplace_back(piece.text);
    open->size += piece.text.size();
    ++open->next;
    // A piece in the middle is acknowledged with null. The reply of the last piece becomes the
    // reply of the whole call.
    if (!piece.last) return reply->resolve(nullptr);
    Assembly whole = std::move(*open);
    open.reset();
    // This picks the thread and nothing more; decode_kept searches the joined text for the marker
    // again.
    const bool worker = whole.size > kInlineDecodeBytes ||
                        std::any_of(whole.text.begin(), whole.text.end(),
                                    [](const std::string& p) { return p.find(kLongMarker) != std::string::npos; });
    queue.push_back(Entry{std::move(whole.text), whole.size, std::move(whole.origin), std::move(reply), std::nullopt, worker});
    pump();
  }

  // Routes calls from the front until the queue is empty or the front one needs a worker. In that
  // case it starts the worker and returns, and the completion on the main loop calls pump again to
  // carry on.
  void pump() {
    while (!queue.empty() && !decoding) {
      Entry& first = queue.front();
      if (!first.decoded && first.worker) {
        decoding = true;
        // A strong reference would keep the state alive after the channel is gone; with a weak
        // one, a late result is simply discarded.
        std::weak_ptr<State> weak = weak_from_this();
        auto text = std::make_shared<std::vector<std::string>>(std::move(first.text));
        // The worker holds the store that was current when it started, so a page change in the
        // meantime doesn't swap it underneath.
        run_async([weak, text, kept = kept] {
          auto decoded = std::make_shared<std::expected<ChannelMessage, std::string>>(decode(*text, *kept));
          text->clear();
          run_on_main([weak, decoded] {
            LoopNote note("long message decoded, routed");
            auto self = weak.lock();
            if (!self) return;
            // The front is still the call that was sent off: new calls go to the back, and pump
            // removes nothing while decoding is set. The flag must be cleared before pump is
            // called, or its loop wouldn't start.
            self->queue.front().decoded = std::move(*decoded);
            self->decoding = false;
            self->pump();
          });
        });
        return;
      }
      Entry entry = std::move(first);
      // Removed from the queue before it is delivered, so routing that leads back into pump
      // doesn't find the same call again.
      queue.pop_front();
      deliver(entry.decoded ? std::move(*entry.decoded) : decode(entry.text, *kept), std::move(entry.origin), entry.reply);
    }
  }
};

InboundChannel::InboundChannel(Route route) : state_(std::make_shared<State>()) { state_->route = std::move(route); }
InboundChannel::~InboundChannel() = default;

void InboundChannel::receive(std::string_view message, CallOrigin origin, ReplyPtr reply) {
  try {
    auto piece = read_message_piece(message);
    if (!piece) return state_->take(message, std::move(origin), std::move(reply));
    if (!*piece) {
      // A malformed piece can't be matched to a call, so the one being assembled is given up.
      state_->open.reset();
      return reply->reject(piece->error());
    }
    state_->add(**piece, std::move(origin), std::move(reply));
  } catch (...) {
    state_->open.reset();
    reply->reject(answer_for_exception("a command message"));
  }
}

void InboundChannel::page_started() {
  state_->open.reset();
  // A new store: an answer the last page asked to keep, coming late, is kept in the old one.
  state_->kept = std::make_shared<KeptTexts>();
}

// Returns true when the handler has deferred its work, which then remains to be run with
// run_deferred_work. False means nothing is left to run: the handler finished without deferring,
// didn't know the command, or threw, and the last two are rejected here.
bool start_program_command(const CommandHandler& handler, Invocation& inv) {
  try {
    if (!handler || !handler(inv)) {
      inv.reject("Command " + inv.name() + " not found");
      return false;
    }
    return inv.deferred();
  } catch (...) {
    inv.reject(answer_for_exception(inv.name()));
    return false;
  }
}

Invocation::Outcome run_deferred_work(const Invocation& inv) {
  try {
    return inv.work()();
  } catch (...) {
    // A failure in the work comes back as an unsuccessful outcome instead of an exception, so the
    // caller has one kind of result to pass on.
    return {false, Json(answer_for_exception(inv.name()))};
  }
}

std::string answer_for_exception(std::string_view command) {
  std::string what;
  try {
    // Throws the current exception again to learn its type, so this function must be called from
    // inside a catch block; with no exception active, the program would terminate.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an unknown exception";
  }
  // The length is passed explicitly because a string_view need not end in a null character.
  std::fprintf(stderr, "proselane: %.*s failed: %s\n", int(command.size()), command.data(), what.c_str());
  return "internal error: " + what;
}

Invocation::Invocation(App& app, std::string name, Json args, bool bytes_payload, CallOrigin origin,
                       ReplyPtr reply)
    : app_(&app),
      name_(std::move(name)),
      args_(std::move(args)),
      bytes_payload_(bytes_payload),
      origin_(std::move(origin)),
      reply_(std::move(reply)) {}

void Invocation::resolve(Json value) { reply_->resolve(std::move(value)); }
void Invocation::reject(Json error) { reply_->reject(std::move(error)); }
// Stores the work without running it. A second call replaces the work of the first.
void Invocation::defer(std::function<Outcome()> work) {
  deferred_ = true;
  work_ = std::move(work);
}

}  // namespace hostkit
