/*
 * Drives the command channel from message text to answer, with fakes in place of the app, the
 * plug-ins and the page. A text is decoded, checked for permission, then either answered at once
 * by the routing or a plug-in, or queued as an Invocation that the test must run itself. Channel
 * is the fixture for routing within one turn; Inbound wraps it and puts the stateful side in
 * front: calls cut into pieces, texts kept under a slot, decoding on a worker. Slots, ids and the
 * order of sends therefore matter within a test, and the GLib main loop must run before a long
 * call arrives. LongReplies is exercised apart, for answers fetched piece by piece.
 */
#include "core/channel_message.h"
#include "core/utf16_offsets.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>
#include <glib.h>

#include "testing/fake_app.h"

namespace hostkit {
namespace {

using plugin_tests::FakeApp;
using plugin_tests::FakeScopes;

// Repeats `open` and `close` `depth` times around `inner`: depth 2 with "[" and "]" gives "[[]]".
// An empty `close` leaves the text unclosed, which one of the nesting cases uses.
std::string nested(std::size_t depth, const std::string& open, const std::string& close, const std::string& inner = "") {
  std::string s;
  for (std::size_t i = 0; i < depth; ++i) s += open;
  s += inner;
  for (std::size_t i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(ChannelMessage, DecodesTheThreeForms) {
  auto plain = decode_channel_message(R"({"cmd":"set_find_enabled"})");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->cmd, "set_find_enabled");
  // A call without `args` decodes to an empty map rather than null, so handlers can look up names
  // without testing for its presence first.
  EXPECT_EQ(plain->args, Json::object());
  EXPECT_FALSE(plain->bytes);

  auto with_args = decode_channel_message(R"({"cmd":"plugin:fs|exists","args":{"path":"/tmp","n":[1,{"a":null}]}})");
  ASSERT_TRUE(with_args) << with_args.error();
  EXPECT_EQ(with_args->args, Json::parse(R"({"path":"/tmp","n":[1,{"a":null}]})"));

  auto bytes = decode_channel_message(R"({"cmd":"generate_pdf","bytes":true})");
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_TRUE(bytes->bytes);
  EXPECT_EQ(bytes->args, Json::object());
}

TEST(ChannelMessage, RefusesWrongTypesAndShapesWithAClearText) {
  // The match is on a part of the text, because the JSON library's own wording may follow; the
  // fixed prefix is checked separately in the loop.
  struct Case {
    std::string text;
    std::string says;  // a part of the error text
  };
  const std::vector<Case> cases = {
      {"", "not valid JSON"},
      {"{\"cmd\":", "not valid JSON"},
      {"{\"cmd\":\"x\",}", "not valid JSON"},
      {"{\"cmd\":\"\xff\"}", "not valid JSON"},
      {"5", "the message is integer `5`, expected a map"},
      {"[\"cmd\"]", "the message is sequence, expected a map"},
      {"null", "the message is null, expected a map"},
      {R"({"cmd":5})", "`cmd` is integer `5`, expected a string"},
      {R"({"cmd":null})", "`cmd` is null, expected a string"},
      {R"({"args":{}})", "the field `cmd` is missing"},
      {R"({"cmd":""})", "`cmd` is empty"},
      {R"({"cmd":"x","args":[1]})", "`args` is sequence, expected a map of named arguments"},
      {R"({"cmd":"x","args":null})", "`args` is null"},
      {R"({"cmd":"x","args":"a"})", "`args` is string \"a\""},
      {R"({"cmd":"read_chapter_bundle","bytes":"yes"})", "`bytes` is string \"yes\", expected a boolean"},
      {R"({"cmd":"x","bytes":1})", "`bytes` is integer `1`, expected a boolean"},
      {R"({"cmd":"x","bytes":true,"args":{}})", "a bytes payload carries no `args`"},
      {R"({"cmd":"x","callback":1})", "unknown field `callback`"},
  };
  for (const auto& c : cases) {
    auto r = decode_channel_message(c.text);
    // An ASSERT, since reading error() of a result that holds a value is undefined.
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(r.error().starts_with("invalid message on the command channel: ")) << r.error();
    EXPECT_NE(r.error().find(c.says), std::string::npos) << c.text << " -> " << r.error();
  }
}

TEST(ChannelMessage, BoundsTheNesting) {
  // 100,000 levels, bare and inside the arguments: refused, not built.
  for (const std::string& text : {nested(100000, "[", "]"),
                                  "{\"cmd\":\"x\",\"args\":{\"a\":" + nested(100000, "[", "]") + "}}",
                                  "{\"cmd\":\"x\",\"args\":" + nested(100000, "{\"a\":", "}", "1") + "}",
                                  nested(100000, "[", "")}) {
    // The last text is never closed, so it is bad JSON as well; expecting the depth error for it
    // shows that the depth is judged before the syntax is complete.
    auto r = decode_channel_message(text);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("nests deeper than 512 levels"), std::string::npos) << r.error();
  }
  // The limit itself is allowed; brackets inside strings are text.
  std::string at_limit = "{\"cmd\":\"x\",\"args\":{\"a\":" + nested(kMaxMessageDepth - 2, "[", "]") + "}}";
  EXPECT_TRUE(decode_channel_message(at_limit));
  std::string one_more = "{\"cmd\":\"x\",\"args\":{\"a\":" + nested(kMaxMessageDepth - 1, "[", "]") + "}}";
  EXPECT_FALSE(decode_channel_message(one_more));
  // 2,000 brackets would break the limit if they were counted. The escaped quote after them must
  // not end the string either: the two braces that follow it still belong to the value.
  std::string in_string = "{\"cmd\":\"x\",\"args\":{\"a\":\"" + std::string(2000, '[') + "\\\"{{\"}}";
  auto r = decode_channel_message(in_string);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->args["a"], std::string(2000, '[') + "\"{{");
}

TEST(ChannelMessage, RefusesOversizedText) {
  // Untouched anonymous memory: the size alone must refuse it, before any byte is read.
  std::size_t size = kMaxMessageBytes + 1;
  // MAP_NORESERVE asks for no swap to be set aside, and pages that are not touched take no memory,
  // so a text over the limit costs almost nothing here. The mapping is read as zero bytes if it is
  // read at all.
  void* mem = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  // The result is inspected after the mapping is gone, so the error has to own its text and not
  // point into the message.
  auto r = decode_channel_message(std::string_view(static_cast<const char*>(mem), size));
  ::munmap(mem, size);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("more than the limit"), std::string::npos) << r.error();
}

// Remembers the latest answer and counts them. The count is what proves a call was answered
// exactly once: a second answer would overwrite `ok` and `value`, but leave `count` at 2. A count
// of 0 means that the call is still waiting.
struct Recorded : Reply {
  int count = 0;
  bool ok = false;
  Json value;
  void resolve(Json v) override { ++count, ok = true, value = std::move(v); }
  void reject(Json e) override { ++count, ok = false, value = std::move(e); }
};

// Throws from handle() without touching the reply, so an answer that a test sees for it must come
// from the routing's own guard.
class ThrowingPlugin : public Plugin {
 public:
  std::string name() const override { return "boom"; }
  void handle(PluginCall call) override {
    // The fixture's calls to this command carry no `args`, so at() throws the JSON library's
    // exception; other commands throw a plain runtime_error. The two take different exception
    // types through the guard.
    if (call.command == "type") (void)call.args.at("missing").get<std::string>();
    throw std::runtime_error("broken invariant");
  }
};

// Answers with the name of the command it was given. That tells a command passed on to the module
// from `listen` and `unlisten`, which the routing settles itself with other values.
class EchoPlugin : public Plugin {
 public:
  std::string name() const override { return "event"; }
  void handle(PluginCall call) override { call.reply->resolve(call.command); }
};

// Holds what the routing works on. `queued` is declared after `app`, so the invocations, which are
// built on the app, are destroyed before it.
struct Channel {
  FakeApp app;
  ThrowingPlugin boom;
  EchoPlugin event;
  std::multimap<std::string, long long> listened;
  std::vector<std::unique_ptr<Invocation>> queued;
  // Lets each command through with fake scopes, so that tests which are not about permissions get
  // past the check.
  PermissionCheck grant_all = [](const std::string&, const CallOrigin&)
      -> std::expected<std::shared_ptr<const CallScopes>, std::string> { return std::make_shared<FakeScopes>(); };

  Channel() {
    // The app holds plain pointers to members of this same object, so a Channel has to stay where
    // it was built.
    app.plugins["boom"] = &boom;
    app.plugins["event"] = &event;
  }
  // A null `check` means grant_all, while a pointer to an empty PermissionCheck is passed on as it
  // is and leads to a refusal. Routing runs to its end in this call: the reply is answered on
  // return unless the command was queued.
  std::shared_ptr<Recorded> send(const std::string& text, const PermissionCheck* check = nullptr) {
    auto reply = std::make_shared<Recorded>();
    ChannelTargets to{app, check ? *check : grant_all, listened,
                      [this](std::unique_ptr<Invocation> inv) { queued.push_back(std::move(inv)); }};
    route_message(to, text, CallOrigin{"main", "main", true, ""}, reply);
    return reply;
  }
};

TEST(ChannelRouting, EventListenersAreReadStrictly) {
  Channel ch;
  struct Case {
    std::string text;
    std::string error;
  };
  // The number 18446744073709551615 is 2^64 - 1, valid as an unsigned JSON integer but above the
  // i64 maximum of 9223372036854775807, so it must be refused rather than wrap to -1.
  const std::vector<Case> cases = {
      {R"({"cmd":"plugin:event|listen","args":{"event":5,"handler":1}})",
       "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
      {R"({"cmd":"plugin:event|listen","args":{"handler":1}})",
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {R"({"cmd":"plugin:event|listen","args":{"event":"","handler":1}})",
       "invalid args `event` for command `listen`: the event name must not be empty"},
      {R"({"cmd":"plugin:event|listen","args":{"event":"a","handler":"1"}})",
       "invalid args `handler` for command `listen`: invalid type: string \"1\", expected an integer"},
      {R"({"cmd":"plugin:event|listen","args":{"event":"a","handler":1.5}})",
       "invalid args `handler` for command `listen`: invalid type: floating point `1.5`, expected an integer"},
      {R"({"cmd":"plugin:event|listen","args":{"event":"a","handler":18446744073709551615}})",
       "invalid args `handler` for command `listen`: invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"cmd":"plugin:event|unlisten","args":{"event":"x","eventId":"y"}})",
       "invalid args `eventId` for command `unlisten`: invalid type: string \"y\", expected an integer"},
      {R"({"cmd":"plugin:event|unlisten","args":{"event":null,"eventId":1}})",
       "invalid args `event` for command `unlisten`: invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = ch.send(c.text);
    EXPECT_EQ(r->count, 1) << c.text;
    EXPECT_FALSE(r->ok) << c.text;
    EXPECT_EQ(r->value, c.error) << c.text;
  }
  // Arguments are checked before the listener is recorded: a refused `listen` must leave no entry
  // behind.
  EXPECT_TRUE(ch.listened.empty());

  // The answer to `listen` is the handler's number, 7, and the same number goes back as `eventId`
  // to remove the entry. `listened` is a multimap, so one event name can have several listeners.
  auto ok = ch.send(R"({"cmd":"plugin:event|listen","args":{"event":"a","handler":7}})");
  EXPECT_TRUE(ok->ok);
  EXPECT_EQ(ok->value, 7);
  EXPECT_EQ(ch.listened.count("a"), 1u);
  auto gone = ch.send(R"({"cmd":"plugin:event|unlisten","args":{"event":"a","eventId":7}})");
  EXPECT_TRUE(gone->ok);
  EXPECT_TRUE(ch.listened.empty());
  // Other event commands reach the module.
  auto emit = ch.send(R"({"cmd":"plugin:event|emit","args":{}})");
  EXPECT_EQ(emit->value, "emit");
}

TEST(ChannelRouting, EveryMessageGetsOneAnswerAndNothingEscapes) {
  Channel ch;
  // Left empty on purpose: without a check the routing must refuse the call, not let it through.
  // Reaching the plug-in would show as "internal error: broken invariant" instead.
  PermissionCheck none;
  PermissionCheck throwing = [](const std::string&, const CallOrigin&)
      -> std::expected<std::shared_ptr<const CallScopes>, std::string> { throw std::logic_error("bad table"); };
  struct Case {
    std::string text;
    const PermissionCheck* check;
    std::string error;
  };
  // An empty `error` means that the wording is not compared, as it comes from the JSON library or
  // belongs to the nesting test; the single refusal is still required.
  const std::vector<Case> cases = {
      {R"({"cmd":"plugin:boom|x"})", nullptr, "internal error: broken invariant"},
      {R"({"cmd":"plugin:boom|type"})", nullptr, ""},
      {R"({"cmd":"plugin:nothing|x"})", nullptr, "plugin nothing not found"},
      {R"({"cmd":"plugin:boom|x"})", &none, "Command plugin:boom|x not allowed by ACL"},
      {R"({"cmd":"plugin:boom|x"})", &throwing, "internal error: bad table"},
      {nested(100000, "[", "]"), nullptr, ""},
      {"{\"cmd\":\"plugin:boom|x\",\"args\":{\"a\":" + nested(100000, "[", "]") + "}}", nullptr, ""},
  };
  for (const auto& c : cases) {
    auto r = ch.send(c.text, c.check);
    // The failure text is cut to 80 characters because two of the cases are over 200,000 bytes
    // long.
    EXPECT_EQ(r->count, 1) << c.text.substr(0, 80);
    EXPECT_FALSE(r->ok) << c.text.substr(0, 80);
    if (!c.error.empty()) {
      EXPECT_EQ(r->value, c.error) << c.text.substr(0, 80);
    }
  }
  EXPECT_TRUE(ch.queued.empty());
}

TEST(ChannelRouting, ProgramCommandsAreQueuedAndGuarded) {
  Channel ch;
  auto r = ch.send(R"({"cmd":"read_chapter_bundle","args":{"projectPath":"/p"}})");
  // Queuing is not answering: the reply stays open and travels with the invocation until a handler
  // settles it.
  EXPECT_EQ(r->count, 0);
  ASSERT_EQ(ch.queued.size(), 1u);
  Invocation& inv = *ch.queued[0];
  EXPECT_EQ(inv.name(), "read_chapter_bundle");
  EXPECT_EQ(inv.args(), Json::parse(R"({"projectPath":"/p"})"));

  // The handler throws before it answers, so start_program_command must turn the exception into a
  // rejection on the reply `r` that was given to send() above, and return false.
  CommandHandler throws = [](Invocation&) -> bool { throw std::out_of_range("at"); };
  EXPECT_FALSE(start_program_command(throws, inv));
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->value, "internal error: at");

  auto unknown = std::make_shared<Recorded>();
  // Built directly rather than through the routing, with a reply of its own. An empty
  // CommandHandler stands for a name without a handler: it must end in a rejection and not in a
  // call of an empty function.
  Invocation other(ch.app, "nope", Json::object(), false, {}, unknown);
  EXPECT_FALSE(start_program_command(CommandHandler{}, other));
  EXPECT_EQ(unknown->value, "Command nope not found");

  auto deferred = std::make_shared<Recorded>();
  Invocation later(ch.app, "slow", Json::object(), false, {}, deferred);
  CommandHandler defers = [](Invocation& i) {
    // An int is no std::exception, so this reaches the guard's last resort, which has no what() to
    // quote and answers with a fixed text.
    i.defer([]() -> Invocation::Outcome { throw 42; });
    return true;
  };
  // Starting a handler that defers leaves the reply alone. The failure shows up in the Outcome
  // returned by run_deferred_work, and the exception must not leave that function.
  ASSERT_TRUE(start_program_command(defers, later));
  EXPECT_EQ(deferred->count, 0);
  auto out = run_deferred_work(later);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.value, "internal error: an unknown exception");
}

// The page's side of a long call: its text cut into pieces of `size` bytes.
std::vector<std::string> pieces_of(const std::string& text, std::size_t size, long long call) {
  std::vector<std::string> out;
  // The second half of the condition makes an empty text yield one piece, marked as last, instead
  // of none. For 64 bytes cut at 20 the pieces start at 0, 20, 40 and 60, and the one at 60 is
  // last because 60 + 20 >= 64.
  for (std::size_t at = 0, index = 0; at < text.size() || out.empty(); at += size, ++index) {
    bool last = at + size >= text.size();
    out.push_back(fmt::format("piece {{\"call\":{},\"index\":{},\"last\":{}}}\n", call, index, last) +
                  text.substr(at, size));
  }
  return out;
}

// A page's inbound channel over the fixture's routing; answers and routed calls recorded.
struct Inbound {
  Channel ch;
  // Read anew for each call by the callback below, so a test can replace it after construction.
  PermissionCheck check = ch.grant_all;
  std::vector<std::string> routed;  // the names routed, in order
  // Runs once a call is complete and decoded, or has failed. Failed messages are routed too, so
  // that they get their error answer, but leave no name in `routed`.
  InboundChannel inbound{[this](std::expected<ChannelMessage, std::string> msg, CallOrigin origin, ReplyPtr reply) {
    if (msg) routed.push_back(msg->cmd);
    ChannelTargets to{ch.app, check, ch.listened,
                      [this](std::unique_ptr<Invocation> inv) { ch.queued.push_back(std::move(inv)); }};
    route_decoded(to, std::move(msg), std::move(origin), std::move(reply));
  }};
  // The reply may still be open on return, as a long call is finished later from the main loop.
  std::shared_ptr<Recorded> send(const std::string& text, std::string url = "") {
    auto reply = std::make_shared<Recorded>();
    inbound.receive(text, CallOrigin{"main", "main", true, std::move(url)}, reply);
    return reply;
  }
  // Sends `text` and runs the main loop until its answer has come.
  std::shared_ptr<Recorded> answer(const std::string& text) {
    // For calls that end in an answer. A program command that gets through is merely queued here
    // and is not answered until a test resolves it, so waiting for it this way would not end.
    auto reply = send(text);
    answered(reply);
    return reply;
  }
  // Runs the main loop until `reply` has its answer.
  void answered(const std::shared_ptr<Recorded>& reply) {
    while (reply->count == 0) g_main_context_iteration(nullptr, TRUE);
  }
  // Runs the main loop until `n` calls have been routed (a long text is decoded on a worker).
  void settle(std::size_t n) {
    while (routed.size() < n) g_main_context_iteration(nullptr, TRUE);
  }
};

// Builds a call whose contents hold at least `bytes` bytes of JSON source. The line mixes
// characters of two, three and four bytes with JSON escapes, so that cuts at arbitrary sizes are
// likely to land inside both.
std::string long_call(const std::string& cmd, std::size_t bytes) {
  std::string body;
  for (std::size_t i = 0; body.size() < bytes; ++i) body += "Ein Fluß, “quoted” \\\"escaped\\\" — 😀 line\\n";
  return "{\"cmd\":\"" + cmd + "\",\"args\":{\"path\":\"/p/scene.md\",\"contents\":\"" + body + "\",\"n\":[1,2]}}";
}

TEST(ChannelPieces, PiecesJoinedAreTheWholeCall) {
  std::string text = long_call("journal_write", 3 * kInlineDecodeBytes);
  auto whole = decode_channel_message(text);
  ASSERT_TRUE(whole) << whole.error();
  // Cut anywhere, even inside a UTF-8 sequence or an escape: the program joins bytes, not characters.
  for (std::size_t size : {std::size_t(1) << 18, std::size_t(100003), text.size(), text.size() + 5}) {
    Inbound in;
    auto pieces = pieces_of(text, size, 7);
    std::vector<std::shared_ptr<Recorded>> replies;
    for (auto& p : pieces) replies.push_back(in.send(p));
    in.settle(1);
    // Pieces before the last are acknowledged with null as they arrive. Writing i + 1 < size()
    // rather than i < size() - 1 avoids wrapping below zero when there are no replies.
    for (std::size_t i = 0; i + 1 < replies.size(); ++i) {
      EXPECT_TRUE(replies[i]->ok) << i;
      EXPECT_EQ(replies[i]->value, nullptr);
    }
    ASSERT_EQ(in.ch.queued.size(), 1u) << size;
    EXPECT_EQ(in.ch.queued[0]->name(), "journal_write");
    EXPECT_EQ(in.ch.queued[0]->args(), whole->args);
    EXPECT_EQ(replies.back()->count, 0);  // the command's own answer, when it runs
  }
}

// A call that carries a long text kept for the next call, or a change of the text kept.
std::string kept_call(const std::string& cmd, const Json& spec) {
  return Json{{"cmd", cmd}, {"args", {{"path", "/p/scene.md"}, {"contents", {{"$long", spec}}}}}}.dump();
}

TEST(ChannelKeptTexts, AChangeOfTheTextKeptIsTheWholeTextToTheCommand) {
  Inbound in;
  std::string text;
  for (std::size_t i = 0; text.size() < 3 * kInlineDecodeBytes; ++i) text += "Ein Fluß, “quoted” — 😀 line\n";
  // Positions and lengths on the channel are counted in UTF-16 units, while the program holds
  // UTF-8 bytes. One line of this text is 29 units but 38 bytes.
  const std::size_t units = hostkit::utf16_units(text);
  // The first call sends it whole, in pieces as any long call.
  for (auto& p : pieces_of(kept_call("write_kept", {{"slot", "write /p"}, {"as", 1}, {"text", text}}), 100003, 1)) in.send(p);
  in.settle(1);
  ASSERT_EQ(in.ch.queued.size(), 1u);
  EXPECT_EQ(in.ch.queued[0]->args()["contents"], text);
  EXPECT_EQ(in.ch.queued[0]->args()["path"], "/p/scene.md");
  // A letter typed into the first line (at UTF-16 unit 25), then three units taken from its start.
  in.send(kept_call("write_kept", {{"slot", "write /p"}, {"as", 2}, {"of", 1}, {"changes", Json::array({Json{{"at", 25}, {"removed", 0}, {"text", "q"}}})}, {"length", units + 1}}));
  in.settle(2);
  std::string expected = text;
  // Unit 25 lies after the `l` of `line`. The five multi-byte characters before it add nine bytes
  // to the count, so byte_after gives byte 34.
  expected.insert(hostkit::byte_after(text, 0, 25), "q");
  EXPECT_EQ(in.ch.queued[1]->args()["contents"], expected);
  in.send(kept_call("write_kept", {{"slot", "write /p"}, {"as", 3}, {"of", 2}, {"changes", Json::array({Json{{"at", 0}, {"removed", 3}, {"text", ""}}})}, {"length", units - 2}}));
  in.settle(3);
  EXPECT_EQ(in.ch.queued[2]->args()["contents"], expected.substr(3));

  // Two changes far apart, in the order of the text.
  auto two = in.send(kept_call("write_kept", {{"slot", "write /p"}, {"as", 7}, {"of", 3}, {"changes", Json::array({Json{{"at", 0}, {"removed", 1}, {"text", "X"}}, Json{{"at", 601}, {"removed", 0}, {"text", "YY"}}})}, {"length", units}}));
  ASSERT_EQ(two->count, 0) << two->value.dump();
  // Short as it is, it makes a long text whole: decoded on a worker, not in this turn.
  EXPECT_EQ(in.routed.size(), 3u);
  in.settle(4);
  std::string both = expected.substr(3);
  // The later place is edited first, so that the offset found for it does not depend on the edit
  // at the start.
  both.insert(hostkit::byte_after(both, 0, 601), "YY");
  both.replace(0, 1, "X");
  EXPECT_EQ(in.ch.queued[3]->args()["contents"], both);
  // Out of order, they are refused.
  EXPECT_FALSE(in.answer(kept_call("write_kept", {{"slot", "write /p"}, {"as", 8}, {"of", 7}, {"changes", Json::array({Json{{"at", 600}, {"removed", 0}, {"text", "Z"}}, Json{{"at", 0}, {"removed", 0}, {"text", "Z"}}})}, {"length", units + 2}}))->ok);
  // Inside a list of maps, as the write of several files sends them.
  in.send(Json{{"cmd", "write_kept"}, {"args", {{"before", Json::array({Json{{"path", "/p/a.md"}, {"contents", {{"$long", {{"slot", "write /a"}, {"as", 9}, {"text", "short"}}}}}}})}}}}.dump());
  in.settle(5);
  EXPECT_EQ(in.ch.queued[4]->args()["before"][0]["contents"], "short");
  // A change of a text no longer kept, of another slot, inside a pictograph or of the wrong length is refused.
  for (const Json& bad : {Json{{"slot", "write /p"}, {"as", 4}, {"of", 2}, {"changes", Json::array({Json{{"at", 0}, {"removed", 0}, {"text", "x"}}})}, {"length", units - 1}},
                          Json{{"slot", "write /q"}, {"as", 4}, {"of", 7}, {"changes", Json::array({Json{{"at", 0}, {"removed", 0}, {"text", "x"}}})}, {"length", units + 1}},
                          Json{{"slot", "write /p"}, {"as", 4}, {"of", 7}, {"changes", Json::array({Json{{"at", 19}, {"removed", 1}, {"text", ""}}})}, {"length", units - 1}},
                          Json{{"slot", "write /p"}, {"as", 4}, {"of", 7}, {"changes", Json::array({Json{{"at", 0}, {"removed", 0}, {"text", "x"}}})}, {"length", units}}}) {
    auto reply = in.send(kept_call("write_kept", bad));
    in.answered(reply);
    ASSERT_EQ(reply->count, 1) << bad.dump();
    EXPECT_FALSE(reply->ok);
  }
  // A base that is no longer kept is told apart from other refusals by the start of its error
  // text, kKeptTextGone.
  EXPECT_TRUE(in.answer(kept_call("write_kept", {{"slot", "write /p"}, {"as", 4}, {"of", 2}, {"changes", Json::array({Json{{"at", 0}, {"removed", 0}, {"text", "x"}}})}, {"length", units - 1}}))
                  ->value.get<std::string>()
                  .starts_with(kKeptTextGone));
  // The kept text is unchanged by the refusals; a new page keeps nothing of the last.
  in.send(kept_call("write_kept", {{"slot", "write /p"}, {"as", 5}, {"of", 7}, {"changes", Json::array({Json{{"at", 0}, {"removed", 0}, {"text", "A"}}})}, {"length", units + 1}}));
  in.settle(6);
  EXPECT_EQ(in.ch.queued[5]->args()["contents"], "A" + both);
  in.inbound.page_started();
  EXPECT_TRUE(in.answer(kept_call("write_kept", {{"slot", "write /p"}, {"as", 6}, {"of", 5}, {"changes", Json::array({Json{{"at", 0}, {"removed", 0}, {"text", "B"}}})}, {"length", units}}))
                  ->value.get<std::string>()
                  .starts_with(kKeptTextGone));
}

// A read that asks for its answer to be kept, as the page reads a scene file it will write.
std::string keeping_read(const std::string& slot, long long id, std::size_t over) {
  return Json{{"cmd", "read_kept"}, {"args", {{"path", "/p/scene.md"}, {"$keep", {{"slot", slot}, {"as", id}, {"over", over}}}}}}.dump();
}

// A change of the text kept as `of`: one letter put at `at`.
std::string letter_at(long long as, long long of, std::size_t at, std::size_t length) {
  return kept_call("write_kept", {{"slot", "write /p"}, {"as", as}, {"of", of}, {"changes", Json::array({Json{{"at", at}, {"removed", 0}, {"text", "q"}}})}, {"length", length}});
}

TEST(ChannelKeptTexts, AnAnswerAskedToBeKeptIsTheTextAWriteBuildsOn) {
  Inbound in;
  std::string text;
  for (std::size_t i = 0; text.size() < 3 * kInlineDecodeBytes; ++i) text += "Ein Fluß, “quoted” — 😀 line\n";
  const std::size_t units = hostkit::utf16_units(text);
  auto read = in.send(keeping_read("write /p", 1, 1000));
  in.settle(1);
  ASSERT_EQ(in.ch.queued.size(), 1u);
  // The command sees its own arguments only.
  EXPECT_EQ(in.ch.queued[0]->args(), (Json{{"path", "/p/scene.md"}}));
  // The test plays the command here. Resolving the invocation both answers the page and stores the
  // text, so the value must reach the page unchanged.
  in.ch.queued[0]->resolve(Json(text));
  EXPECT_EQ(read->value, text);
  // The first write of the file sends one letter: the program puts it into the text it read.
  in.send(letter_at(2, 1, 25, units + 1));
  in.settle(2);
  std::string expected = text;
  expected.insert(hostkit::byte_after(text, 0, 25), "q");
  EXPECT_EQ(in.ch.queued[1]->args()["contents"], expected);

  // Not kept: an answer no longer than asked, a refusal, an answer that is no text.
  const std::vector<std::function<void(Invocation&)>> answers{
      [&](Invocation& inv) { inv.resolve(Json(text.substr(0, 999))); },
      [](Invocation& inv) { inv.reject(Json("No such file")); },
      [&](Invocation& inv) { inv.resolve(Json{{"text", text}}); },
  };
  // Each round has its own slot and id, so nothing kept earlier can answer for it. The first
  // answer is 999 bytes: 26 lines of 38 bytes and 11 more, which is 764 units and so under the
  // 1000 asked for.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const long long id = 10 + static_cast<long long>(i);
    in.send(keeping_read(fmt::format("write /r{}", i), id, 1000));
    // A short call is routed within send() when nothing long is waiting, so the read is already
    // the newest entry in the queue.
    answers[i](*in.ch.queued.back());
    auto change = in.answer(kept_call("write_kept", {{"slot", fmt::format("write /r{}", i)}, {"as", id + 100}, {"of", id}, {"changes", Json::array()}, {"length", 999}}));
    EXPECT_TRUE(change->value.is_string() && change->value.get<std::string>().starts_with(kKeptTextGone)) << i << change->value.dump();
  }

  // An answer the last page asked to keep, coming after a new page started, keeps nothing for it.
  in.send(keeping_read("write /p", 3, 1000));
  // The reference stays good while the queue grows, because the vector holds pointers and the
  // invocation itself does not move.
  Invocation& late = *in.ch.queued.back();
  in.inbound.page_started();
  const std::size_t routed = in.routed.size();
  // The new page uses the same slot and the same id, 3, as the read still open from the old page.
  // If the late answer were stored by slot and id alone, it would replace this text.
  in.send(kept_call("write_kept", {{"slot", "write /p"}, {"as", 3}, {"text", expected}}));
  in.settle(routed + 1);
  late.resolve(Json(text));
  // The base has units + 1 units, the earlier letter included, so one more makes units + 2.
  // Getting "q" in front of `expected` proves that the late answer was not taken as the base.
  in.send(letter_at(4, 3, 0, units + 2));
  in.settle(routed + 2);
  EXPECT_EQ(in.ch.queued.back()->args()["contents"], "q" + expected);

  // A request to keep that does not say what is refused, and the command does not run.
  const std::size_t before = in.ch.queued.size();
  // In turn: no map at all, `over` missing, a slot that is no string, and a negative length.
  for (const Json& bad : {Json("write /p"), Json{{"slot", "write /p"}, {"as", 5}}, Json{{"slot", 5}, {"as", 5}, {"over", 1}}, Json{{"slot", "write /p"}, {"as", 5}, {"over", -1}}}) {
    auto reply = in.answer(Json{{"cmd", "read_kept"}, {"args", {{"path", "/p/scene.md"}, {"$keep", bad}}}}.dump());
    EXPECT_FALSE(reply->ok) << bad.dump();
  }
  EXPECT_EQ(in.ch.queued.size(), before);
}

// Whether an answer is longer than asked is told in UTF-16 units, wherever the bytes leave the count.
TEST(ChannelKeptTexts, AnAnswerIsKeptByItsLengthInUnits) {
  struct Case {
    std::string text;
    std::size_t over;
    bool kept;
  };
  const std::string wide = "\xF0\x9F\x98\x80";  // two units in four bytes
  const std::string narrow = "\xE2\x80\x94";     // one unit in three bytes
  std::string mixed;
  for (int i = 0; i < 300; ++i) mixed += i % 3 == 0 ? wide : i % 3 == 1 ? narrow : "a";
  const std::size_t units = hostkit::utf16_units(mixed);
  // A UTF-16 unit takes one to three bytes of UTF-8, so bytes up to `over` rule an answer out and
  // bytes above three times `over` settle that it is longer; between them the units must be
  // counted. `mixed` has 400 units in 800 bytes: over 400 it must be counted, over 800 the bytes
  // suffice. The other long text has 903 bytes, above 3 * 300. An equal length is not longer, so
  // an empty answer is not kept at 0.
  const std::vector<Case> cases{
      {mixed, units, false},      {mixed, units - 1, true},         {mixed, mixed.size(), false},
      {std::string(900, 'a') + narrow, 300, true}, {narrow + narrow, 1, true}, {narrow + narrow, 2, false},
      {wide, 1, true},            {wide, 2, false},                 {"", 0, false},
  };
  Inbound in;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const long long id = 20 + static_cast<long long>(i);
    const std::string slot = fmt::format("write /u{}", i);
    const std::size_t asked = in.routed.size();
    in.send(keeping_read(slot, id, c.over));
    in.settle(asked + 1);
    in.ch.queued.back()->resolve(Json(c.text));
    const std::size_t length = hostkit::utf16_units(c.text);
    // The outcome differs by case: a kept text lets the change be routed but leaves it unanswered
    // in the queue, and a text not kept gives a refusal that is not routed. The loop below
    // therefore ends on whichever comes first.
    const std::size_t routed = in.routed.size();
    // Putting the letter at the very end needs the exact length in units, so a kept text that was
    // cut short would be refused.
    auto change = in.send(kept_call("write_kept", {{"slot", slot}, {"as", id + 100}, {"of", id}, {"changes", Json::array({Json{{"at", length}, {"removed", 0}, {"text", "q"}}})}, {"length", length + 1}}));
    while (change->count == 0 && in.routed.size() == routed) g_main_context_iteration(nullptr, TRUE);
    if (c.kept) {
      ASSERT_EQ(change->count, 0) << i << change->value.dump();
      EXPECT_EQ(in.ch.queued.back()->args()["contents"], c.text + "q") << i;
    } else {
      EXPECT_TRUE(change->value.is_string() && change->value.get<std::string>().starts_with(kKeptTextGone)) << i << change->value.dump();
    }
  }
}

TEST(ChannelPieces, TheChecksApplyToTheJoinedCall) {
  Inbound in;
  // An empty check refuses, and it is applied to the joined call. With half of kInlineDecodeBytes
  // as its body, the call is decoded within send(), so the answer is there without running the
  // main loop.
  in.check = PermissionCheck{};
  auto pieces = pieces_of(long_call("plugin:boom|x", kInlineDecodeBytes / 2), 1000, 1);
  std::shared_ptr<Recorded> last;
  for (auto& p : pieces) last = in.send(p);
  ASSERT_EQ(last->count, 1);
  EXPECT_EQ(last->value, "Command plugin:boom|x not allowed by ACL");
  // Field checks too: a joined text that is no message is refused as a whole one is.
  Inbound fields;
  // Pieces of 8 bytes cut through the field names, so the unknown field can be found only in the
  // joined text.
  auto bad = pieces_of(R"({"cmd":"x","args":{},"callback":1})", 8, 2);
  for (auto& p : bad) last = fields.send(p);
  EXPECT_EQ(last->value, "invalid message on the command channel: unknown field `callback`");
  EXPECT_TRUE(fields.ch.queued.empty());
}

TEST(ChannelPieces, ALaterCallNeverOvertakesALongOne) {
  Inbound in;
  std::string big = long_call("first_write", 8 * kInlineDecodeBytes);
  for (auto& p : pieces_of(big, 1 << 18, 3)) in.send(p);
  // Sent while the long call is decoded on a worker: a small program command and a plug-in call.
  in.send(R"({"cmd":"second_write","args":{}})");
  auto plugin = in.send(R"({"cmd":"plugin:event|emit","args":{}})");
  in.send(big);  // a long call sent whole waits its turn too
  in.send(R"({"cmd":"third_write","args":{}})");
  // Five calls must be routed: two long ones, two small program commands and the plug-in call. The
  // order is compared afterwards, as the count alone would not show an overtaking.
  in.settle(5);
  EXPECT_EQ(in.routed, (std::vector<std::string>{"first_write", "second_write", "plugin:event|emit", "first_write",
                                                 "third_write"}));
  // The plug-in call is answered directly and does not enter the queue, which leaves four entries
  // for five routed names.
  ASSERT_EQ(in.ch.queued.size(), 4u);
  EXPECT_EQ(in.ch.queued[1]->name(), "second_write");
  EXPECT_EQ(plugin->value, "emit");
}

TEST(ChannelPieces, AMissingOrMalformedPieceIsAnErrorAndNothingRuns) {
  const std::string text = R"({"cmd":"write_scene","args":{"contents":"0123456789abcdefghij"}})";
  // The text is 64 bytes, so the pieces hold 20, 20, 20 and 4. Error texts number pieces from one
  // while headers number them from zero: good[2] is reported as piece 3.
  auto good = pieces_of(text, 20, 5);
  ASSERT_EQ(good.size(), 4u);
  auto header = [](const std::string& h) { return "piece " + h + "\n" + "text"; };
  struct Case {
    std::vector<std::string> sent;
    std::string says;
  };
  // A lost piece, a missing start, a repeat and a second call in between all break the run of
  // indexes, and the call is dropped rather than repaired. The remaining cases have a faulty
  // header.
  const std::vector<Case> cases = {
      {{good[0], good[2], good[3]}, "piece 3 of call 5 came without the piece before it; the call is dropped"},
      {{good[1], good[2], good[3]}, "piece 2 of call 5 came without the piece before it"},
      {{good[0], good[1], good[1], good[3]}, "piece 2 of call 5 came without the piece before it"},
      {{good[0], pieces_of(text, 20, 6)[0], good[1], good[2], good[3]}, "call 6 began before call 5 had all its pieces"},
      {{good[0], pieces_of(text, 20, 6)[1]}, "piece 2 of call 6 came without the piece before it"},
      {{good[0], header(R"({"call":5,"index":1)"), good[2], good[3]}, "a piece of a long call has a header that is not valid JSON"},
      {{good[0], "piece {\"call\":5,\"index\":1,\"last\":false}", good[2], good[3]}, "has no end to its header"},
      {{header(R"({"call":5,"index":-1,"last":true})")}, "has `index` integer `-1`, expected a whole number"},
      {{header(R"({"call":"5","index":0,"last":true})")}, "has `call` string \"5\", expected a whole number"},
      {{header(R"({"call":5,"index":0,"last":1})")}, "has `last` integer `1`, expected a boolean"},
      {{header(R"({"call":5,"index":0})")}, "needs `call`, `index` and `last` in its header"},
      {{header(R"({"call":5,"index":0,"last":true,"more":1})")}, "has an unknown field `more`"},
      {{header(R"([5,0,true])")}, "has a header that is not a map"},
  };
  for (const auto& c : cases) {
    Inbound in;
    std::vector<std::shared_ptr<Recorded>> replies;
    for (auto& m : c.sent) replies.push_back(in.send(m));
    // Takes the first refusal, because pieces sent after a dropped call can be refused as well,
    // with a text of their own.
    auto refused = std::find_if(replies.begin(), replies.end(), [](auto& r) { return r->count == 1 && !r->ok; });
    ASSERT_NE(refused, replies.end()) << c.says;
    EXPECT_TRUE((*refused)->value.get<std::string>().starts_with("invalid message on the command channel: "));
    EXPECT_NE((*refused)->value.get<std::string>().find(c.says), std::string::npos) << (*refused)->value;
    EXPECT_TRUE(in.ch.queued.empty()) << c.says;  // never a call of part of its text
    // The channel goes on: the next call whole arrives.
    for (auto& p : pieces_of(text, 20, 9)) in.send(p);
    // A dropped call must leave no state behind that spoils the next. This one is short, so it is
    // queued by the time send() returns.
    ASSERT_EQ(in.ch.queued.size(), 1u) << c.says;
    EXPECT_EQ(in.ch.queued[0]->args()["contents"], "0123456789abcdefghij");
  }
}

TEST(ChannelPieces, ANewPageDropsThePiecesOfTheOldOneAndEachPieceKeepsItsPage) {
  const std::string text = R"({"cmd":"write_scene","args":{"contents":"0123456789abcdefghij"}})";
  auto good = pieces_of(text, 20, 1);
  Inbound in;
  in.send(good[0]);
  in.send(good[1]);
  // Forgets the two pieces received so far. Without it, the next piece would fit index 2 and
  // complete the old page's call inside the new page.
  in.inbound.page_started();
  auto after = in.send(good[2]);
  EXPECT_FALSE(after->ok);
  EXPECT_NE(after->value.get<std::string>().find("piece 3 of call 1 came without the piece before it"), std::string::npos);
  in.send(good[3]);
  EXPECT_TRUE(in.ch.queued.empty());

  // The pieces agree in call and index here and differ in the page's URL alone. The mismatch ends
  // the whole call, so the later pieces from the first page do not complete it.
  Inbound pages;
  pages.send(good[0], "proselane://localhost/index.html");
  auto other = pages.send(good[1], "https://elsewhere.example/");
  EXPECT_EQ(other->value, "invalid message on the command channel: the pieces of call 1 came from different pages; "
                          "the call is dropped");
  pages.send(good[2], "proselane://localhost/index.html");
  pages.send(good[3], "proselane://localhost/index.html");
  EXPECT_TRUE(pages.ch.queued.empty());
}


// The header of a long answer's first message, and the piece after it.
std::pair<Json, std::string> first_of(const std::string& sent) {
  EXPECT_TRUE(sent.starts_with(kReplyPiecesPrefix)) << sent.substr(0, 80);
  auto line = sent.find('\n');
  return {Json::parse(sent.substr(kReplyPiecesPrefix.size(), line - kReplyPiecesPrefix.size())), sent.substr(line + 1)};
}

// The request the page sends for piece `index` of a long answer, by the number that the first
// message's header gave it.
std::string ask(long long reply, long long index) {
  return fmt::format("{}{{\"reply\":{},\"index\":{}}}", kReplyPiecePrefix, reply, index);
}

TEST(LongReplies, ALongAnswerGoesInPiecesThatJoinedAreTheAnswer) {
  const std::size_t P = kReplyPieceBytes;
  // Multi-byte characters across every cut: two, three and four bytes.
  auto across = [&](const std::string& ch) {
    std::string t;
    while (t.size() < 3 * P + 17) t += "abc" + ch;
    return t;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"one piece more than the limit", std::string(P + 1, 'x')},
      {"exactly two pieces", std::string(2 * P, 'y')},
      {"a megabyte and some", std::string((std::size_t(1) << 20) + 3, 'z')},
      {"two-byte characters", across("\xc3\xa9")},
      {"three-byte characters", across("\xe2\x80\x94")},
      {"four-byte characters", across("\xf0\x9f\x93\x96")},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    LongReplies replies;
    std::string sent = replies.first(text);
    auto [header, joined] = first_of(sent);
    long long id = header["reply"].get<long long>();
    long long count = header["count"].get<long long>();
    EXPECT_GE(count, 2);
    EXPECT_LE(joined.size(), P);
    EXPECT_EQ(replies.held(), 1u);
    // Starts at 1, because piece 0 came along with the header and is already in `joined`.
    for (long long i = 1; i < count; ++i) {
      auto piece = replies.piece(ask(id, i));
      // Two layers: the optional says whether the message was a request for a piece at all, and
      // the expected inside it holds the piece or the error.
      ASSERT_TRUE(piece && *piece) << (piece ? piece->error() : "not a piece");
      const std::string& p = **piece;
      // A one-byte mark stands before the text of a fetched piece, which is why the size is taken
      // less one and the text read from offset 1.
      ASSERT_EQ(p[0], '+');
      // No turn hands over more than a piece, and no piece begins inside a character.
      EXPECT_LE(p.size() - 1, P);
      // Continuation bytes in UTF-8 have the form 10xxxxxx. The start of "é", 0xC3, masks to 0xC0
      // and passes; its second byte, 0xA9, masks to 0x80 and would fail.
      EXPECT_NE(static_cast<unsigned char>(p[1]) & 0xC0, 0x80);
      joined += p.substr(1);
    }
    EXPECT_EQ(joined, text);
    // Handing out the last piece releases the answer, so one that is fetched to its end does not
    // stay in memory.
    EXPECT_EQ(replies.held(), 0u);
  }
}

TEST(LongReplies, AShortAnswerGoesWholeAndOtherMessagesAreNotPieces) {
  LongReplies replies;
  // Exactly at the limit the answer is still sent whole; the case of P + 1 above is the smallest
  // that is split.
  std::string text(kReplyPieceBytes, 'q');
  EXPECT_EQ(replies.first(text), text);
  EXPECT_EQ(replies.first(R"({"ok":true,"value":1})"), R"({"ok":true,"value":1})");
  EXPECT_EQ(replies.held(), 0u);
  // The optional itself is empty here, meaning that the message is for someone else. The second
  // text starts like a piece of a long call, which travels the other way and must not be mistaken
  // for a request.
  EXPECT_FALSE(replies.piece(R"({"cmd":"plugin:fs|read_file","args":{}})"));
  EXPECT_FALSE(replies.piece(R"(piece {"call":1,"index":0,"last":true})"));
}

TEST(LongReplies, APieceNotWaitingIsAnErrorAndANewPageDropsWhatWasLeft) {
  LongReplies replies;
  auto [header, _] = first_of(replies.first(std::string(3 * kReplyPieceBytes, 'w')));
  long long id = header["reply"].get<long long>();
  // Three pieces of one-byte characters leave indexes 1 and 2 to ask for: 0 has gone out with the
  // header and 3 is past the end. The texts after that have missing fields, broken JSON and a
  // number given as a string.
  for (const std::string& wrong : {ask(id + 1, 1), ask(id, 0), ask(id, 3), ask(id, -1),
                                   std::string(kReplyPiecePrefix) + "{}", std::string(kReplyPiecePrefix) + "[1",
                                   std::string(kReplyPiecePrefix) + R"({"reply":"1","index":1})"}) {
    SCOPED_TRACE(wrong);
    auto piece = replies.piece(wrong);
    // They carry the prefix, so they count as requests and get an error, unlike the messages in
    // the test before that are passed over.
    ASSERT_TRUE(piece);
    EXPECT_FALSE(*piece);
  }
  // The wrong asks took nothing: the answer still waits, whole.
  EXPECT_EQ(replies.held(), 1u);
  ASSERT_TRUE(*replies.piece(ask(id, 1)));
  // Drops the answer midway, with piece 1 fetched and piece 2 still due, so the last request finds
  // nothing under a number that was good a moment ago.
  replies.page_started();
  EXPECT_EQ(replies.held(), 0u);
  EXPECT_FALSE(*replies.piece(ask(id, 2)));
}

}  // namespace
}  // namespace hostkit
