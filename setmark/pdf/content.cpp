// The content stream writer: frames, groups and graphics state; text runs; shapes,
// strokes, images and link areas; solid colours in their colour spaces.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>

#include "library/layout/drawn_image.hpp"
#include "library/introspection/element_metadata.hpp"
#include "utils/pico.hpp"
#include "library/visualize/color.hpp"
#include "library/layout/tiling_record.hpp"
#include "library/visualize/gradient.hpp"
#include "pdf/export_parts.hpp"
#include "library/foundations/str.hpp"
#include "realize/memo.hpp"
#include "realize/work_pool.hpp"
#include "utils/timing.hpp"

namespace setmark::pdf {

// Gives the CID that shows a glyph standing for a text. The glyph's first text takes the entry in
// `cid_by_glyph`; another text gets a further CID in `other_cids`, until the spare ones run out
// and the first CID serves for it too. With ten CIDs given, glyph 7 as "a" gets 10, as "b" gets
// 11, and as "a" again gets 10.
std::uint16_t FontUse::add_cid(std::uint16_t glyph, std::string_view text) {
  // Doubling keeps the copying low when glyph ids arrive in rising order; the `+ 1` covers an
  // empty table, where doubling gives nothing. New entries hold `kNoCid`, which marks a glyph not
  // met yet.
  if (glyph >= cid_by_glyph.size())
    cid_by_glyph.resize(std::max(std::size_t(glyph) + 1, 2 * cid_by_glyph.size()), kNoCid);
  std::uint16_t& first = cid_by_glyph[glyph];
  auto give = [&] {
    // `kNoCid` is the mark for an unset entry, so it must not be given out as a CID; the highest
    // one given is `kNoCid - 1`.
    if (cids.size() >= kNoCid) throw FatalError("too many glyphs in one font");
    cids.push_back(glyph);
    cid_texts.emplace_back(text);
    return std::uint16_t(cids.size() - 1);
  };
  if (first == kNoCid) {
    // CID 0 is glyph 0's from the start; its text is that of glyph 0's first use.
    if (glyph == 0) {
      cid_texts[0] = text;
      return first = 0;
    }
    return first = give();
  }
  if (cid_texts[first] == text) return first;
  // Looked up by view, so a text met before costs no new string; one is built below when the pair
  // is stored.
  auto it = other_cids.find(std::pair<std::uint16_t, std::string_view>{glyph, text});
  if (it != other_cids.end()) return it->second;
  // A refused text shares the glyph's first CID, and so reads as the glyph's first text. Without
  // this stop, extra texts could use up the CIDs that glyphs not met yet still need.
  if (other_cids.size() >= spare_cids()) return first;
  std::uint16_t c = give();
  other_cids.emplace(std::pair{glyph, std::string(text)}, c);
  return c;
}

// The reading half of `add_cid`: it follows the same steps and gives the same CID, but hands out
// none. An empty result means that the glyph, or the glyph with this text, was not registered.
std::optional<std::uint16_t> FontUse::find_cid(std::uint16_t glyph, std::string_view text) const {
  if (glyph >= cid_by_glyph.size() || cid_by_glyph[glyph] == kNoCid) return std::nullopt;
  std::uint16_t first = cid_by_glyph[glyph];
  if (cid_texts[first] == text) return first;
  auto it = other_cids.find(std::pair<std::uint16_t, std::string_view>{glyph, text});
  if (it != other_cids.end()) return it->second;
  // Known once a text was refused a CID of its own.
  if (spare && other_cids.size() >= *spare) return first;
  return std::nullopt;
}

// How many CIDs are left once each glyph of the font has one. It is worked out on the first
// request and kept; `find_cid` reads `spare` directly, and takes an unset one to mean that no text
// was refused.
std::size_t FontUse::spare_cids() {
  if (!spare) {
    std::string_view maxp = font.table("maxp");
    // The glyph count is the 16-bit number at byte 4 of `maxp`. A table too short to hold it
    // counts as a full font, which leaves no spare CIDs.
    std::size_t glyphs = maxp.size() >= 6 ? table_u16(maxp, 4) : kNoCid;
    // Capped first, since the subtraction is unsigned and would wrap round to a huge number for a
    // larger count.
    spare = kNoCid - std::min<std::size_t>(glyphs, kNoCid);
  }
  return *spare;
}

std::size_t PageResourceSet::register_font(const Font& f) { return register_font(f, f.hash128()); }

// Numbers a font on two levels. The font table, shared with nested sets, holds one `FontUse` per
// font; `fonts` turns this set's own number into a place in that table. A nested set whose first
// font is third in the table has `fonts[0] == 2`, and the number returned, and written to its
// streams, is 0.
std::size_t PageResourceSet::register_font(const Font& f, u128 hash) {
  auto [it, fresh] = font_index.try_emplace(hash, fonts.size());
  if (fresh) {
    auto [shared, added] = font_table->index.try_emplace(hash, font_table->fonts.size());
    if (added) font_table->fonts.push_back(FontUse{f});
    fonts.push_back(shared->second);
  }
  return it->second;
}

// The new set shares the font table, so a glyph has the same CID in a form as on the page, and the
// work pool. Its own numbering of fonts, images, states and gradients starts afresh.
std::shared_ptr<PageResourceSet> PageResourceSet::make_nested() const {
  auto set = std::make_shared<PageResourceSet>();
  set->font_table = font_table;
  set->pool = pool;
  return set;
}

// Images are told apart by their content hash, so a second placement gets the first one's number
// and the span kept is the first one's. A later use can still supply the encoding job when the
// entry has none, but does not replace one.
std::size_t PageResourceSet::register_image(const ImageUse& use) {
  auto [it, fresh] = image_index.emplace(use.image->hash128(), images.size());
  if (fresh) images.push_back({use.image, use.span, nullptr, use.pending});
  else if (!images[it->second].pending) images[it->second].pending = use.pending;
  return it->second;
}

// The number is the pair's place in `gstates`, and entries must not move once a stream has written
// it. `find_stream_uses` makes the same search.
std::size_t PageResourceSet::register_gstate(OpacityPair p) {
  for (std::size_t i = 0; i < gstates.size(); ++i)
    if (gstates[i] == p) return i;
  gstates.push_back(p);
  return gstates.size() - 1;
}

// `gradient_index` can hold several numbers under one hash, so equality has the last word;
// `find_gradient` reads the same index.
std::size_t PageResourceSet::register_gradient(GradientPlacement p) {
  return dedup_register(gradients, gradient_index, std::move(p), gradient_placement_hash, gradient_placement_eq);
}

// A single job, or less than `kPoolBytes` in total, runs on the calling thread.
bool worth_the_pool(std::size_t jobs, std::size_t bytes) { return jobs > 1 && bytes >= kPoolBytes; }

namespace {

// Compressed streams by their bytes, and pages' streams by their frames.
KeyedMemoCache<std::shared_ptr<const std::string>>& compressed_cache() {
  // Held through a pointer that is not deleted, so no destructor takes the cache away at exit
  // while another thread may still be using it.
  static auto* cache = new KeyedMemoCache<std::shared_ptr<const std::string>>();
  return *cache;
}
// A page's entry, replaced when the page is written again with other answers (after an
// edit before it that brought new glyphs, say), so that later exports find the new ones.
struct PageStreamSlot {
  // Guards `memo`, which `page_stream_store` may replace while another thread reads it in
  // `page_stream_lookup`.
  std::mutex lock;
  std::shared_ptr<const PageStreamMemo> memo;
};
KeyedMemoCache<std::shared_ptr<PageStreamSlot>>& page_stream_cache() {
  static auto* cache = new KeyedMemoCache<std::shared_ptr<PageStreamSlot>>();
  return *cache;
}

}  // namespace

void compress_streams(const std::vector<std::string*>& streams, bool parallel) {
  compress_streams(streams, parallel ? &engine_work_pool() : nullptr);
}

// Replaces the bytes by their deflated form, taking it from the cache when the same bytes were
// compressed before. The key is made from the plain bytes, so it has to be finished before `s`
// changes. A stream must pass through here once: a second call would deflate the deflated bytes.
void compress_stream(std::string& s) {
  Hasher128 h;
  h.write_u64(s.size());
  h.write_bytes(s.data(), s.size());
  u128 key = h.finish();
  if (auto hit = compressed_cache().lookup(key)) {
    s = **hit;
  } else {
    s = deflate_bytes(s);
    compressed_cache().insert(key, std::make_shared<const std::string>(s));
  }
}

// The pointers must name different strings, as two jobs may run at the same time and each rewrites
// its string in place.
void compress_streams(const std::vector<std::string*>& streams, WorkPool* pool) {
  auto one = [&](std::size_t i) { compress_stream(*streams[i]); };
  std::size_t bytes = 0;
  for (auto* s : streams) bytes += s->size();
  if (pool && worth_the_pool(streams.size(), bytes)) {
    pool->parallel_for(streams.size(), one);
  } else {
    for (std::size_t i = 0; i < streams.size(); ++i) one(i);
  }
}

// The key has to cover what the writer's output depends on: the frame, the background and the
// settings it reads. A setting that comes to influence the stream must be hashed here too, or a
// page written under the old setting would be found for the new one.
u128 page_stream_key(const LaidOutPage& page, const PdfExportSettings& settings) {
  Hasher128 h;
  h.write_u128(frame_hash(page.frame));
  if (auto* fill = std::get_if<Paint>(&page.fill)) {
    // The leading 1 or 0 keeps a page with a background apart from one without; the label below is
    // marked the same way, so an empty label differs from none.
    h.write_u8(1);
    hash_paint(*fill, h);
  } else {
    h.write_u8(0);
  }
  h.write_u8(settings.conformance.archival ? 1 : 0);
  h.write_u8(settings.replacement_text_label ? 1 : 0);
  if (settings.replacement_text_label) h.write_str(*settings.replacement_text_label);
  return h.finish();
}

// Gives null both for an unknown page and for a slot that was inserted but not filled yet, since
// `page_stream_store` does those in two steps. The returned pointer keeps its memo alive when the
// slot moves on to another.
std::shared_ptr<const PageStreamMemo> page_stream_lookup(u128 key) {
  auto slot = page_stream_cache().lookup(key);
  if (!slot) return nullptr;
  std::lock_guard guard((*slot)->lock);
  return (*slot)->memo;
}

void page_stream_store(u128 key, std::shared_ptr<const PageStreamMemo> memo) {
  auto slot = page_stream_cache().insert(key, std::make_shared<PageStreamSlot>());
  // The memo goes into the slot that `insert` returned, which is the one readers of the cache
  // lock.
  std::lock_guard guard(slot->lock);
  slot->memo = std::move(memo);
}

namespace {

// A table of numbers by the page's numbers; unset entries are a broken invariant.
constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();
// Writes one entry and fills the gap before it with `kUnset`: mapping 3 to 0 in an empty table
// gives three unset entries and then 0.
void map_to(std::vector<std::size_t>& table, std::size_t from, std::size_t to) {
  if (table.size() <= from) table.resize(from + 1, kUnset);
  table[from] = to;
}
void map_cid(std::vector<std::uint16_t>& table, std::uint16_t from, std::uint16_t to) {
  if (table.size() <= from) table.resize(std::size_t(from) + 1, FontUse::kNoCid);
  table[from] = to;
}
// Throws when the stream uses a number that its record of uses left out; going on would put a
// wrong resource into the page.
std::size_t mapped(const std::vector<std::size_t>& table, std::size_t from) {
  if (from >= table.size() || table[from] == kUnset) throw FatalError("a stream names a resource it did not register");
  return table[from];
}

// The lookup that matches `register_gradient`, for a set that must not change: the hash narrows
// the candidates, equality picks one, and a gradient that was not registered throws.
std::size_t find_gradient(const PageResourceSet& set, const GradientPlacement& p) {
  auto [lo, hi] = set.gradient_index.equal_range(gradient_placement_hash(p));
  for (auto it = lo; it != hi; ++it)
    if (gradient_placement_eq(set.gradients[it->second], p)) return it->second;
  throw FatalError("a stream's gradient is missing from the export's resources");
}

// The renumbering of `uses` by `font`, `glyph`, `gstate`, `image` and `gradient`, which
// give the set's answers.
template <typename FontFn, typename GlyphFn, typename GstateFn, typename ImageFn, typename GradientFn>
StreamRenumbering renumbering_of(const StreamUses& uses, FontFn font, GlyphFn glyph, GstateFn gstate, ImageFn image,
                                 GradientFn gradient) {
  // The tables run from the stream's own numbers to the set's. If the stream's font 0 is font 4 in
  // the set, and its CIDs 1 and 2 are 10 and 11 there, then `fonts[0]` is 4 and `cids[0]` is
  // unset, 10, 11.
  StreamRenumbering m;
  for (const auto& f : uses.fonts) {
    // The font comes first because `glyph` is asked with the set's number for it, while the CID
    // table is filed under the stream's number.
    std::size_t fi = font(f.font);
    map_to(m.fonts, f.name, fi);
    if (m.cids.size() <= f.name) m.cids.resize(f.name + 1);
    auto& cids = m.cids[f.name];
    // `glyphs`, `cids` and `texts` run in parallel, one entry for a CID; `note_glyph` fills them
    // together.
    for (std::size_t i = 0; i < f.glyphs.size(); ++i) map_cid(cids, f.cids[i], glyph(fi, f.glyphs[i], f.texts[i]));
  }
  for (const auto& [pair, n] : uses.gstates) map_to(m.gstates, n, gstate(pair));
  for (const auto& [use, n] : uses.images) map_to(m.images, n, image(use));
  for (const auto& [place, n] : uses.gradients) map_to(m.gradients, n, gradient(place));
  return m;
}

}  // namespace

// True when applying the tables would change no number. Unset entries are passed over, because the
// stream does not use those numbers.
bool StreamRenumbering::identity() const {
  for (const auto* t : {&fonts, &gstates, &images, &gradients})
    for (std::size_t i = 0; i < t->size(); ++i)
      if ((*t)[i] != kUnset && (*t)[i] != i) return false;
  for (const auto& t : cids)
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i] != i && t[i] != FontUse::kNoCid) return false;
  return true;
}

// Merges a stream's uses into the set and returns its renumbering. Resources that are there
// already keep their numbers, but the language counts are added up, so a stream registered twice
// counts its glyphs twice.
StreamRenumbering register_stream_uses(PageResourceSet& set, const StreamUses& uses) {
  StreamRenumbering m = renumbering_of(
      uses, [&](const Font& f) { return set.register_font(f); },
      [&](std::size_t fi, std::uint16_t g, const std::string& text) {
        return set.font_use(fi).cid(g, text);
      },
      [&](const OpacityPair& p) { return set.register_gstate(p); },
      [&](const ImageUse& u) { return set.register_image(u); },
      [&](const GradientPlacement& p) { return set.register_gradient(p); });
  set.uses_srgb = set.uses_srgb || uses.srgb;
  set.uses_gray = set.uses_gray || uses.gray;
  set.uses_linear = set.uses_linear || uses.linear;
  for (const auto& [lang, n] : uses.languages) set.languages[lang] += n;
  return m;
}

// Builds the same tables as `register_stream_uses` from a set that already holds the uses, and
// leaves the set unchanged. The uses must have been registered before; a resource that is not
// found throws.
StreamRenumbering find_stream_uses(const PageResourceSet& set, const StreamUses& uses) {
  auto missing = [] { return FatalError("a stream's resource is missing from the export's resources"); };
  return renumbering_of(
      uses,
      [&](const Font& f) {
        auto it = set.font_index.find(f.hash128());
        if (it == set.font_index.end()) throw missing();
        return it->second;
      },
      [&](std::size_t fi, std::uint16_t g, const std::string& text) {
        // Two steps, as in `register_font`: the set's font number leads to the shared table, where
        // the CIDs are kept.
        const FontUse& use = set.font_table->fonts.at(set.fonts.at(fi));
        auto cid = use.find_cid(g, text);
        if (!cid) throw missing();
        return *cid;
      },
      [&](const OpacityPair& p) {
        for (std::size_t i = 0; i < set.gstates.size(); ++i)
          if (set.gstates[i] == p) return i;
        throw missing();
      },
      [&](const ImageUse& u) {
        auto it = set.image_index.find(u.image->hash128());
        if (it == set.image_index.end()) throw missing();
        return it->second;
      },
      [&](const GradientPlacement& p) { return find_gradient(set, p); });
}

// Rewrites the record itself into the set's numbers, so that it fits the stream that
// `renumber_stream` returns. It works on a copy, and the caller's record stays in the stream's own
// numbers.
StreamUses renumbered_uses(StreamUses uses, const StreamRenumbering& map) {
  for (auto& f : uses.fonts) {
    const auto& cids = map.cids.at(f.name);
    for (auto& c : f.cids) c = cids.at(c);
    // Replaced after the CIDs, whose table is found under the stream's own font number.
    f.name = mapped(map.fonts, f.name);
  }
  for (auto& [pair, n] : uses.gstates) n = mapped(map.gstates, n);
  for (auto& [use, n] : uses.images) n = mapped(map.images, n);
  for (auto& [place, n] : uses.gradients) n = mapped(map.gradients, n);
  return uses;
}

// A recorded image use carries no form, so registering the uses alone does not bring a drawing's
// form into the set. This tells whether each drawing the stream shows has been written there;
// images without a drawing are skipped.
bool drawings_written(const PageResourceSet& set, const StreamUses& uses) {
  for (const auto& [use, n] : uses.images) {
    if (!image_drawing(*use.image)) continue;
    auto it = set.image_index.find(use.image->hash128());
    if (it == set.image_index.end() || !set.images[it->second].form) return false;
  }
  return true;
}

namespace {
// The string items of a run's CIDs: strings of at most 32767 bytes, blank-separated.
constexpr std::size_t kMostStringBytes = 32767;
// An upper bound on the bytes that `write_cid_strings` puts out, with three more for each string's
// brackets and blank. For 20000 CIDs that is 40000 bytes in two strings, so 6 on top of the room
// for the bytes.
std::size_t cid_strings_room(std::size_t cids) {
  std::size_t bytes = 2 * cids, strings = bytes / kMostStringBytes + 1;
  return byte_string_room(bytes) + 3 * strings;
}
[[gnu::always_inline]] inline char* write_cid_strings(char* p, std::span<const std::uint16_t> cids, std::string& scratch) {
  // Up to 16383 CIDs fit in one string and are written straight from the numbers. Longer runs
  // first become bytes in `scratch`, high byte first, and are then cut.
  if (2 * cids.size() <= kMostStringBytes) return write_code_string(p, cids);
  scratch.resize(2 * cids.size());
  for (std::size_t i = 0; i < cids.size(); ++i) {
    scratch[2 * i] = char(cids[i] >> 8);
    scratch[2 * i + 1] = char(cids[i] & 0xFF);
  }
  for (std::size_t at = 0; at < scratch.size(); at += kMostStringBytes) {
    if (at) *p++ = ' ';
    p = write_byte_string(p, std::string_view(scratch).substr(at, kMostStringBytes));
  }
  return p;
}
// Enlarges the string to the upper bound, writes behind the old content, and returns the true end,
// which trims the rest. Positions are taken from `b`, since growing may have moved the text.
void put_cid_strings(std::string& s, std::span<const std::uint16_t> cids) {
  std::string scratch;
  std::size_t at = s.size();
  s.resize_and_overwrite(at + cid_strings_room(cids.size()),
                         [&](char* b, std::size_t) { return std::size_t(write_cid_strings(b + at, cids, scratch) - b); });
}
}  // namespace

// Copies the stream piece by piece and puts the new number in place of the `len` bytes at each
// patch. A patch at 2 with length 1 in "/F3 12 Tf", its font 3 mapped to 11, gives "/F11 12 Tf".
// Patches for CIDs have length 0 and insert their strings. The patches must be in the order of
// their positions, as the writer notes them.
std::string renumber_stream(const std::string& stream, const StreamPatches& patches, const StreamRenumbering& map) {
  // First the answers, which may find a broken invariant, with the room they take; then
  // the text, written once into that room.
  const std::string& cid_bytes = patches.cid_bytes;
  // Every code is set before it is read.
  auto codes = std::make_unique_for_overwrite<std::uint16_t[]>(cid_bytes.size() / 2);
  // The answers for the patches that are not CIDs, in patch order; the second pass takes them off
  // in the same order.
  std::vector<std::size_t> numbers;
  // Starting from the whole stream counts the replaced digits as well, which leaves the bound on
  // the generous side.
  std::size_t room = stream.size(), from = 0, longest = 0;
  for (const StreamPatch& p : patches.items) {
    switch (p.kind) {
      case StreamPatch::Kind::Font: numbers.push_back(mapped(map.fonts, p.value)); break;
      case StreamPatch::Kind::Gstate: numbers.push_back(mapped(map.gstates, p.value)); break;
      case StreamPatch::Kind::Image: numbers.push_back(mapped(map.images, p.value)); break;
      case StreamPatch::Kind::Gradient: numbers.push_back(mapped(map.gradients, p.value)); break;
      case StreamPatch::Kind::Cids: {
        const auto& cids = map.cids.at(p.value);
        // Compared with what is left of the bytes rather than added to `from`, so a large count
        // cannot wrap. An odd count would cut a CID in half.
        if (p.count % 2 || p.count > cid_bytes.size() - from) throw FatalError("a stream's glyph has no CID");
        const auto* b = reinterpret_cast<const unsigned char*>(cid_bytes.data()) + from;
        std::uint16_t* out = codes.get() + from / 2;
        for (std::size_t i = 0; i < p.count / 2; ++i, b += 2) {
          std::uint16_t local = std::uint16_t((b[0] << 8) | b[1]);
          if (local >= cids.size() || cids[local] == FontUse::kNoCid) throw FatalError("a stream's glyph has no CID");
          out[i] = cids[local];
        }
        // A patch does not say where its CIDs begin: they follow those of the patch before. The
        // bytes must therefore have been stored in the order of the patches.
        from += p.count;
        longest = std::max<std::size_t>(longest, p.count);
        room += cid_strings_room(p.count / 2);
        // Goes to the next patch, past the room for an integer, which CID patches do not need.
        continue;
      }
    }
    room += kIntRoom;
  }
  std::string out, scratch;
  // Reserved here so that `write_cid_strings` need not allocate inside the callback below, which
  // must not throw.
  if (2 * longest > kMostStringBytes) scratch.reserve(longest);
  out.resize_and_overwrite(room, [&](char* b, std::size_t) {
    char* o = b;
    std::size_t pos = 0, number = 0;
    const std::uint16_t* cid = codes.get();
    for (const StreamPatch& p : patches.items) {
      // The text between the last patch and this one is carried over unchanged.
      std::memcpy(o, stream.data() + pos, p.at - pos);
      o += p.at - pos;
      if (p.kind == StreamPatch::Kind::Cids) {
        o = write_cid_strings(o, std::span(cid, p.count / 2), scratch);
        cid += p.count / 2;
      } else {
        o = write_int(o, std::int64_t(numbers[number++]));
      }
      // Steps over the old digits; the patch's own length is used because the new number may have
      // more or fewer of them.
      pos = std::size_t(p.at) + p.len;
    }
    // What follows the last patch; without patches this is the whole stream.
    std::memcpy(o, stream.data() + pos, stream.size() - pos);
    o += stream.size() - pos;
    return std::size_t(o - b);
  });
  return out;
}

namespace {

// `open_q` fails when the depth reaches this number, so 28 levels can be open at once.
constexpr std::size_t kMaxNesting = 29;

using Extent = std::array<double, 4>;  // x0 y0 x1 y1

void add_extent(std::optional<Extent>& e, const Extent& o) {
  if (!e) e = o;
  else *e = {std::min((*e)[0], o[0]), std::min((*e)[1], o[1]), std::max((*e)[2], o[2]), std::max((*e)[3], o[3])};
}

// The box `b` through `m`.
Extent extent_through(const Transform& m, const Extent& b) {
  std::optional<Extent> out;
  // Bit 0 of `c` picks the x edge and bit 1 the y edge, so 2 is the corner at x0, y1. All four
  // corners are needed because a rotation can make a different one the outermost: a quarter turn
  // takes the box 0 0 10 4 to -4 0 0 10.
  for (int c = 0; c < 4; ++c) {
    AbsPoint q = transform_apply(m, AbsPoint{Scalar(c & 1 ? b[2] : b[0]), Scalar(c & 2 ? b[3] : b[1])});
    add_extent(out, {q.x.v, q.y.v, q.x.v, q.y.v});
  }
  return *out;
}

// Takes the control points in as well as the ends. A cubic stays within the hull of its four
// points, so the box holds the curve, though it may be larger. A path without points gives none.
std::optional<Extent> curve_extent(const CurvePath& path) {
  std::optional<Extent> e;
  for (const auto& seg : path.segments) {
    if (seg.kind == CurveSegment::Kind::Close) continue;
    if (seg.kind == CurveSegment::Kind::Cubic) {
      add_extent(e, {seg.c1.x.v, seg.c1.y.v, seg.c1.x.v, seg.c1.y.v});
      add_extent(e, {seg.c2.x.v, seg.c2.y.v, seg.c2.x.v, seg.c2.y.v});
    }
    add_extent(e, {seg.to.x.v, seg.to.y.v, seg.to.x.v, seg.to.y.v});
  }
  return e;
}

// A box that holds everything the frame draws (generous for strokes and glyphs), in its
// coordinates; none when it draws nothing.
std::optional<Extent> frame_extent(const Frame& f) {
  std::optional<Extent> out;
  for (const auto& entry : frame_entries(f)) {
    double x = entry.point.x.v, y = entry.point.y.v;
    if (auto* g = frame_node_if<FrameGroup>(&entry.node)) {
      std::optional<Extent> inner = frame_extent(g->frame);
      // Content outside the clip is not drawn, so the box shrinks to what both have in common.
      // When they do not meet, the result is turned inside out and the test below drops it.
      if (inner && g->clip)
        if (auto c = curve_extent(*g->clip))
          inner = Extent{std::max((*inner)[0], (*c)[0]), std::max((*inner)[1], (*c)[1]),
                         std::min((*inner)[2], (*c)[2]), std::min((*inner)[3], (*c)[3])};
      if (inner && (*inner)[0] <= (*inner)[2] && (*inner)[1] <= (*inner)[3])
        add_extent(out, extent_through(transform_concat(transform_translate(entry.point.x, entry.point.y), g->transform), *inner));
    } else if (auto* r = frame_node_if<GlyphRun>(&entry.node)) {
      double em = r->size.v, w = glyph_run_width(*r).v;
      double margin = r->stroke ? r->stroke->thickness.v : 0;
      // Text may reach past its advance width, so the box gets an em on both sides, two above the
      // baseline and one below. An em of 10 with width 30 at the origin gives -10 -20 40 10,
      // before the stroke's margin.
      add_extent(out, {x - em - margin, y - 2 * em - margin, x + w + em + margin, y + em + margin});
    } else if (auto* sh = frame_node_if<ShapeItem>(&entry.node)) {
      const ShapeGeometry& geo = sh->shape.geometry;
      std::optional<Extent> e;
      if (auto* l = std::get_if<ShapeLine>(&geo)) e = Extent{std::min(0.0, l->to.x.v), std::min(0.0, l->to.y.v),
                                                           std::max(0.0, l->to.x.v), std::max(0.0, l->to.y.v)};
      else if (auto* rect = std::get_if<ShapeRect>(&geo)) e = Extent{std::min(0.0, rect->size.x.v), std::min(0.0, rect->size.y.v),
                                                                    std::max(0.0, rect->size.x.v), std::max(0.0, rect->size.y.v)};
      else e = curve_extent(std::get<CurvePath>(geo));
      if (!e) continue;
      double m = 0;
      // A mitred corner reaches at most half the thickness times the miter limit from the path, so
      // the whole thickness times the limit covers it.
      if (sh->shape.stroke) m = sh->shape.stroke->thickness.v * std::max(1.0, double(sh->shape.stroke->miter_limit));
      add_extent(out, {x + (*e)[0] - m, y + (*e)[1] - m, x + (*e)[2] + m, y + (*e)[3] + m});
    } else if (auto* im = frame_node_if<ImageItem>(&entry.node)) {
      add_extent(out, {x, y, x + im->size.x.v, y + im->size.y.v});
    } else if (auto* l = frame_node_if<LinkItem>(&entry.node)) {
      double x1 = x + l->size.x.v, y1 = y + l->size.y.v;
      // A link draws nothing but counts here, so that a frame holding links alone still becomes a
      // form in `form_of`, which passes its link areas on.
      add_extent(out, {std::min(x, x1), std::min(y, y1), std::max(x, x1), std::max(y, y1)});
    }
  }
  return out;
}

// A link area's rectangle in points, as a link annotation holds it: x1 y1 (top) x2 y2.
std::array<float, 4> rect_points(const Extent& e) {
  auto p = [](double v) { return float(v / kUnitsPerPt); };
  // The extents handed in are already in the stream's outer coordinates, where y grows upwards, so
  // `e[3]` is the top edge.
  return {p(e[0]), p(e[3]), p(e[2]), p(e[1])};
}

// What a gradient is placed against.
struct PaintGeometry {
  // The item's own origin in the stream's outer coordinates; `container` is the same for the hard
  // frame around it. Relative paints choose between the two, together with the size that belongs
  // to each.
  Transform item;
  Transform container;
  Size container_size;
  Size item_size;
};

// What the stream has set in the viewer's graphics state so far, which lets the writer leave out
// operators that would change nothing. It has to follow q and Q exactly: a stale value here means
// a missing operator and wrong output. An empty optional means not set, or no longer known, and
// makes the next use write it.
struct ContentState {
  std::optional<FixedStroke> stroke;
  std::optional<Paint> fill;
  Transform transform;
  Transform container_transform;
  Size container_size;
  std::optional<std::pair<u128, double>> font;
  std::optional<std::string> fill_space, stroke_space;
  // These defaults are the state in which a PDF content stream begins: opaque, with text filled.
  std::uint8_t stroke_opacity = 255, fill_opacity = 255;
  std::uint8_t render_mode = 0;
};

// The text a glyph stands for. A hyphen added at a line break covers no text of the
// source; it reads as the hyphen it shows. `hyphen` keeps the font's hyphen glyph once
// asked for.
inline std::string_view recorded_text(const GlyphRun& run, std::string_view run_text, const TextGlyph& g,
                                      std::optional<std::uint32_t>& hyphen) {
  // Glyph 0 keeps its text even when that is empty, and is not tried as a hyphen.
  std::string_view t = glyph_text(run_text, g);
  if (!t.empty() || g.id == 0) [[likely]]
    return t;
  if (!hyphen) hyphen = run.font.glyph_index(U'-');
  return *hyphen == g.id ? "-" : t;
}

// Writes one content stream by walking a frame; forms, tiles and colour glyphs get a writer of
// their own. Both places that make a `Writer` fill its first fields by position, so a field added
// or moved among them shifts those lists. After an error the text in `s` is unfinished, with
// operators left open, and has to be dropped.
struct Writer {
  const PdfExportSettings& settings;
  PageResourceSet& res;
  std::string s;
  // The number of q operators open now. `form_of` hands it to the form's writer, so that nested
  // forms count towards the same limit.
  std::size_t depth = 0;
  std::vector<ContentState> saved;
  std::vector<PageLink> links;
  ContentState state;
  bool uses_transparency = false;
  StreamUses* uses = nullptr;  // recorded when set
  std::unordered_map<std::size_t, std::size_t> noted_fonts;  // name index to `uses->fonts`
  std::vector<std::vector<std::uint64_t>> noted_cids;  // bit sets of CIDs
  StreamPatches* patches = nullptr;  // where the set's numbers are written, when set
  std::vector<std::uint16_t> cid_units;  // a text run's CIDs
  // The replacement texts begun and not yet ended: a metadata of the settings' label holding
  // a text begins one, one holding none ends the last begun; only the outermost is written.
  // Its marked content is opened before the first text run after its start and closed
  // before every q and Q, so that it nests with the groups: the first piece carries the
  // replacement, the later ones replace their text with nothing.
  std::optional<InternedName> replacement_label =
      settings.replacement_text_label ? std::optional(pico_str_intern(*settings.replacement_text_label)) : std::nullopt;
  // Counts the replacement texts begun. The pending text below waits for the first text run, and
  // `actual_text_open` says that a BDC still lacks its EMC.
  std::size_t actual_text_depth = 0;
  std::optional<Str> actual_text_pending;
  bool actual_text_open = false;

  // A number of the resource set, noted in `patches`.
  void set_number(StreamPatch::Kind kind, std::size_t n) {
    // Notes where the digits start and how many there are, so that `renumber_stream` can exchange
    // them. Numbers that `uses` records have to go through here; those of tilings, forms and
    // colour fonts are written plainly, and their streams are marked as not replayable.
    std::size_t at = s.size();
    put_int(s, std::int64_t(n));
    if (patches)
      patches->items.push_back(StreamPatch{at, std::uint32_t(n), 0, std::uint8_t(s.size() - at), kind});
  }

  // The record of a font in `uses`, made on its first use in this stream.
  std::size_t note_font(std::size_t name, const Font& font) {
    // The returned index serves `uses->fonts` and `noted_cids` alike, so the two must grow
    // together.
    auto [it, fresh] = noted_fonts.try_emplace(name, uses->fonts.size());
    if (fresh) {
      uses->fonts.push_back(StreamUses::FontGlyphs{font, name, {}, {}, {}});
      noted_cids.emplace_back();  // grown to the CIDs met
    }
    return it->second;
  }
  void note_glyph(std::size_t k, std::uint16_t glyph, std::uint16_t cid, std::string_view text) {
    // The bit set makes sure that a CID is recorded once per font, however often the stream shows
    // it. CID 70 is bit 6 of word 1.
    std::vector<std::uint64_t>& bits = noted_cids[k];
    if (cid / 64 >= bits.size()) bits.resize(std::max<std::size_t>(cid / 64 + 1, 2 * bits.size()), 0);
    std::uint64_t& word = bits[cid / 64];
    std::uint64_t bit = std::uint64_t(1) << (cid % 64);
    if (word & bit) return;
    word |= bit;
    auto& f = uses->fonts[k];
    f.glyphs.push_back(glyph);
    f.cids.push_back(cid);
    f.texts.emplace_back(text);
  }
  void use_srgb() {
    res.uses_srgb = true;
    if (uses) uses->srgb = true;
  }
  void use_gray() {
    res.uses_gray = true;
    if (uses) uses->gray = true;
  }
  void use_linear() {
    res.uses_linear = true;
    if (uses) uses->linear = true;
  }
  // Called for tilings, composited groups and colour glyphs: `uses` does not record what they add
  // to the set, so the stream cannot be used again from its record.
  void not_replayable() {
    if (uses) uses->replayable = false;
  }

  // One character, without the call that `+=` makes.
  void put_char(char c) {
    std::size_t at = s.size();
    s.resize_and_overwrite(at + 1, [&](char* b, std::size_t) {
      b[at] = c;
      return at + 1;
    });
  }
  // The blank at the end lets the next number or operator follow directly.
  void num(float v) {
    put_real(s, v);
    put_char(' ');
  }
  void op(std::string_view o) {
    s += o;
    s += '\n';
  }
  // Saves the state before writing q, and must be matched by `pop`. Changes made to `state` in
  // between are forgotten, just as the viewer forgets them at Q.
  Result<void> push() {
    saved.push_back(state);
    return open_q();
  }
  void actual_text_tag(const Tag& tag) {
    if (!replacement_label || tag.kind != Tag::Kind::Start) return;
    const auto* m = content_try_as<MetadataElem>(tag.element);
    if (!m) return;
    auto label = content_label(tag.element);
    if (!label || label->name != *replacement_label) return;
    if (const Str* text = m->value.get_if<Str>()) {
      // Inner starts are merely counted, so that their ends are matched up and do not end the
      // outer one.
      if (actual_text_depth++ == 0) actual_text_pending = *text;
      return;
    }
    if (actual_text_depth == 0) return;  // its start was on a page before
    if (--actual_text_depth == 0) {
      close_actual_text_piece();
      // If no text run came in between, the replacement was not written and is dropped here, so it
      // cannot attach itself to later text.
      actual_text_pending.reset();
    }
  }
  // Does nothing outside a replacement text, or when a piece is open already, so `walk` can call
  // it before every glyph run.
  void open_actual_text_piece() {
    if (actual_text_depth == 0 || actual_text_open) return;
    s += "/Span <</ActualText ";
    put_text_string(s, actual_text_pending ? actual_text_pending->view() : std::string_view());
    op(">> BDC");
    actual_text_pending.reset();
    actual_text_open = true;
  }
  void close_actual_text_piece() {
    if (!actual_text_open) return;
    op("EMC");
    actual_text_open = false;
  }

  Result<void> open_q() {
    close_actual_text_piece();
    op("q");
    if (depth < std::numeric_limits<std::size_t>::max()) ++depth;
    // Checked after counting: the q that would make 29 levels is the one that fails.
    if (depth >= kMaxNesting) {
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(Span::detached(), "maximum PDF grouping depth exceeding")
                      .with_hint("try to avoid excessive nesting of layout containers"));
      return std::unexpected(std::move(l));
    }
    return {};
  }
  void close_q() {
    close_actual_text_piece();
    op("Q");
    if (depth > 0) --depth;
  }
  // Must match an earlier `push`, as it takes the last saved state without checking that there is
  // one.
  void pop() {
    close_q();
    state = saved.back();
    saved.pop_back();
  }
  // Adds `m` inside the current transform and writes it as cm, with the scales as plain numbers
  // and the offsets in points.
  void apply_transform(const Transform& m) {
    state.transform = transform_concat(state.transform, m);
    // The first transform a stream applies becomes its container when none was set before; for a
    // page this is the flip made in `write_frame_content`.
    if (transform_is_identity(state.container_transform)) state.container_transform = state.transform;
    num(float(m.sx.v.v));
    num(float(m.ky.v.v));
    num(float(m.kx.v.v));
    num(float(m.sy.v.v));
    num(to_pt(m.tx));
    num(to_pt(m.ty));
    op("cm");
  }
  // Opacity has no operator of its own in PDF, so it goes through a numbered graphics state.
  // Opaque content at the start of a stream writes nothing, because the state starts at 255.
  void select_opacity(std::uint8_t stroke, std::uint8_t fill) {
    if (stroke == state.stroke_opacity && fill == state.fill_opacity) return;
    std::size_t n = res.register_gstate({stroke, fill});
    if (uses) uses->gstates.emplace_back(OpacityPair{stroke, fill}, n);
    s += "/Gs";
    set_number(StreamPatch::Kind::Gstate, n);
    op(" gs");
    state.stroke_opacity = stroke;
    state.fill_opacity = fill;
    // Going back to full opacity writes a state as well, but does not by itself make the stream
    // count as using transparency.
    if (stroke < 255 || fill < 255) uses_transparency = true;
  }

  // Writes a colour for filling or stroking. Luma goes to the gray space with one component,
  // linear RGB to its own space, CMYK to the device operators, and the remaining spaces are
  // converted to sRGB.
  Result<void> color(const Color& c, bool fill) {
    std::uint8_t tag = c.space;
    auto& current = fill ? state.fill_space : state.stroke_space;
    if (tag == color_tag::Cmyk) {
      if (settings.conformance.archival) {
        DiagnosticList l;
        l.push_back(SourceDiagnostic::error(Span::detached(), "cmyk colors are not currently supported by PDF/A export"));
        return std::unexpected(std::move(l));
      }
      // The operators k and K also switch the colour space, so the recorded one no longer holds
      // and the next named colour has to select its space again.
      current.reset();
      auto v = color_to_vec4(convert_color(c, ColorSpace::Cmyk));
      for (int i = 0; i < 4; ++i) num(v[std::size_t(i)]);
      op(fill ? "k" : "K");
      return {};
    }
    std::string_view space;
    ColorSpace target;
    int n = 3;
    if (tag == color_tag::Luma) {
      space = "d65gray";
      target = ColorSpace::D65Gray;
      use_gray();
      n = 1;
    } else if (tag == color_tag::LinearRgb) {
      space = "linearrgb";
      target = ColorSpace::LinearRgb;
      use_linear();
    } else {
      space = "srgb";
      target = ColorSpace::Srgb;
      use_srgb();
    }
    // The space stays selected until another takes its place, so a run of colours in one space
    // writes its name once and only the components after that.
    if (current != space) {
      put_name(s, space);
      op(fill ? " cs" : " CS");
      current = std::string(space);
    }
    auto v = color_to_vec4(convert_color(c, target));
    for (int i = 0; i < n; ++i) num(v[std::size_t(i)]);
    op(fill ? "scn" : "SCN");
    return {};
  }

  // A tiling as a pattern whose cell is the tile's content, placed against the item or
  // its container.
  Result<void> tiling(const Tiling& t, bool on_text, const PaintGeometry& geo, bool fill) {
    const TilingRecord& rec = *t.record;
    double step_x = rec.size.x.v + rec.spacing.x.v, step_y = rec.size.y.v + rec.spacing.y.v;
    // Tested after the conversion to float, as a step too small for a float would become zero too.
    // The negated form also catches a NaN.
    if (!(float(step_x / kUnitsPerPt) != 0 && float(step_y / kUnitsPerPt) != 0)) {
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(Span::detached(), "a tiling's size and spacing must not add up to zero"));
      return std::unexpected(std::move(l));
    }
    not_replayable();
    if (!res.tilings) res.tilings = std::make_shared<TilingResources>();
    // The set's tiles share one nested set for their contents, apart from the page's own numbers.
    if (!res.tilings->contents) res.tilings->contents = res.make_nested();
    // Without an explicit choice, text places its paint against the container, so that it runs on
    // across pieces, and shapes place it against themselves.
    bool parent = rec.relative ? *rec.relative == RelativePlacement::Parent : on_text;
    auto content = write_frame_content(settings, *res.tilings->contents, rec.frame, std::nullopt);
    if (!content) return std::unexpected(content.error());
    compress_streams({&content->stream}, false);
    std::size_t n = res.tilings->register_tiling(
        TilingPlacement{std::move(content->stream), t, parent ? geo.container : geo.item});
    (fill ? state.fill_space : state.stroke_space).reset();
    op(fill ? "/Pattern cs" : "/Pattern CS");
    s += "/P";
    put_int(s, std::int64_t(n));
    op(fill ? " scn" : " SCN");
    return {};
  }

  // Paints that are drawn as patterns, written again for every item: a tiling placed
  // relative to its item needs the item's own pattern, as a gradient does.
  static bool patterned(const Paint& p) {
    // A gradient or tiling without a record does not count, since `paint` draws it as a plain
    // colour.
    if (auto* g = std::get_if<Gradient>(&p)) return bool(g->record);
    if (auto* t = std::get_if<Tiling>(&p)) return bool(t->record);
    return false;
  }

  // A gradient or tiling that has no record falls through to the half gray at the end.
  Result<void> paint(const Paint& p, bool on_text, const PaintGeometry& geo, bool fill) {
    if (auto* g = std::get_if<Gradient>(&p); g && g->record) return gradient(*g, on_text, geo, fill);
    if (auto* t = std::get_if<Tiling>(&p); t && t->record) return tiling(*t, on_text, geo, fill);
    if (auto* c = std::get_if<Color>(&p)) return color(*c, fill);
    return color(make_luma(0.5f), fill);
  }

  // Reads the current transform, so it must be called after the transform of the surrounding group
  // has been applied.
  PaintGeometry geometry_at(AbsPoint p, Size item_size) const {
    return PaintGeometry{transform_concat(state.transform, transform_translate(p.x, p.y)), state.container_transform,
                         state.container_size, item_size};
  }

  // The pattern of a gradient placed against the item or its container.
  Result<void> gradient(const Gradient& g, bool on_text, const PaintGeometry& geo, bool fill) {
    const GradientRecord& rec = gradient_record(g);
    // Text hands in an empty size, and a line can lack a width or height. With 127 the scale below
    // comes out as 1 for that axis instead of collapsing the gradient.
    double w = geo.item_size.x.v == 0 ? 127.0 : geo.item_size.x.v;
    double h = geo.item_size.y.v == 0 ? 127.0 : geo.item_size.y.v;
    bool parent = rec.relative ? *rec.relative == RelativePlacement::Parent : on_text;
    Transform base = geo.item;
    if (parent) {
      w = geo.container_size.x.v;
      h = geo.container_size.y.v;
      base = geo.container;
    }
    // Container sizes are not replaced when they are zero, so a ratio such as 0/0 gives a NaN,
    // which becomes 0 here.
    auto nz = [](double v) { return v != v ? 0.0 : v; };
    double ox = 0, oy = 0, v = 1, a = 0;
    if (g.form == kGradientLinear) {
      a = rec.angle;
    } else if (g.form == kGradientConic) {
      // A conic gradient is drawn four times as large as the box, with its middle on the centre.
      // For a centre of 0.5 it runs from -1.5w to 2.5w, whose middle is 0.5w.
      ox = nz(w * (rec.center.x - 2));
      oy = nz(h * (rec.center.y - 2));
      v = 4;
      a = rec.angle;
    }
    Transform m = transform_concat(base, transform_translate(Scalar(ox), Scalar(oy)));
    m = transform_concat(m, transform_scale(Ratio{Scalar(nz(v * w / 127.0))}, Ratio{Scalar(nz(v * h / 127.0))}));
    GradientPlacement place{g, m, nz(w / h), 0};
    // The placement stretches width and height differently, which would turn the angle; it is
    // corrected for the aspect ratio.
    place.angle = correct_gradient_angle(a, place.aspect_ratio);
    // The set must know which colour spaces its gradients need; CMYK has no entry of its own to
    // ask for.
    switch (rec.space) {
      case ColorSpace::D65Gray: use_gray(); break;
      case ColorSpace::LinearRgb: use_linear(); break;
      case ColorSpace::Cmyk: break;
      default: use_srgb();
    }
    std::optional<GradientPlacement> noted;
    // Copied before the placement is moved into the set, as the record needs it together with the
    // number that comes back.
    if (uses) noted = place;
    std::size_t n = res.register_gradient(std::move(place));
    if (uses) uses->gradients.emplace_back(std::move(*noted), n);
    (fill ? state.fill_space : state.stroke_space).reset();
    // Selecting the pattern space replaces the colour space, which is why its record was cleared
    // just above.
    op(fill ? "/Pattern cs" : "/Pattern CS");
    s += "/Gr";
    set_number(StreamPatch::Kind::Gradient, n);
    op(fill ? " scn" : " SCN");
    return {};
  }

  // Skips a plain colour that is already set. A pattern is written again even when equal, because
  // its place depends on the item. The state is updated after success.
  Result<void> set_fill(const Paint& p, bool on_text, const PaintGeometry& geo) {
    if (state.fill && !patterned(*state.fill) && paint_eq(*state.fill, p)) return {};
    if (auto r = paint(p, on_text, geo, true); !r) return r;
    state.fill = p;
    return {};
  }

  Result<void> set_stroke(const FixedStroke& st, bool on_text, const PaintGeometry& geo) {
    // A reference to the state itself, so the comparisons below have to come before `state.stroke`
    // is assigned at the end.
    const auto& held = state.stroke;
    if (held && !patterned(held->paint) && paint_eq(held->paint, st.paint) && held->thickness.v == st.thickness.v &&
        held->cap == st.cap && held->join == st.join && held->miter_limit == st.miter_limit &&
        dash_eq(held->dash, st.dash))
      return {};
    if (auto r = paint(st.paint, on_text, geo, false); !r) return r;
    num(to_pt(st.thickness));
    op("w");
    if (!held || held->cap != st.cap) {
      // The enum's value is written as it stands, so its numbering must stay that of PDF's line
      // caps; the same goes for the joins below.
      put_int(s, int(st.cap));
      op(" J");
    }
    if (!held || held->join != st.join) {
      put_int(s, int(st.join));
      op(" j");
    }
    // Without a held stroke the dash is written in any case. A stroke without a dash writes an
    // empty one if the stroke before had a dash, which would otherwise stay in force.
    bool write_dash = !held ? true : st.dash ? !dash_eq(held->dash, st.dash) : held->dash.has_value();
    if (write_dash) {
      s += '[';
      if (st.dash) {
        for (std::size_t i = 0; i < st.dash->array.size(); ++i) {
          if (i) s += ' ';
          put_real(s, to_pt(st.dash->array[i]));
        }
      }
      s += "] ";
      put_real(s, st.dash ? to_pt(st.dash->phase) : 0.0f);
      op(" d");
    }
    if (!held || held->miter_limit != st.miter_limit) {
      num(float(st.miter_limit));
      op("M");
    }
    state.stroke = st;
    return {};
  }

  static bool dash_eq(const std::optional<FixedDash>& a, const std::optional<FixedDash>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->array.size() != b->array.size() || a->phase.v != b->phase.v) return false;
    for (std::size_t i = 0; i < a->array.size(); ++i)
      if (a->array[i].v != b->array[i].v) return false;
    return true;
  }

  // Absent paints, gradients, tilings and CMYK colours count as opaque. A luma colour keeps its
  // alpha in the second component, the others in the fourth; 0.5 gives 127.5, which rounds to 128.
  static std::uint8_t alpha_byte(const Paint* p) {
    if (!p) return 255;
    auto* c = std::get_if<Color>(p);
    if (!c || c->space == color_tag::Cmyk) return 255;
    float a = c->space == color_tag::Luma ? c->c[1] : c->c[3];
    float v = std::round(255.0f * a);
    // Written so that a NaN becomes 0 as well as a negative value; converting either to a byte
    // would be undefined.
    if (!(v >= 0)) v = 0;
    return std::uint8_t(std::min(v, 255.0f));
  }

  void curve_path(float ox, float oy, const CurvePath& path) {
    for (const auto& seg : path.segments) {
      auto P = [&](AbsPoint p) {
        num(to_pt(p.x) + ox);
        num(to_pt(p.y) + oy);
      };
      switch (seg.kind) {
        case CurveSegment::Kind::Move: P(seg.to); op("m"); break;
        case CurveSegment::Kind::Line: P(seg.to); op("l"); break;
        case CurveSegment::Kind::Cubic: P(seg.c1); P(seg.c2); P(seg.to); op("c"); break;
        case CurveSegment::Kind::Close: op("h"); break;
      }
    }
  }

  Result<void> shape(AbsPoint p, const Shape& sh) {
    // A width of zero would still draw the thinnest line a device can make, so such a stroke
    // counts as none.
    const FixedStroke* stroke = sh.stroke && to_pt(sh.stroke->thickness) > 0 ? &*sh.stroke : nullptr;
    if (!sh.fill && !stroke) return {};
    PaintGeometry geo = geometry_at(p, geometry_size(sh.geometry));
    if (sh.fill)
      if (auto r = set_fill(*sh.fill, false, geo); !r) return r;
    if (stroke)
      if (auto r = set_stroke(*stroke, false, geo); !r) return r;
    // Paints, stroke settings and opacity have to be written before the path begins: PDF allows no
    // such operators between a path's construction and its painting.
    select_opacity(alpha_byte(stroke ? &stroke->paint : nullptr), alpha_byte(sh.fill ? &*sh.fill : nullptr));
    float ox = to_pt(p.x), oy = to_pt(p.y);
    if (auto* line = std::get_if<ShapeLine>(&sh.geometry)) {
      num(ox);
      num(oy);
      op("m");
      num(ox + to_pt(line->to.x));
      num(oy + to_pt(line->to.y));
      op("l");
    } else if (auto* rect = std::get_if<ShapeRect>(&sh.geometry)) {
      float w = to_pt(rect->size.x), h = to_pt(rect->size.y);
      float eps = std::numeric_limits<float>::epsilon();
      if (std::fabs(w) > eps && std::fabs(h) > eps) {
        num(ox);
        num(oy);
        num(w);
        num(h);
        op("re");
      }
    } else {
      curve_path(ox, oy, std::get<CurvePath>(sh.geometry));
    }
    // The fill rule matters to the operators that fill; a stroke alone has one form.
    bool even_odd = sh.fill_rule == FillRule::EvenOdd;
    if (sh.fill && stroke) op(even_odd ? "B*" : "B");
    else if (sh.fill) op(even_odd ? "f*" : "f");
    else op("S");
    return {};
  }

  Result<void> image(AbsPoint p, const ImageItem& item) {
    if (!item.image) return {};
    if (auto why = image_drawing_failure(*item.image)) {
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(item.span, "failed to convert SVG to PDF: " + *why));
      return std::unexpected(std::move(l));
    }
    if (const Frame* drawing = image_drawing(*item.image); drawing && frame_has_text(*drawing))
      return drawing_in_place(p, item, *drawing);
    std::size_t n = res.register_image(ImageUse{item.image, item.span});
    // The encoding starts at the first placement and runs while the pages are written.
    if (!res.images[n].pending && !image_drawing(*item.image))
      res.images[n].pending = start_image_job(item.image, settings.conformance.archival, res.pool).first;
    // Recorded after the job was started, so that the record carries the job along.
    if (uses) uses->images.emplace_back(ImageUse{item.image, item.span, nullptr, res.images[n].pending}, n);
    if (const Frame* drawing = image_drawing(*item.image)) {
      // Comes before the line below, which reads the form that this call makes on first placement.
      if (auto r = vector_form(n, *drawing, item.span); !r) return r;
      if (res.images[n].form->uses_transparency) uses_transparency = true;
    }
    switch (image_color_use(*item.image)) {
      case ImageColorUse::Srgb: use_srgb(); break;
      case ImageColorUse::Gray: use_gray(); break;
      case ImageColorUse::None: break;
    }
    // An image has no opacity of its own here, and without this it would be drawn with that of the
    // item before it.
    select_opacity(255, 255);
    // Plain q and Q are enough, without saving `state`: what comes between them changes nothing
    // that `state` follows.
    if (auto r = open_q(); !r) return r;
    float w = to_pt(item.size.x), h = to_pt(item.size.y), x = to_pt(p.x), y = to_pt(p.y);
    // The unit square of a raster image, or the drawing's own box, onto the item.
    float sx = w, sy = h;
    // A form is drawn in its own size rather than in a unit square, so the scale is the item's
    // size over the drawing's. An axis without extent keeps the item's size.
    if (const Frame* drawing = image_drawing(*item.image)) {
      if (drawing->size.x.v > 0) sx = float(item.size.x.v / drawing->size.x.v);
      if (drawing->size.y.v > 0) sy = float(item.size.y.v / drawing->size.y.v);
    }
    // The negative scale turns the picture upright in the flipped page, and the offset moves it
    // down by its height. At y 100 with height 20, the lower edge of a raster image lands at 120
    // and its upper edge at 100.
    num(sx);
    num(0);
    num(0);
    num(-sy);
    num(x);
    num(y + h);
    op("cm");
    auto r = with_alt_text(item, [&]() -> Result<void> {
      s += "/Im";
      set_number(StreamPatch::Kind::Image, n);
      op(" Do");
      return {};
    });
    if (!r) return r;
    close_q();
    return {};
  }

  // What `draw` writes, inside a marked-content sequence with the image's alt text.
  template <typename F>
  Result<void> with_alt_text(const ImageItem& item, const F& draw) {
    auto alt = item.image->alt_text();
    if (!alt) return draw();
    // Checked before the sequence is opened; only archival output has this limit.
    if (settings.conformance.archival && alt->size() >= 32768) {
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(item.span, "the image's alt text is too long"));
      return std::unexpected(std::move(l));
    }
    s += "/Span <<\n  /Alt ";
    put_byte_string(s, *alt);
    op("\n>> BDC");
    if (auto r = draw(); !r) return r;
    op("EMC");
    return {};
  }

  // Looks into groups at any depth, but not into the drawings of images placed in the frame.
  static bool frame_has_text(const Frame& f) {
    for (const auto& entry : frame_entries(f)) {
      if (frame_node_is<GlyphRun>(entry.node)) return true;
      if (auto* g = frame_node_if<FrameGroup>(&entry.node); g && frame_has_text(g->frame)) return true;
    }
    return false;
  }

  // A drawing with text is drawn where it is placed: viewers place the glyphs of a form
  // XObject a pixel away from where the same text lands in the page's own stream.
  Result<void> drawing_in_place(AbsPoint p, const ImageItem& item, const Frame& drawing) {
    // A drawing without extent along an axis is left unscaled there, which avoids a division by
    // zero.
    double sx = drawing.size.x.v > 0 ? item.size.x.v / drawing.size.x.v : 1;
    double sy = drawing.size.y.v > 0 ? item.size.y.v / drawing.size.y.v : 1;
    return with_alt_text(item, [&]() -> Result<void> {
      if (auto r = push(); !r) return r;
      apply_transform(transform_concat(transform_translate(p.x, p.y),
                                       transform_scale(Ratio{Scalar(sx)}, Ratio{Scalar(sy)})));
      if (auto r = walk(drawing); !r) return r;
      pop();
      return {};
    });
  }

  // The drawing of the vector image at index n, written on its first placement in this
  // set into the set's nested set; every placement shows the one form.
  Result<void> vector_form(std::size_t n, const Frame& drawing, Span span) {
    if (res.images[n].form) return {};
    TimedScope scope("encode svg");
    if (!res.vector_contents) res.vector_contents = res.make_nested();
    auto content = write_frame_content(settings, *res.vector_contents, drawing, std::nullopt);
    if (!content) {
      std::string_view why = content.error().empty() ? std::string_view() : content.error()[0].message.view();
      // The cause is recognised by its wording: this relies on the messages from
      // `fmt_could_not_display` and `open_q`. Changing either text without these searches would
      // turn the error into the unknown one.
      std::string message = why.find("could not be displayed with any font") != std::string_view::npos
                                ? "A piece of text could not be displayed with any font."
                            : why.find("grouping depth") != std::string_view::npos
                                ? "The SVG's nesting depth is too high."
                                : "An unknown error occurred during the conversion. This may indicate a bug in the "
                                  "converter.";
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(span, "failed to convert SVG to PDF: " + message));
      return std::unexpected(std::move(l));
    }
    compress_streams({&content->stream}, false);
    // The form becomes constant once made, and keeps hold of the nested set whose numbers its
    // stream uses.
    res.images[n].form = std::make_shared<const VectorForm>(
        VectorForm{std::move(content->stream), drawing.size, res.vector_contents, content->uses_transparency});
    return {};
  }

  static void count_glyphs(std::map<std::string, std::uint64_t, std::less<>>& counts, std::string_view lang,
                           std::size_t n) {
    if (auto it = counts.find(lang); it != counts.end()) it->second += n;
    else counts.emplace(std::string(lang), n);
  }

  // What the writer asks of a font's glyphs, by glyph id, as far as asked on this thread.
  struct GlyphFacts {
    std::vector<std::uint8_t> outline;  // 0 not asked, 1 drawn from its outline, 2 as a picture
    std::vector<std::uint8_t> advance_known;  // 0 not asked, 1 known, 2 without metrics
    std::vector<double> advance;  // in em
  };
  static GlyphFacts& glyph_facts(u128 font_hash) {
    // One table per thread, so no lock is needed. The returned reference stays valid when other
    // fonts are added, as an unordered map does not move its elements; this matters because
    // drawing a colour glyph can come back here for another font.
    static thread_local std::unordered_map<u128, GlyphFacts, U128Hash> cache;
    return cache[font_hash];
  }
  // Learns the advance of a glyph not asked for yet, its tables already covering it;
  // returns what `advance_known` now says.
  static std::uint8_t learn_advance(const Font& font, GlyphFacts& facts, std::uint16_t glyph);

  Result<void> text(AbsPoint p, const GlyphRun& run) {
    const Font& font = run.font;
    if (settings.conformance.archival && font.info().family == "LastResort") {
      Span span = Span::detached();
      for (auto& g : run.glyphs)
        if (!g.span.is_detached()) {
          span = g.span;
          break;
        }
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(span, fmt_could_not_display(std::string(run.text.view()))));
      return std::unexpected(std::move(l));
    }
    std::size_t n = run.glyphs.size();
    // A run without glyphs still passes through `plain_glyphs`, which registers its font and
    // writes an empty text object.
    if (n == 0) {
      u128 font_hash = font.hash128();
      return plain_glyphs(p, run, 0, 0, font_hash, glyph_facts(font_hash));
    }
    u128 font_hash = font.hash128();
    GlyphFacts& facts = glyph_facts(font_hash);
    std::vector<std::uint8_t>& known = facts.outline;
    // Whether a glyph is drawn from its outline is asked once per font and thread; the answer
    // costs a look at the glyph's picture.
    auto outline = [&](std::uint16_t g) {
      if (g >= known.size()) known.resize(std::size_t(g) + 1, 0);
      if (!known[g]) known[g] = glyph_drawing(font, g) == GlyphDrawing::Outline ? 1 : 2;
      return known[g] == 1;
    };
    double dx = 0;
    // Cuts the run into stretches of one kind, as outlines and pictures need different fonts. Two
    // outlines, a picture and an outline give three calls, each starting where the advances before
    // it end.
    for (std::size_t a = 0; a < n;) {
      bool plain = outline(run.glyphs[a].id);
      std::size_t b = a + 1;
      while (b < n && outline(run.glyphs[b].id) == plain) ++b;
      AbsPoint at{Scalar(p.x.v + dx), p.y};
      double adv = 0;
      for (std::size_t i = a; i < b; ++i) adv += run.glyphs[i].x_advance;
      double width = adv * run.size.v;
      // A broken advance must not carry the rest of the run to an infinite place.
      if (!std::isfinite(width)) width = 0;
      dx += width;
      auto r = plain ? plain_glyphs(at, run, a, b, font_hash, facts) : color_glyphs(at, run, a, b);
      if (!r) return r;
      a = b;
    }
    return {};
  }

  Result<void> color_glyphs(AbsPoint p, const GlyphRun& run, std::size_t from, std::size_t to);

  // Writes glyphs `from` to `to` as one TJ array, in which numbers stand between the strings
  // wherever the run's spacing differs from the font's own. State operators come before the text
  // object.
  Result<void> plain_glyphs(AbsPoint p, const GlyphRun& run, std::size_t from, std::size_t to, u128 font_hash,
                            GlyphFacts& facts) {
    const Font& font = run.font;
    std::span<const TextGlyph> glyphs(run.glyphs.data() + from, to - from);
    count_glyphs(res.languages, run.lang.view(), glyphs.size());
    if (uses) count_glyphs(uses->languages, run.lang.view(), glyphs.size());
    std::size_t fi = res.register_font(font, font_hash);
    std::size_t noted = uses ? note_font(fi, font) : 0;
    PaintGeometry geo = geometry_at(p, Size{});
    if (auto r = set_fill(run.fill, true, geo); !r) return r;
    // Mode 0 fills the glyphs and mode 2 fills and strokes them; it is kept in the state, so a
    // change is written once.
    std::uint8_t mode = 0;
    if (run.stroke && to_pt(run.stroke->thickness) > 0) {
      if (auto r = set_stroke(*run.stroke, true, geo); !r) return r;
      mode = 2;
    }
    if (mode != state.render_mode) {
      put_int(s, mode);
      op(" Tr");
      state.render_mode = mode;
    }
    double size = run.size.v;
    // The font is compared by hash and size, so runs in the same font one after another share a
    // single Tf.
    if (!(state.font && state.font->first == font_hash && state.font->second == size)) {
      s += "/F";
      set_number(StreamPatch::Kind::Font, fi);
      s += ' ';
      put_real(s, float(size / kUnitsPerPt));
      op(" Tf");
      state.font = std::pair{font_hash, size};
    }
    select_opacity(run.stroke ? alpha_byte(&run.stroke->paint) : 255, alpha_byte(&run.fill));
    begin_text(p);
    s += '[';
    // The run's CIDs not yet written, in a buffer kept from run to run; held as numbers
    // (byte stores would alias every table the loop reads) and made bytes when written.
    if (cid_units.size() < glyphs.size()) cid_units.resize(glyphs.size());
    // Stays valid through the loop, since `cid_units` is not resized again before the run is done.
    std::uint16_t* cids = cid_units.data();
    // CIDs up to `done` are written or noted, those from there to `pending` form the string still
    // being gathered.
    std::size_t pending = 0, done = 0;
    // The shift in em that has to be made before the next glyph.
    double a = 0;
    std::size_t k = 0;
    auto item_sep = [&] {
      if (k++ > 0) put_char(' ');
    };
    // Against a set of the page's own, the CIDs are written once, when renumbered. Kept in
    // the loop, so that its counts stay in registers.
    auto flush = [&]() __attribute__((always_inline)) {
      if (pending == done) return;
      item_sep();
      if (!patches) {
        put_cid_strings(s, std::span(cids + done, pending - done));
        done = pending;
        return;
      }
      // No string goes into `s` here: the patch has length 0 and marks the spot where
      // `renumber_stream` inserts one. Its value is the font's number, its count the length in
      // bytes.
      patches->items.push_back(
          StreamPatch{s.size(), std::uint32_t(fi), std::uint32_t(2 * (pending - done)), 0, StreamPatch::Kind::Cids});
      done = pending;
    };
    // The run's first n CIDs for its patches, big-endian, in one piece.
    auto store_cids = [this, cids](std::size_t n) {
      // Stores the CIDs from the run's start in the order in which `flush` noted them, as the
      // patches take their bytes one after another.
      if (!patches || n == 0) return;
      std::string& bytes = patches->cid_bytes;
      std::size_t at = bytes.size();
      bytes.resize_and_overwrite(at + 2 * n, [&](char* b, std::size_t) {
        for (std::size_t i = 0; i < n; ++i) {
          b[at + 2 * i] = char(cids[i] >> 8);
          b[at + 2 * i + 1] = char(cids[i] & 0xFF);
        }
        return at + 2 * n;
      });
    };
    auto fin = [](double v) { return v != v ? 0.0 : v; };
    // The reference holds because no font is registered while the loop runs.
    FontUse& use = res.font_use(fi);
    std::optional<std::uint32_t> hyphen;
    std::string_view run_text = run.text.view();
    const bool archival = settings.conformance.archival, noting = uses != nullptr;
    // The advance tables cover the run's glyphs before the loop, which reads them in place.
    std::uint16_t top = 0;
    for (auto& g : glyphs) top = std::max(top, g.id);
    if (top >= facts.advance.size()) {
      facts.advance.resize(std::size_t(top) + 1, 0);
      facts.advance_known.resize(std::size_t(top) + 1, 0);
    }
    const double* advance = facts.advance.data();
    std::uint8_t* advance_known = facts.advance_known.data();
    for (auto& g : glyphs) {
      if (archival && g.id == 0) {
        s += ']';
        store_cids(pending);
        DiagnosticList l;
        l.push_back(SourceDiagnostic::error(
            g.span, fmt_could_not_display(repr_str(std::string(glyph_text(run, g))))));
        return std::unexpected(std::move(l));
      }
      // Adding a zero offset leaves `a` as it is (but for the sign of a zero, which is
      // never written).
      double offset = g.x_offset;
      if (offset != 0) a = fin(a + offset);
      // A shift ends the current string. PDF subtracts these numbers, in thousandths of the font
      // size, hence the minus sign: 0.05 em to the right is written as -50.
      if (a != 0) {
        flush();
        // The separator and the adjustment in one write.
        std::size_t at = s.size();
        s.resize_and_overwrite(at + 1 + kRealRoom, [&](char* b, std::size_t) {
          char* q = b + at;
          if (k++ > 0) *q++ = ' ';
          return std::size_t(write_real(q, -1000.0f * float(a)) - b);
        });
        a = 0;
      }
      // A CID is a glyph with its text: a glyph that stands for another text than before
      // gets a CID of its own.
      std::string_view text = recorded_text(run, run_text, g, hyphen);
      std::uint16_t cid = use.cid(g.id, text);
      if (noting) note_glyph(noted, g.id, cid, text);
      cids[pending++] = cid;
      std::uint8_t known = advance_known[g.id];
      if (known == 0) known = learn_advance(font, facts, g.id);
      // The viewer moves on by the font's advance, so what remains is the difference from the
      // run's. An advance of 0.55 where the font says 0.5 leaves 0.05. Glyphs without metrics add
      // nothing.
      if (known == 1) a = fin(a + (g.x_advance - advance[g.id]));
      // Takes the offset back, so that it moves this glyph alone: an offset of 0.1 is written as
      // -100 before it and 100 after it.
      if (offset != 0) a = fin(a - offset);
    }
    // A shift left over after the last glyph is not written; `text` places the next stretch by its
    // own sum of advances.
    flush();
    store_cids(pending);
    s += "] TJ\nET\n";
    return {};
  }

  // A text object at the point, its y axis flipped back.
  void begin_text(AbsPoint p) {
    // The page is flipped to make y grow downwards, and the -1 turns the glyphs upright again.
    s += "BT\n1 0 0 -1 ";
    num(to_pt(p.x));
    num(to_pt(p.y));
    op("Tm");
  }

  static std::string fmt_could_not_display(const std::string& t) {
    return "the text " + t + " could not be displayed with any font";
  }


  // A group drawn on its own as a transparency group, then laid down with its opacity and
  // through its mask.
  Result<void> composited(const FrameGroup& g) {
    // An opacity of 0.5 gives 127.5 and rounds to 128. One that rounds to 0 ends below before any
    // form is made.
    std::uint8_t alpha = std::uint8_t(std::clamp(std::round(g.opacity * 255.0), 0.0, 255.0));
    if (alpha == 0) return {};
    not_replayable();
    uses_transparency = true;
    OpacityPair gs{alpha, alpha, 0};
    if (g.soft_mask) {
      auto mask = form_of(*g.soft_mask, true);
      if (!mask) return std::unexpected(mask.error());
      if (!*mask) return {};  // a mask that draws nothing hides everything
      // The mask is named by the hash of its form's placement, not by its number, so equal masks
      // give equal states.
      gs.mask = form_placement_hash(res.forms->items[**mask]);
      gs.mask_alpha = g.mask_kind == MaskKind::Alpha;
    }
    auto content = form_of(g.frame, false);
    if (!content) return std::unexpected(content.error());
    if (!*content) return {};
    std::size_t n = res.register_gstate(gs);
    // Set without telling `state`, which is sound because `walk` calls this between a push and a
    // pop, so the Q ends it.
    s += "/Gs";
    put_int(s, std::int64_t(n));
    op(" gs");
    s += "/Fm";
    put_int(s, std::int64_t(**content));
    op(" Do");
    return {};
  }

  // The frame's content as a form of the nested set, in the current coordinates; none when
  // it draws nothing.
  Result<std::optional<std::size_t>> form_of(const Frame& frame, bool mask) {
    auto box = frame_extent(frame);
    if (!box) return std::optional<std::size_t>{};
    if (!res.forms) res.forms = std::make_shared<FormResources>();
    if (!res.forms->contents) res.forms->contents = res.make_nested();
    // The form has no record and no patches of its own, in keeping with the stream having been
    // marked as not replayable.
    Writer w{settings, *res.forms->contents, {}, depth, {}, {}, {}, false, nullptr, {}, {}, nullptr};
    // Gradients and tilings relative to the parent keep their container.
    if (auto back = transform_invert(state.transform))
      w.state.container_transform = transform_concat(*back, state.container_transform);
    w.state.container_size = state.container_size;
    if (auto r = w.walk(frame); !r) return std::unexpected(r.error());
    w.close_actual_text_piece();
    // The form's link areas, placed where the form is drawn.
    if (!mask)
      for (PageLink& l : w.links) {
        // The rectangle goes from points back to units and to lower edge first, undoing
        // `rect_points`, and then through the transform at which the form is drawn.
        Extent e{l.rect[0] * kUnitsPerPt, l.rect[3] * kUnitsPerPt, l.rect[2] * kUnitsPerPt, l.rect[1] * kUnitsPerPt};
        links.push_back(PageLink{std::move(l.dest), rect_points(extent_through(state.transform, e))});
      }
    if (!w.s.empty() && w.s.back() == '\n') w.s.pop_back();
    compress_streams({&w.s}, false);
    auto p = [](double v) { return float(v / kUnitsPerPt); };
    FormPlacement place{std::move(w.s), {p((*box)[0]), p((*box)[1]), p((*box)[2]), p((*box)[3])}, mask};
    return std::optional<std::size_t>(res.forms->register_form(std::move(place)));
  }

  // Draws the entries in order, later ones over earlier ones, and carries state, links and
  // replacement texts along. An error ends the walk at once and leaves groups open.
  Result<void> walk(const Frame& frame) {
    for (const auto& entry : frame_entries(frame)) {
      AbsPoint p = entry.point;
      if (auto* g = frame_node_if<FrameGroup>(&entry.node)) {
        if (auto r = push(); !r) return r;
        Transform m = transform_concat(transform_translate(p.x, p.y), g->transform);
        if (g->frame.kind == FrameKind::Hard) {
          // Done before `apply_transform`, which adds `m` to the state; afterwards `m` would count
          // twice.
          state.container_transform = transform_concat(state.transform, m);
          state.container_size = g->frame.size;
        }
        apply_transform(m);
        if (g->clip) {
          // The clip follows the transform, as its path is in the group's coordinates. The n ends
          // the path without painting it, and the Q of this group lifts the clip.
          curve_path(0, 0, *g->clip);
          op(g->clip_rule == FillRule::EvenOdd ? "W*" : "W");
          op("n");
        }
        auto r = g->opacity < 1 || g->soft_mask ? composited(*g) : walk(g->frame);
        if (!r) return r;
        pop();
      } else if (auto* t = frame_node_if<GlyphRun>(&entry.node)) {
        open_actual_text_piece();
        if (auto r = text(p, *t); !r) return r;
      } else if (auto* sh = frame_node_if<ShapeItem>(&entry.node)) {
        if (auto r = shape(p, sh->shape); !r) return r;
      } else if (auto* im = frame_node_if<ImageItem>(&entry.node)) {
        if (auto r = image(p, *im); !r) return r;
      } else if (auto* l = frame_node_if<LinkItem>(&entry.node)) {
        // Link areas do not appear in the stream; their rectangles are collected with the current
        // transform worked in, for the caller to make annotations of.
        links.push_back(PageLink{l->dest, rect_points(extent_through(state.transform, {p.x.v, p.y.v, p.x.v + l->size.x.v,
                                                                                        p.y.v + l->size.y.v}))});
      } else if (auto* tag = frame_node_if<Tag>(&entry.node)) {
        actual_text_tag(*tag);
      }
    }
    return {};
  }
};

// Horizontal advances in em, per font and glyph, read once from the font's metrics.
std::uint8_t Writer::learn_advance(const Font& font, GlyphFacts& facts, std::uint16_t glyph) {
  // An advance of 600 units in a font of 1000 per em gives 0.6. A glyph without one is marked 2,
  // so that it is not asked for again.
  auto units = font_advance_units(font, glyph);
  if (units) facts.advance[glyph] = double(*units) / double(font.metrics().units_per_em);
  return facts.advance_known[glyph] = units ? 1 : 2;
}

// The slice number and code of a colour glyph, its procedure drawn on first use.
Result<std::pair<std::size_t, std::uint8_t>> color_glyph_slot(ColorFontSet& set, const PageResourceSet& nested_of,
                                                               const PdfExportSettings& settings, const GlyphRun& run,
                                                               const TextGlyph& g) {
  const Font& font = run.font;
  // Each font has one entry with codes counted from 0. A glyph already drawn for the same text
  // returns its code; for another text it gets a new code with a copy of the drawn procedure; a
  // new glyph is drawn.
  auto [eit, fresh] = set.entry_index.try_emplace(font.hash128(), set.entries.size());
  if (fresh) {
    ColorFontEntry e{font, std::vector<float>(4, 0.0f), {}, {}, {}, {}, {}};
    std::string_view head = font.table("head");
    // Bytes 36 to 43 of `head` hold the font's box as four signed 16-bit numbers; with a shorter
    // table the box stays zero.
    if (head.size() >= 44)
      for (std::size_t i = 0; i < 4; ++i) e.bbox[i] = float(std::int16_t(table_u16(head, 36 + 2 * i)));
    set.entries.push_back(std::move(e));
  }
  ColorFontEntry& entry = set.entries[eit->second];
  // These fonts are addressed by a single byte, so the codes are cut into slices of 256: code 300
  // is byte 44 of the entry's second slice.
  auto slot = [&](std::size_t code) { return std::pair{entry.slice_numbers[code / 256], std::uint8_t(code % 256)}; };
  std::optional<std::uint32_t> hyphen;
  std::string_view text = recorded_text(run, run.text.view(), g, hyphen);
  std::size_t i = entry.glyphs.size();
  if (auto it = entry.index.find(g.id); it != entry.index.end()) {
    if (entry.texts[it->second] == text) return slot(it->second);
    auto other = entry.other_codes.find(std::pair<std::uint16_t, std::string_view>{g.id, text});
    if (other != entry.other_codes.end()) return slot(other->second);
    // A new slice begins at every 256th code. The counter belongs to the whole set, so slice
    // numbers do not repeat between fonts.
    if (i % 256 == 0) entry.slice_numbers.push_back(set.slice_counter++);
    ColorGlyphRecord same = entry.glyphs[it->second];
    entry.glyphs.push_back(std::move(same));
    entry.texts.emplace_back(text);
    entry.other_codes.emplace(std::pair{g.id, std::string(text)}, i);
    return slot(i);
  }
  ColorGlyphDrawing drawn = color_glyph_frame(font, g.id);
  if (settings.conformance.archival && drawn.placeholder) {
    DiagnosticList l;
    auto d = SourceDiagnostic::error(g.span, "the glyph for " + repr_str(std::string(glyph_text(run, g))) +
                                                 " could not be exported");
    if (font.has_table("CFF2")) d.with_hint("CFF2 fonts are not currently supported");
    l.push_back(std::move(d));
    return std::unexpected(std::move(l));
  }
  if (i % 256 == 0) entry.slice_numbers.push_back(set.slice_counter++);
  float width = float(font_advance_units(font, g.id).value_or(0));
  // The glyph's picture is written into a nested set, whose own colour fonts take any colour
  // glyphs inside it, so `entry` stays valid during the call.
  if (!set.nested) set.nested = nested_of.make_nested();
  auto content = write_frame_content(settings, *set.nested, drawn.frame, std::nullopt, nullptr, width);
  if (!content) return std::unexpected(content.error());
  // Glyph and text are added together after the drawing succeeded, so that both lists keep the
  // code `i` as their common index.
  entry.glyphs.push_back(ColorGlyphRecord{g.id, width, std::move(content->stream)});
  entry.texts.emplace_back(text);
  entry.index.emplace(g.id, i);
  return slot(i);
}

Result<void> Writer::color_glyphs(AbsPoint p, const GlyphRun& run, std::size_t from, std::size_t to) {
  not_replayable();
  select_opacity(255, 255);
  begin_text(p);
  // Another kind of font gets selected below, so the recorded one no longer holds and the next
  // plain text writes its own Tf.
  state.font.reset();
  std::optional<std::size_t> current;
  float size = float(run.size.v / kUnitsPerPt);
  for (std::size_t k = from; k < to; ++k) {
    const TextGlyph& g = run.glyphs[k];
    if (settings.conformance.archival && g.id == 0) {
      DiagnosticList l;
      l.push_back(SourceDiagnostic::error(g.span, fmt_could_not_display(repr_str(std::string(glyph_text(run, g))))));
      return std::unexpected(std::move(l));
    }
    if (!res.color_fonts) res.color_fonts = std::make_shared<ColorFontSet>();
    auto slot = color_glyph_slot(*res.color_fonts, res, settings, run, g);
    if (!slot) return std::unexpected(slot.error());
    // `current` starts empty and so differs from the first slice; after that a Tf is written only
    // when the slice changes.
    if (current != slot->first) {
      s += "/Cf";
      put_int(s, std::int64_t(slot->first));
      s += ' ';
      put_real(s, size);
      op(" Tf");
      current = slot->first;
    }
    // Built with an explicit length, as the code may be a zero byte.
    put_byte_string(s, std::string(1, char(slot->second)));
    op(" Tj");
  }
  op("ET");
  return {};
}

}  // namespace

// Writes a frame as a complete stream: the optional glyph width, the flip, the background, then
// the content. The stream is returned uncompressed. Resources go into `resources`, and into `uses`
// and `patches` when given, and what was registered stays there even if an error is returned.
Result<FrameContent> write_frame_content(const PdfExportSettings& settings, PageResourceSet& resources,
                                         const Frame& frame, const std::optional<Paint>& fill,
                                         std::string* uncompressed, std::optional<float> glyph_width,
                                         StreamUses* uses, StreamPatches* patches) {
  Writer w{settings, resources, {}, 0, {}, {}, {}, false, uses, {}, {}, patches};
  w.state.container_size = frame.size;
  // A page written apart gets the room of the last one on this thread, a little more,
  // instead of growing its stream and patches by copies.
  struct PageRoom {
    std::size_t stream = 0, items = 0, cids = 0;
  };
  thread_local PageRoom room;
  if (patches) {
    w.s.reserve(room.stream);
    patches->items.reserve(room.items);
    patches->cid_bytes.reserve(room.cids);
  }
  // A glyph procedure must begin with its width, so d0 comes before the transform.
  if (glyph_width) {
    w.num(*glyph_width);
    w.num(0);
    w.op("d0");
  }
  // Frames measure y downwards from the top, PDF upwards from the bottom. With a height of 800, y
  // 100 becomes 700.
  Transform flip{Ratio{Scalar(1)}, Ratio{Scalar(0)}, Ratio{Scalar(0)}, Ratio{Scalar(-1)}, Scalar(0), frame.size.y};
  w.apply_transform(flip);
  if (fill) {
    Shape bg;
    bg.geometry = ShapeRect{frame.size};
    bg.fill = *fill;
    // Drawn before the frame's content, and so beneath it.
    if (auto r = w.shape(AbsPoint{}, bg); !r) return std::unexpected(r.error());
  }
  if (auto r = w.walk(frame); !r) return std::unexpected(r.error());
  // A replacement text still open at the stream's end ends with it.
  w.close_actual_text_piece();
  // The last line end is not part of a patched number, so the positions noted in `patches` still
  // hold.
  if (!w.s.empty() && w.s.back() == '\n') w.s.pop_back();
  if (patches) {
    // An eighth more than this page took, so 8000 bytes reserve 9000 for the next. A failed page
    // does not get here and leaves the old room in place.
    auto more = [](std::size_t n) { return n + n / 8; };
    room = PageRoom{more(w.s.size()), more(patches->items.size()), more(patches->cid_bytes.size())};
  }
  FrameContent out;
  out.links = std::move(w.links);
  // Copied before the stream is moved out below.
  if (uncompressed) *uncompressed = w.s;
  out.stream = std::move(w.s);
  out.size = frame.size;
  out.uses_transparency = w.uses_transparency;
  return out;
}

}  // namespace setmark::pdf
