#include "library/foundations/array_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/content_bindings.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/label.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

CastResult<Array> cast_version_bytes_or_array(ScriptValue value) {
  if (value.is<Array>()) return std::move(value.as_mut<Array>());
  Array out;
  if (const Bytes* b = value.get_if<Bytes>()) {
    out.reserve(b->size());
    for (unsigned char c : b->view()) out.push_back(ScriptValue(std::int64_t(c)));
    return out;
  }
  if (const Version* v = value.get_if<Version>()) {
    for (auto p : v->parts) out.push_back(ScriptValue(std::int64_t(p)));
    return out;
  }
  return std::unexpected(cast_mismatch_error(
      accepted_union({AcceptedInput::of_kind(ValueKind::Array), AcceptedInput::of_kind(ValueKind::Bytes),
                      AcceptedInput::of_kind(ValueKind::Version)}),
      value));
}

Dictionary dict_from_scope(const Scope& scope) {
  Dictionary d;
  for (const auto& slot : scope.slots()) d.insert(slot.name, slot.entry.value);
  return d;
}

CastResult<Dictionary> cast_dict_from_module(ScriptValue value) {
  if (const Module* m = value.get_if<Module>()) {
    if (!m->record) return Dictionary();
    return dict_from_scope(m->record->scope);
  }
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Module), value));
}

ScriptCallable callable_from_function(Function f, EngineContext& engine, const CallContext& context) {
  Span span = f.span;
  return ScriptCallable{
      [f = std::move(f), &engine, &context](CowVec<ScriptValue> items) {
        Arguments args;
        args.span = f.span;
        for (const auto& v : items) args.items.push_back(Argument{std::nullopt, v, f.span, f.span});
        return call_function(f, engine, context, std::move(args));
      },
      span};
}

namespace {

// ---------------------------------------------------------------- helpers

template <class T>
RoutineResult msg_at(Span span, const std::expected<T, HintedMessage>& r) {
  return std::unexpected(attach_root_hints(span, r.error().message.view()));
}
template <class T>
RoutineResult hinted_at(Span span, const std::expected<T, HintedMessage>& r) {
  return std::unexpected(hinted_error_at(span, r.error()));
}

Result<Array> take_self(Arguments& args) { return require_positional_array(args, "self"); }
Result<Function> take_function(Arguments& args, std::string_view name) {
  return require_positional<cast_function>(args, name);
}
Result<std::int64_t> take_index(Arguments& args, std::string_view name) {
  auto r = take_positional_int(args);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(DiagnosticList{missing_argument_error(args, name)});
  return **r;
}
Result<ScriptValue> take_value(Arguments& args, std::string_view name) {
  auto r = take_positional_value(args);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(DiagnosticList{missing_argument_error(args, name)});
  return std::move(**r);
}

class EngineSink final : public DeprecationSink {
 public:
  explicit EngineSink(EngineContext& e, Span span) : e_(e), span_(span) {}
  void emit(std::string_view message, std::span<const std::string_view>) override {
    Span saved = e_.traced;
    e_.traced = span_;
    emit_warning(e_, message);
    e_.traced = saved;
  }

 private:
  EngineContext& e_;
  Span span_;
};

// ---------------------------------------------------------------- array routines

RoutineResult a_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(v, require_positional<cast_version_bytes_or_array>(args, "value"));
  SETMARK_DONE();
  return ScriptValue(std::move(v));
}
RoutineResult a_len(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  return ScriptValue(std::int64_t(self.size()));
}
RoutineResult a_first(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  auto r = array_first(self);
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult a_last(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  auto r = array_last(self);
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult a_at(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(index, take_index(args, "index"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = array_at(self, index, std::move(dflt));
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult a_push(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(value, take_value(args, "value"));
  SETMARK_DONE();
  if (auto r = array_push(self, std::move(value)); !r) return msg_at(args.span, r);
  return ScriptValue::none();
}
RoutineResult a_pop(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  auto r = array_pop(self);
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult a_insert(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(index, take_index(args, "index"));
  SETMARK_TRY(value, take_value(args, "value"));
  SETMARK_DONE();
  auto r = array_insert(self, index, std::move(value));
  if (!r) return msg_at(span, r);
  return ScriptValue::none();
}
RoutineResult a_remove(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(index, take_index(args, "index"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = array_remove(self, index, std::move(dflt));
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult a_slice(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(start, take_index(args, "start"));
  SETMARK_TRY(end, take_positional_int_or_none(args));
  SETMARK_TRY(count, take_named_int(args, "count"));
  SETMARK_DONE();
  std::optional<std::int64_t> e = end ? *end : std::nullopt;
  auto r = array_slice(self, start, e, count);
  if (!r) return msg_at(span, r);
  return ScriptValue(std::move(*r));
}
RoutineResult a_contains(EngineContext& engine, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(value, take_value(args, "value"));
  SETMARK_DONE();
  EngineSink sink(engine, span);
  return ScriptValue(array_contains(self, value, sink));
}
RoutineResult a_find(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "searcher"));
  SETMARK_DONE();
  SETMARK_TRY(found, array_find(self, callable_from_function(std::move(f), engine, ctx)));
  return found ? std::move(*found) : ScriptValue::none();
}
RoutineResult a_position(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "searcher"));
  SETMARK_DONE();
  SETMARK_TRY(pos, array_position(self, callable_from_function(std::move(f), engine, ctx)));
  return pos ? ScriptValue(*pos) : ScriptValue::none();
}
RoutineResult a_range(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(step, take_named_nonzero_int(args, "step"));
  SETMARK_TRY(first, take_positional_int(args));
  if (!first) return std::unexpected(DiagnosticList{missing_argument_error(args, "end")});
  SETMARK_TRY(second, take_positional_int(args));
  std::int64_t start = second ? *first : 0, end = second ? *second : *first;
  auto r = array_range(start, end, step.value_or(1));
  if (!r) return msg_at(args.span, r);
  return ScriptValue(std::move(*r));
}
RoutineResult a_filter(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "test"));
  SETMARK_DONE();
  SETMARK_TRY(out, array_filter(self, callable_from_function(std::move(f), engine, ctx)));
  return ScriptValue(std::move(out));
}
RoutineResult a_map(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "mapper"));
  SETMARK_DONE();
  SETMARK_TRY(out, array_map(std::move(self), callable_from_function(std::move(f), engine, ctx)));
  return ScriptValue(std::move(out));
}
RoutineResult a_enumerate(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(start, take_named_int(args, "start"));
  SETMARK_DONE();
  auto r = array_enumerate(self, start.value_or(0));
  if (!r) return msg_at(span, r);
  return ScriptValue(std::move(*r));
}
RoutineResult a_zip(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(exact, take_named_bool(args, "exact"));
  std::vector<std::pair<Array, Span>> others;
  std::size_t count = 0;
  for (const auto& a : args.items) count += a.name ? 0 : 1;
  if (count == 1) {
    SETMARK_TRY(other, require_positional_array_c(args, "others"));
    others.emplace_back(std::move(other.value), other.span);
  } else if (count > 1) {
    SETMARK_TRY(all, (take_all_positional_spanned<cast_array>(args)));
    for (auto& a : all) others.emplace_back(std::move(a.value), a.span);
  }
  SETMARK_TRY(out, array_zip(self, others, exact.value_or(false)));
  return ScriptValue(std::move(out));
}
RoutineResult a_fold(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(init, take_value(args, "init"));
  SETMARK_TRY(f, take_function(args, "folder"));
  SETMARK_DONE();
  return array_fold(std::move(self), std::move(init), callable_from_function(std::move(f), engine, ctx));
}
RoutineResult a_sum(EngineContext& engine, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  EngineSink sink(engine, span);
  auto r = array_sum(std::move(self), std::move(dflt), sink);
  if (!r) return hinted_at(span, r);
  return std::move(*r);
}
RoutineResult a_product(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = array_product(std::move(self), std::move(dflt));
  if (!r) return hinted_at(span, r);
  return std::move(*r);
}
RoutineResult a_any(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "test"));
  SETMARK_DONE();
  SETMARK_TRY(b, array_any(self, callable_from_function(std::move(f), engine, ctx)));
  return ScriptValue(b);
}
RoutineResult a_all(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "test"));
  SETMARK_DONE();
  SETMARK_TRY(b, array_all(self, callable_from_function(std::move(f), engine, ctx)));
  return ScriptValue(b);
}
RoutineResult a_flatten(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  Span span = args.span;
  auto r = array_flatten(self);
  if (!r) return msg_at(span, r);
  return ScriptValue(std::move(*r));
}
RoutineResult a_rev(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  return ScriptValue(array_rev(self));
}
RoutineResult a_split(EngineContext& engine, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(at, take_value(args, "at"));
  SETMARK_DONE();
  EngineSink sink(engine, span);
  return ScriptValue(array_split(self, at, sink));
}
RoutineResult a_join(EngineContext& engine, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(sep, take_positional_value_or_absent(args));
  SETMARK_TRY(last, take_named_value(args, "last"));
  SETMARK_DONE();
  EngineSink sink(engine, span);
  auto r = array_join(std::move(self), std::move(sep), std::move(last), sink);
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult a_intersperse(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(sep, take_value(args, "separator"));
  SETMARK_DONE();
  return ScriptValue(array_intersperse(std::move(self), sep));
}
RoutineResult a_chunks(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(n, require_positional_positive_int(args, "chunk-size"));
  SETMARK_TRY(exact, take_named_bool(args, "exact"));
  SETMARK_DONE();
  return ScriptValue(array_chunks(self, std::size_t(n), exact.value_or(false)));
}
RoutineResult a_windows(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(n, require_positional_positive_int(args, "window-size"));
  SETMARK_DONE();
  auto r = array_windows(self, std::size_t(n));
  if (!r) return msg_at(args.span, r);
  return ScriptValue(std::move(*r));
}
RoutineResult a_sorted(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(key, take_named<cast_function>(args, "key"));
  SETMARK_DONE();
  std::optional<ScriptCallable> k;
  if (key) k = callable_from_function(std::move(*key), engine, ctx);
  SETMARK_TRY(out, array_sorted(std::move(self), k ? &*k : nullptr, span));
  return ScriptValue(std::move(out));
}
RoutineResult a_dedup(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(key, take_named<cast_function>(args, "key"));
  SETMARK_DONE();
  std::optional<ScriptCallable> k;
  if (key) k = callable_from_function(std::move(*key), engine, ctx);
  EngineSink sink(engine, span);
  SETMARK_TRY(out, array_dedup(std::move(self), k ? &*k : nullptr, sink));
  return ScriptValue(std::move(out));
}
RoutineResult a_to_dict(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  auto r = dict_from_pair_array(std::move(self));
  if (!r) return msg_at(span, r);
  return ScriptValue(std::move(*r));
}
RoutineResult a_reduce(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(f, take_function(args, "reducer"));
  SETMARK_DONE();
  return array_reduce(std::move(self), callable_from_function(std::move(f), engine, ctx));
}

// ---------------------------------------------------------------- array records

constexpr ValueKind kArr = ValueKind::Array;

ParameterList ps_self() { return {param_self(kArr)}; }
ParameterList ps_construct() {
  return {param_positional(accepted_union({accepted_kind(kArr), accepted_kind(ValueKind::Bytes),
                                     accepted_kind(ValueKind::Version)}), "value", "The value that should be converted to an array.")};
}
ParameterList ps_at() {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Int), "index", "The index at which to retrieve the item."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the index is out of bounds.")};
}
ParameterList ps_value() { return {param_self(kArr), param_positional(AcceptedInput::any(), "value", "The value.")}; }
ParameterList ps_insert() {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Int), "index", "The index at which to insert the item."),
          param_positional(AcceptedInput::any(), "value", "The value to insert into the array.")};
}
ParameterList ps_remove() {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Int), "index", "The index at which to remove the item."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the index is out of bounds.")};
}
ParameterList ps_slice() {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Int), "start", "The start index (inclusive)."),
          param_optional(or_none(accepted_kind(ValueKind::Int)), "end", "The end index (exclusive).", &default_none),
          param_named(accepted_kind(ValueKind::Int), "count", "The number of items to extract.")};
}
ParameterList ps_fn(std::string_view name) {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Function), name, "The function to apply.")};
}
ParameterList ps_searcher() { return ps_fn("searcher"); }
ParameterList ps_test() { return ps_fn("test"); }
ParameterList ps_mapper() { return ps_fn("mapper"); }
ParameterList ps_reducer() { return ps_fn("reducer"); }
ParameterList ps_range() {
  return {param_optional(accepted_kind(ValueKind::Int), "start", "The start of the range (inclusive).", &default_int_zero),
          param_positional(accepted_kind(ValueKind::Int), "end", "The end of the range (exclusive)."),
          param_named(accepted_kind(ValueKind::Int), "step", "The distance between the generated numbers.", &default_int_1)};
}
ParameterList ps_enumerate() {
  return {param_self(kArr), param_named(accepted_kind(ValueKind::Int), "start", "The index returned for the first pair.", &default_int_zero)};
}
ParameterList ps_zip() {
  ParameterRecord others = param_positional(accepted_kind(kArr), "others", "The arrays to zip with.");
  others.variadic = true;
  return {param_self(kArr), param_named(accepted_kind(ValueKind::Bool), "exact", "Whether all arrays must have the same length.", &default_false),
          others};
}
ParameterList ps_fold() {
  return {param_self(kArr), param_positional(AcceptedInput::any(), "init", "The initial value to start with."),
          param_positional(accepted_kind(ValueKind::Function), "folder", "The folding function.")};
}
ParameterList ps_default() {
  return {param_self(kArr), param_named(AcceptedInput::any(), "default", "What to return if the array is empty.")};
}
ParameterList ps_split() { return {param_self(kArr), param_positional(AcceptedInput::any(), "at", "The value to split at.")}; }
ParameterList ps_join() {
  return {param_self(kArr), param_optional(or_none(AcceptedInput::any()), "separator", "A value to insert between each item.", &default_none),
          param_named(AcceptedInput::any(), "last", "An alternative separator between the last two items.")};
}
ParameterList ps_intersperse() {
  return {param_self(kArr), param_positional(AcceptedInput::any(), "separator", "The value that will be placed between each adjacent element.")};
}
ParameterList ps_chunks() {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Int), "chunk-size", "How many elements each chunk may at most contain."),
          param_named(accepted_kind(ValueKind::Bool), "exact", "Whether to keep the remainder if its size is less than `chunk-size`.", &default_false)};
}
ParameterList ps_windows() {
  return {param_self(kArr), param_positional(accepted_kind(ValueKind::Int), "window-size", "How many elements each window will contain.")};
}
ParameterList ps_key() {
  return {param_self(kArr), param_named(accepted_kind(ValueKind::Function), "key", "If given, applies this function to the elements before comparing them.")};
}

const NativeFunctionRecord kArrayConstruct = native_record(&a_construct, "array", "Construct", "Converts a value to an array.", &ps_construct);
const NativeFunctionRecord kArrayLen = native_record(&a_len, "len", "Length", "The number of values in the array.", &ps_self);
const NativeFunctionRecord kArrayFirst = native_record(&a_first, "first", "First", "Returns the first item in the array.", &ps_self);
const NativeFunctionRecord kArrayLast = native_record(&a_last, "last", "Last", "Returns the last item in the array.", &ps_self);
const NativeFunctionRecord kArrayAt = native_record(&a_at, "at", "At", "Returns the item at the specified index in the array.", &ps_at);
const NativeFunctionRecord kArrayPush = native_record(&a_push, "push", "Push", "Adds a value to the end of the array.", &ps_value);
const NativeFunctionRecord kArrayPop = native_record(&a_pop, "pop", "Pop", "Removes the last item from the array and returns it.", &ps_self);
const NativeFunctionRecord kArrayInsert = native_record(&a_insert, "insert", "Insert", "Inserts a value into the array at the specified index.", &ps_insert);
const NativeFunctionRecord kArrayRemove = native_record(&a_remove, "remove", "Remove", "Removes the value at the specified index from the array and return it.", &ps_remove);
const NativeFunctionRecord kArraySlice = native_record(&a_slice, "slice", "Slice", "Extracts a subslice of the array.", &ps_slice);
const NativeFunctionRecord kArrayContains = native_record(&a_contains, "contains", "Contains", "Whether the array contains the specified value.", &ps_value);
const NativeFunctionRecord kArrayFind = native_record(&a_find, "find", "Find", "Searches for an item for which the given function returns `true` and returns the first match or `none` if there is no match.", &ps_searcher);
const NativeFunctionRecord kArrayPosition = native_record(&a_position, "position", "Position", "Searches for an item for which the given function returns `true` and returns the index of the first match or `none` if there is no match.", &ps_searcher);
const NativeFunctionRecord kArrayRange = native_record(&a_range, "range", "Range", "Create an array consisting of a sequence of numbers.", &ps_range);
const NativeFunctionRecord kArrayFilter = native_record(&a_filter, "filter", "Filter", "Produces a new array with only the items from the original one for which the given function returns true.", &ps_test);
const NativeFunctionRecord kArrayMap = native_record(&a_map, "map", "Map", "Produces a new array in which all items from the original one were transformed with the given function.", &ps_mapper);
const NativeFunctionRecord kArrayEnumerate = native_record(&a_enumerate, "enumerate", "Enumerate", "Returns a new array with the values alongside their indices.", &ps_enumerate);
const NativeFunctionRecord kArrayZip = native_record(&a_zip, "zip", "Zip", "Zips the array with other arrays.", &ps_zip);
const NativeFunctionRecord kArrayFold = native_record(&a_fold, "fold", "Fold", "Folds all items into a single value using an accumulator function.", &ps_fold);
const NativeFunctionRecord kArraySum = native_record(&a_sum, "sum", "Sum", "Sums all items (works for all types that can be added).", &ps_default);
const NativeFunctionRecord kArrayProduct = native_record(&a_product, "product", "Product", "Calculates the product all items (works for all types that can be multiplied).", &ps_default);
const NativeFunctionRecord kArrayAny = native_record(&a_any, "any", "Any", "Whether the given function returns `true` for any item in the array.", &ps_test);
const NativeFunctionRecord kArrayAll = native_record(&a_all, "all", "All", "Whether the given function returns `true` for all items in the array.", &ps_test);
const NativeFunctionRecord kArrayFlatten = native_record(&a_flatten, "flatten", "Flatten", "Combine all nested arrays into a single flat one.", &ps_self);
const NativeFunctionRecord kArrayRev = native_record(&a_rev, "rev", "Reverse", "Return a new array with the same items, but in reverse order.", &ps_self);
const NativeFunctionRecord kArraySplit = native_record(&a_split, "split", "Split", "Split the array at occurrences of the specified value.", &ps_split);
const NativeFunctionRecord kArrayJoin = native_record(&a_join, "join", "Join", "Combine all items in the array into one.", &ps_join);
const NativeFunctionRecord kArrayIntersperse = native_record(&a_intersperse, "intersperse", "Intersperse", "Returns an array with a copy of the separator value placed between adjacent elements.", &ps_intersperse);
const NativeFunctionRecord kArrayChunks = native_record(&a_chunks, "chunks", "Chunks", "Splits an array into non-overlapping chunks, starting at the beginning, ending with a single remainder chunk.", &ps_chunks);
const NativeFunctionRecord kArrayWindows = native_record(&a_windows, "windows", "Windows", "Returns sliding windows of `window-size` elements over an array.", &ps_windows);
const NativeFunctionRecord kArraySorted = native_record(&a_sorted, "sorted", "Sorted", "Return a sorted version of this array, optionally by a given key function.", &ps_key);
const NativeFunctionRecord kArrayDedup = native_record(&a_dedup, "dedup", "Deduplicate", "Deduplicates all items in the array.", &ps_key);
const NativeFunctionRecord kArrayToDict = native_record(&a_to_dict, "to-dict", "To Dict", "Converts an array of pairs into a dictionary.", &ps_self);
const NativeFunctionRecord kArrayReduce = native_record(&a_reduce, "reduce", "Reduce", "Reduces the elements to a single one, by repeatedly applying a reducing operation.", &ps_reducer);

const NativeFunctionRecord* const kArrayMethods[] = {
    &kArrayLen, &kArrayFirst, &kArrayLast, &kArrayAt, &kArrayPush, &kArrayPop, &kArrayInsert, &kArrayRemove, &kArraySlice, &kArrayContains, &kArrayFind,
    &kArrayPosition, &kArrayRange, &kArrayFilter, &kArrayMap, &kArrayEnumerate, &kArrayZip, &kArrayFold, &kArraySum, &kArrayProduct, &kArrayAny,
    &kArrayAll, &kArrayFlatten, &kArrayRev, &kArraySplit, &kArrayJoin, &kArrayIntersperse, &kArrayChunks, &kArrayWindows, &kArraySorted,
    &kArrayDedup, &kArrayToDict, &kArrayReduce,
};

// ---------------------------------------------------------------- dictionary routines

Result<Dictionary> take_dict_self(Arguments& args) { return require_positional_dictionary(args, "self"); }

RoutineResult d_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(d, require_positional<cast_dict_from_module>(args, "value"));
  SETMARK_DONE();
  return ScriptValue(std::move(d));
}
RoutineResult d_len(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_DONE();
  return ScriptValue(std::int64_t(self.size()));
}
RoutineResult d_at(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_TRY(key, require_positional_str(args, "key"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = dict_at_or_default(self, key.view(), std::move(dflt));
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult d_insert(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_TRY(key, require_positional_str(args, "key"));
  SETMARK_TRY(value, take_value(args, "value"));
  SETMARK_DONE();
  dict_insert(self, std::move(key), std::move(value));
  return ScriptValue::none();
}
RoutineResult d_remove(EngineContext&, const CallContext&, Arguments& args) {
  Span span = args.span;
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_TRY(key, require_positional_str(args, "key"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = dict_remove_or_default(self, key.view(), std::move(dflt));
  if (!r) return msg_at(span, r);
  return std::move(*r);
}
RoutineResult d_keys(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_DONE();
  return ScriptValue(dict_keys(self));
}
RoutineResult d_values(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_DONE();
  return ScriptValue(dict_values(self));
}
RoutineResult d_pairs(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_dict_self(args));
  SETMARK_DONE();
  return ScriptValue(dict_pairs(self));
}

constexpr ValueKind kDict = ValueKind::Dictionary;
ParameterList pd_construct() {
  return {param_positional(accepted_kind(ValueKind::Module), "value", "The value that should be converted to a dictionary.")};
}
ParameterList pd_self() { return {param_self(kDict)}; }
ParameterList pd_at() {
  return {param_self(kDict), param_positional(accepted_kind(ValueKind::Str), "key", "The key at which to retrieve the item."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the key is not part of the dictionary.")};
}
ParameterList pd_insert() {
  return {param_self(kDict), param_positional(accepted_kind(ValueKind::Str), "key", "The key of the pair that should be inserted."),
          param_positional(AcceptedInput::any(), "value", "The value of the pair that should be inserted.")};
}
ParameterList pd_remove() {
  return {param_self(kDict), param_positional(accepted_kind(ValueKind::Str), "key", "The key of the pair to remove."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the key does not exist.")};
}

const NativeFunctionRecord kDictConstruct = native_record(&d_construct, "dictionary", "Construct", "Converts a value into a dictionary.", &pd_construct);
const NativeFunctionRecord kDictLen = native_record(&d_len, "len", "Length", "The number of pairs in the dictionary.", &pd_self);
const NativeFunctionRecord kDictAt = native_record(&d_at, "at", "At", "Returns the value associated with the specified key in the dictionary.", &pd_at);
const NativeFunctionRecord kDictInsert = native_record(&d_insert, "insert", "Insert", "Inserts a new pair into the dictionary.", &pd_insert);
const NativeFunctionRecord kDictRemove = native_record(&d_remove, "remove", "Remove", "Removes a pair from the dictionary by key and return the value.", &pd_remove);
const NativeFunctionRecord kDictKeys = native_record(&d_keys, "keys", "Keys", "Returns the keys of the dictionary as an array in insertion order.", &pd_self);
const NativeFunctionRecord kDictValues = native_record(&d_values, "values", "Values", "Returns the values of the dictionary as an array in insertion order.", &pd_self);
const NativeFunctionRecord kDictPairs = native_record(&d_pairs, "pairs", "Pairs", "Returns the keys and values of the dictionary as an array of pairs.", &pd_self);

const NativeFunctionRecord* const kDictMethods[] = {
    &kDictLen, &kDictAt, &kDictInsert, &kDictRemove, &kDictKeys, &kDictValues, &kDictPairs,
};

template <std::size_t N>
Scope scope_of(const NativeFunctionRecord* const (&records)[N]) {
  Scope s;
  s.duplicate_check = 1;
  for (const auto* r : records) s.define(Str(r->name), ScriptValue(native_function(*r)));
  return s;
}

template <std::size_t N>
const NativeFunctionRecord* find_record(const NativeFunctionRecord* const (&records)[N],
                                        std::string_view name) {
  for (const auto* r : records)
    if (r->name == name) return r;
  return nullptr;
}

}  // namespace

const Scope& array_type_scope() {
  static const Scope s = scope_of(kArrayMethods);
  return s;
}
const NativeFunctionRecord& array_constructor_record() { return kArrayConstruct; }
const Scope& dict_type_scope() {
  static const Scope s = scope_of(kDictMethods);
  return s;
}
const NativeFunctionRecord& dict_constructor_record() { return kDictConstruct; }

const NativeFunctionRecord* array_method_record(std::string_view name) {
  if (name == "array") return &kArrayConstruct;
  return find_record(kArrayMethods, name);
}
const NativeFunctionRecord* dict_method_record(std::string_view name) {
  if (name == "dictionary") return &kDictConstruct;
  return find_record(kDictMethods, name);
}

void install_collection_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Array, KindTypeParts{[] { return &array_type_scope(); },
                                                        [] { return &array_constructor_record(); }});
    set_kind_type_parts(ValueKind::Label, KindTypeParts{nullptr, [] { return &label_constructor_record(); }});
    set_kind_type_parts(ValueKind::Content, KindTypeParts{[] { return &define_content_type_scope(); }, nullptr});
    set_kind_type_parts(ValueKind::Dictionary, KindTypeParts{[] { return &dict_type_scope(); },
                                                             [] { return &dict_constructor_record(); }});
  });
}

}  // namespace setmark
