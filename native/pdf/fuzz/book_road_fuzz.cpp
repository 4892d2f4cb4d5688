// The conservation fuzzer of the book road: random manuscripts as the editor stores them,
// through generate_pdf, read back with pdftotext and compared with the source; the first
// book of each distinct finding shrunk to a minimal one.
// usage: book_road_fuzz [--count N] [--seed S] [--jobs J] [--time-limit SECONDS] [--bounded]
//          [--avoid known|FAULT,...] [--expect KIND,...] [--no-shrink] [--shrink-seconds N]
//          [--max-shrinks N] [--write-cases DIR] [--show] [--file BOOK.json [--shrink [--match TEXT]]]
// Book k of a run has the seed S + k: `--seed S+k --count 1 --show` prints it again.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "pdf/fuzz/book_run.h"

namespace {

using namespace proselane::pdf::fuzz;

// A time_limit of 0 sets no limit at all. `shrink` governs the shrinking after a seeded run, while
// shrink_file and match count only together with --file.
struct Options {
  std::uint64_t count = 100, seed = 1;
  int jobs = 1;
  unsigned time_limit = 120;
  GenSettings gen;
  std::set<std::string> expected;
  bool shrink = true, show = false, shrink_file = false;
  unsigned shrink_seconds = 240;
  std::size_t max_shrinks = 16;
  std::string write_cases, file, match;
};

// Returns 2, so that a caller can end with `return usage()`. That status stands for a bad command
// line or an unreadable case file, apart from the 1 of a run with findings.
int usage() {
  std::fputs(
      "usage: book_road_fuzz [--count N] [--seed S] [--jobs J] [--time-limit SECONDS] [--bounded]\n"
      "         [--avoid known|FAULT,...] [--expect KIND,...] [--no-shrink] [--shrink-seconds N]\n"
      "         [--max-shrinks N] [--write-cases DIR] [--show] [--file BOOK.json [--shrink [--match TEXT]]]\n"
      "known faults (--avoid):\n",
      stderr);
  for (const KnownFault& f : kKnownFaults)
    std::fprintf(stderr, "  %.*s: %.*s\n", int(f.name.size()), f.name.data(), int(f.what.size()), f.what.data());
  if (kKnownFaults.empty()) std::fputs("  none open\n", stderr);
  return 2;
}

// Empty pieces are dropped: "a,,b" gives a and b, and an empty string gives an empty list.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream list(s);
  for (std::string k; std::getline(list, k, ',');)
    if (!k.empty()) out.push_back(k);
  return out;
}

void print_findings(const Verdict& v) {
  for (const Finding& f : v.findings) std::printf("  %s: %s\n", f.kind.c_str(), f.detail.c_str());
}

}  // namespace

// Exit status: 0 when each kind of finding was expected or there was none, 1 for an unexpected
// finding or a missing pdftotext, 2 for wrong usage. With --file, expected kinds are not looked at
// and any finding gives 1.
int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i on to the option's argument, so it may be called only once for an option. With
    // nothing left to take it ends the program through usage().
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) std::exit(usage());
      return argv[++i];
    };
    if (a == "--count") o.count = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--seed") o.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--time-limit") o.time_limit = unsigned(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--bounded") o.gen.bounded = true;
    else if (a == "--no-shrink") o.shrink = false;
    else if (a == "--show") o.show = true;
    else if (a == "--shrink-seconds") o.shrink_seconds = unsigned(std::atoi(value().c_str()));
    else if (a == "--max-shrinks") o.max_shrinks = std::strtoull(value().c_str(), nullptr, 10);
    else if (a == "--write-cases") o.write_cases = value();
    else if (a == "--file") o.file = value();
    else if (a == "--shrink") o.shrink_file = true;
    else if (a == "--match") o.match = value();
    else if (a == "--expect") {
      for (const std::string& k : split(value())) o.expected.insert(k);
    } else if (a == "--avoid") {
      for (const std::string& k : split(value())) {
        // "known" is spelled out into the single names here, so the avoid set holds nothing but
        // names that is_known_fault or all_known_faults vouch for. An unknown name ends the run
        // before any book is grown.
        if (k == "known") {
          for (const std::string& f : all_known_faults()) o.gen.avoid.insert(f);
        } else if (is_known_fault(k)) {
          o.gen.avoid.insert(k);
        } else {
          std::fprintf(stderr, "unknown fault: %s\n", k.c_str());
          return usage();
        }
      }
    } else return usage();
  }
  // A check whose reader is missing fails; it never passes for having read nothing.
  if (!pdftotext_available()) {
    std::fputs("book_road_fuzz: pdftotext is not installed (poppler-utils); the printed text cannot be read\n", stderr);
    return 1;
  }
  // Fonts are read once, before any check forks.
  prepare_book_check();

  // One book from a file instead of a seeded run. This branch returns, so --count, --seed, --avoid
  // and --expect have no effect on it.
  if (!o.file.empty()) {
    std::string error;
    auto c = read_case_file(o.file, &error);
    if (!c) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    Verdict v = check_in_child(c->book, o.time_limit);
    print_findings(v);
    std::printf("%zu characters, %zu pages, %.2f s\n", v.characters, v.pages, v.seconds);
    if (o.shrink_file && !v.findings.empty()) {
      // The book made as small as it goes while it keeps its first finding (of those that
      // hold the --match text).
      auto chosen = std::find_if(v.findings.begin(), v.findings.end(), [&](const Finding& f) {
        // The text searched is the line as print_findings shows it, "kind: detail". Without
        // --match the sought string is empty, which is found in any line, so the first finding is
        // taken.
        return (f.kind + ": " + f.detail).find(o.match) != std::string::npos;
      });
      if (chosen == v.findings.end()) return 1;
      const Finding first = *chosen;
      // Candidates are compared by signature, not by the finding's whole text, and a smaller book
      // with further findings still passes as long as this one is among them.
      const std::string sig = finding_signature(first);
      auto keeps = [&](const Verdict& w) {
        return std::any_of(w.findings.begin(), w.findings.end(), [&](const Finding& f) { return finding_signature(f) == sig; });
      };
      Json small = shrink_book(c->book, keeps, o.time_limit, o.jobs, std::chrono::seconds(o.shrink_seconds));
      // shrink_book returns only the book, so it is checked once more to show what it gives now.
      Verdict s = check_in_child(small, o.time_limit);
      std::printf("\n--- minimal %s: %s\n%s\n--- gives:\n", first.kind.c_str(), first.detail.c_str(), small.dump().c_str());
      print_findings(s);
    }
    // The status follows the book as read from the file, whatever became of it in shrinking.
    return v.findings.empty() ? 0 : 1;
  }

  std::printf("book road fuzzing: seeds %llu to %llu%s", static_cast<unsigned long long>(o.seed),
              static_cast<unsigned long long>(o.seed + o.count - 1), o.gen.bounded ? " (bounded)" : "");
  if (!o.gen.avoid.empty()) {
    std::printf(", avoiding");
    for (const std::string& f : o.gen.avoid) std::printf(" %s", f.c_str());
  }
  std::printf("\n");
  const auto start = std::chrono::steady_clock::now();
  // Books are handled in rising seed order and enter a kind's list at most once, so the front of
  // each list is the lowest seed that shows the kind.
  std::map<std::string, std::vector<std::uint64_t>> by_kind;
  std::map<std::string, std::pair<std::uint64_t, Finding>> by_signature;  // first seed of each
  std::map<std::string, std::size_t> signature_books;
  std::uint64_t done = 0, clean = 0;
  std::size_t characters = 0, pages = 0;
  double slowest = 0;
  std::uint64_t slowest_seed = 0;
  // Books are grown and checked a batch at a time.
  const std::uint64_t batch_size = std::uint64_t(std::max(1, o.jobs)) * 4;
  for (std::uint64_t first = 0; first < o.count; first += batch_size) {
    std::vector<Json> books;
    // The last batch may be short: with --count 10 and one job the batches are 0 to 3, 4 to 7 and
    // 8 to 9.
    for (std::uint64_t k = first; k < std::min(o.count, first + batch_size); ++k) {
      books.push_back(generate_book(o.seed + k, o.gen));
      if (o.show) std::printf("seed %llu:\n%s\n", static_cast<unsigned long long>(o.seed + k), books.back().dump().c_str());
    }
    std::vector<Verdict> verdicts = check_all_in_children(books, o.time_limit, o.jobs);
    for (std::size_t k = 0; k < verdicts.size(); ++k) {
      const Verdict& v = verdicts[k];
      // Holds because check_all_in_children keeps the order of the books, whichever child ends
      // first.
      const std::uint64_t seed = o.seed + first + k;
      ++done;
      characters += v.characters;
      pages += v.pages;
      if (v.seconds > slowest) slowest = v.seconds, slowest_seed = seed;
      // Sets for this one book: three findings of the same kind count as one manuscript in the
      // totals below.
      std::set<std::string> kinds;
      std::set<std::string> signatures;
      for (const Finding& f : v.findings) {
        if (kinds.insert(f.kind).second) by_kind[f.kind].push_back(seed);
        // try_emplace leaves an entry that is already there, so the first seed and its finding
        // stay. That seed is the one shrunk later.
        by_signature.try_emplace(finding_signature(f), seed, f);
        if (signatures.insert(finding_signature(f)).second) ++signature_books[finding_signature(f)];
      }
      if (kinds.empty()) ++clean;
      for (const Finding& f : v.findings)
        std::printf("seed %llu: %s: %s\n", static_cast<unsigned long long>(seed), f.kind.c_str(), f.detail.c_str());
    }
    // Finished batches show at once, even when the output goes to a file or a pipe.
    std::fflush(stdout);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\n%llu manuscripts, %zu characters checked, %zu pages, %llu without a finding; %.0f s, slowest %.2f s "
              "(seed %llu)\n",
              static_cast<unsigned long long>(done), characters, pages, static_cast<unsigned long long>(clean), seconds,
              slowest, static_cast<unsigned long long>(slowest_seed));
  // A single kind outside --expect fails the run. An expected kind that does not turn up does not.
  bool failed = false;
  for (const auto& [kind, seeds] : by_kind) {
    bool expected = o.expected.contains(kind);
    failed = failed || !expected;
    std::printf("%s: %zu manuscripts%s, first seed %llu\n", kind.c_str(), seeds.size(), expected ? " (expected)" : "",
                static_cast<unsigned long long>(seeds.front()));
  }
  std::printf("%zu distinct findings:\n", by_signature.size());
  // The order is that of the signatures, not of the seeds; details are cut to 160 bytes here.
  for (const auto& [signature, first] : by_signature)
    std::printf("  %zu manuscripts, first seed %llu: %s: %.160s\n", signature_books[signature],
                static_cast<unsigned long long>(first.first), first.second.kind.c_str(), first.second.detail.c_str());
  if (!o.shrink) return failed ? 1 : 0;

  std::size_t shrunk = 0;
  for (const auto& [signature, first] : by_signature) {
    // The count is raised even as it is compared: with a limit of 2 the third signature finds 2
    // and stops. Further down, `shrunk` is therefore already the 1-based number of this finding.
    if (shrunk++ >= o.max_shrinks) {
      std::printf("\n(%zu more distinct findings not shrunk; --max-shrinks)\n", by_signature.size() - o.max_shrinks);
      break;
    }
    const auto& [seed, finding] = first;
    // `signature` is a structured binding; the copy `sig` is an ordinary variable that the inner
    // lambda can capture.
    auto keeps = [&, sig = signature](const Verdict& v) {
      return std::any_of(v.findings.begin(), v.findings.end(), [&](const Finding& f) { return finding_signature(f) == sig; });
    };
    // The run keeps no books, only seeds. The book is grown again, which needs the same settings
    // as the first time, since the seed alone does not fix it.
    Json small = shrink_book(generate_book(seed, o.gen), keeps, o.time_limit, o.jobs, std::chrono::seconds(o.shrink_seconds));
    Verdict v = check_in_child(small, o.time_limit);
    std::printf("\n--- minimal %s (from seed %llu): %s\n%s\n--- gives:\n", finding.kind.c_str(),
                static_cast<unsigned long long>(seed), finding.detail.c_str(), small.dump().c_str());
    print_findings(v);
    std::fflush(stdout);
    if (!o.write_cases.empty()) {
      std::filesystem::create_directories(o.write_cases);
      CaseFile c{small, {}, "seed " + std::to_string(seed) + ": " + finding.kind + ": " + finding.detail};
      // The kinds come from the check of the shrunk book, not from the run, because shrinking can
      // lose other findings or bring new ones. The set makes them sorted and without repeats.
      std::set<std::string> open;
      for (const Finding& f : v.findings) open.insert(f.kind);
      c.open.assign(open.begin(), open.end());
      // The running number keeps two files apart when one seed is the first to show two signatures
      // of the same kind.
      std::string path = o.write_cases + "/" + finding.kind + "-" + std::to_string(seed) + "-" + std::to_string(shrunk) + ".json";
      std::ofstream(path, std::ios::binary) << write_case_file(c);
      std::printf("written to %s\n", path.c_str());
    }
  }
  return failed ? 1 : 0;
}
