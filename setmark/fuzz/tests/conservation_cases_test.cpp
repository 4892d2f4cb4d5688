// The minimal documents the conservation fuzzer found (conservation_cases/*.smk). A case
// whose first line is "// open: KIND, KIND (why)" is still open: it may show those kinds of
// finding and no other; any other case must show none. Content that cannot fit may run off
// the page where the compile warns that it overflows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "fuzz/conservation_check.hpp"

namespace setmark::fuzz {
namespace {

std::set<std::string> open_kinds(const std::string& text) {
  std::set<std::string> out;
  const std::string mark = "// open: ";
  if (!text.starts_with(mark)) return out;
  std::string line = text.substr(mark.size(), text.find('\n') - mark.size());
  line = line.substr(0, line.find(" ("));
  std::stringstream list(line);
  for (std::string k; std::getline(list, k, ',');) out.insert(k.substr(k.find_first_not_of(' ')));
  return out;
}

TEST(ConservationCases, EachCaseKeepsItsText) {
  std::size_t cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SETMARK_CONSERVATION_CASES)) {
    if (entry.path().extension() != ".smk") continue;
    ++cases;
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    WrittenDocument doc = document_from_markup(s.str());
    std::set<std::string> open = open_kinds(doc.markup);
    CheckOutcome out = check_document(doc);
    std::erase_if(out.faults, [](const Fault& f) { return expected_kind(f.kind); });
    for (const Fault& fault : out.faults)
      EXPECT_TRUE(open.contains(fault.kind)) << entry.path().filename() << ": " << fault.kind << ": " << fault.detail;
    if (!open.empty() && out.faults.empty())
      std::printf("%s keeps its text now: drop its open mark\n", entry.path().filename().c_str());
  }
  EXPECT_GT(cases, 0u);
}

}  // namespace
}  // namespace setmark::fuzz
