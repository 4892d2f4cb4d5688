#include "library/foundations/accepted_input.hpp"

#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"

namespace setmark {

bool accepted_input_eq(const AcceptedInput& a, const AcceptedInput& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case AcceptedInput::Kind::Any: return true;
    case AcceptedInput::Kind::Value: {
      SilentSink sink;
      return a.docs == b.docs && values_equal(a.value, b.value, sink);
    }
    case AcceptedInput::Kind::Type: return a.type == b.type;
    case AcceptedInput::Kind::Union:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!accepted_input_eq(a.items[i], b.items[i])) return false;
      return true;
  }
  return false;
}

namespace {
void append_unique(std::vector<AcceptedInput>& list, AcceptedInput item) {
  for (const auto& x : list)
    if (accepted_input_eq(x, item)) return;
  list.push_back(std::move(item));
}
}  // namespace

AcceptedInput join_accepted_inputs(AcceptedInput left, AcceptedInput right) {
  using K = AcceptedInput::Kind;
  AcceptedInput out;
  out.kind = K::Union;
  if (left.kind == K::Union) {
    out.items = std::move(left.items);
    if (right.kind == K::Union) {
      for (auto& item : right.items) append_unique(out.items, std::move(item));
    } else {
      append_unique(out.items, std::move(right));
    }
    return out;
  }
  if (right.kind == K::Union) {
    out.items = std::move(right.items);
    for (const auto& x : out.items)
      if (accepted_input_eq(x, left)) return out;
    out.items.insert(out.items.begin(), std::move(left));
    return out;
  }
  out.items.push_back(std::move(left));
  out.items.push_back(std::move(right));
  return out;
}

AcceptedInput accepted_union(std::initializer_list<AcceptedInput> parts) {
  if (parts.size() == 0) {
    AcceptedInput empty;
    empty.kind = AcceptedInput::Kind::Union;
    return empty;
  }
  auto it = parts.begin();
  AcceptedInput acc = *it++;
  if (it == parts.end()) return acc;
  for (; it != parts.end(); ++it) acc = join_accepted_inputs(std::move(acc), *it);
  return acc;
}

HintedMessage cast_mismatch_error(const AcceptedInput& accepted, const ScriptValue& found) {
  std::vector<std::string> parts;
  bool same_type_value = false;
  const TypeRecord& found_type = value_kind_type_record(found);
  auto describe = [&](const AcceptedInput& a) {
    switch (a.kind) {
      case AcceptedInput::Kind::Any: parts.emplace_back("anything"); break;
      case AcceptedInput::Kind::Value:
        parts.push_back(repr_value(a.value));
        if (&value_kind_type_record(a.value) == &found_type) same_type_value = true;
        break;
      case AcceptedInput::Kind::Type: parts.emplace_back(a.type->long_name); break;
      case AcceptedInput::Kind::Union: break;
    }
  };
  if (accepted.kind == AcceptedInput::Kind::Union) {
    for (const auto& item : accepted.items) describe(item);
  } else {
    describe(accepted);
  }
  std::string msg = "expected ";
  msg += parts.empty() ? std::string(" nothing") : join_str_list(parts, "or");
  if (!same_type_value) {
    msg += ", found ";
    msg += found_type.long_name;
  }
  return HintedMessage{CowString(msg), {}};
}

}  // namespace setmark
