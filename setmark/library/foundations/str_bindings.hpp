// The language type `str`: its constructor, its twenty methods and its type scope.
#pragma once
#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

// The methods in scope order: len, first, last, at, slice, clusters, codepoints,
// to-unicode, from-unicode, contains, starts-with, ends-with, find, position, match,
// matches, replace, trim, split, rev.
const Scope& define_str_type_scope();
const NativeFunctionRecord& str_constructor_record();
// A method record by name (the constructor as "str"), or null.
const NativeFunctionRecord* str_method_record(std::string_view name);

// Gives the `str` type its scope and constructor (idempotent).
void install_str_bindings();

}  // namespace setmark
