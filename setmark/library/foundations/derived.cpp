#include "library/foundations/derived.hpp"

#include <memory>

#include "library/foundations/debug_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

class DerivedPayload final : public DynamicPayload {
 public:
  DerivedPayload(ScriptValue source, Bytes derived) : source_(std::move(source)), derived_(std::move(derived)) {}
  std::string debug_text() const override {
    return "Derived { source: " + debug_data_source(source_) +
           ", derived: " + debug_format_script_value(ScriptValue(derived_)) + " }";
  }
  std::string repr() const override { return repr_value(source_); }
  u128 type_identity() const override { return kDerivedTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    const auto& o = static_cast<const DerivedPayload&>(other);
    SilentSink silent;
    return values_equal(source_, o.source_, silent) && derived_.view() == o.derived_.view();
  }
  const TypeRecord& type() const override { return value_kind_type_record(source_); }
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kDerivedTypeIdentity >> 64));
    hash_script_value_dyn(source_, h);
    hash_script_value_dyn(ScriptValue(derived_), h);
  }
  const ScriptValue& source() const { return source_; }
  const Bytes& derived() const { return derived_; }

 private:
  ScriptValue source_;
  Bytes derived_;
};

const DerivedPayload* payload_of(const ScriptValue& v) {
  const DynamicValue* d = v.get_if<DynamicValue>();
  if (!d || !d->payload || d->payload->type_identity() != kDerivedTypeIdentity) return nullptr;
  return static_cast<const DerivedPayload*>(d->payload.get());
}

}  // namespace

ScriptValue derived_value(ScriptValue source, Bytes derived) {
  return ScriptValue(DynamicValue{std::make_shared<const DerivedPayload>(std::move(source), std::move(derived))});
}

const ScriptValue& derived_source(const ScriptValue& v) {
  const DerivedPayload* p = payload_of(v);
  return p ? p->source() : v;
}

std::optional<Bytes> derived_bytes(const ScriptValue& v) {
  const DerivedPayload* p = payload_of(v);
  if (!p) return std::nullopt;
  return p->derived();
}

std::string debug_one_or_multiple(const Array& items) {
  return "OneOrMultiple(" + debug_format_script_value(ScriptValue(items)) + ")";
}

}  // namespace setmark
