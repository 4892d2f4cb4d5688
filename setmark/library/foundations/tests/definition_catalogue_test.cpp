// The catalogue of records: its counts, titles, and agreement with the library's order
// and with the records that exist.
#include "library/foundations/definition_catalogue.hpp"

#include <gtest/gtest.h>

#include <set>

#include "library/foundations/args_type.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/length_bindings.hpp"
#include "library/foundations/regex.hpp"
#include "library/text/text_case.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {
namespace {

TEST(DefinitionCatalogue, Counts) {
  // Exact totals, so adding or removing a catalogue entry means updating the number here too.
  EXPECT_EQ(function_catalogue().size(), 306u);
  // The pdf module holds embed alone.
  EXPECT_EQ(element_catalogue().size(), 129u);
  for (const auto& e : element_catalogue())
    if (e.owner == "pdf") EXPECT_EQ(e.name, "embed");
  EXPECT_EQ(type_catalogue().size(), 37u);
  // An entry is identified by owner and name together, since a name such as cell occurs under
  // several owners. The insert reports false for a repeated pair, which fails the check.
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const auto& e : function_catalogue()) EXPECT_TRUE(seen.insert({e.owner, e.name}).second) << e.name;
  // Functions and elements are checked for repeats separately; without the clear, a pair present
  // in both catalogues would count as a duplicate.
  seen.clear();
  for (const auto& e : element_catalogue()) EXPECT_TRUE(seen.insert({e.owner, e.name}).second) << e.name;
}

// A derived title turns hyphens into spaces and capitalises each word, so is-nan gives Is Nan.
// Catalogue titles can differ from that: len gives Length, and cell gives Grid Cell or Table Cell
// depending on its owner. The last check shows that a lookup under the wrong owner finds nothing.
TEST(DefinitionCatalogue, Titles) {
  EXPECT_EQ(derived_title("to-unicode"), "To Unicode");
  EXPECT_EQ(derived_title("is-nan"), "Is Nan");
  EXPECT_EQ(catalogue_title(*find_function("type:str", "len")), "Length");
  EXPECT_EQ(catalogue_title(*find_function("type:array", "len")), "Length");
  EXPECT_EQ(catalogue_title(*find_function("ctor", "counter")), "Construct");
  EXPECT_EQ(catalogue_title(*find_element("elem:grid", "cell")), "Grid Cell");
  EXPECT_EQ(catalogue_title(*find_element("elem:table", "cell")), "Table Cell");
  EXPECT_FALSE(find_element("global", "cell"));
}

// Every slot of the library names a catalogued record of its scope.
TEST(DefinitionCatalogue, AgreesWithTheLibraryOrder) {
  std::set<std::string_view> types;
  for (const auto& t : type_catalogue()) types.insert(t.name);
  for (const auto& slot : library_slots()) {
    // The owner starts as the module the slot is defined in, and the cases below change it before
    // the lookup where the record is catalogued under another owner.
    std::string_view owner = slot.target == LibraryTarget::Global ? "global"
                             : slot.target == LibraryTarget::Math ? "math"
                             : slot.target == LibraryTarget::Calc ? "calc"
                             : slot.target == LibraryTarget::Pdf  ? "pdf"
                                                                  : "html";
    switch (slot.kind) {
      case LibraryEntryKind::Element:
        // The math module also has a slot for text, but its record is catalogued under global.
        if (slot.name == "text" && owner == "math") owner = "global";
        EXPECT_TRUE(find_element(owner, slot.name)) << slot.name;
        break;
      case LibraryEntryKind::Function:
        // The range function is catalogued with the array type, and global functions that are also
        // found under the color type are looked up there.
        if (slot.name == "range") owner = "type:array";
        else if (owner == "global" && find_function("type:color", slot.name)) owner = "type:color";
        EXPECT_TRUE(find_function(owner, slot.name)) << slot.name;
        break;
      case LibraryEntryKind::Type:
        // The library slot called pattern corresponds to the catalogue entry tiling.
        EXPECT_TRUE(types.count(slot.name == "pattern" ? "tiling" : slot.name)) << slot.name;
        break;
      default: break;
    }
  }
}

TEST(DefinitionCatalogue, ExistingRecordsMatch) {
  for (const auto& t : type_catalogue()) {
    // Looks for the record by name among the value kinds, then the library types, then regex. A
    // later match replaces an earlier one, and the pointer stays null if no source has the name,
    // which the assertion below reports before it is dereferenced.
    const TypeRecord* rec = nullptr;
    // Probes the kinds numbered 0 to 28; a type whose kind has a higher number is not found by
    // this loop.
    for (std::size_t k = 0; k < 29; ++k)
      if (kind_type_record(ValueKind(k)).name == t.name) rec = &kind_type_record(ValueKind(k));
    for (std::size_t k = 0; k < kLibraryTypeCount; ++k)
      if (library_type_record(LibraryType(k)).name == t.name) rec = &library_type_record(LibraryType(k));
    if (t.name == "regex") rec = &regex_type_record();
    ASSERT_NE(rec, nullptr) << t.name;
    EXPECT_EQ(rec->long_name, t.long_name) << t.name;
    EXPECT_EQ(rec->title, t.title) << t.name;
  }
  struct Row {
    std::string_view owner;
    const NativeFunctionRecord& rec;
  };
  // Each row names the owner by hand, because the lookup needs it along with the name taken from
  // the record.
  Row rows[] = {{"global", lower_record()},           {"global", upper_record()},
                {"global", locate_record()},          {"type:arguments", arguments_at_record()},
                {"type:arguments", arguments_pos_record()}, {"type:arguments", arguments_named_record()}};
  for (const auto& r : rows) {
    auto e = find_function(r.owner, r.rec.name);
    ASSERT_TRUE(e) << r.rec.name;
    EXPECT_EQ(catalogue_title(*e), r.rec.title) << r.rec.name;
  }
  // Constructors are catalogued under the owner ctor with the name of their type, apart from the
  // type's methods.
  EXPECT_EQ(arguments_construct_record().title, catalogue_title(*find_function("ctor", "arguments")));
  const Scope& length = type_scope(kind_type_record(ValueKind::Length));
  for (const auto& slot : length.slots()) {
    auto e = find_function("type:length", slot.name.view());
    ASSERT_TRUE(e) << slot.name.view();
    // The cast relies on the slots of the length scope holding native functions; a slot with
    // another kind of function would make it invalid.
    const auto* rec = static_cast<const NativeFunctionRecord*>(slot.entry.value.as<Function>().record);
    EXPECT_EQ(catalogue_title(*e), rec->title);
  }
}

}  // namespace
}  // namespace setmark
