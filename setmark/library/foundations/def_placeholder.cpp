/*
 * Builds one function or element record for each catalogue row and finds it again by owner and
 * name. Row numbers are compiled in as template arguments, so a record's callbacks know their row
 * without captured state. The function records are made together on first use, and so are the
 * element records; neither array is freed, so pointers to them stay valid. Calls, constructions
 * and set rules fail with the same error, while parameters and field names still answer from their
 * tables.
 */
#include "library/foundations/def_placeholder.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "library/foundations/def_fields.hpp"
#include "library/foundations/definition_catalogue.hpp"
#include "library/foundations/param_tables.hpp"

namespace setmark {

DiagnosticList not_available_error(Span span, std::string_view name) {
  DiagnosticList list;
  list.push_back(SourceDiagnostic::error(span, fmt::format("`{}` is not available yet: its library is not built", name)));
  return list;
}

namespace {

DiagnosticList not_available(Span span, std::string_view name) { return not_available_error(span, name); }

template <std::size_t I>
Result<ScriptValue> unbuilt_call(EngineContext&, const CallContext&, Arguments& args) {
  // Fails without reading the arguments; the error points at the span of the argument list and
  // names the row.
  return std::unexpected(not_available(args.span, function_catalogue()[I].name));
}
template <std::size_t I>
Result<Content> unbuilt_construct(EngineContext&, Arguments& args) {
  return std::unexpected(not_available(args.span, element_catalogue()[I].name));
}
template <std::size_t I>
Result<Styles> unbuilt_set(EngineContext&, Arguments& args) {
  return std::unexpected(not_available(args.span, element_catalogue()[I].name));
}
template <std::size_t I>
std::optional<std::uint8_t> unbuilt_field_id(std::string_view name) {
  const CatalogueEntry& e = element_catalogue()[I];
  // An element with no fixed field list gets an empty one, so its fields are simply not found.
  return field_table_id(element_fields(e.owner, e.name), name);
}
template <std::size_t I>
std::optional<std::string_view> unbuilt_field_name(std::uint8_t id) {
  const CatalogueEntry& e = element_catalogue()[I];
  return field_table_name(element_fields(e.owner, e.name), id);
}

// Titles that the catalogue derives from names, kept for the records' lifetime.
const std::vector<std::string>& function_titles() {
  static const auto* titles = [] {
    auto* v = new std::vector<std::string>();
    for (const auto& e : function_catalogue()) v->push_back(catalogue_title(e));
    return v;
  }();
  return *titles;
}

template <std::size_t I>
ParameterList function_params_of() {
  const CatalogueEntry& e = function_catalogue()[I];
  // A row without a parameter table yields an empty list instead of an error.
  return function_params(e.owner, e.name).value_or(ParameterList{});
}
template <std::size_t I>
ParameterList element_params_of() {
  const CatalogueEntry& e = element_catalogue()[I];
  return element_params(e.owner, e.name).value_or(ParameterList{});
}

template <std::size_t I>
NativeFunctionRecord make_function() {
  const CatalogueEntry& e = function_catalogue()[I];
  return NativeFunctionRecord{unbuilt_call<I>, e.name, function_titles()[I], "", {}, {}, function_params_of<I>,
                              nullptr, false};
}
template <std::size_t I>
ElementRecord make_element() {
  const CatalogueEntry& e = element_catalogue()[I];
  // Takes the title as written in the row, unlike functions, whose missing titles are derived.
  return ElementRecord{e.name, e.title, "", {}, unbuilt_construct<I>, unbuilt_set<I>, unbuilt_field_id<I>, unbuilt_field_name<I>,
                       {}, element_params_of<I>, 0};
}

template <std::size_t... I>
const NativeFunctionRecord* function_records(std::index_sequence<I...>) {
  static const NativeFunctionRecord* records = new NativeFunctionRecord[sizeof...(I)]{make_function<I>()...};
  return records;
}
template <std::size_t... I>
const ElementRecord* element_records(std::index_sequence<I...>) {
  static const ElementRecord* records = new ElementRecord[sizeof...(I)]{make_element<I>()...};
  return records;
}

const NativeFunctionRecord* all_functions() {
  return function_records(std::make_index_sequence<kFunctionCatalogueSize>());
}
const ElementRecord* all_elements() { return element_records(std::make_index_sequence<kElementCatalogueSize>()); }

template <class Rec>
const Rec* find_record(std::span<const CatalogueEntry> table, const Rec* records, std::string_view owner,
                       std::string_view name) {
  // The table and the record array run in parallel, so the index of the matching row selects its
  // record.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].owner == owner && table[i].name == name) return &records[i];
  return nullptr;
}

}  // namespace

const NativeFunctionRecord* placeholder_function(std::string_view owner, std::string_view name) {
  return find_record(function_catalogue(), all_functions(), owner, name);
}
const ElementRecord* placeholder_element(std::string_view owner, std::string_view name) {
  return find_record(element_catalogue(), all_elements(), owner, name);
}
bool is_placeholder(const NativeFunctionRecord& record) {
  const auto* base = all_functions();
  return &record >= base && &record < base + kFunctionCatalogueSize;
}
bool is_placeholder(const ElementRecord& record) {
  const auto* base = all_elements();
  return &record >= base && &record < base + kElementCatalogueSize;
}

}  // namespace setmark
