/*
 * Wraps an introspection tag as a dynamic value inside a `tag` element and reads it back.
 * `tag_element` stores the value in the element's field, and `tag_element_tag` recovers it by the
 * type identity that the payload reports.
 */
#include "library/layout/tag_element.hpp"

#include <memory>

#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

class TagValue final : public DynamicPayload {
 public:
  explicit TagValue(Tag tag) : tag_(std::move(tag)) {}
  const Tag& tag() const { return tag_; }
  std::string debug_text() const override { return tag_debug(tag_); }
  std::string repr() const override { return ".."; }
  u128 type_identity() const override { return kTagValueTypeIdentity; }
  // The cast is unchecked: `other` must already be known to be a `TagValue`, for instance by its
  // type identity.
  bool equals(const DynamicPayload& other) const override {
    const Tag& o = static_cast<const TagValue&>(other).tag_;
    if (o.kind != tag_.kind) return false;
    // A start tag is its element; an end tag its location and key.
    if (tag_.kind == Tag::Kind::Start) return content_equal(o.element, tag_.element);
    return o.location == tag_.location && o.key == tag_.key;
  }
  const TypeRecord& type() const override { return value_kind_type_record(ScriptValue::none()); }
  void hash(HasherOps& h) const override {
    Hasher128 inner;
    hash_tag(tag_, inner);
    // The high half of the type identity goes in before the tag's own digest, so the hash also
    // depends on the payload's type.
    h.write_u64(std::uint64_t(kTagValueTypeIdentity >> 64));
    h.write_u128(inner.finish());
  }

 private:
  Tag tag_;
};

// Looked up once and kept in a function static. A missing table entry breaks the invariant rather
// than reaching the dereference.
const TableElementKind& tag_kind() {
  static const TableElementKind* kind = table_element_kind("none", "tag");
  invariant(kind != nullptr, "the tag element is described");
  return *kind;
}

}  // namespace

Content tag_element(Tag tag) {
  return tag_kind().make({{"tag", ScriptValue(DynamicValue{std::make_shared<const TagValue>(std::move(tag))})}});
}

bool is_tag_element(const Content& c) { return tag_kind().is(c); }

// The pointer leads into the payload held by the content, so it must not be used after that
// content is gone.
const Tag* tag_element_tag(const Content& c) {
  const ScriptValue* v = tag_kind().get(c, "tag");
  if (!v) return nullptr;
  const TagValue* t = dynamic_payload_of<TagValue>(*v, kTagValueTypeIdentity);
  return t ? &t->tag() : nullptr;
}

}  // namespace setmark
