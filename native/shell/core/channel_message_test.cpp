#include "core/channel_message.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <stdexcept>

#include "testing/fake_app.h"

namespace hostkit {
namespace {

using plugin_tests::FakeApp;
using plugin_tests::FakeScopes;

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
    auto r = decode_channel_message(text);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("nests deeper than 512 levels"), std::string::npos) << r.error();
  }
  // The limit itself is allowed; brackets inside strings are text.
  std::string at_limit = "{\"cmd\":\"x\",\"args\":{\"a\":" + nested(kMaxMessageDepth - 2, "[", "]") + "}}";
  EXPECT_TRUE(decode_channel_message(at_limit));
  std::string one_more = "{\"cmd\":\"x\",\"args\":{\"a\":" + nested(kMaxMessageDepth - 1, "[", "]") + "}}";
  EXPECT_FALSE(decode_channel_message(one_more));
  std::string in_string = "{\"cmd\":\"x\",\"args\":{\"a\":\"" + std::string(2000, '[') + "\\\"{{\"}}";
  auto r = decode_channel_message(in_string);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->args["a"], std::string(2000, '[') + "\"{{");
}

TEST(ChannelMessage, RefusesOversizedText) {
  // Untouched anonymous memory: the size alone must refuse it, before any byte is read.
  std::size_t size = kMaxMessageBytes + 1;
  void* mem = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto r = decode_channel_message(std::string_view(static_cast<const char*>(mem), size));
  ::munmap(mem, size);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("more than the limit"), std::string::npos) << r.error();
}

struct Recorded : Reply {
  int count = 0;
  bool ok = false;
  Json value;
  void resolve(Json v) override { ++count, ok = true, value = std::move(v); }
  void reject(Json e) override { ++count, ok = false, value = std::move(e); }
};

class ThrowingPlugin : public Plugin {
 public:
  std::string name() const override { return "boom"; }
  void handle(PluginCall call) override {
    if (call.command == "type") (void)call.args.at("missing").get<std::string>();
    throw std::runtime_error("broken invariant");
  }
};

class EchoPlugin : public Plugin {
 public:
  std::string name() const override { return "event"; }
  void handle(PluginCall call) override { call.reply->resolve(call.command); }
};

struct Channel {
  FakeApp app;
  ThrowingPlugin boom;
  EchoPlugin event;
  std::multimap<std::string, long long> listened;
  std::vector<std::unique_ptr<Invocation>> queued;
  PermissionCheck grant_all = [](const std::string&, const CallOrigin&)
      -> std::expected<std::shared_ptr<const CallScopes>, std::string> { return std::make_shared<FakeScopes>(); };

  Channel() {
    app.plugins["boom"] = &boom;
    app.plugins["event"] = &event;
  }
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
  EXPECT_TRUE(ch.listened.empty());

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
  PermissionCheck none;
  PermissionCheck throwing = [](const std::string&, const CallOrigin&)
      -> std::expected<std::shared_ptr<const CallScopes>, std::string> { throw std::logic_error("bad table"); };
  struct Case {
    std::string text;
    const PermissionCheck* check;
    std::string error;
  };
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
  EXPECT_EQ(r->count, 0);
  ASSERT_EQ(ch.queued.size(), 1u);
  Invocation& inv = *ch.queued[0];
  EXPECT_EQ(inv.name(), "read_chapter_bundle");
  EXPECT_EQ(inv.args(), Json::parse(R"({"projectPath":"/p"})"));

  CommandHandler throws = [](Invocation&) -> bool { throw std::out_of_range("at"); };
  EXPECT_FALSE(start_program_command(throws, inv));
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->value, "internal error: at");

  auto unknown = std::make_shared<Recorded>();
  Invocation other(ch.app, "nope", Json::object(), false, {}, unknown);
  EXPECT_FALSE(start_program_command(CommandHandler{}, other));
  EXPECT_EQ(unknown->value, "Command nope not found");

  auto deferred = std::make_shared<Recorded>();
  Invocation later(ch.app, "slow", Json::object(), false, {}, deferred);
  CommandHandler defers = [](Invocation& i) {
    i.defer([]() -> Invocation::Outcome { throw 42; });
    return true;
  };
  ASSERT_TRUE(start_program_command(defers, later));
  EXPECT_EQ(deferred->count, 0);
  auto out = run_deferred_work(later);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.value, "internal error: an unknown exception");
}

}  // namespace
}  // namespace hostkit
