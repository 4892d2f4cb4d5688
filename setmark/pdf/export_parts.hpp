// What the export's stages share: the resources of the content streams, the exported
// pages and the object numbers the stages hand on.
#pragma once
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/foundations/font.hpp"
#include "library/layout/frame.hpp"
#include "library/model/laid_out_document.hpp"
#include "library/visualize/color.hpp"
#include "pdf/object_writer.hpp"
#include "pdf/pdf.hpp"
#include "pdf/pending_result.hpp"

namespace setmark::pdf {

// A raw length in PDF points.
inline float to_pt(double units) { return float(units / kUnitsPerPt); }
inline float to_pt(AbsLength a) { return to_pt(a.v); }

// Orders (glyph id, text) pairs, also against pairs holding a string view.
struct GlyphTextLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(a.second) < std::string_view(b.second);
  }
};

// Per font, the glyphs shown and the texts they stood for. A CID is a glyph with one text:
// a glyph shown for another text than its first (a letter drawn alone and as the first
// glyph of a cluster with a mark, a ligature reached from two spellings) gets another CID,
// so that every use reads back as its own text.
struct FontUse {
  Font font;
  // Glyph ids by CID, glyph 0 first; a glyph is listed once per text.
  std::vector<std::uint16_t> cids{0};
  // The texts by CID; CID 0's is its glyph's first text once glyph 0 is shown.
  std::vector<std::string> cid_texts{std::string()};
  // The CID of each glyph's first text, `kNoCid` for a glyph not yet shown.
  static constexpr std::uint16_t kNoCid = 0xFFFF;
  std::vector<std::uint16_t> cid_by_glyph{kNoCid};
  // The CIDs of the glyphs' later texts.
  std::map<std::pair<std::uint16_t, std::string>, std::uint16_t, GlyphTextLess> other_cids;

  std::uint16_t cid(std::uint16_t glyph, std::string_view text) {
    if (glyph < cid_by_glyph.size()) {
      std::uint16_t c = cid_by_glyph[glyph];
      if (c != kNoCid && same_text(cid_texts[c], text)) return c;
    }
    return add_cid(glyph, text);
  }
  // Equal texts; the one- and two-byte texts of most letters compared without a call.
  static bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    switch (a.size()) {
      case 0: return true;
      case 1: return a[0] == b[0];
      case 2: return a[0] == b[0] && a[1] == b[1];
      default: return std::memcmp(a.data(), b.data(), a.size()) == 0;
    }
  }
  std::uint16_t add_cid(std::uint16_t glyph, std::string_view text);
  std::optional<std::uint16_t> find_cid(std::uint16_t glyph, std::string_view text) const;
  // How many CIDs later texts may take: the font's glyphs not counted, so that every glyph
  // still gets a CID. Past them, a glyph shown for yet another text reads as its first.
  std::size_t spare_cids();
  std::optional<std::size_t> spare;
  // True when some glyph has more than one CID.
  bool has_other_texts() const { return !other_cids.empty(); }
  // `f` (glyph, CID, text) for each glyph's first text in ascending glyph id, then for the
  // later texts in CID order.
  template <typename F>
  void for_each_text(const F& f) const {
    for (std::size_t g = 0; g < cid_by_glyph.size(); ++g)
      if (cid_by_glyph[g] != kNoCid) f(std::uint16_t(g), cid_by_glyph[g], cid_texts[cid_by_glyph[g]]);
    if (!has_other_texts()) return;
    for (std::size_t c = 0; c < cids.size(); ++c)
      if (std::uint16_t first = cid_by_glyph[cids[c]]; first != kNoCid && first != c) f(cids[c], std::uint16_t(c), cid_texts[c]);
  }
};

// The fonts of one export with their CID maps, shared by every resource set, so that a
// font's CIDs mean the same glyphs on pages, in tiles and in colour glyphs.
struct FontTable {
  std::vector<FontUse> fonts;
  std::unordered_map<u128, std::size_t, U128Hash> index;
};

// A graphics state: the two alphas and, when not 0, the soft mask whose group is the form
// of this hash (`form_placement_hash`), measured by its luminosity or by its alpha.
struct OpacityPair {
  std::uint8_t stroke = 255, fill = 255;
  u128 mask = 0;
  bool mask_alpha = false;
  friend bool operator==(const OpacityPair&, const OpacityPair&) = default;
};

struct PageResourceSet;

// A vector image's drawing written once as the content of a form XObject, in the
// drawing's own space; its names are those of `resources`.
struct VectorForm {
  std::string stream;  // compressed
  Size size;
  std::shared_ptr<PageResourceSet> resources;
  bool uses_transparency = false;
};

// A raster image as its image XObject holds it.
struct PreparedRaster {
  std::string data;               // compressed: deflated, or a JPEG when `dct`
  std::optional<std::string> icc;  // the image's own profile, deflated
  std::optional<std::string> alpha;  // one byte per pixel, deflated
  std::uint32_t width = 0, height = 0;
  bool interpolate = false;
  ColorSpace space = ColorSpace::Srgb;  // Srgb or D65Gray
  bool dct = false;
};
using PendingRaster = PendingResult<PreparedRaster>;

struct ImageUse {
  std::shared_ptr<const FrameImage> image;
  Span span = Span::detached();
  std::shared_ptr<const VectorForm> form;  // vector images, once drawn
  std::shared_ptr<PendingRaster> pending;  // raster images: their encoding
};

// A colour glyph drawn once as a Type3 glyph procedure.
struct ColorGlyphRecord {
  std::uint16_t glyph = 0;
  float width = 0;     // font units
  std::string stream;  // compressed once the pages are written
};

// The colour glyphs of one font, cut into slices of 256 codes.
struct ColorFontEntry {
  Font font;
  std::vector<float> bbox;  // font units
  std::vector<std::size_t> slice_numbers;
  std::vector<ColorGlyphRecord> glyphs;
  // The first code of each glyph; a glyph shown for another text than its first gets a code
  // of its own, drawn by a copy of its procedure, so that each use reads back as its text.
  std::unordered_map<std::uint16_t, std::size_t> index;
  std::map<std::pair<std::uint16_t, std::string>, std::size_t, GlyphTextLess> other_codes;
  std::vector<std::string> texts;  // by code
};

struct ColorFontSet {
  std::vector<ColorFontEntry> entries;
  std::unordered_map<u128, std::size_t, U128Hash> entry_index;
  std::size_t slice_counter = 0;
  // What the glyph procedures draw with.
  std::shared_ptr<PageResourceSet> nested;
};

// A gradient as placed: the gradient and the transform of its unit square.
struct GradientPlacement {
  Gradient gradient;
  Transform transform;
  double aspect_ratio = 0;
  double angle = 0;
};
bool gradient_placement_eq(const GradientPlacement& a, const GradientPlacement& b);
u128 gradient_placement_hash(const GradientPlacement& p);

// The index of an equal item, or of the item appended; `index` maps hashes to indices.
template <typename T, typename Index, typename Hash, typename Eq>
std::size_t dedup_register(std::vector<T>& items, Index& index, T item, Hash hash, Eq eq) {
  u128 key = hash(item);
  auto [lo, hi] = index.equal_range(key);
  for (auto it = lo; it != hi; ++it)
    if (eq(items[it->second], item)) return it->second;
  items.push_back(std::move(item));
  index.emplace(key, items.size() - 1);
  return items.size() - 1;
}

// A tiling as placed: its tile's compressed content and the transform it is placed against.
struct TilingPlacement {
  std::string content;
  Tiling tiling;
  Transform transform;
};
bool tiling_placement_eq(const TilingPlacement& a, const TilingPlacement& b);
u128 tiling_placement_hash(const TilingPlacement& p);

struct TilingResources {
  std::vector<TilingPlacement> items;
  std::unordered_multimap<u128, std::size_t, U128Hash> index;
  // What the tiles draw with.
  std::shared_ptr<PageResourceSet> contents;
  std::size_t register_tiling(TilingPlacement p);
};

// A frame's content drawn as a form XObject that is a transparency group: a group laid
// down as one (with an opacity or through a mask), or a mask's drawing, whose group then
// has a colour space for its luminosity.
struct FormPlacement {
  std::string content;  // compressed
  std::array<float, 4> bbox{};  // x0 y0 x1 y1, points, in the form's space
  bool mask = false;
};
bool form_placement_eq(const FormPlacement& a, const FormPlacement& b);
u128 form_placement_hash(const FormPlacement& p);  // never 0

struct FormResources {
  std::vector<FormPlacement> items;
  std::unordered_multimap<u128, std::size_t, U128Hash> index;
  // What the forms draw with.
  std::shared_ptr<PageResourceSet> contents;
  std::size_t register_form(FormPlacement p);
};

// The names that content streams hand out, in first-use order.
struct PageResourceSet {
  std::shared_ptr<FontTable> font_table = std::make_shared<FontTable>();
  std::vector<std::size_t> fonts;  // name index to the font table
  std::unordered_map<u128, std::size_t, U128Hash> font_index;
  std::vector<ImageUse> images;
  std::unordered_map<u128, std::size_t, U128Hash> image_index;
  std::vector<OpacityPair> gstates;
  std::vector<GradientPlacement> gradients;
  std::unordered_multimap<u128, std::size_t, U128Hash> gradient_index;
  std::shared_ptr<ColorFontSet> color_fonts;
  std::shared_ptr<TilingResources> tilings;
  std::shared_ptr<FormResources> forms;
  // What the drawings of vector images draw with.
  std::shared_ptr<PageResourceSet> vector_contents;
  // Language code to glyphs written; ordered by the letters, then their count.
  std::map<std::string, std::uint64_t, std::less<>> languages;
  bool uses_srgb = false, uses_gray = false, uses_linear = false;
  ObjectRef dictionary_ref = 0;
  // Where the encodings of images run; none: where they are placed.
  WorkPool* pool = nullptr;

  std::size_t register_font(const Font& f);
  std::size_t register_font(const Font& f, u128 hash);
  FontUse& font_use(std::size_t name_index) { return font_table->fonts.at(fonts.at(name_index)); }
  // An empty set for content with resources of its own, sharing the fonts.
  std::shared_ptr<PageResourceSet> make_nested() const;
  // The index of the image; a new one keeps the use's encoding (not its drawing).
  std::size_t register_image(const ImageUse& use);
  std::size_t register_gstate(OpacityPair p);
  std::size_t register_gradient(GradientPlacement p);
};

// The set and its nested sets, parents first.
template <typename F>
void for_each_resource_set(PageResourceSet& set, const F& f) {
  f(set);
  if (set.color_fonts && set.color_fonts->nested) for_each_resource_set(*set.color_fonts->nested, f);
  if (set.tilings && set.tilings->contents) for_each_resource_set(*set.tilings->contents, f);
  if (set.forms && set.forms->contents) for_each_resource_set(*set.forms->contents, f);
  if (set.vector_contents) for_each_resource_set(*set.vector_contents, f);
}

struct PageLabel {
  std::optional<std::string> prefix;
  std::optional<std::uint64_t> start;
  std::optional<char> style;  // 'D', 'r', 'R', 'a', 'A'
  friend bool operator==(const PageLabel&, const PageLabel&) = default;
};

struct PageLink {
  LinkDestination dest;
  std::array<float, 4> rect{};  // x1 (min x), y1 (max y), x2 (max x), y2 (min y), points
};

struct PageContent {
  std::optional<PageLabel> label;
  std::vector<PageLink> links;
  std::string stream;  // compressed
  Size size;
  bool uses_transparency = false;
};

struct IccProfileRefs {
  ObjectRef srgb = 0, gray = 0;
};

struct DestinationIndex {
  std::vector<std::pair<std::string, ObjectRef>> sorted_names;
  std::unordered_map<u128, std::string, U128Hash> label_by_location;
};

struct ExportRun {
  const LaidOutDocument& doc;
  const PdfExportSettings& settings;
  std::vector<std::optional<PageContent>> pages;
  PageResourceSet resources;
  std::vector<ObjectRef> page_refs;
  IccProfileRefs icc;
  DestinationIndex dests;
  std::unordered_map<u128, ObjectRef, U128Hash> font_refs;   // by font identity
  std::map<std::pair<u128, std::size_t>, ObjectRef> color_font_refs;  // by font and slice
  std::unordered_map<u128, ObjectRef, U128Hash> image_refs;  // by image hash
  std::vector<std::pair<OpacityPair, ObjectRef>> gstate_refs;
  std::vector<std::pair<GradientPlacement, ObjectRef>> gradient_refs;
  std::vector<std::pair<TilingPlacement, ObjectRef>> tiling_refs;
  std::unordered_map<u128, ObjectRef, U128Hash> form_refs;  // by form hash
  std::vector<std::pair<std::string, ObjectRef>> embedded_files;  // by path, ascending
  ObjectRef page_tree = 0;
  bool parallel = true;
  // Where jobs run; none: on the exporting thread.
  WorkPool* pool = nullptr;
  // Every page written against the export's set in its turn, none against a set of its own
  // (so without a pool as well).
  bool pages_in_turn = false;
};

// What one content stream asked of its resource set, with the answers it got. Replayed
// against a later export's set, it makes the same registrations; when every answer is the
// same again, so are the stream's bytes.
struct StreamUses {
  struct FontGlyphs {
    Font font;
    std::size_t name = 0;
    // Distinct CIDs in first-use order, with their glyphs and texts.
    std::vector<std::uint16_t> glyphs, cids;
    std::vector<std::string> texts;
  };
  std::vector<FontGlyphs> fonts;  // in first-use order
  std::vector<std::pair<OpacityPair, std::size_t>> gstates;
  std::vector<std::pair<ImageUse, std::size_t>> images;
  std::vector<std::pair<GradientPlacement, std::size_t>> gradients;
  std::map<std::string, std::uint64_t, std::less<>> languages;
  bool srgb = false, gray = false, linear = false;
  // Tiles and colour glyphs draw into nested sets that are not recorded.
  bool replayable = true;
};

// Where a stream written against a page's own resource set holds a number of that set:
// the stream's bytes [at, at + len) are that number written out; for CIDs, the string
// items of one run of glyphs, whose `count` two-byte CIDs follow those of the patches
// before it in `cid_bytes`, stand at `at` only once the stream is renumbered (`len` is 0).
// A page holds hundreds: the record is kept small.
struct StreamPatch {
  enum class Kind : std::uint8_t { Font, Gstate, Image, Gradient, Cids };
  std::size_t at = 0;
  std::uint32_t value = 0;  // the number; for CIDs the font's name
  std::uint32_t count = 0;  // bytes of CIDs
  std::uint8_t len = 0;
  Kind kind = Kind::Font;
};
struct StreamPatches {
  std::vector<StreamPatch> items;  // in stream order
  std::string cid_bytes;
};

// The numbers of a page's own resource set in the export's set, by the page's numbers.
struct StreamRenumbering {
  std::vector<std::size_t> fonts, gstates, images, gradients;
  std::vector<std::vector<std::uint16_t>> cids;  // by the page's font name
  bool identity() const;
};
// The stream with every patched number replaced by its number in the export's set and
// the CIDs of its runs written.
std::string renumber_stream(const std::string& stream, const StreamPatches& patches, const StreamRenumbering& map);
// Makes the registrations of `uses` in `set` in their order, with the glyph counts per
// language, and gives the answers of `set` for the answers `uses` holds.
StreamRenumbering register_stream_uses(PageResourceSet& set, const StreamUses& uses);
// The same for a set that already holds everything `uses` asks for; changes nothing.
StreamRenumbering find_stream_uses(const PageResourceSet& set, const StreamUses& uses);
// `uses` with the answers that `map` gives.
StreamUses renumbered_uses(StreamUses uses, const StreamRenumbering& map);
// False when a vector image that `uses` places has no drawing in `set` yet: a stream
// writing it must draw it there.
bool drawings_written(const PageResourceSet& set, const StreamUses& uses);

// The content stream of one frame (pages, colour glyphs), with its links.
struct FrameContent {
  std::vector<PageLink> links;
  std::string stream;  // not yet compressed
  Size size;
  bool uses_transparency = false;
};
Result<FrameContent> write_frame_content(const PdfExportSettings& settings, PageResourceSet& resources,
                                         const Frame& frame, const std::optional<Paint>& fill,
                                         std::string* uncompressed = nullptr,
                                         std::optional<float> glyph_width = std::nullopt,
                                         StreamUses* uses = nullptr, StreamPatches* patches = nullptr);

// Below this many bytes a batch is done on the calling thread: waking the pool costs more.
inline constexpr std::size_t kPoolBytes = 256 * 1024;
bool worth_the_pool(std::size_t jobs, std::size_t bytes);
// Deflates every stream in place, on the engine's work pool when `parallel` and the batch
// is large enough. Memoised by the streams' bytes across exports.
void compress_streams(const std::vector<std::string*>& streams, bool parallel);
// One stream deflated in place, memoised by its bytes.
void compress_stream(std::string& stream);
void compress_streams(const std::vector<std::string*>& streams, WorkPool* pool);
// A page's stream as an earlier export wrote it: valid while the page's frame, fill and
// the answers of its resource set are the same.
struct PageStreamMemo {
  StreamUses uses;
  std::string stream;  // compressed
  std::vector<PageLink> links;
  Size size;
  bool uses_transparency = false;
};
u128 page_stream_key(const LaidOutPage& page, const PdfExportSettings& settings);
std::shared_ptr<const PageStreamMemo> page_stream_lookup(u128 key);
void page_stream_store(u128 key, std::shared_ptr<const PageStreamMemo> memo);
// Pages whose streams were written anew (not taken from the memo) in this process.
std::size_t pdf_pages_written();

Result<void> build_page_contents(ExportRun& run);
// Links act only on http, https and mailto addresses; others stay areas without action.
bool uri_scheme_allowed(std::string_view url);
std::optional<PageLabel> derive_page_label(const LaidOutPage& page, std::size_t index, std::size_t left_out);
ObjectChunk build_named_destinations(ExportRun& run);
Result<ObjectChunk> emit_cid_fonts(ExportRun& run);
// The font's subset and ToUnicode program made into the caches that `emit_cid_fonts` reads,
// so that they can be made on the pool beside other work once the glyphs are known.
void prepare_font_programs(const FontUse& use);
ObjectChunk emit_color_fonts(ExportRun& run);
Result<ObjectChunk> emit_image_xobjects(ExportRun& run);
Result<ObjectChunk> emit_gradient_patterns(ExportRun& run);
ObjectChunk emit_tiling_patterns(ExportRun& run);
ObjectChunk emit_form_xobjects(ExportRun& run);
Result<ObjectChunk> build_embedded_files(ExportRun& run);
ObjectChunk emit_graphics_states(ExportRun& run);
ObjectChunk write_page_tree(ExportRun& run);
ObjectChunk emit_resource_dictionaries(ExportRun& run);
Result<void> emit_document_catalog(ExportRun& run, DocumentWriter& w);

// The ToUnicode program of a font's glyph texts under its CIDs; one- or two-byte codes.
std::string unicode_cmap(const std::vector<std::pair<std::uint32_t, std::string>>& entries, int code_bytes);
// "ABCDEF+Name" for a font and its glyph texts.
std::string tagged_font_name(const FontUse& use);
// The same for a Type3 slice: hashed over its glyph ids.
std::string tagged_type3_name(const Font& font, std::vector<std::uint16_t> glyphs);
enum class ImageColorUse : std::uint8_t { None, Srgb, Gray };
// The named colour space an image's encoding refers to.
ImageColorUse image_color_use(const FrameImage& image);
// The encoding of a raster image, started on `pool` (none: here) unless an earlier
// placement in this process started it for the same PDF/A flag; none for an image
// without pixels. With the colour space its XObject refers to.
std::pair<std::shared_ptr<PendingRaster>, ImageColorUse> start_image_job(
    const std::shared_ptr<const FrameImage>& image, bool archival, WorkPool* pool);
// Encoding jobs started in this process.
std::size_t pdf_image_jobs_started();
std::string_view srgb_icc_profile();
std::string_view gray_icc_profile();
// A glyph's horizontal advance in font units from hmtx; nothing without metrics.
std::optional<std::uint16_t> font_advance_units(const Font& font, std::uint16_t glyph);
// The font descriptor entries after Type and FontName, without a font file.
void write_font_descriptor_entries(Dict& d, const Font& font);
// The colour-space value of a shading or image in an engine space.
void write_color_space_value(ObjectChunk& c, ColorSpace space, const IccProfileRefs& icc);

// How a glyph is drawn: from its outline through a CID font, or as a picture.
enum class GlyphDrawing : std::uint8_t { Outline, Layers, Bitmap };
GlyphDrawing glyph_drawing(const Font& font, std::uint16_t glyph);
// The glyph's picture as frame items: one em square in font units times 127, y down, the
// baseline on the bottom edge; `placeholder` when the font's picture could not be drawn.
struct ColorGlyphDrawing {
  Frame frame;
  bool placeholder = false;
};
ColorGlyphDrawing color_glyph_frame(const Font& font, std::uint16_t glyph);

// The whole export; `parallel` off runs every job on the calling thread.
PdfExportResult export_pdf_run(const LaidOutDocument& document, const PdfExportSettings& settings, bool parallel);
// The same with the jobs on `pool` (none: on the calling thread); the bytes depend neither
// on it nor on `pages_in_turn`.
PdfExportResult export_pdf_run(const LaidOutDocument& document, const PdfExportSettings& settings, WorkPool* pool,
                               bool pages_in_turn = false);

}  // namespace setmark::pdf
