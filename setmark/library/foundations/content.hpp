// Content: the shared element block (counts, header, cached payload hash, payload), the
// per-kind operations table, copy on write, the header operations, hashing, equality,
// and the structural kinds `sequence` and `styled`.
#pragma once
#include <cstdint>
#include <expected>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "library/foundations/function_record.hpp"
#include "library/foundations/locator.hpp"
#include "library/foundations/value.hpp"
#include "utils/bitset.hpp"
#include "utils/fatal.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

struct StyleCascade;
template <class P>
struct ElementField;

// Why a field gave no value.
enum class FieldLookupFailure : std::uint8_t { NoSuchField = 0, NotYetKnown = 1, InternalFailure = 2 };
using FieldResult = std::expected<ScriptValue, FieldLookupFailure>;

// The marks of a content: bit 0 prepared, bit n >= 1 guarded against show rule n.
using ContentFlagSet = SmallBitSet;

struct ContentHeader {
  InternedName label = 0;  // 0: no label
  bool has_location = false;
  Location location;
  ContentFlagSet marks;
};

// The block: counts, header, payload hash; the payload follows at `payload_offset`.
struct ContentBlock {
  ContentBlockCounts counts;
  const ElementOps* ops = nullptr;  // for the release of the last handle
  ContentHeader header;
  HashCell payload_hash;
};

// The static table of one element kind.
struct ElementOps {
  void (*drop)(void* payload) noexcept = nullptr;  // null when nothing to release
  std::size_t size = 0;
  std::size_t align = 1;
  void (*debug_format)(const void* payload, std::string& out) = nullptr;
  std::string (*repr)(const void* payload) = nullptr;
  bool (*has_field)(const void* payload, std::uint8_t id) = nullptr;
  FieldResult (*field)(const void* payload, std::uint8_t id) = nullptr;
  FieldResult (*field_in_cascade)(const void* payload, std::uint8_t id,
                                  const StyleCascade& cascade) = nullptr;
  void (*fill_from_cascade)(void* payload, const StyleCascade& cascade) = nullptr;
  Dictionary (*fields)(const void* payload) = nullptr;
  u128 (*type_id)() = nullptr;
  const ElementRecord* (*element_data)() = nullptr;
  // Copy-constructs a payload into uninitialised storage.
  void (*clone_payload)(const void* src, void* dst) = nullptr;
  void (*hash)(const void* payload, Hasher128& h) = nullptr;
  bool (*equals)(const void* payload, const Content& other) = nullptr;
  // Appends the element's own plain text; null for kinds without text of their own.
  void (*plain_text)(const void* payload, std::string& out) = nullptr;
};

// Where the payload starts behind the block for a payload alignment.
constexpr std::size_t content_payload_offset(std::size_t align) noexcept {
  std::size_t a = align < 16 ? 16 : align;
  return (sizeof(ContentBlock) + a - 1) / a * a;
}

inline ContentBlock* content_block(const Content& c) noexcept {
  return reinterpret_cast<ContentBlock*>(c.block.get());
}
inline const void* content_payload(const Content& c) noexcept {
  return reinterpret_cast<const char*>(c.block.get()) + content_payload_offset(c.ops->align);
}
inline const ContentHeader& content_header(const Content& c) noexcept {
  return content_block(c)->header;
}

// Block storage: the plain allocator serves the usual 16-byte alignment.
inline void* content_block_allocate(std::size_t size, std::size_t align) {
  if (align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(size);
  return ::operator new(size, std::align_val_t(align));
}
inline void content_block_deallocate(void* p, std::size_t align) noexcept {
  if (align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
    ::operator delete(p);
  else
    ::operator delete(p, std::align_val_t(align));
}

// Allocates a block and moves the payload into it (counts 1 and 1, empty header).
template <class P>
Content content_from_payload(P&& payload, const ElementOps& ops) {
  using T = std::remove_cvref_t<P>;
  std::size_t align = alignof(T) < 16 ? 16 : alignof(T);
  std::size_t offset = content_payload_offset(alignof(T));
  void* mem = content_block_allocate(offset + sizeof(T), align);
  auto* block = new (mem) ContentBlock{};
  block->ops = &ops;
  new (static_cast<char*>(mem) + offset) T(std::forward<P>(payload));
  return Content(ContentBlockRef(&block->counts), &ops, Span::detached());
}

// Typed view of a content's payload; the caller has checked the kind.
template <class P>
const P& content_payload_as(const Content& c) noexcept {
  return *static_cast<const P*>(content_payload(c));
}

// Makes the block exclusively owned (cloning it when shared) and returns its header.
ContentHeader& content_make_unique(Content& c);
// The payload for changing; the block is made unique and the cached hash reset.
void* content_payload_mut(Content& c);
template <class P>
P& content_payload_mut_as(Content& c) {
  return *static_cast<P*>(content_payload_mut(c));
}

// A fresh block holding a copy of the header, the cached hash and the payload.
Content content_clone_into(const Content& c, Span span);

const ElementRecord& content_element_data(const Content& c);
inline u128 content_type_id(const Content& c) { return c.ops->type_id(); }
bool content_is_kind(const Content& c, const ElementOps& kind);

void content_set_label(Content& c, Label label);
Content content_labelled(Content c, Label label);
std::optional<Label> content_label(const Content& c);
void content_set_location(Content& c, Location loc);
std::optional<Location> content_location(const Content& c);
bool content_has_mark0(const Content& c);
bool content_has_mark(const Content& c, std::size_t n);
void content_set_mark0(Content& c);
Content content_with_mark(Content c, std::size_t n);
void content_fill_from_cascade(Content& c, const StyleCascade& cascade);

// The payload hash, computed on first use and cached in the block.
u128 content_payload_hash(const Content& c);
// The whole content: label, location, marks, payload hash; the span when `with_span`.
void hash_content(const Content& c, HasherOps& h, bool with_span);
void hash_content(const Content& c, Hasher128& h, bool with_span);
// Same element record and equal payloads (labels, locations, marks, spans ignored).
bool content_equal(const Content& a, const Content& b);
std::string content_repr(const Content& c);
std::string content_debug(const Content& c);

// The structural kinds.
struct SequencePayload {
  std::vector<Content> children;

  static const ElementRecord& record();
  static std::span<const ElementField<SequencePayload>> field_table();
  static std::string repr_payload(const SequencePayload& p);
  static void debug_payload(const SequencePayload& p, std::string& out);
  static void hash_payload(const SequencePayload& p, Hasher128& h);
  static bool equal_payload(const SequencePayload& a, const SequencePayload& b);
};
struct StyledPayload {
  Content child;
  Styles styles;

  static const ElementRecord& record();
  static std::span<const ElementField<StyledPayload>> field_table();
  static std::string repr_payload(const StyledPayload& p);
  static void debug_payload(const StyledPayload& p, std::string& out);
  static void hash_payload(const StyledPayload& p, Hasher128& h);
  static bool equal_payload(const StyledPayload& a, const StyledPayload& b);
};
const ElementOps& sequence_ops();
const ElementOps& styled_ops();
Content content_from_sequence(SequencePayload payload);
Content content_from_styled(StyledPayload payload);
// The children of a sequence, or nothing for other kinds.
const std::vector<Content>* content_sequence_children(const Content& c);
const StyledPayload* content_as_styled(const Content& c);

// The parenthesised "name(field: value, ..)" form of an element.
std::string element_repr_from_fields(std::string_view name, const Dictionary& fields);

// Installs the content entries of the value operations (idempotent).
void install_content_hooks();

}  // namespace setmark
