// The catalogue of the host's fonts: one entry per face in font-list order, the faces of
// each family, and the choice of the closest face for a request or a fallback.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/font.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

struct FontCatalog {
  std::vector<FaceEntry> infos;
  // Lower-cased family -> positions in push order.
  std::map<std::string, std::vector<std::size_t>, std::less<>> families;
  // The cached hash of both (`font_catalog_hash`); whoever changes them resets it.
  mutable HashCell hash;
};

// The catalogue's hash as a memoised call's answer: each face's family, variant, flags,
// coverage and optical sizes, then each family key with its positions.
u128 font_catalog_hash(const FontCatalog& catalog);

// Full Unicode lower case, as family keys are made.
std::string font_family_key(std::string_view family);

void font_catalog_push(FontCatalog& catalog, FaceEntry entry);
// Lists the face at `position` under one more family name as well.
void font_catalog_alias(FontCatalog& catalog, std::string_view family, std::size_t position);
// The closest face of the family (key already lower-cased); among equally close faces the
// one drawn for `size_pt` (its optical sizes), then the earlier face.
std::optional<std::size_t> font_catalog_select(const FontCatalog& catalog, std::string_view family_key,
                                               const FaceVariant& variant,
                                               std::optional<double> size_pt = std::nullopt);
// How far `size_pt` lies outside the sizes a face is drawn for (0 inside, or when it does not say).
double optical_size_distance(const OpticalSizes& sizes, double size_pt);
// A face covering the first non-whitespace character of `text`, resembling `like`; the
// positions in `passed` are not chosen.
std::optional<std::size_t> font_catalog_select_fallback(const FontCatalog& catalog, const FaceEntry* like,
                                                        const FaceVariant& variant, std::string_view text,
                                                        std::span<const std::size_t> passed = {});
bool font_catalog_has_family(const FontCatalog& catalog, std::string_view family_key);

// A font file read from disk when one of its faces is first asked for, then kept.
class FontFile {
 public:
  explicit FontFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // The file's bytes; nothing when it cannot be read.
  std::optional<Bytes> bytes() const;

 private:
  std::string path_;
  mutable std::once_flag read_;
  mutable std::optional<Bytes> bytes_;
};

// The fonts of a host by position: faces loaded already, or faces of files that are read and
// loaded when first asked for. Copies share the faces; safe to ask from several threads.
class FontSlots {
 public:
  std::size_t size() const { return slots_.size(); }
  // The face at `position`; nothing past the end, or when a face read late does not load or
  // no longer says of itself what `expected` said (its file changed since).
  std::optional<Font> at(std::size_t position) const;
  void push(Font font);
  void push_file(std::shared_ptr<const FontFile> file, std::uint32_t index, FaceEntry expected);

 private:
  struct Slot;
  std::vector<std::shared_ptr<Slot>> slots_;
};

// The fonts of a host with their catalogue, built once and shared read-only.
struct FontSet {
  FontSlots fonts;
  FontCatalog catalog;
};

// Every face of every file, in order; files and faces that do not parse are skipped.
std::shared_ptr<const FontSet> build_font_set(const std::vector<Bytes>& files);

}  // namespace setmark
