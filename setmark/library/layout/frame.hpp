// Frame: what every layout step returns, a box of a fixed size with positioned items
// (groups, text runs, shapes, images, links, tags). Frames are values: copies share
// their item list, which is copied only when one of the sharers changes it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "library/layout/frame_items.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/layout/transform.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

// A soft frame may be merged into the frame that receives it; a hard one stays a unit.
enum class FrameKind : std::uint8_t { Soft = 0, Hard = 1 };
enum class AxisAlignment : std::uint8_t { Start = 0, Center = 1, End = 2 };
// What of a soft mask's drawing lets the content show: its lightness times its alpha, or
// its alpha alone.
enum class MaskKind : std::uint8_t { Luminance = 0, Alpha = 1 };

struct FrameItems;

struct Frame {
  Size size;
  std::optional<AbsLength> baseline;  // from the top edge; the height when unset
  FrameKind kind = FrameKind::Soft;
  std::shared_ptr<FrameItems> items;  // null for an empty list
};

struct FrameGroup {
  Frame frame;
  Transform transform;
  std::optional<CurvePath> clip;
  std::optional<Label> label;
  std::optional<Location> parent;  // tags inside are filed under this location
  FillRule clip_rule = FillRule::NonZero;  // which points of the clip are inside
  // Composited as one: the content drawn on its own, then laid down with this opacity and,
  // when set, through a mask (in the group's coordinates, like the clip): the content
  // shows as far as the mask is light times its alpha (or as its alpha, for an alpha
  // mask); where nothing is drawn it is hidden.
  double opacity = 1;
  std::shared_ptr<const Frame> soft_mask;
  MaskKind mask_kind = MaskKind::Luminance;
};
struct ShapeItem {
  Shape shape;
  Span span = Span::detached();
};
struct ImageItem {
  std::shared_ptr<const FrameImage> image;
  Size size;
  Span span = Span::detached();
};
struct LinkItem {
  LinkDestination dest;
  Size size;  // of the clickable area, from the entry's point
};

// An item held behind a shared pointer, so that an entry stays small whatever its kind and
// an entry copied into another frame (a line into its page) shares the item. A write to a
// shared item copies it first.
template <class T>
class FrameBox {
 public:
  FrameBox(T value) : p_(std::make_shared<T>(std::move(value))) {}
  // An item already held elsewhere, shared.
  explicit FrameBox(std::shared_ptr<T> shared) : p_(std::move(shared)) {}
  const T& get() const { return *p_; }
  T& mut() {
    if (p_.use_count() != 1) p_ = std::make_shared<T>(*p_);
    return *p_;
  }
  bool shares_with(const FrameBox& other) const { return p_ == other.p_; }

 private:
  std::shared_ptr<T> p_;
};

// Kinds in order: group, text, shape, image, link, tag.
using FrameNode = std::variant<FrameBox<FrameGroup>, FrameBox<GlyphRun>, FrameBox<ShapeItem>, FrameBox<ImageItem>,
                               FrameBox<LinkItem>, FrameBox<Tag>>;

// The item of a node if it is of kind T, else null; the node's own index tells the kind.
template <class T>
const T* frame_node_if(const FrameNode* n) {
  auto* box = std::get_if<FrameBox<T>>(n);
  return box ? &box->get() : nullptr;
}
// The same, writable: a shared item is copied first.
template <class T>
T* frame_node_mut(FrameNode* n) {
  auto* box = std::get_if<FrameBox<T>>(n);
  return box ? &box->mut() : nullptr;
}
template <class T>
const T& frame_node_get(const FrameNode& n) {
  return std::get<FrameBox<T>>(n).get();
}
template <class T>
bool frame_node_is(const FrameNode& n) {
  return std::holds_alternative<FrameBox<T>>(n);
}

struct FrameEntry {
  AbsPoint point;
  FrameNode node;
};

struct FrameItems {
  std::vector<FrameEntry> entries;
  HashCell hash;  // of the entries, 0 until computed
};

// New empty frames; a size that is not finite is a broken invariant.
Frame frame_soft(Size size);
Frame frame_hard(Size size);

std::span<const FrameEntry> frame_entries(const Frame& f);
inline std::size_t frame_entry_count(const Frame& f) { return frame_entries(f).size(); }
inline AbsLength frame_width(const Frame& f) { return f.size.x; }
inline AbsLength frame_height(const Frame& f) { return f.size.y; }
// The baseline, else the height.
AbsLength frame_baseline(const Frame& f);
// Height below the baseline; 0 without a baseline.
AbsLength frame_descent(const Frame& f);
// Whether two frames hold one and the same item list.
bool frame_shares_items(const Frame& a, const Frame& b);

void frame_push(Frame& f, AbsPoint p, FrameNode node);
// Before the entry at index; the count appends; a larger index is a broken invariant.
void frame_insert(Frame& f, std::size_t index, AbsPoint p, FrameNode node);
void frame_prepend(Frame& f, AbsPoint p, FrameNode node);
// The shapes, in their order, before all items, all at p with the span: one splice.
void frame_prepend_shapes(Frame& f, std::vector<Shape> shapes, AbsPoint p, Span span);
// A hard child, or a soft one of more than 5 entries into a non-empty frame, becomes a
// group; any other child's entries are inlined at the end.
void frame_push_frame(Frame& f, AbsPoint p, Frame child);
// Splices the child's entries in at index, moved by p.
void frame_inline_items(Frame& f, std::size_t index, AbsPoint p, Frame child);

// Wrap the content into one group carrying the clip, transform, label or parent; the
// first three and the parent leave an empty frame alone.
void frame_clip(Frame& f, CurvePath clip);
void frame_transform(Frame& f, const Transform& t);
void frame_label(Frame& f, Label label);
void frame_with_parent(Frame& f, Location parent);

// Keeps only introspection tags (and groups that still hold some).
void frame_hide(Frame& f);
// Removes every element whose start tag `drop` picks, with all its list holds up to its end
// tag, in the frame and its groups; whether anything was removed.
bool frame_drop_elements(Frame& f, bool (*drop)(const Content& element));
// Moves the content and a set baseline.
void frame_translate(Frame& f, AbsPoint offset);
// Sets the size and aligns the content in it; returns the offset the content moved by.
AbsPoint frame_resize(Frame& f, Size target, Axes<AxisAlignment> align);

// Gives back the room an item list held no one else has grown beyond its entries (a finished
// frame that caches keep).
void frame_compact(Frame& f);
// The same, and the list then shared with an equal list another finished frame still holds:
// the lines of a paragraph set again, alike but for a line or two, hold one copy.
void frame_compact_shared(Frame& f);
// A glyph run as a frame item, sharing the item of an equal run made before and still held
// by some frame: the lines of a paragraph set again for another region or pass hold one copy.
FrameNode glyph_run_node(GlyphRun run);
// The runs `glyph_run_node` can still share.
std::size_t glyph_run_nodes_held();

// A stable 128-bit hash of size, baseline, kind and the entries (cached per list).
u128 frame_hash(const Frame& f);
// frame_hash kept in the frame's own cell: computed once, then one load.
u128 frame_cached_hash(const Frame& f, HashCell& cell);
// "Frame [Text(hi), Group Frame []]": the item forms, positions left out.
std::string frame_debug(const Frame& f);
std::string frame_node_debug(const FrameNode& n);

}  // namespace setmark
