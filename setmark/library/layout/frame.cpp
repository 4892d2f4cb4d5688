/*
 * Builds, edits, hashes and prints frames: a size, a kind, an optional baseline and a shared list
 * of positioned items. Copies of a frame share the list, so edits of entries go through
 * entries_mut, which makes a private copy when needed and drops the cached hash. Groups nest
 * frames, and hiding, dropping, hashing and printing recurse through them. Clip, transform, label
 * and parent each wrap the whole frame in one group. Two process-wide tables share finished lists
 * and glyph runs; lists are evicted before runs because they hold them.
 */
#include "library/layout/frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/foundations/aged_cache.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

Frame frame_new(Size size, FrameKind kind) {
  invariant(size_is_finite(size), "assertion failed: size.is_finite()");
  return Frame{size, std::nullopt, kind, nullptr};
}

// The frame's list, exclusively owned and with its hash reset; made when absent.
std::vector<FrameEntry>& entries_mut(Frame& f) {
  if (!f.items) {
    f.items = std::make_shared<FrameItems>();
  } else if (f.items.use_count() != 1) {
    // Another frame or the table of shared lists holds this list too, so an edit in place would
    // change their contents as well.
    auto copy = std::make_shared<FrameItems>();
    copy->entries = f.items->entries;
    f.items = std::move(copy);
  }
  // Callers have to edit at once: a hash taken between this reset and the edit would be cached and
  // then be stale.
  f.items->hash.reset();
  return f.items->entries;
}

AbsPoint moved(AbsPoint p, AbsPoint by) { return {scalar_add(p.x, by.x), scalar_add(p.y, by.y)}; }
bool is_zero(AbsPoint p) { return p.x.v == 0.0 && p.y.v == 0.0; }

void check_insert_index(const Frame& f, std::size_t index) {
  std::size_t count = frame_entry_count(f);
  if (index > count)
    fatal("insertion index (is " + std::to_string(index) + ") should be <= len (is " + std::to_string(count) + ")");
}

// Moves the whole frame into a group of a new soft frame of the same size.
void wrap(Frame& f, FrameGroup group) {
  // The baseline is copied to the outer frame and also stays on the inner one, so the wrapped
  // frame still lines up as before.
  invariant(size_is_finite(f.size), "assertion failed: size.is_finite()");
  Frame outer = frame_new(f.size, FrameKind::Soft);
  outer.baseline = f.baseline;
  group.frame = std::exchange(f, Frame{});
  frame_push(outer, AbsPoint{}, std::move(group));
  f = std::move(outer);
}

FrameGroup plain_group() { return FrameGroup{Frame{}, transform_identity(), std::nullopt, std::nullopt, std::nullopt}; }

void write_point(Hasher128& h, AbsPoint p) {
  h.write_f64(p.x.v);
  h.write_f64(p.y.v);
}

// Declared early because the hashing is mutually recursive: entries hash their nodes, a group node
// hashes its frame, and a frame hashes its entries.
u128 hash_entries(const std::vector<FrameEntry>& entries);

void hash_frame_into(const Frame& f, Hasher128& h) {
  write_point(h, f.size);
  h.write_presence(f.baseline.has_value());
  if (f.baseline) h.write_f64(f.baseline->v);
  // Only the list's hash is cached. Size, baseline and kind are hashed anew on each call, so they
  // can change without a reset. A frame without a list gives 0, a value hash_entries never
  // returns.
  h.write_u128(f.items ? f.items->hash.get_or_compute([&] { return hash_entries(f.items->entries); }) : 0);
  h.write_kind(std::int64_t(f.kind));
}

void hash_node(const FrameNode& n, Hasher128& h) {
  // The kind goes first so that items of different kinds with the same field values hash apart.
  h.write_kind(std::int64_t(n.index()));
  if (auto* g = frame_node_if<FrameGroup>(&n)) {
    hash_frame_into(g->frame, h);
    const Transform& t = g->transform;
    for (Scalar s : {t.sx.v, t.ky.v, t.kx.v, t.sy.v, t.tx, t.ty}) h.write_f64(s.v);
    h.write_presence(g->clip.has_value());
    if (g->clip) hash_shape(Shape{*g->clip, std::nullopt, g->clip_rule, std::nullopt}, h);
    h.write_presence(g->label.has_value());
    if (g->label) h.write_u64(g->label->name);
    h.write_presence(g->parent.has_value());
    if (g->parent) h.write_u128(g->parent->hash);
    h.write_f64(g->opacity);
    h.write_presence(bool(g->soft_mask));
    // The mask kind counts only when there is a mask, so groups without one hash alike whatever it
    // is set to.
    if (g->soft_mask) {
      h.write_u8(std::uint8_t(g->mask_kind));
      hash_frame_into(*g->soft_mask, h);
    }
  } else if (auto* r = frame_node_if<GlyphRun>(&n)) {
    hash_glyph_run(*r, h);
  } else if (auto* s = frame_node_if<ShapeItem>(&n)) {
    hash_shape(s->shape, h);
    h.write_u64(s->span.raw());
  } else if (auto* i = frame_node_if<ImageItem>(&n)) {
    h.write_u128(i->image ? i->image->hash128() : 0);
    write_point(h, i->size);
    h.write_u64(i->span.raw());
  } else if (auto* l = frame_node_if<LinkItem>(&n)) {
    hash_link_destination(l->dest, h);
    write_point(h, l->size);
  } else {
    // The last branch takes the node to be a Tag without testing it; a new item kind needs a
    // branch of its own above, and one in frame_node_debug.
    hash_tag(frame_node_get<Tag>(n), h);
  }
}

u128 hash_entries(const std::vector<FrameEntry>& entries) {
  Hasher128 h;
  h.write_length_prefix(entries.size());
  for (const FrameEntry& e : entries) {
    write_point(h, e.point);
    hash_node(e.node, h);
  }
  u128 v = h.finish();
  return v == 0 ? 1 : v;  // 0 means "not computed"
}

// Hides a group's frame in place; whether anything is left in it.
bool hide_keeps(FrameEntry& e) {
  if (frame_node_is<Tag>(e.node)) return true;
  if (auto* g = frame_node_mut<FrameGroup>(&e.node)) {
    frame_hide(g->frame);
    return frame_entry_count(g->frame) > 0;
  }
  return false;
}

}  // namespace

Frame frame_soft(Size size) { return frame_new(size, FrameKind::Soft); }
Frame frame_hard(Size size) { return frame_new(size, FrameKind::Hard); }

std::span<const FrameEntry> frame_entries(const Frame& f) {
  if (!f.items) return {};
  return f.items->entries;
}

// Without a baseline of its own a frame sits on its bottom edge, which makes its descent 0.
AbsLength frame_baseline(const Frame& f) { return f.baseline ? *f.baseline : f.size.y; }

namespace {

// The item lists of finished frames by their key, for `frame_compact_shared` to share (swept after
// each compile too).
class FrameItemsTable final : public AgedCacheBase {
 public:
  std::shared_ptr<FrameItems> share(FrameItems items, u128 key) {
    // An equal key of as many entries stands for equal entries, as every frame hash does.
    return lists_.intern(key, std::move(items),
                         [](const FrameItems& a, const FrameItems& b) { return a.entries.size() == b.entries.size(); });
  }
  // A list let go lets go of the lists inside it: swept until none is left to drop.
  void evict(std::size_t) override {
    // Starting one above the size forces a first sweep. If three nested lists are freed one per
    // sweep, the size goes 3, 2, 1, 0, and a fourth sweep that drops nothing ends the loop.
    for (std::size_t held = lists_.size() + 1; lists_.size() < held;) {
      held = lists_.size();
      lists_.sweep();
    }
  }
  std::size_t size() const override { return lists_.size(); }

 private:
  InternTable<FrameItems> lists_;
};

FrameItemsTable& frame_items_table() {
  // Allocated and not deleted, so the table outlives all static objects that may still use it at
  // exit.
  static auto* table = new FrameItemsTable();
  return *table;
}

}  // namespace

void frame_compact(Frame& f) {
  // Only a sole owner may shrink the list: reallocating moves the entries, and other holders may
  // have spans into them.
  if (f.items && f.items.use_count() == 1 && f.items->entries.capacity() > f.items->entries.size())
    f.items->entries.shrink_to_fit();
}

namespace {

// What tells equal lists apart inside one process: a glyph run by its item, which every equal
// run made through `glyph_run_node` shares (the table holds the list, and so the item, while
// the key is in it), any other item by its hash.
u128 share_key(const std::vector<FrameEntry>& entries) {
  Hasher128 h;
  h.write_length_prefix(entries.size());
  for (const FrameEntry& e : entries) {
    write_point(h, e.point);
    if (const GlyphRun* run = frame_node_if<GlyphRun>(&e.node)) {
      h.write_kind(std::int64_t(e.node.index()));
      // The address is cheaper than hashing the glyphs. Equal runs at different addresses merely
      // miss the chance to share a list.
      h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(run)));
    } else {
      hash_node(e.node, h);
    }
  }
  return h.finish();
}

}  // namespace

void frame_compact_shared(Frame& f) {
  // A list with a second holder cannot be moved out from under it, so it stays as it is.
  if (!f.items || f.items.use_count() != 1) return;
  frame_compact(f);
  // The key is computed before the call because share takes the list by value; as an argument
  // expression it could be evaluated after the entries had been moved away.
  const u128 key = share_key(f.items->entries);
  // The table now holds the list as well, so a later edit of this frame copies it first.
  f.items = frame_items_table().share(std::move(*f.items), key);
}


namespace {

// The glyph runs made so far, by their hash, for `glyph_run_node` to share (swept after each
// compile too).
class GlyphRunTable final : public AgedCacheBase {
 public:
  FrameNode node(GlyphRun run) {
    Hasher128 h;
    hash_glyph_run(run, h);
    // A different run under the same hash keeps its own item.
    return FrameBox<GlyphRun>(runs_.intern(h.finish(), std::move(run), glyph_run_eq));
  }
  // The lists that hold runs first, so that a run only they held goes too.
  void evict(std::size_t max_age) override {
    frame_items_table().evict(max_age);
    runs_.sweep();
  }
  std::size_t size() const override { return runs_.size(); }

 private:
  InternTable<GlyphRun> runs_;
};

GlyphRunTable& glyph_run_table() {
  static auto* table = new GlyphRunTable();
  return *table;
}

}  // namespace

FrameNode glyph_run_node(GlyphRun run) { return glyph_run_table().node(std::move(run)); }

std::size_t glyph_run_nodes_held() { return glyph_run_table().size(); }

AbsLength frame_descent(const Frame& f) { return scalar_sub(f.size.y, frame_baseline(f)); }

// Two frames that both lack a list do not count as sharing.
bool frame_shares_items(const Frame& a, const Frame& b) { return a.items && a.items == b.items; }

void frame_push(Frame& f, AbsPoint p, FrameNode node) {
  entries_mut(f).push_back(FrameEntry{p, std::move(node)});
}

void frame_insert(Frame& f, std::size_t index, AbsPoint p, FrameNode node) {
  check_insert_index(f, index);
  auto& entries = entries_mut(f);
  entries.insert(entries.begin() + std::ptrdiff_t(index), FrameEntry{p, std::move(node)});
}

void frame_prepend(Frame& f, AbsPoint p, FrameNode node) { frame_insert(f, 0, p, std::move(node)); }

void frame_prepend_shapes(Frame& f, std::vector<Shape> shapes, AbsPoint p, Span span) {
  auto& entries = entries_mut(f);
  // Inserted as one batch, the shapes keep their order and the old entries shift once; prepending
  // them one by one would reverse them.
  std::vector<FrameEntry> batch;
  batch.reserve(shapes.size());
  for (Shape& s : shapes) batch.push_back(FrameEntry{p, FrameNode(ShapeItem{std::move(s), span})});
  entries.insert(entries.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
}

void frame_push_frame(Frame& f, AbsPoint p, Frame child) {
  // A hard child stays a group of its own. A soft one is dissolved into the parent unless it is
  // long: with entries already in f, a child of 6 becomes a group and one of 5 is inlined. An
  // empty parent inlines any soft child.
  bool group = child.kind == FrameKind::Hard ||
               (frame_entry_count(f) > 0 && frame_entry_count(child) > 5);
  if (group) {
    FrameGroup g = plain_group();
    g.frame = std::move(child);
    frame_push(f, p, std::move(g));
  } else {
    frame_inline_items(f, frame_entry_count(f), p, std::move(child));
  }
}

void frame_inline_items(Frame& f, std::size_t index, AbsPoint p, Frame child) {
  if (frame_entry_count(child) == 0) return;
  // With nothing to shift and nothing to merge with, the child's list is taken over whole, along
  // with its cached hash, and index plays no part.
  if (is_zero(p) && frame_entry_count(f) == 0) {
    f.items = std::move(child.items);
    return;
  }
  check_insert_index(f, index);
  auto& entries = entries_mut(f);
  std::vector<FrameEntry> moved_in;
  // Entries are moved only out of a list that the child alone holds; a shared one is copied so its
  // other holders keep theirs. With p at (10, 0), an entry at (2, 3) lands at (12, 3).
  if (child.items.use_count() == 1) moved_in = std::move(child.items->entries);
  else moved_in = child.items->entries;
  if (!is_zero(p))
    for (FrameEntry& e : moved_in) e.point = moved(e.point, p);
  entries.insert(entries.begin() + std::ptrdiff_t(index), std::make_move_iterator(moved_in.begin()),
                 std::make_move_iterator(moved_in.end()));
}

void frame_clip(Frame& f, CurvePath clip) {
  if (frame_entry_count(f) == 0) return;
  FrameGroup g = plain_group();
  g.clip = std::move(clip);
  wrap(f, std::move(g));
}

void frame_transform(Frame& f, const Transform& t) {
  if (frame_entry_count(f) == 0) return;
  FrameGroup g = plain_group();
  g.transform = t;
  wrap(f, std::move(g));
}

void frame_label(Frame& f, Label label) {
  // Unlike clip, transform and parent, a label wraps an empty frame too, since the group is what
  // carries it.
  FrameGroup g = plain_group();
  g.label = label;
  wrap(f, std::move(g));
}

void frame_with_parent(Frame& f, Location parent) {
  if (frame_entry_count(f) == 0) return;
  FrameGroup g = plain_group();
  g.parent = parent;
  wrap(f, std::move(g));
}

// Keeps tags, and groups that still hold something after being hidden themselves; the size stays,
// so the space remains taken. A list of a tag, a glyph run and a group with one shape is left with
// the tag alone.
void frame_hide(Frame& f) {
  if (!f.items) return;
  auto& entries = entries_mut(f);
  std::vector<FrameEntry> kept;
  kept.reserve(entries.size());
  for (FrameEntry& e : entries)
    if (hide_keeps(e)) kept.push_back(std::move(e));
  entries = std::move(kept);
}

namespace {
// A read-only search, run before any edit so that frames with nothing to drop keep their shared
// list and cached hash. Elements with null ops are not passed to drop.
bool holds_dropped(const Frame& f, bool (*drop)(const Content&)) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) {
      if (holds_dropped(g->frame, drop)) return true;
    } else if (const auto* t = frame_node_if<Tag>(&e.node)) {
      if (t->kind == Tag::Kind::Start && t->element.ops && drop(t->element)) return true;
    }
  }
  return false;
}
// Drops the picked elements of one list and its groups: from the start tag to the end tag
// when the end lies in the same list, else the start tag alone, its location added to `open`.
void drop_in(Frame& f, bool (*drop)(const Content&), std::vector<Location>& open) {
  if (!holds_dropped(f, drop)) return;
  // Needed even if the match lies in a nested group, because this list's hash covers the groups
  // inside it.
  auto& entries = entries_mut(f);
  std::vector<FrameEntry> kept;
  kept.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FrameEntry& e = entries[i];
    const auto* t = frame_node_if<Tag>(&e.node);
    if (t && t->kind == Tag::Kind::Start && t->element.ops && drop(t->element)) {
      Location loc = content_location(t->element).value_or(Location{});
      std::size_t j = i + 1;
      for (; j < entries.size(); ++j) {
        const auto* u = frame_node_if<Tag>(&entries[j].node);
        if (u && u->kind == Tag::Kind::End && u->location == loc) break;
      }
      if (j < entries.size())
        i = j;
      else
        open.push_back(loc);
      continue;
    }
    if (auto* g = frame_node_mut<FrameGroup>(&e.node)) drop_in(g->frame, drop, open);
    kept.push_back(std::move(e));
  }
  entries = std::move(kept);
}
// Drops end tags of the given locations.
void drop_ends(Frame& f, const std::vector<Location>& open) {
  bool any = false;
  for (const FrameEntry& e : frame_entries(f))
    if (frame_node_is<FrameGroup>(e.node) || frame_node_is<Tag>(e.node)) any = true;
  // Without tags or groups there is nothing to remove, so the list is not made private for
  // nothing.
  if (!any) return;
  auto& entries = entries_mut(f);
  std::erase_if(entries, [&](FrameEntry& e) {
    // Groups are edited inside the predicate but are kept themselves, even when they end up empty.
    if (auto* g = frame_node_mut<FrameGroup>(&e.node)) drop_ends(g->frame, open);
    const auto* t = frame_node_if<Tag>(&e.node);
    return t && t->kind == Tag::Kind::End && std::find(open.begin(), open.end(), t->location) != open.end();
  });
}
}  // namespace

bool frame_drop_elements(Frame& f, bool (*drop)(const Content& element)) {
  if (!holds_dropped(f, drop)) return false;
  std::vector<Location> open;
  drop_in(f, drop, open);
  // A second pass over the whole tree, because an end tag may sit in a list that was visited
  // before its start tag was found.
  if (!open.empty()) drop_ends(f, open);
  return true;
}

void frame_translate(Frame& f, AbsPoint offset) {
  if (is_zero(offset)) return;
  // Only a baseline that was set moves; an unset one still means the bottom edge, as the size does
  // not change here.
  if (f.baseline) f.baseline = scalar_add(*f.baseline, offset.y);
  if (!f.items) return;
  for (FrameEntry& e : entries_mut(f)) e.point = moved(e.point, offset);
}

AbsPoint frame_resize(Frame& f, Size target, Axes<AxisAlignment> align) {
  if (target == f.size) return AbsPoint{};
  auto offset = [](Scalar free, AxisAlignment a) {
    switch (a) {
      case AxisAlignment::Start: return Scalar(0.0);
      case AxisAlignment::Center: return scalar_div(free, 2.0);
      case AxisAlignment::End: return free;
    }
    return Scalar(0.0);
  };
  // The free space is negative when the frame shrinks, and the items then move up or left.
  // Centring a width of 100 in 160 shifts by 30, in 80 by -10.
  Size free = sub_vec2(target, f.size);
  AbsPoint by{offset(free.x, align.x), offset(free.y, align.y)};
  f.size = target;
  frame_translate(f, by);
  return by;
}

u128 frame_hash(const Frame& f) {
  Hasher128 h;
  hash_frame_into(f, h);
  return h.finish();
}

u128 frame_cached_hash(const Frame& f, HashCell& cell) {
  // The cell belongs to the caller and is not tied to the frame: after a change to f the caller
  // has to reset it, as entries_mut resets only the list's own hash.
  return cell.get_or_compute([&] { return frame_hash(f); });
}

std::string frame_node_debug(const FrameNode& n) {
  if (auto* g = frame_node_if<FrameGroup>(&n)) return "Group " + frame_debug(g->frame);
  if (auto* r = frame_node_if<GlyphRun>(&n)) return glyph_run_debug(*r);
  if (auto* s = frame_node_if<ShapeItem>(&n)) return shape_debug(s->shape);
  if (auto* i = frame_node_if<ImageItem>(&n)) return i->image ? i->image->record_debug() : "Image";
  if (auto* l = frame_node_if<LinkItem>(&n)) return "Link(" + link_destination_debug(l->dest) + ")";
  return tag_debug(frame_node_get<Tag>(n));
}

std::string frame_debug(const Frame& f) {
  std::string out = "Frame [";
  bool first = true;
  for (const FrameEntry& e : frame_entries(f)) {
    if (!first) out += ", ";
    first = false;
    out += frame_node_debug(e.node);
  }
  return out + "]";
}

}  // namespace setmark
