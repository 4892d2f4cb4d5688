// What the export's stages share: the resources of the content streams, the exported
// pages and the object numbers the stages hand on.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/foundations/font.hpp"
#include "library/layout/frame.hpp"
#include "library/model/laid_out_document.hpp"
#include "pdf/object_writer.hpp"
#include "pdf/pdf.hpp"

namespace setmark::pdf {

// Per font, the glyphs shown: their texts (first occurrence wins) and their CIDs (glyph
// ids in first-use order, glyph 0 first).
struct FontUse {
  Font font;
  std::map<std::uint16_t, std::string> texts;
  std::vector<std::uint16_t> cids{0};
  std::unordered_map<std::uint16_t, std::uint16_t> cid_of{{0, 0}};
  std::uint16_t cid(std::uint16_t glyph);
};

struct OpacityPair {
  std::uint8_t stroke = 255, fill = 255;
  friend bool operator==(const OpacityPair&, const OpacityPair&) = default;
};

struct ImageUse {
  std::shared_ptr<const FrameImage> image;
  Span span = Span::detached();
};

// The names that content streams hand out, in first-use order.
struct PageResourceSet {
  std::vector<FontUse> fonts;
  std::unordered_map<u128, std::size_t, U128Hash> font_index;
  std::vector<ImageUse> images;
  std::unordered_map<u128, std::size_t, U128Hash> image_index;
  std::vector<OpacityPair> gstates;
  // Language code to glyphs written; ordered by the letters, then their count.
  std::map<std::string, std::uint64_t> languages;
  bool uses_srgb = false, uses_gray = false, uses_linear = false;
  ObjectRef dictionary_ref = 0;

  std::size_t register_font(const Font& f);
  std::size_t register_image(const std::shared_ptr<const FrameImage>& img, Span span);
  std::size_t register_gstate(OpacityPair p);
};

struct PageLabel {
  std::optional<std::string> prefix;
  std::optional<std::uint64_t> start;
  std::optional<char> style;  // 'D', 'r', 'R', 'a', 'A'
  friend bool operator==(const PageLabel&, const PageLabel&) = default;
};

struct PageLink {
  LinkDestination dest;
  float rect[4] = {0, 0, 0, 0};  // x1 (min x), y1 (max y), x2 (max x), y2 (min y), points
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
  std::unordered_map<u128, ObjectRef, U128Hash> font_refs;  // by font identity
  std::vector<ObjectRef> image_refs;                        // by image index
  std::vector<ObjectRef> gstate_refs;                       // by graphics-state index
  ObjectRef page_tree = 0;
};

// The content stream of one frame (pages), with its links.
struct FrameContent {
  std::vector<PageLink> links;
  std::string stream;  // compressed
  Size size;
  bool uses_transparency = false;
};
Result<FrameContent> write_frame_content(const PdfExportSettings& settings, PageResourceSet& resources,
                                         const Frame& frame, const std::optional<Paint>& fill,
                                         std::string* uncompressed = nullptr);

Result<void> build_page_contents(ExportRun& run);
// Links act only on http, https and mailto addresses; others stay areas without action.
bool uri_scheme_allowed(std::string_view url);
std::optional<PageLabel> derive_page_label(const LaidOutPage& page, std::size_t index, std::size_t left_out);
ObjectChunk build_named_destinations(ExportRun& run);
Result<ObjectChunk> emit_cid_fonts(ExportRun& run);
Result<ObjectChunk> emit_image_xobjects(ExportRun& run);
ObjectChunk emit_graphics_states(ExportRun& run);
ObjectChunk write_page_tree(ExportRun& run);
ObjectChunk emit_resource_dictionaries(ExportRun& run);
Result<void> emit_document_catalog(ExportRun& run, DocumentWriter& w);

// The ToUnicode program of a font's glyph texts under its CIDs; one- or two-byte codes.
std::string unicode_cmap(const std::vector<std::pair<std::uint32_t, std::string>>& entries, int code_bytes);
// "ABCDEF+Name" for a font and its glyph texts.
std::string tagged_font_name(const Font& font, const std::map<std::uint16_t, std::string>& texts);
enum class ImageColorUse : std::uint8_t { None, Srgb, Gray };
// The named colour space an image's encoding refers to.
ImageColorUse image_color_use(const FrameImage& image);
std::string_view srgb_icc_profile();
std::string_view gray_icc_profile();

}  // namespace setmark::pdf
