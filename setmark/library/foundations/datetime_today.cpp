// `datetime.today`: the current date, asked of the host.
#include "library/foundations/time_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/world_access.hpp"

namespace setmark {

namespace {

// The offset is read from the arguments first, then the host is asked for the date.
Result<ScriptValue> n_today(EngineContext& engine, const CallContext&, Arguments& args) {
  SETMARK_TRY(offset, take_named_auto_or_int(args, "offset"));
  SETMARK_DONE();
  std::optional<std::int64_t> hours;
  // An absent offset and an explicit auto both leave hours empty; an offset of 2 passes 2. The
  // auto test must come first, since only then is the stored integer dereferenced.
  if (offset && !offset->is_auto()) hours = *offset->value;
  auto today = world_today(engine, hours);
  // Whatever the host's reason, the user sees this one message at the call's span.
  if (!today) return std::unexpected(attach_root_hints(args.span, "unable to get the current date"));
  return ScriptValue(*today);
}

ParameterList p_today() {
  return {param_named(or_auto(AcceptedInput::of_kind(ValueKind::Int)), "offset",
                      "An offset to apply to the current UTC date. If set to `{auto}`, the\noffset will be the local offset.",
                      &default_auto)};
}

const NativeFunctionRecord kToday{.call = &n_today,
                                  .name = "today",
                                  .title = "Today",
                                  .docs = "Returns the current date.",
                                  .params = &p_today};

}  // namespace

// The record has static storage, so the reference stays valid for the whole run.
const NativeFunctionRecord& datetime_today_record() { return kToday; }

}  // namespace setmark
