// The questions a running memo record keeps, and how a stored record is validated against them.
#include "realize/memo.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "eval/tests/helpers.hpp"

namespace setmark {
namespace {

MemoCall question(MemoCall::Kind kind, FileId id = 0, std::optional<std::int64_t> offset = std::nullopt,
                  std::size_t index = 0, u128 answer = 0) {
  MemoCall c(kind);
  c.id = id;
  if (offset) c.set_offset(offset);
  else c.set_index(index);
  c.answer = answer;
  return c;
}

// Each question is told apart by its kind and arguments, the same number in another field or
// kind included, and keeps its first answer; a question never asked and a sink change have
// none.
TEST(MemoRecordQuestions, EachQuestionKeepsItsFirstAnswerApartFromTheOthers) {
  using K = MemoCall::Kind;
  struct Case {
    const char* name;
    MemoCall call;
  };
  const Case asked[] = {
      {"date at offset 5", question(K::EnvDate, 0, 5)},
      {"date at offset -1", question(K::EnvDate, 0, -1)},
      {"date without offset", question(K::EnvDate)},
      {"date at offset 0", question(K::EnvDate, 0, 0)},
      {"font 5", question(K::EnvFont, 0, std::nullopt, 5)},
      {"font 0", question(K::EnvFont)},
      {"source of file 5", question(K::EnvSource, 5)},
      {"bytes of file 5", question(K::EnvBytes, 5)},
      {"font catalogue", question(K::EnvFontCatalog)},
      {"main file", question(K::EnvMainFile)},
      {"library", question(K::EnvLibrary)},
  };
  MemoRecord record;
  u128 answer = 100;
  for (const Case& c : asked) {
    MemoCall call = c.call;
    call.answer = answer++;
    record.push(call);
  }
  // Asked again with another answer: the first one stays.
  for (const Case& c : asked) {
    MemoCall call = c.call;
    call.answer = 1;
    record.push(call);
  }
  answer = 100;
  for (const Case& c : asked) EXPECT_EQ(record.answer_to(c.call), std::optional<u128>(answer++)) << c.name;
  const Case never[] = {
      {"font 6", question(K::EnvFont, 0, std::nullopt, 6)},
      {"date at offset 6", question(K::EnvDate, 0, 6)},
      {"source of file 6", question(K::EnvSource, 6)},
      {"bytes of file 0", question(K::EnvBytes)},
      {"a warning", question(K::SinkWarn)},
  };
  for (const Case& c : never) EXPECT_EQ(record.answer_to(c.call), std::nullopt) << c.name;
  EXPECT_EQ(record.calls().size(), std::size(asked));
}

// A stored record holds while each of its questions gets its answer again, whether the
// enclosing call asked the question before (its answer decides) or not (the host answers, and
// the enclosing call records it); one differing answer fails it.
TEST(MemoRecordQuestions, AStoredRecordHoldsWhileItsAnswersAreThoseOfTheHost) {
  test::MemoryEnv host;
  host.add("/main.smk", "main");
  host.add("/other.smk", "other");
  host.set_main("/main.smk");
  const FileId main = host.id_of("/main.smk");
  const FileId other = host.id_of("/other.smk");
  Route route{nullptr, std::nullopt, 0};
  DiagnosticSink sink;
  MemoRecord outer;
  TrackedEnv env(host, &outer);
  const MemoInputs inputs{&env, &route, &sink};
  env.main_file();  // the enclosing call has asked for the main file, not for the other file
  ASSERT_TRUE(outer.answer_to(question(MemoCall::Kind::EnvMainFile)));
  auto source_answer = [&](FileId id) {
    auto s = host.source_file(id);
    return s ? hash_source(*s) : u128(0);
  };
  auto stored = [&](u128 main_answer, u128 other_answer) {
    auto r = std::make_shared<MemoRecord>();
    r->push(question(MemoCall::Kind::EnvMainFile, 0, std::nullopt, 0, main_answer));
    r->push(question(MemoCall::Kind::EnvSource, other, std::nullopt, 0, other_answer));
    r->finish_running();
    return r;
  };
  struct Case {
    const char* name;
    u128 main_answer, other_answer;
    bool holds;
  };
  const Case cases[] = {
      {"both answers as now", main, source_answer(other), true},
      {"another main file", main + 1, source_answer(other), false},
      {"another text of the other file", main, source_answer(other) + 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(memo_validate(*stored(c.main_answer, c.other_answer), inputs), c.holds) << c.name;
  // The question first asked by a validation is now the enclosing call's too.
  EXPECT_EQ(outer.answer_to(question(MemoCall::Kind::EnvSource, other)), std::optional<u128>(source_answer(other)));
}

}  // namespace
}  // namespace setmark
