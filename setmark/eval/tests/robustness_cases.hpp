// Small documents that once crashed the engine, ran for minutes or took gigabytes, and a
// runner that compiles one of them in a forked child under limits of CPU time and address
// space, reporting what came out (the plain text or the first error), how the child ended
// and its peak memory. Shared by the engine test and the benchmark.
#pragma once
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "eval/tests/helpers.hpp"
#include "library/foundations/content.hpp"
#include "realize/compile.hpp"

namespace setmark::test {

struct RobustnessCase {
  std::string name;
  std::function<void(MemoryEnv&)> files;  // fills /main.smk and any other file
  std::string expected;                    // "value: TEXT" or the start of "error: MESSAGE"
  std::size_t memory_budget = kDefaultMemoryBudget;
};
inline void PrintTo(const RobustnessCase& c, std::ostream* out) { *out << c.name; }

inline std::string repeat_text(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::function<void(MemoryEnv&)> main_only(std::string text) {
  return [text = std::move(text)](MemoryEnv& env) { env.add("/main.smk", text); };
}

// The main file imports x from f0.smk, which imports it from f1.smk, and so on down to
// f<n>.smk, which defines it.
inline std::function<void(MemoryEnv&)> import_chain(int n, std::string value) {
  return [n, value = std::move(value)](MemoryEnv& env) {
    env.add("/main.smk", "#import \"f0.smk\": x\n#x");
    for (int i = 0; i < n; ++i)
      env.add("/f" + std::to_string(i) + ".smk", "#import \"f" + std::to_string(i + 1) + ".smk\": x\n");
    env.add("/f" + std::to_string(n) + ".smk", "#let x = " + value);
  };
}

inline std::vector<RobustnessCase> robustness_cases() {
  std::vector<RobustnessCase> cases;
  cases.push_back({"chain_of_2000_imports", import_chain(2000, "1"), "error: maximum import depth exceeded"});
  cases.push_back({"chain_of_40_imports", import_chain(40, "\"deep\""), "value: deep"});
  cases.push_back({"with_10000_times_then_call",
                   main_only("#let f = (..args) => args.pos().len()\n"
                             "#for i in range(10000) { f = f.with(i) }\n#f()"),
                   "value: 10000"});
  cases.push_back({"set_rules_40000_in_a_code_block",
                   main_only("#{\n" + repeat_text("set text(red)\n", 40000) + "\"done\"\n}"), "value: done"});
  cases.push_back({"set_rules_100000_in_a_code_block",
                   main_only("#{\n" + repeat_text("set text(red)\n", 100000) + "\"done\"\n}"), "value: done"});
  cases.push_back({"set_rules_100000_in_markup",
                   main_only(repeat_text("#set text(red)\n", 100000) + "done"), "value: done"});
  cases.push_back({"text_nested_20000_times",
                   main_only("#let c = [x]\n#for i in range(20000) { c = text(red, c) }\n#c"), "value: x"});
  cases.push_back({"dictionary_insert_100000",
                   main_only("#let d = (:)\n#for i in range(100000) { d.insert(str(i), i) }\n#d.len() #d.at(\"99999\")"),
                   "value: 100000 99999"});
  cases.push_back({"to_dict_of_100000_pairs",
                   main_only("#let d = range(100000).map(i => (str(i), i)).to-dict()\n#d.len() #d.at(\"4242\")"),
                   "value: 100000 4242"});
  cases.push_back({"dictionary_literal_of_200000_keys",
                   [](MemoryEnv& env) {
                     std::string text = "#let d = (";
                     for (int i = 0; i < 200000; ++i) text += "k" + std::to_string(i) + ": " + std::to_string(i) + ", ";
                     text += ")\n#d.len() #d.k199999";
                     env.add("/main.smk", text);
                   },
                   "value: 200000 199999"});
  cases.push_back({"join_of_a_million_short_strings", main_only("#((\"ab\",) * 1000000).join().len()"),
                   "value: 2000000"});
  cases.push_back({"reverse_of_a_100_mb_string", main_only("#(\"ab\" * 50000000).rev().len()"), "value: 100000000"});
  cases.push_back({"range_of_5e7", main_only("#range(5 * 10000000).len()"), "error: array is too large"});
  cases.push_back({"range_of_1e8", main_only("#range(100000000).len()"), "error: array is too large"});
  cases.push_back({"content_repeated_1e8_times", main_only("#([x] * 100000000)"),
                   "error: cannot repeat this content 100000000 times"});
  cases.push_back({"array_repeated_1e8_times", main_only("#((1,) * 100000000).len()"),
                   "error: cannot repeat this array 100000000 times"});
  cases.push_back({"flatten_of_1e8_items", main_only("#((range(1000),) * 100000).flatten().len()"),
                   "error: array is too large"});
  cases.push_back({"array_doubled_past_the_budget", main_only("#let a = (1,)\n#for i in range(40) { a += a }\n#a.len()"),
                   "error: array is too large"});
  cases.push_back({"string_doubled_past_the_budget", main_only("#let s = \"ab\"\n#for i in range(40) { s += s }\n#s.len()"),
                   "error: string is too large"});
  cases.push_back({"push_past_a_small_budget",
                   main_only("#let a = ()\n#for i in range(100000) { a.push(i) }\n#a.len()"), "error: array is too large",
                   std::size_t(1) << 20});
#if !defined(__SANITIZE_ADDRESS__)
  // With a budget above what the limit lets the process map, the allocation itself fails:
  // the compile ends with an error instead of the process. (The sanitizer's builds run
  // without the address-space limit, so this case needs the plain build.)
  cases.push_back({"allocation_failure_is_an_error", main_only("#range(100000000).len()"),
                   "error: the document needs more memory than is available", std::size_t(64) << 30});
#endif
  return cases;
}

// How a bounded run ended.
struct BoundedRun {
  std::string text;        // what the child reported
  bool exited = false;     // ended by itself (else killed by a signal)
  int code = 0;            // exit status or signal number
  long max_rss_kib = 0;    // peak resident memory of the child
  long start_rss_kib = 0;  // resident memory of the child as it began, shared pages included
  double seconds = 0;      // wall time
  double cpu_seconds = 0;  // user and system time of the child
};

// Each document is meant to end within 2 s of CPU time on a desktop (the benchmark prints
// the figures); the limit leaves room for a loaded test machine, where the largest cases
// take about 2 s, and for the sanitizer's builds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLimitAddressSpace = false;  // the sanitizer maps terabytes of shadow
inline constexpr rlim_t kCaseCpuSeconds = 30;
#else
inline constexpr bool kLimitAddressSpace = true;
inline constexpr rlim_t kCaseCpuSeconds = 5;
#endif
inline constexpr std::size_t kCaseMemoryBytes = std::size_t(500) << 20;

// This process's resident memory now (VmRSS), in KiB.
inline long current_resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

inline std::size_t current_address_space() {
  std::ifstream in("/proc/self/statm");
  std::size_t pages = 0;
  in >> pages;
  return pages * std::size_t(::sysconf(_SC_PAGESIZE));
}

// The outcome of compiling the case: "value: PLAIN TEXT" (without surrounding spaces) or
// "error: FIRST MESSAGE".
inline std::string compile_outcome(const RobustnessCase& c) {
  MemoryEnv env;
  c.files(env);
  env.set_main("/main.smk");
  CompileSettings settings;
  settings.memory_budget = c.memory_budget;
  settings.layout = false;
  CompileResult r = compile(env, settings);
  if (!r.content) return "error: " + (r.errors.empty() ? std::string("(none)") : r.errors[0].message.str());
  std::string text = content_plain_text(*r.content);
  std::size_t a = text.find_first_not_of(" \n"), b = text.find_last_not_of(" \n");
  return "value: " + (a == std::string::npos ? std::string() : text.substr(a, b - a + 1));
}

// Runs the case in a child limited to kCaseCpuSeconds of CPU time and, beside what it maps
// already, kCaseMemoryBytes of address space.
inline BoundedRun run_bounded(const RobustnessCase& c) {
  BoundedRun run;
  int fds[2];
  if (::pipe(fds) != 0) {
    run.text = "pipe failed";
    return run;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    rlimit cpu{kCaseCpuSeconds, kCaseCpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (kLimitAddressSpace) {
      rlim_t as = current_address_space() + kCaseMemoryBytes;
      rlimit mem{as, as};
      ::setrlimit(RLIMIT_AS, &mem);
    }
    // The first line is the child's resident size before the compile, so that its peak can
    // be judged apart from the pages it shares with this process.
    std::string text = std::to_string(current_resident_kib()) + "\n";
    text += compile_outcome(c);
    std::size_t off = 0;
    while (off < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + off, text.size() - off);
      if (n <= 0) break;
      off += std::size_t(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    run.text.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  if (std::size_t nl = run.text.find('\n'); nl != std::string::npos) {
    run.start_rss_kib = std::atol(run.text.c_str());
    run.text.erase(0, nl + 1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.max_rss_kib = usage.ru_maxrss;
  run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return run;
}

}  // namespace setmark::test
