// The content-conservation fuzzer's driver: grows documents from consecutive seeds,
// checks each in a child process of its own (bounded in time and memory; a crash is a
// finding, not the end of the run), shrinks the first document of each kind of finding
// to a minimal one and prints it.
// usage: setmark_fuzz_conservation [--count N] [--seed S] [--jobs J] [--time-limit SECONDS]
//          [--memory-limit MB] [--pdftotext] [--bounded] [--expect KIND,...] [--no-shrink]
//          [--show] [--exclude CONSTRUCT,...] [--max-blocks N] [--a4] [--file DOC.smk]
//          [--seeds S1,S2,...] [--budget] [--stats]
// Document k of a run has the seed S + k: `--seed S+k --count 1` grows it again.
// --budget: documents whose compile takes longer or more memory than their pages allow
// (budget.hpp) are listed and fail the run; --stats prints every document's cost.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fuzz/budget.hpp"
#include "fuzz/child_pipe.hpp"
#include "fuzz/conservation_check.hpp"

namespace {

using namespace setmark::fuzz;

struct Options {
  std::uint64_t count = 100;
  std::uint64_t seed = 1;
  int jobs = 1;
  unsigned time_limit = 5;       // seconds; 0: none
  std::size_t memory_mb = 1024;  // peak resident memory
  bool pdftotext = false;
  bool bounded = false;
  bool shrink = true;
  bool show = false;
  unsigned shrink_seconds = 300;  // per kind of finding
  std::string only_kind;          // shrink the findings of this kind alone
  std::set<std::string> expected;
  std::string file;
  std::vector<std::string> exclude;  // construct names left out of the mix
  int max_blocks = 0;                // 0: the mix's own
  bool a4 = false;                   // A4 pages only, one column
  std::vector<std::uint64_t> seeds;  // these seeds instead of --seed and --count
  bool budget = false;
  bool stats = false;
};

struct Verdict {
  std::vector<Fault> faults;
  double seconds = 0;
  std::size_t peak_mb = 0;
  std::size_t warnings = 0;
  std::size_t pages = 0;
  bool compiled = false;  // the child said what its compile cost
  CompileCost cost;
};

std::string clip(std::string s) { return clip_line(std::move(s), 600); }

// An allocation refused under the child's address-space limit is the document's memory
// finding, whichever thread asked for it (the pages of the export are written side by side,
// so which one meets the limit first, or whether one does, varies from run to run).
int g_child_fd = -1;
std::string g_out_of_memory;
void out_of_memory() {
  (void)!::write(g_child_fd, g_out_of_memory.data(), g_out_of_memory.size());
  ::_exit(0);
}

// The child: checks the document and writes "kind\tdetail" lines to the pipe.
[[noreturn]] void child(const WrittenDocument& doc, const Options& o, int fd) {
  if (o.time_limit) ::alarm(o.time_limit);
  g_child_fd = fd;
  g_out_of_memory = std::string(kFaultMemory) + "\tan allocation failed at the address-space limit of " +
                    std::to_string(o.memory_mb * 2) + " MB\n";
  std::set_new_handler(out_of_memory);
  rlimit as{};
  as.rlim_cur = as.rlim_max = rlim_t(o.memory_mb) * 2 * 1024 * 1024;
  ::setrlimit(RLIMIT_AS, &as);
  CheckOutcome out = check_document(doc, CheckSettings{o.pdftotext});
  std::string text = "warnings\t" + std::to_string(out.warnings.size()) + "\npages\t" + std::to_string(out.pages) + "\n";
  text += fmt::format("compile\t{:.6f}\t{:.6f}\t{}\n", out.compile_seconds, out.compile_cpu_seconds, out.compile_peak_mb);
  for (std::size_t i = 0; i < out.faults.size() && i < 12; ++i)
    text += out.faults[i].kind + "\t" + clip(out.faults[i].detail) + "\n";
  write_all(fd, text);
  ::_exit(0);
}

using Running = ChildPipe;

Running launch(const WrittenDocument& doc, const Options& o) {
  return fork_child([&](int fd) { child(doc, o, fd); });
}

Verdict collect(const Running& r, int status, const rusage& use, const Options& o) {
  Verdict v;
  v.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
  v.peak_mb = std::size_t(use.ru_maxrss) / 1024;
  std::string text = read_all(r.fd);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto tab = line.find('\t');
    if (line.starts_with("warnings\t")) {
      v.warnings = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
      continue;
    }
    if (line.starts_with("pages\t")) {
      v.pages = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
      continue;
    }
    if (line.starts_with("compile\t")) {
      char* at = line.data() + tab + 1;
      v.cost.seconds = std::strtod(at, &at);
      v.cost.cpu_seconds = std::strtod(at, &at);
      v.cost.peak_mb = std::strtoull(at, &at, 10);
      v.compiled = true;
      continue;
    }
    v.faults.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
  }
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    if (sig == SIGALRM)
      v.faults.push_back({std::string(kFaultTimeout), "over " + std::to_string(o.time_limit) + " s"});
    else
      v.faults.push_back({std::string(kFaultCrash), std::string("signal ") + ::strsignal(sig)});
  } else if (WEXITSTATUS(status) != 0) {
    v.faults.push_back({std::string(kFaultCrash), "exit status " + std::to_string(WEXITSTATUS(status))});
  }
  v.cost.pages = v.pages;
  if (v.peak_mb > o.memory_mb)
    v.faults.push_back({std::string(kFaultMemory), "peak " + std::to_string(v.peak_mb) + " MB"});
  return v;
}

// The peak resident memory of this process so far.
std::size_t own_peak_mb() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return std::size_t(use.ru_maxrss) / 1024;
}

constexpr Budget kBudget{};

Verdict run_one(const WrittenDocument& doc, const Options& o) {
  Running r = launch(doc, o);
  int status = 0;
  rusage use{};
  ::wait4(r.pid, &status, 0, &use);
  return collect(r, status, use, o);
}

bool has_kind(const Verdict& v, const std::string& kind) {
  for (const Fault& f : v.faults)
    if (f.kind == kind) return true;
  return false;
}

// Delta debugging over the construct tree: the smallest document found that still
// shows a finding of this kind.
DocNode shrink(DocNode doc, const std::string& kind, const Options& o) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.shrink_seconds);
  // After an accepted edit the pass goes on from the same place in the new list of edits;
  // it ends after a whole round without one.
  std::size_t from = 0, since_progress = 0;
  for (bool progress = true; progress && std::chrono::steady_clock::now() < deadline;) {
    progress = false;
    std::vector<ShrinkEdit> edits = shrink_edits(doc);
    if (edits.empty()) break;
    for (std::size_t n = 0; n < edits.size() && since_progress < edits.size(); ++n, ++since_progress) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::size_t i = (from + n) % edits.size();
      DocNode candidate = apply_edit(doc, edits[i]);
      WrittenDocument w = write_document(candidate);
      if (w.tokens.empty() && kind != kFaultInternal && kind != kFaultError && kind != kFaultCrash &&
          kind != kFaultTimeout && kind != kFaultMemory)
        continue;
      if (has_kind(run_one(w, o), kind)) {
        doc = std::move(candidate);
        progress = true;
        from = i;
        since_progress = 0;
        break;
      }
    }
  }
  return doc;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int usage() {
  std::fputs(
      "usage: setmark_fuzz_conservation [--count N] [--seed S] [--jobs J] [--time-limit SECONDS]\n"
      "         [--memory-limit MB] [--pdftotext] [--bounded] [--expect KIND,...] [--no-shrink] [--show]\n"
      "         [--exclude CONSTRUCT,...] [--max-blocks N] [--a4] [--file DOC.smk]\n"
      "         [--seeds S1,S2,...] [--budget] [--stats]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) std::exit(usage());
      return argv[++i];
    };
    if (a == "--count") o.count = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--seed") o.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--time-limit") o.time_limit = unsigned(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--memory-limit") o.memory_mb = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--pdftotext") o.pdftotext = true;
    else if (a == "--bounded") o.bounded = true;
    else if (a == "--no-shrink") o.shrink = false;
    else if (a == "--show") o.show = true;
    else if (a == "--file") o.file = value();
    else if (a == "--max-blocks") o.max_blocks = std::atoi(value().c_str());
    else if (a == "--a4") o.a4 = true;
    else if (a == "--only-kind") o.only_kind = value();
    else if (a == "--shrink-seconds") o.shrink_seconds = unsigned(std::atoi(value().c_str()));
    else if (a == "--budget") o.budget = true;
    else if (a == "--stats") o.stats = true;
    else if (a == "--seeds") {
      std::stringstream list(value());
      for (std::string k; std::getline(list, k, ',');) o.seeds.push_back(std::strtoull(k.c_str(), nullptr, 10));
    }
    else if (a == "--exclude") {
      std::stringstream list(value());
      for (std::string k; std::getline(list, k, ',');) o.exclude.push_back(k);
    }
    else if (a == "--expect") {
      std::stringstream list(value());
      for (std::string k; std::getline(list, k, ',');) o.expected.insert(k);
    } else return usage();
  }
  // Built before any child: the fonts and the library are shared by every fork.
  prepare_conservation_check();

  if (!o.file.empty()) {
    // One document written by hand: its tokens are the words of the w00001 form.
    WrittenDocument w = document_from_markup(read_file(o.file));
    Verdict v = run_one(w, o);
    for (const Fault& f : v.faults) std::printf("%s: %s\n", f.kind.c_str(), f.detail.c_str());
    std::printf("%zu tokens, %zu pages; %.2f s, %zu MB, %zu warnings\n", w.tokens.size(), v.pages, v.seconds, v.peak_mb,
                v.warnings);
    const bool over = o.budget && v.compiled && over_budget(kBudget, v.cost);
    if (v.compiled && (o.budget || o.stats))
      std::printf("compile: %s%s\n", describe_cost(kBudget, v.cost).c_str(), over ? ": over budget" : "");
    return v.faults.empty() && !over ? 0 : 1;
  }

  DocMix mix = o.bounded ? bounded_mix() : full_mix();
  for (const std::string& name : o.exclude) {
    DocKind k;
    if (!doc_kind_from_name(name, k)) {
      std::fprintf(stderr, "unknown construct: %s\n", name.c_str());
      return 2;
    }
    mix.excluded.insert(k);
  }
  if (o.max_blocks > 0) mix.max_blocks = o.max_blocks;
  if (o.a4) mix.small_pages = mix.page_columns = false;
  if (!o.seeds.empty()) {
    o.count = o.seeds.size();
    std::printf("conservation fuzzing: %zu seeds from %llu%s\n", o.seeds.size(),
                static_cast<unsigned long long>(o.seeds.front()), o.bounded ? " (bounded mix)" : "");
  } else {
    std::printf("conservation fuzzing: seeds %llu to %llu%s\n", static_cast<unsigned long long>(o.seed),
                static_cast<unsigned long long>(o.seed + o.count - 1), o.bounded ? " (bounded mix)" : "");
  }
  if (o.budget || o.stats)
    std::printf("the driver's own peak before the first document (each child's start): %zu MB\n", own_peak_mb());
  auto seed_of = [&](std::uint64_t k) { return o.seeds.empty() ? o.seed + k : o.seeds[k]; };
  std::vector<std::pair<std::uint64_t, CompileCost>> over;  // documents over budget
  std::map<std::string, std::vector<std::uint64_t>> by_kind;  // seeds of each kind of finding
  std::map<std::string, Fault> example;
  std::map<pid_t, std::pair<Running, std::uint64_t>> running;
  std::uint64_t next = 0, done = 0, clean = 0, tokens = 0, pages = 0;
  double slowest = 0;
  std::uint64_t slowest_seed = 0;
  std::size_t peak = 0;
  while (done < o.count) {
    while (next < o.count && running.size() < std::size_t(o.jobs)) {
      std::uint64_t seed = seed_of(next++);
      WrittenDocument w = write_document(generate_document(seed, mix));
      tokens += w.tokens.size();
      if (o.show) std::printf("seed %llu:\n%s\n", static_cast<unsigned long long>(seed), w.markup.c_str());
      Running r = launch(w, o);
      running.emplace(r.pid, std::make_pair(r, seed));
    }
    int status = 0;
    rusage use{};
    pid_t pid = ::wait4(-1, &status, 0, &use);
    if (pid < 0) break;
    auto it = running.find(pid);
    if (it == running.end()) continue;
    auto [r, seed] = it->second;
    running.erase(it);
    Verdict v = collect(r, status, use, o);
    ++done;
    pages += v.pages;
    if (v.seconds > slowest) {
      slowest = v.seconds;
      slowest_seed = seed;
    }
    peak = std::max(peak, v.peak_mb);
    std::set<std::string> kinds;
    for (const Fault& f : v.faults) {
      if (!kinds.insert(f.kind).second) continue;
      by_kind[f.kind].push_back(seed);
      example.try_emplace(f.kind, f);
    }
    if (kinds.empty()) ++clean;
    const bool over_this = o.budget && v.compiled && over_budget(kBudget, v.cost);
    if (over_this) over.emplace_back(seed, v.cost);
    if (v.compiled && (o.stats || over_this))
      std::printf("seed %llu: %s%s\n", static_cast<unsigned long long>(seed), describe_cost(kBudget, v.cost).c_str(),
                  over_this ? ": over budget" : "");
    for (const std::string& k : kinds)
      std::printf("seed %llu: %s: %s\n", static_cast<unsigned long long>(seed), k.c_str(),
                  std::find_if(v.faults.begin(), v.faults.end(), [&](const Fault& f) { return f.kind == k; })->detail.c_str());
    if (done % 500 == 0) std::printf("… %llu documents\n", static_cast<unsigned long long>(done));
    std::fflush(stdout);
  }

  std::printf("\n%llu documents (%llu tokens, %llu pages), %llu without a finding; slowest %.2f s (seed %llu), peak %zu MB\n",
              static_cast<unsigned long long>(done), static_cast<unsigned long long>(tokens),
              static_cast<unsigned long long>(pages), static_cast<unsigned long long>(clean), slowest,
              static_cast<unsigned long long>(slowest_seed), peak);
  bool failed = false;
  for (const auto& [kind, seeds] : by_kind) {
    bool expected = o.expected.contains(kind) || expected_kind(kind);
    failed = failed || !expected;
    std::printf("%s: %zu documents%s, first seed %llu\n", kind.c_str(), seeds.size(), expected ? " (expected)" : "",
                static_cast<unsigned long long>(seeds.front()));
  }
  if (o.budget) {
    // Worst first; the list of seeds runs them again (alone: --jobs 1, pinned with taskset).
    std::stable_sort(over.begin(), over.end(), [&](const auto& a, const auto& b) {
      return budget_share(kBudget, a.second) > budget_share(kBudget, b.second);
    });
    std::printf("over budget (%.0f s per 100 pages, %.0f MB per 1,000): %zu documents\n", kBudget.seconds_per_100_pages,
                kBudget.mb_per_1000_pages, over.size());
    std::string list;
    for (const auto& [seed, cost] : over) {
      std::printf("  seed %llu: %s, %.1f times its budget\n", static_cast<unsigned long long>(seed),
                  describe_cost(kBudget, cost).c_str(), budget_share(kBudget, cost));
      list += (list.empty() ? "" : ",") + std::to_string(seed);
    }
    if (!over.empty()) std::printf("  seeds: %s\n", list.c_str());
    failed = failed || !over.empty();
  }
  if (o.shrink) {
    for (const auto& [kind, seeds] : by_kind) {
      if ((!o.only_kind.empty() && kind != o.only_kind) || expected_kind(kind)) continue;
      DocNode small = shrink(generate_document(seeds.front(), mix), kind, o);
      WrittenDocument w = write_document(small);
      Verdict v = run_one(w, o);
      std::printf("\n--- minimal %s (from seed %llu, %zu nodes):\n%s--- gives:\n", kind.c_str(),
                  static_cast<unsigned long long>(seeds.front()), node_count(small), w.markup.c_str());
      for (const Fault& f : v.faults) std::printf("%s: %s\n", f.kind.c_str(), f.detail.c_str());
      std::fflush(stdout);
    }
  }
  return failed ? 1 : 0;
}
