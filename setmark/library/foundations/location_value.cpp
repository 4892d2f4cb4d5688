/*
 * Wraps a Location in a dynamic script value and gets it back out. Unwrapping asks for a payload
 * under the location type identity and gives nullopt for other values; the yes/no test goes
 * through the same path, so the two agree.
 */
#include "library/foundations/location_value.hpp"

#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

class LocationPayload final : public DynamicPayload {
 public:
  explicit LocationPayload(Location l) : l_(l) {}
  std::string debug_text() const override { return debug_format_location(l_); }
  std::string repr() const override { return ".."; }
  u128 type_identity() const override { return kLocationTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    // Requires `other` to be a LocationPayload too, since the cast does not test it.
    return l_ == static_cast<const LocationPayload&>(other).l_;
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Location); }
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kLocationTypeIdentity >> 64));
    h.write_u128(l_.hash);
  }
  Location get() const { return l_; }

 private:
  Location l_;
};

}  // namespace

ScriptValue location_into_value(Location l) {
  return ScriptValue(DynamicValue{std::make_shared<const LocationPayload>(l)});
}

std::optional<Location> location_of(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<LocationPayload>(v, kLocationTypeIdentity)) return p->get();
  return std::nullopt;
}

bool value_is_location(const ScriptValue& v) { return location_of(v).has_value(); }

std::string debug_format_location(const Location& l) {
  std::string digits;
  u128 n = l.hash;
  // Runs at least once, so that 0 still gives a digit; 120 grows from the right as "0", "20",
  // "120".
  do {
    digits.insert(digits.begin(), char('0' + int(n % 10)));
    n /= 10;
  } while (n != 0);
  return "Location(" + digits + ")";
}

}  // namespace setmark
