// The export entry and its stages: pages, numbering, named destinations, fonts, images,
// graphics states, the page tree, resource dictionaries and the catalog.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <unistd.h>

#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/numbering.hpp"
#include "library/foundations/selector.hpp"
#include "library/model/heading.hpp"
#include "library/model/heading_show.hpp"
#include "library/pdf/element_embed.hpp"
#include "pdf/export_parts.hpp"
#include "realize/work_pool.hpp"
#include "utils/timing.hpp"
#include "utils/utf8.hpp"

namespace setmark::pdf {

namespace {

// Page ranges count from 1 while index counts from 0, hence n. An open end of a range places no
// bound on that side: with first 2 and no last, index 1 (n = 2) passes and index 0 does not. No
// selection at all passes every page, but a selection that is present and empty passes none.
bool page_selected(const PdfExportSettings& s, std::size_t index) {
  if (!s.page_selection) return true;
  std::uint64_t n = index + 1;
  for (auto& r : *s.page_selection)
    if ((!r.first || *r.first <= n) && (!r.last || n <= *r.last)) return true;
  return false;
}

std::optional<Paint> page_fill(const LaidOutPage& page) {
  if (auto* p = std::get_if<Paint>(&page.fill)) return *p;
  return std::nullopt;
}

// A missing introspector, an unregistered heading element and a failed query all give an empty
// list, so the outline and the named destinations simply come out empty instead of stopping the
// export.
std::vector<Content> headings(const LaidOutDocument& doc) {
  if (!doc.introspector) return {};
  const TableElementKind* kind = table_element_kind("global", "heading");
  if (!kind) return {};
  auto found = doc.introspector->query_selector(Selector::elem(*kind->record));
  return found ? *found : std::vector<Content>{};
}

// Without an introspector this returns a default DocPosition. Callers pass the page on to
// xyz_destination, which reads page 0 as "nowhere", so page numbers here count from 1.
DocPosition position_of(const LaidOutDocument& doc, Location loc) {
  if (!doc.introspector) return DocPosition{};
  return doc.introspector->position(loc);
}

// An explicit destination 10 pt above a point, or nothing when its page is not exported.
std::optional<std::string> xyz_destination(const ExportRun& run, std::uint64_t page, double x, double y,
                                           ObjectChunk& c) {
  if (page == 0) return std::nullopt;
  std::size_t i = page - 1;
  // run.pages has an entry for each page of the document, empty for those left out, and page_refs
  // runs parallel to it with 0 in the same places. A page number past the end is also turned away
  // here rather than indexed.
  if (i >= run.pages.size() || i >= run.page_refs.size() || !run.pages[i] || run.page_refs[i] == 0)
    return std::nullopt;
  double h = run.pages[i]->size.y.v;
  double above = y - 1270;
  // Only NaN differs from itself. It is replaced here because std::max(above, 0.0) below would
  // hand a NaN straight on into the written number.
  if (above != above) above = 0;
  std::string o = "[";
  std::string saved;
  // put_ref writes into the chunk's own buffer, so that buffer is set aside, the reference is
  // written into an empty one and copied out, and the buffer is put back. This lets the function
  // be called while a dictionary is open in the same chunk, as the link and outline code does.
  saved.swap(c.out());
  c.put_ref(run.page_refs[i]);
  o += c.out();
  c.out().swap(saved);
  o += " /XYZ ";
  put_real(o, float(x / kUnitsPerPt));
  o += ' ';
  // PDF measures y from the bottom of the page and the layout from the top, so the height is
  // turned round. A point less than 1270 units from the top is clamped: y = 1000 gives above =
  // -270, which becomes 0, and the destination is the page's top edge.
  put_real(o, float((h - std::max(above, 0.0)) / kUnitsPerPt));
  o += " 0]";
  return o;
}

std::string base64(const std::string& bytes) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string o;
  std::size_t i = 0;
  // Whole groups of three bytes go through the loop, which leaves i at the first byte not yet
  // encoded. The tail then has no, one or two bytes, the last two cases padded with "=" to four
  // characters: the single byte 0x4D becomes "TQ==".
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = (std::uint32_t((unsigned char)bytes[i]) << 16) | (std::uint32_t((unsigned char)bytes[i + 1]) << 8) |
                      (unsigned char)bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) o += t[(v >> k) & 63];
  }
  if (i + 1 == bytes.size()) {
    std::uint32_t v = std::uint32_t((unsigned char)bytes[i]) << 16;
    o += t[(v >> 18) & 63];
    o += t[(v >> 12) & 63];
    o += "==";
  } else if (i + 2 == bytes.size()) {
    std::uint32_t v = (std::uint32_t((unsigned char)bytes[i]) << 16) | (std::uint32_t((unsigned char)bytes[i + 1]) << 8);
    o += t[(v >> 18) & 63];
    o += t[(v >> 12) & 63];
    o += t[(v >> 6) & 63];
    o += '=';
  }
  return o;
}

// The 128-bit hash is written as 16 bytes, highest first, so the text does not depend on the
// machine's byte order. Sixteen bytes always give 24 base64 characters, the last two of them "==".
std::string digest_id(const Hasher128& h) {
  u128 v = h.finish();
  std::uint64_t h1 = std::uint64_t(v), h2 = std::uint64_t(v >> 64);
  u128 n = (u128(h2) << 64) | h1;
  std::string b;
  for (int i = 15; i >= 0; --i) b += char((n >> (8 * i)) & 0xFF);
  return base64(b);
}

std::string xml_escape(std::string_view s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&apos;"; break;
      default:
        // XML 1.0 does not allow these control characters even in escaped form, so they are
        // dropped. The continue belongs to the for loop, not to the switch, and skips the append.
        // Bytes of 0x80 and above pass through, which keeps UTF-8 sequences whole.
        if ((unsigned char)c < 0x20 && c != '\n' && c != '\t' && c != '\r') continue;
        o += c;
    }
  }
  return o;
}

std::string join(const std::vector<Str>& v) {
  std::string o;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) o += ", ";
    o += v[i].view();
  }
  return o;
}

// Strips Unicode white space, not just ASCII, from both ends. It moves by whole code points, since
// a space such as U+3000 takes three bytes in UTF-8. Text made up of spaces alone ends with a
// equal to b and gives an empty string.
std::string trim_ws(std::string_view s) {
  auto is_ws = [](char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
  };
  std::size_t a = 0, b = s.size();
  while (a < b) {
    auto d = utf8::decode(s, a);
    if (!is_ws(d.ch)) break;
    a += d.len;
  }
  while (b > a) {
    auto d = utf8::decode_prev(s, b);
    if (!is_ws(d.ch)) break;
    b -= d.len;
  }
  return std::string(s.substr(a, b - a));
}

}  // namespace

bool uri_scheme_allowed(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += char(std::tolower((unsigned char)c));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// A PDF page label can hold a prefix, a counting style and a start number, and nothing after the
// number. A pattern that fits becomes those three, so that neighbouring pages can later be joined
// into one range; other patterns are worked out here for this page and stored as a literal prefix.
// left_out is the number of unselected pages before this one.
std::optional<PageLabel> derive_page_label(const LaidOutPage& page, std::size_t index, std::size_t left_out) {
  if (page.numbering) {
    if (auto* text = std::get_if<Str>(&*page.numbering)) {
      auto pattern = parse_numbering_pattern(text->view());
      if (pattern && pattern->pieces && !pattern->pieces->empty()) {
        auto& [prefix, kind] = pattern->pieces->front();
        std::uint64_t n = page.number;
        std::optional<char> style;
        // Text after the number has no place in a PDF label, so a pattern with a suffix leaves
        // style empty and takes the literal route below.
        if (pattern->suffix.empty()) {
          switch (kind) {
            case CountingKind::Arabic: style = 'D'; break;
            case CountingKind::LowerLatin:
              // After z, PDF's letter style continues with aa, bb, cc. Page 27 and above therefore
              // get literal text from the pattern itself rather than a style whose letters could
              // differ.
              if (n <= 26) style = 'a';
              break;
            case CountingKind::LowerRoman: style = 'r'; break;
            case CountingKind::UpperRoman: style = 'R'; break;
            default: break;
          }
        }
        PageLabel l;
        if (style) {
          l.style = style;
          if (!prefix.empty()) l.prefix = prefix;
          // PDF start numbers begin at 1, so a page numbered 0 keeps its style but states no
          // start.
          if (n > 0) l.start = n;
        } else {
          std::uint64_t nums[1] = {n};
          // With no style and no start, the whole label sits in the prefix. If the pattern cannot
          // be applied, the prefix is present but empty, which still counts as a label when the
          // ranges are built.
          l.prefix = numbering_pattern_apply(*pattern, nums).value_or(std::string());
        }
        return l;
      }
    }
  }
  // A page without a usable pattern gets its place in the document once earlier pages have been
  // left out. Exporting from the third page on gives index 2 and left_out 2, so the label starts
  // at 3 and not at the viewer's default of 1. With nothing left out before it, the viewer's
  // default is already right and no label is needed.
  if (left_out > 0) return PageLabel{std::nullopt, index + 1, 'D'};
  return std::nullopt;
}

namespace {
// Shared by the whole process and never set back here, so a caller has to compare two readings. It
// counts pages whose frame was written; a page served straight from the memo adds nothing.
std::atomic<std::size_t> g_pages_written{0};
}  // namespace

std::size_t pdf_pages_written() { return g_pages_written.load(); }

namespace {

// Runs body(i) for i in [0, count) on the pool, or one after another without one.
void for_each_index(WorkPool* pool, std::size_t count, const std::function<void(std::size_t)>& body) {
  // A single item stays on the calling thread. The callers read the results as soon as this
  // returns, so they depend on every body having finished by then. With a pool, bodies run at the
  // same time and in no fixed order, and each may write only to its own item or under a lock.
  if (pool && count > 1) {
    pool->parallel_for(count, body);
  } else {
    for (std::size_t i = 0; i < count; ++i) body(i);
  }
}

// One selected page on its way: the streams are written on the pool against a resource set
// of the page's own, then, in page order, the page's registrations are made in the export's
// set and the numbers of its own set replaced by those of the export's.
struct PagePlan {
  // Index of the page in the document, which differs from the plan's place in the list once pages
  // are left out.
  std::size_t page = 0;
  u128 key = 0;
  // Null when the lookup found nothing; whether it is null decides which fates are open to the
  // page.
  std::shared_ptr<const PageStreamMemo> memo;
  enum class Fate : std::uint8_t {
    Memo,      // the memo's stream, whose numbers are the export's
    Own,       // written against its own set; its numbers are the export's, its CIDs to write
    Renumber,  // written against its own set; its numbers replaced
    Rewrite,   // the memo's frame, written again against its own set and renumbered
    Serial,    // written against the export's set, in page order
  } fate = Fate::Own;
  // Empty until the frame has been written, and still empty at the end for a page with fate Memo,
  // so it must not be read for those.
  std::optional<Result<FrameContent>> content;
  // What the stream asked of its resource set. First in the numbers of the set it was written
  // against, later in the export's numbers, the form in which it is stored in the memo.
  StreamUses uses;
  StreamPatches patches;
  // From the numbers in uses to those of the export's set. When it is the identity, the stream's
  // resource numbers can stay as they are.
  StreamRenumbering map;
  // Keeps a page that is written twice, first on the pool and again in page order, from being
  // counted twice.
  bool counted = false;
};

// The page written against a resource set of its own, with what it asked and where the
// set's numbers are.
void write_own(const ExportRun& run, PagePlan& plan) {
  TimedScope one("construct page");
  if (!plan.counted) g_pages_written.fetch_add(1, std::memory_order_relaxed);
  plan.counted = true;
  const LaidOutPage& page = run.doc.pages[plan.page];
  // This set lives only until the function returns. What remains of it is the stream, the record
  // of uses and the places of the numbers, which is all that is needed to move the stream over to
  // the export's set.
  PageResourceSet own;
  own.pool = run.pool;
  // Both records are emptied first because the writer is handed them to fill, and entries from an
  // earlier attempt would point at places in a stream that no longer exists.
  plan.uses = StreamUses{};
  plan.patches = StreamPatches{};
  plan.content = write_frame_content(run.settings, own, page.frame, page_fill(page), nullptr, std::nullopt, &plan.uses,
                                     &plan.patches);
}

}  // namespace

// Works in three passes. The first writes streams on the pool without touching the export's
// resource set; the second runs on one thread in page order and is the only one that registers
// resources, so the numbers do not depend on how the pool scheduled the work; the third brings the
// streams to those numbers, compresses them and fills the memo. On success run.pages has one entry
// per document page, empty for a page left out.
Result<void> build_page_contents(ExportRun& run) {
  TimedScope scope("construct pages");
  std::size_t left_out = 0;
  run.pages.reserve(run.doc.pages.size());
  std::vector<PagePlan> plans;
  // SIZE_MAX marks a page that is not selected. The list of plans is complete before the pool
  // starts, so references into it stay valid while bodies run.
  std::vector<std::size_t> plan_of(run.doc.pages.size(), SIZE_MAX);
  for (std::size_t i = 0; i < run.doc.pages.size(); ++i) {
    if (!page_selected(run.settings, i)) continue;
    plan_of[i] = plans.size();
    plans.push_back(PagePlan{});
    plans.back().page = i;
  }

  // On the pool: the memo entry of every page, and the streams of pages without one.
  for_each_index(run.pool, plans.size(), [&](std::size_t k) {
    PagePlan& plan = plans[k];
    plan.key = page_stream_key(run.doc.pages[plan.page], run.settings);
    plan.memo = page_stream_lookup(plan.key);
    // Without a pool, renumbering would only cost: the pages are written in their turn.
    if (!plan.memo && run.pool && !run.pages_in_turn) write_own(run, plan);
  });

  // In page order: the registrations, which give the numbers.
  for (std::size_t i = 0; i < run.doc.pages.size(); ++i) {
    const LaidOutPage& page = run.doc.pages[i];
    if (plan_of[i] == SIZE_MAX) {
      // The empty entry keeps run.pages aligned with the document's page indices, by which the
      // later stages look pages up.
      run.pages.emplace_back();
      ++left_out;
      continue;
    }
    PagePlan& plan = plans[plan_of[i]];
    PageContent pc;
    pc.label = derive_page_label(page, i, left_out);
    using Fate = PagePlan::Fate;
    // A memo entry is replayed only if drawings_written accepts its uses for this export. If it
    // does not, the page falls through to the serial branch, since the next condition requires
    // that there is no memo.
    if (plan.memo && drawings_written(run.resources, plan.memo->uses)) {
      plan.map = register_stream_uses(run.resources, plan.memo->uses);
      // The memo keeps a finished, compressed stream without the places of its numbers, so it
      // cannot be patched. If the export gives its resources other numbers, the frame has to be
      // written again in the last pass. The registration has to happen here all the same, to hold
      // the page's place in the order.
      plan.fate = plan.map.identity() ? Fate::Memo : Fate::Rewrite;
      // For a page to be written again, these values are replaced by the new content's at the end
      // of the function.
      pc.links = plan.memo->links;
      pc.size = plan.memo->size;
      pc.uses_transparency = plan.memo->uses_transparency;
      if (plan.fate == Fate::Memo) pc.stream = plan.memo->stream;
    } else if (!plan.memo && plan.content && *plan.content && plan.uses.replayable &&
               drawings_written(run.resources, plan.uses)) {
      plan.map = register_stream_uses(run.resources, plan.uses);
      plan.fate = plan.map.identity() ? Fate::Own : Fate::Renumber;
    } else {
      // Reached when there is no pool or pages are taken in turn, when the drawings are not there
      // yet, when the uses cannot be replayed, and when the first pass failed. A failed page is
      // written once more so that its error comes up in page order: if pages 3 and 7 both fail
      // here, page 3 is the one reported.
      plan.fate = Fate::Serial;
      TimedScope one("construct page");
      if (!plan.counted) g_pages_written.fetch_add(1, std::memory_order_relaxed);
      plan.counted = true;
      plan.uses = StreamUses{};
      plan.patches = StreamPatches{};
      // No patches are asked for, because the numbers come from the export's set and are already
      // the final ones.
      plan.content = write_frame_content(run.settings, run.resources, page.frame, page_fill(page), nullptr,
                                         std::nullopt, &plan.uses);
      if (!*plan.content) return std::unexpected(plan.content->error());
    }
    run.pages.push_back(std::move(pc));
  }

  // On the pool: the numbers replaced, and the memo's pages that need other numbers
  // written again, their numbers looked up in the export's set, which no longer changes;
  // then the streams compressed and kept in the memo. The fonts' glyphs are known now:
  // their programs are made in the same pass, first, as the largest pieces of work.
  std::optional<DiagnosticList> failed;
  // Page of the error kept so far. Bodies finish in any order, so the lowest page wins and the
  // same document reports the same page on every run.
  std::size_t failed_at = SIZE_MAX;
  std::mutex failure;
  const auto& fonts = run.resources.font_table->fonts;
  // Zero without a pool, in which case no font programs are prepared in this pass. Otherwise the
  // fonts take the first indices and the pages follow: with 2 fonts and 5 pages, k = 0 and 1 are
  // fonts and k = 2 to 6 are plans 0 to 4.
  std::size_t early_fonts = run.pool ? fonts.size() : 0;
  for_each_index(run.pool, early_fonts + plans.size(), [&](std::size_t k) {
    if (k < early_fonts) return prepare_font_programs(fonts[k]);
    PagePlan& plan = plans[k - early_fonts];
    using Fate = PagePlan::Fate;
    if (plan.fate == Fate::Rewrite) {
      write_own(run, plan);
      if (!*plan.content) {
        std::lock_guard lock(failure);
        if (plan.page < failed_at) failed_at = plan.page, failed = plan.content->error();
        return;
      }
      // A lookup and not a registration: other bodies are reading the same set at this moment, and
      // the page-order pass has already registered what this page uses.
      plan.map = find_stream_uses(run.resources, plan.uses);
    }
    if (plan.fate == Fate::Own || plan.fate == Fate::Renumber || plan.fate == Fate::Rewrite) {
      FrameContent& c = **plan.content;
      c.stream = renumber_stream(c.stream, plan.patches, plan.map);
      // The memo has to hold uses in the numbers its stream carries, so they are converted
      // together with the stream. For fate Own the two sets of numbers agree and the step is
      // skipped.
      if (plan.fate != Fate::Own) plan.uses = renumbered_uses(std::move(plan.uses), plan.map);
    }
    plan.patches = StreamPatches{};
    // The memo's stream is already numbered and compressed, and content is empty for this fate, so
    // going on would read nothing.
    if (plan.fate == Fate::Memo) return;
    FrameContent& c = **plan.content;
    compress_stream(c.stream);
    // Entries are stored after compression, so a later hit needs no further work. The stream and
    // links are copied, as they are still to be moved into run.pages, while the uses are moved
    // because nothing reads them after this.
    if (plan.uses.replayable)
      page_stream_store(plan.key, std::make_shared<const PageStreamMemo>(PageStreamMemo{
                                      std::move(plan.uses), c.stream, c.links, c.size, c.uses_transparency}));
  });
  // Read without the lock, since the bodies have finished. The error is returned before the loop
  // below, which takes content to be present and successful.
  if (failed) return std::unexpected(std::move(*failed));

  std::vector<std::string*> streams;
  // Hands the finished streams over to run.pages. Memo pages were filled completely in the
  // page-order pass and have no content to move.
  for (PagePlan& plan : plans) {
    if (plan.fate == PagePlan::Fate::Memo) continue;
    PageContent& pc = *run.pages[plan.page];
    FrameContent& c = **plan.content;
    pc.links = std::move(c.links);
    pc.stream = std::move(c.stream);
    pc.size = c.size;
    pc.uses_transparency = c.uses_transparency;
  }
  // The page streams are compressed by now, which leaves the colour glyphs. The list holds
  // pointers into the sets' glyph entries, so no glyph may be added until compress_streams has
  // returned.
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    if (set.color_fonts)
      for (auto& e : set.color_fonts->entries)
        for (auto& g : e.glyphs) streams.push_back(&g.stream);
  });
  compress_streams(streams, run.pool);
  return {};
}

// Gives a named destination to each heading that has both a label and a location. It needs final
// page references, so it runs after the page numbers have been joined. The references it stores
// count within this chunk until export_pdf_run shifts them.
ObjectChunk build_named_destinations(ExportRun& run) {
  ObjectChunk c;
  std::vector<std::pair<std::string, Location>> kept;
  std::unordered_map<std::string, bool> seen;
  for (const Content& h : headings(run.doc)) {
    auto label = content_label(h);
    auto loc = content_location(h);
    if (!label || !loc) continue;
    std::string text(pico_str_resolve(label->name).view());
    // When several headings share a label, the first one found keeps the name and the others get
    // none. Links to those others fall back to explicit coordinates.
    if (!seen.emplace(text, true).second) continue;
    kept.emplace_back(std::move(text), *loc);
  }
  // A PDF name tree is searched by key and needs its keys in byte order. std::string compares
  // characters as unsigned bytes, so this order also fits names outside ASCII.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [text, loc] : kept) {
    // A longer name is passed over, as is a heading whose page is not exported. Neither enters
    // label_by_location, so a link to such a heading tries explicit coordinates instead.
    if (text.size() > 32767) continue;
    DocPosition p = position_of(run.doc, loc);
    std::string scratch;
    auto dest = xyz_destination(run, p.page, p.x, p.y, c);
    if (!dest) continue;
    ObjectRef id = c.alloc();
    run.dests.sorted_names.emplace_back(text, id);
    run.dests.label_by_location.emplace(loc.hash, text);
    c.begin_object(id);
    // The destination array holds a final page number, written as it is.
    c.out() += *dest;
    c.end_object();
  }
  return c;
}

namespace {
// Searches from the front with the given equality, for keys that have no hash map. A miss means
// that a page uses a resource for which no object was written, an inconsistency within the
// exporter, so it throws instead of returning a number that points nowhere.
template <typename K, typename Eq>
ObjectRef ref_of(const std::vector<std::pair<K, ObjectRef>>& refs, const K& k, Eq eq) {
  for (auto& [key, r] : refs)
    if (eq(key, k)) return r;
  throw FatalError("a resource has no object");
}
}  // namespace

// Writes one object for each distinct pair of opacities, even if several resource sets use it, by
// checking the pairs already listed. Masks refer to forms, so form_refs has to be filled and
// shifted before this runs.
ObjectChunk emit_graphics_states(ExportRun& run) {
  ObjectChunk c;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    for (auto& p : set.gstates) {
      bool known = std::any_of(run.gstate_refs.begin(), run.gstate_refs.end(), [&](auto& e) { return e.first == p; });
      if (known) continue;
      ObjectRef id = c.alloc();
      run.gstate_refs.emplace_back(p, id);
      Dict d = begin_dict_object(c, id);
      // Opacities are held as 0 to 255 and written as 0 to 1: a fill of 51 gives ca 0.2. In PDF
      // the lower-case key applies to filling and the upper-case one to stroking.
      d.name("Type", "ExtGState").real("ca", float(p.fill) / 255.0f).real("CA", float(p.stroke) / 255.0f);
      if (p.mask) {
        Dict m = d.sub("SMask");
        m.name("Type", "Mask").name("S", p.mask_alpha ? "Alpha" : "Luminosity").ref("G", run.form_refs.at(p.mask));
        m.close();
      }
      end_dict_object(d);
    }
  });
  return c;
}

// Writes a flat tree: one root with every exported page directly below it, and for each page its
// link annotations, its page object and its content stream. Links are resolved here, which is why
// the named destinations have to exist already.
ObjectChunk write_page_tree(ExportRun& run) {
  ObjectChunk c;
  // Room for the pages' objects at once, not grown by copies; the streams stay outside
  // the chunk and are copied once, into the document.
  c.out().reserve(512 * run.pages.size());
  ObjectRef root = c.alloc();
  run.page_tree = root;
  std::vector<ObjectRef> kids;
  for (std::size_t i = 0; i < run.pages.size(); ++i) {
    // Taken before the test that skips left-out pages, so each page of the document uses up a
    // number. Moving this line below the test would change the numbers of the objects that follow.
    ObjectRef stream = c.alloc();
    if (!run.pages[i] || run.page_refs[i] == 0) continue;
    const PageContent& page = *run.pages[i];
    ObjectRef page_ref = run.page_refs[i];
    kids.push_back(page_ref);
    std::vector<ObjectRef> annots;
    for (const PageLink& link : page.links) {
      ObjectRef a = c.alloc();
      annots.push_back(a);
      Dict d = begin_dict_object(c, a);
      d.name("Type", "Annot").name("Subtype", "Link");
      d.reals("Rect", {link.rect[0], link.rect[1], link.rect[2], link.rect[3]});
      // The border widths are zero, so viewers draw no frame around the link. The value 4 sets
      // PDF's Print flag.
      d.raw("Border", "[0 0 0]").integer("F", 4);
      std::optional<std::string> target;
      bool uri = false;
      std::string uri_text;
      if (auto* url = std::get_if<Str>(&link.dest)) {
        uri_text = std::string(url->view());
        uri = uri_scheme_allowed(uri_text);
      } else if (auto* loc = std::get_if<Location>(&link.dest)) {
        // A location with a registered label is linked by name, written as a byte string that has
        // to match the key in the name tree exactly. Any other location gets an explicit place on
        // its page.
        auto it = run.dests.label_by_location.find(loc->hash);
        if (it != run.dests.label_by_location.end()) {
          std::string s;
          put_byte_string(s, it->second);
          target = s;
        } else {
          DocPosition p = position_of(run.doc, *loc);
          target = xyz_destination(run, p.page, p.x, p.y, c);
        }
      } else if (auto* pos = std::get_if<LinkPosition>(&link.dest)) {
        target = xyz_destination(run, pos->page, pos->point.x.v, pos->point.y.v, c);
      }
      // A link with a refused address, or with a target on a page that is not exported, keeps its
      // rectangle but gets no action.
      if (uri || target) {
        Dict act = d.sub("A");
        act.name("Type", "Action");
        if (uri) act.name("S", "URI").bytes("URI", uri_text);
        else act.name("S", "GoTo").raw("D", *target);
        act.close();
      }
      end_dict_object(d);
    }
    {
      Dict d = begin_dict_object(c, page_ref);
      d.name("Type", "Page").ref("Parent", root);
      d.reals("MediaBox", {0, 0, float(page.size.x.v / kUnitsPerPt), float(page.size.y.v / kUnitsPerPt)});
      // Pages do not have dictionaries of their own: they all refer to the one of the export's
      // main resource set. That is why every stream had to be brought to that set's numbers.
      d.ref("Contents", stream).ref("Resources", run.resources.dictionary_ref);
      if (page.uses_transparency) {
        Dict g = d.sub("Group");
        g.name("Type", "Group").name("S", "Transparency").boolean("I", false).boolean("K", false);
        g.raw("CS",
              "[/CalRGB <<\n  /WhitePoint [0.9505 1 1.0888]\n  /Gamma [2.2 2.2 2.2]\n  /Matrix [0.4124 0.2126 0.0193 "
              "0.3576 0.715 0.1192 0.1805 0.0722 0.9505]\n>>]");
        g.close();
      }
      d.refs("Annots", annots);
      end_dict_object(d);
    }
    // The bytes were compressed in build_page_contents, or came compressed from the memo, so here
    // the filter is named and the stream is written as it stands.
    Dict s = begin_dict_object(c, stream);
    s.name("Filter", "FlateDecode");
    end_stream_object(s, page.stream, true);
  }
  Dict d = begin_dict_object(c, root);
  // Count is the number of pages below the root, which for a flat tree is just the number of kids.
  d.name("Type", "Pages").integer("Count", std::int64_t(kids.size())).refs("Kids", kids);
  end_dict_object(d);
  return c;
}

// Ties the short names used in the streams to objects. The number in a name is the resource's
// index in its set, so the lists must be walked in the order of registration and must not have
// changed since. It needs the final references of every resource kind and so runs after those
// stages.
ObjectChunk emit_resource_dictionaries(ExportRun& run) {
  ObjectChunk c;
  for_each_resource_set(run.resources, [&](PageResourceSet& res) {
    // XObjects, patterns, graphics states and colour spaces become objects of their own, to which
    // the main dictionary refers. Each is written even if it is empty, so the references below
    // always have a target.
    ObjectRef x = c.alloc(), p = c.alloc(), g = c.alloc(), cs = c.alloc();
    {
      Dict d = begin_dict_object(c, x);
      // A missing image, form or font makes at() throw, so a resource without an object cannot
      // slip into the file as a bad reference.
      for (std::size_t i = 0; i < res.images.size(); ++i)
        d.ref("Im" + std::to_string(i), run.image_refs.at(res.images[i].image->hash128()));
      if (res.forms)
        for (std::size_t i = 0; i < res.forms->items.size(); ++i)
          d.ref("Fm" + std::to_string(i), run.form_refs.at(form_placement_hash(res.forms->items[i])));
      end_dict_object(d);
    }
    {
      Dict d = begin_dict_object(c, p);
      for (std::size_t i = 0; i < res.gradients.size(); ++i)
        d.ref("Gr" + std::to_string(i), ref_of(run.gradient_refs, res.gradients[i], gradient_placement_eq));
      if (res.tilings)
        for (std::size_t i = 0; i < res.tilings->items.size(); ++i)
          d.ref("P" + std::to_string(i), ref_of(run.tiling_refs, res.tilings->items[i], tiling_placement_eq));
      end_dict_object(d);
    }
    {
      Dict d = begin_dict_object(c, g);
      for (std::size_t i = 0; i < res.gstates.size(); ++i)
        d.ref("Gs" + std::to_string(i),
              ref_of(run.gstate_refs, res.gstates[i], [](const OpacityPair& a, const OpacityPair& b) { return a == b; }));
      end_dict_object(d);
    }
    {
      Dict d = begin_dict_object(c, res.dictionary_ref);
      d.ref("XObject", x).ref("Pattern", p).ref("ExtGState", g).ref("ColorSpace", cs);
      Dict f = d.sub("Font");
      for (std::size_t i = 0; i < res.fonts.size(); ++i)
        f.ref("F" + std::to_string(i), run.font_refs.at(res.font_use(i).font.hash128()));
      // One colour font may be spread over several PDF fonts. The slice's own number forms the
      // name, while the object is found by the font's hash together with the slice's position.
      if (res.color_fonts)
        for (auto& e : res.color_fonts->entries)
          for (std::size_t slice = 0; slice < e.slice_numbers.size(); ++slice)
            f.ref("Cf" + std::to_string(e.slice_numbers[slice]), run.color_font_refs.at({e.font.hash128(), slice}));
      f.close();
      end_dict_object(d);
    }
    {
      Dict d = begin_dict_object(c, cs);
      // The flags are set per resource set, so a dictionary lists just the colour spaces its own
      // set uses. Every entry points to the same shared profile objects.
      if (res.uses_srgb) {
        d.key("srgb");
        c.out() += "[/ICCBased ";
        c.put_ref(run.icc.srgb);
        c.out() += ']';
      }
      if (res.uses_gray) {
        d.key("d65gray");
        c.out() += "[/ICCBased ";
        c.put_ref(run.icc.gray);
        c.out() += ']';
      }
      if (res.uses_linear) {
        d.key("linearrgb");
        write_color_space_value(c, ColorSpace::LinearRgb, run.icc);
      }
      end_dict_object(d);
    }
  });
  // The profiles are written once, after the loop over the sets, under numbers reserved earlier by
  // export_pdf_run. A zero means that no number was reserved and so there is nothing to write.
  if (run.icc.srgb) {
    Dict d = begin_dict_object(c, run.icc.srgb);
    d.integer("N", 3).raw("Range", "[0 1 0 1 0 1]").name("Filter", "FlateDecode");
    end_stream_object(d, deflate_bytes(srgb_icc_profile()));
  }
  if (run.icc.gray) {
    Dict d = begin_dict_object(c, run.icc.gray);
    d.integer("N", 1).raw("Range", "[0 1]").name("Filter", "FlateDecode");
    end_stream_object(d, deflate_bytes(gray_icc_profile()));
  }
  return c;
}

namespace {

// A bookmark with those nested below it. The level is kept because levels may be skipped: a
// heading of level 3 can sit directly below one of level 1.
struct OutlineNode {
  Content heading;
  std::uint64_t level = 1;
  std::vector<OutlineNode> children;
};

// Counts the node itself and everything below it, which is exactly the number of objects
// emit_outline_item allocates for it. The links between siblings are calculated from this count.
std::size_t subtree_size(const OutlineNode& n) {
  std::size_t s = 1;
  for (auto& c : n.children) s += subtree_size(c);
  return s;
}

// Numbers a subtree in pre-order, so links can be written before their targets exist. A node with
// id 5 and two leaf children has size 3: the children are 6 and 7, First is 5 + 1 = 6, Last is 5 +
// 3 - 1 = 7 and Next is 8. This holds only as long as nothing else allocates in the chunk during
// the recursion.
ObjectRef emit_outline_item(ExportRun& run, ObjectChunk& c, const OutlineNode& n, ObjectRef parent,
                            std::optional<ObjectRef> prev, bool last) {
  ObjectRef id = c.alloc();
  ObjectRef size = ObjectRef(subtree_size(n));
  Dict d = begin_dict_object(c, id);
  d.ref("Parent", parent);
  if (!last) d.ref("Next", id + size);
  if (prev) d.ref("Prev", *prev);
  if (!n.children.empty()) {
    d.ref("First", id + 1);
    d.ref("Last", id + size - ObjectRef(subtree_size(n.children.back())));
    // A negative Count tells the viewer to show the item closed; its size is the number of direct
    // children that would appear on opening it.
    d.integer("Count", -std::int64_t(n.children.size()));
  }
  std::string title = trim_ws(content_plain_text(heading_body(n.heading)).view());
  d.text("Title", cut_utf8(title, 32767));
  if (auto loc = content_location(n.heading)) {
    DocPosition p = position_of(run.doc, *loc);
    // A heading with no location, or on a page that is not exported, keeps its title in the
    // outline but leads nowhere.
    if (auto dest = xyz_destination(run, p.page, p.x, p.y, c)) d.raw("Dest", *dest);
  }
  end_dict_object(d);
  // The children come after the parent's object has been closed, because objects in a chunk are
  // written one after another and cannot be nested. Each child returns its number for the next
  // one's Prev.
  std::optional<ObjectRef> prev_child;
  for (std::size_t i = 0; i < n.children.size(); ++i)
    prev_child = emit_outline_item(run, c, n.children[i], id, prev_child, i + 1 == n.children.size());
  return id;
}

// Builds the nested bookmarks from the flat run of headings, then writes them to the chunk. The
// number returned is local to that chunk and has to be shifted once the chunk is joined. An empty
// result means no bookmarks, and the catalog then leaves out its Outlines entry.
std::optional<ObjectRef> build_outline_tree(ExportRun& run, ObjectChunk& c) {
  std::vector<OutlineNode> top;
  // The lowest level passed over as not bookmarked since the last bookmark; 0 for none.
  std::uint64_t skipped = 0;
  for (const Content& h : headings(run.doc)) {
    if (run.settings.page_selection) {
      auto loc = content_location(h);
      // A heading without a location is treated as lying on page 1, so it stays in the outline
      // exactly when page 1 is selected.
      std::uint64_t page = loc ? position_of(run.doc, *loc).page : 1;
      if (page == 0 || !page_selected(run.settings, page - 1)) continue;
    }
    std::uint64_t level = heading_level(h, StyleCascade{});
    if (!heading_makes_bookmark(h, StyleCascade{})) {
      // Of several passed-over headings in a row, the lowest level counts, since that one closes
      // the most open sections.
      skipped = skipped ? std::min(skipped, level) : level;
      continue;
    }
    std::vector<OutlineNode>* list = &top;
    // Walks down along the last entries until one is not above the new heading. Levels 1, 3, 2 put
    // both the 3 and the 2 below the 1, since the 3 cannot hold a 2.
    while (!list->empty()) {
      OutlineNode& last = list->back();
      // A passed-over heading still ends the sections at its level and below. Take bookmarks of
      // levels 1 and 2, then an unbookmarked 2, then a 3: skipped is 2, so the walk stops at the
      // earlier 2 and the 3 becomes its neighbour. Without this test it would appear inside a
      // section it does not belong to.
      if (skipped && skipped <= last.level) break;
      if (last.level >= level) break;
      list = &last.children;
    }
    list->push_back(OutlineNode{h, level, {}});
    skipped = 0;
  }
  if (top.empty()) return std::nullopt;
  // The root's number is taken before the items because they name it as Parent, but its object is
  // written last, when First and Last are known.
  ObjectRef root = c.alloc();
  std::optional<ObjectRef> prev;
  ObjectRef first = 0, last = 0;
  for (std::size_t i = 0; i < top.size(); ++i) {
    prev = emit_outline_item(run, c, top[i], root, prev, i + 1 == top.size());
    if (i == 0) first = *prev;
    last = *prev;
  }
  Dict d = begin_dict_object(c, root);
  // Count is positive here, as the top items are visible; their own children are closed and so not
  // counted.
  d.name("Type", "Outlines").ref("First", first).ref("Last", last).integer("Count", std::int64_t(top.size()));
  end_dict_object(d);
  return root;
}

struct UsableDate {
  Datetime dt;
  std::optional<TimestampZone> zone;
};

// A date set in the document wins. The creation timestamp from the settings stands in only when
// the date is left at auto, so a date set to none stays none. A bare time of day and a negative
// year count as no date, and callers then leave the date entries out.
std::optional<UsableDate> document_date(const ExportRun& run) {
  const ScriptValue& v = run.doc.info.date;
  std::optional<UsableDate> out;
  if (auto* dt = v.get_if<Datetime>()) out = UsableDate{*dt, std::nullopt};
  else if (v.get_if<AutoValue>() && run.settings.creation_timestamp)
    out = UsableDate{run.settings.creation_timestamp->datetime, run.settings.creation_timestamp->zone};
  if (!out || out->dt.form == Datetime::Form::Time || out->dt.date.year < 0) return std::nullopt;
  return out;
}

std::string two(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02u", v % 100);
  return b;
}

// Builds PDF's own date form and clamps the year, month, day and zone so that the field widths
// hold. The fifth of March 2024, 14:07:09 at an offset of two and a half hours gives
// D:20240305140709+02'30. Without a time of day both time and zone are left out, and an
// unspecified zone is not written.
std::string pdf_date(const UsableDate& d) {
  int year = std::min(d.dt.date.year, 9999);
  unsigned month = std::clamp(datetime_month(d.dt).value_or(1), 1u, 12u);
  unsigned day = std::clamp(datetime_day(d.dt).value_or(1), 1u, 31u);
  char b[16];
  std::snprintf(b, sizeof b, "%04d", year);
  std::string s = "D:" + std::string(b) + two(month) + two(day);
  if (d.dt.form == Datetime::Form::DateTime) {
    s += two(d.dt.time.hour) + two(d.dt.time.minute) + two(d.dt.time.second);
    if (d.zone && d.zone->kind != TimestampZone::Kind::Unspecified) {
      int h = d.zone->kind == TimestampZone::Kind::Utc ? 0 : std::clamp(int(d.zone->hours), -23, 23);
      unsigned m = d.zone->kind == TimestampZone::Kind::Utc ? 0 : std::min<unsigned>(d.zone->minutes, 59);
      // An offset of zero is written as Z, just as UTC is, so the two cannot be told apart in the
      // file.
      if (h == 0 && m == 0) s += 'Z';
      else s += std::string(h < 0 ? "-" : "+") + two(unsigned(std::abs(h))) + "'" + two(m);
    }
  }
  return s;
}

// Gives the same moment as pdf_date in the ISO 8601 form that XMP uses: 2024-03-05T14:07:09+02:30.
// The two have to agree, since a file that states both would otherwise contradict itself.
std::string xmp_date(const UsableDate& d) {
  char b[64];
  unsigned month = datetime_month(d.dt).value_or(1), day = datetime_day(d.dt).value_or(1);
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", d.dt.date.year, month, day);
  std::string s = b;
  if (d.dt.form == Datetime::Form::DateTime) {
    std::snprintf(b, sizeof b, "T%02u:%02u:%02u", d.dt.time.hour, d.dt.time.minute, d.dt.time.second);
    s += b;
    if (d.zone && d.zone->kind == TimestampZone::Kind::Utc) s += 'Z';
    else if (d.zone && d.zone->kind == TimestampZone::Kind::Offset) {
      std::snprintf(b, sizeof b, "%c%02d:%02u", d.zone->hours < 0 ? '-' : '+', std::abs(int(d.zone->hours)),
                    unsigned(d.zone->minutes));
      s += b;
    }
  }
  return s;
}

}  // namespace

// Writes two objects for each embedded file, the compressed data and the file specification that
// points to it, and leaves the list of names in run.embedded_files. The first breach of a rule
// ends the whole export with an error placed at the embed element. The references are local until
// the caller shifts them.
Result<ObjectChunk> build_embedded_files(ExportRun& run) {
  ObjectChunk c;
  if (!run.doc.introspector) return c;
  auto found = run.doc.introspector->query_selector(Selector::elem(EmbedElem::record()));
  if (!found) return c;
  const auto& rules = run.settings.conformance;
  bool pdfa3 = rules.archival && rules.files_allowed;
  // An ordered map, because it serves two ends: it reveals duplicate paths, and it hands over the
  // names already sorted as the name tree needs them.
  std::map<std::string, ObjectRef> index;
  StyleCascade none;
  for (const Content& content : *found) {
    const EmbedElem* e = content_try_as<EmbedElem>(content);
    if (!e) throw FatalError("an embed query found another element");
    auto fail = [&](std::string message, std::string_view hint = {}) -> Result<ObjectChunk> {
      auto d = SourceDiagnostic::error(content.span, message);
      if (!hint.empty()) d.with_hint(hint);
      DiagnosticList l;
      l.push_back(std::move(d));
      return std::unexpected(std::move(l));
    };
    // Checked inside the loop, so a standard that forbids embedded files troubles only documents
    // that contain one.
    if (!rules.files_allowed)
      return fail("file embeddings are not currently supported for PDF/A-2", "PDF/A-3 supports arbitrary embedded files");
    std::string path(e->path.derived.view());
    if (path.size() > 32767) return fail("embedded file path is too long");
    ObjectRef stream = c.alloc(), spec = c.alloc();
    std::string_view bytes = e->data.view();
    std::optional<Str> mime = embed_mime_type(*e, none), desc = embed_description(*e, none);
    std::optional<EmbedRelationship> rel = embed_relationship(*e, none);
    if (mime && mime->view().size() > 127) return fail("embedded file MIME type is too long");
    if (!mime && pdfa3) return fail("embedded files must have a MIME type in PDF/A-3");
    std::optional<UsableDate> date = document_date(run);
    if (!date && pdfa3)
      return fail("the document must have a date when embedding files in PDF/A-3",
                  "`set document(date: none)` must not be used in this case");
    if (desc && desc->view().size() > 32767) return fail("embedded file description is too long");
    if (index.count(path))
      return fail("duplicate embedded file for path `" + path + "`", "embedded file paths must be unique");
    {
      Dict d = begin_dict_object(c, stream);
      d.name("Type", "EmbeddedFile").name("Filter", "FlateDecode");
      if (mime) d.name("Subtype", mime->view());
      Dict params = d.sub("Params");
      // Size is the length before compression, while the stream itself holds the deflated bytes.
      params.integer("Size", std::int64_t(bytes.size()));
      if (date) params.text("ModDate", pdf_date(*date));
      params.close();
      end_stream_object(d, deflate_bytes(bytes));
    }
    {
      Dict d = begin_dict_object(c, spec);
      d.name("Type", "Filespec").bytes("F", path).text("UF", path);
      Dict ef = d.sub("EF");
      ef.ref("F", stream).ref("UF", stream);
      ef.close();
      if (pdfa3) {
        // Indexed by the value of EmbedRelationship, so the order of these names has to follow the
        // order of that enum.
        static const char* names[] = {"Source", "Data", "Alternative", "Supplement"};
        d.name("AFRelationship", rel ? names[std::size_t(*rel)] : "Unspecified");
      }
      if (desc) d.text("Desc", desc->view());
      end_dict_object(d);
    }
    index.emplace(path, spec);
  }
  // Assigned only after every file has passed. An early return leaves the list untouched.
  run.embedded_files.assign(index.begin(), index.end());
  return c;
}

// Works in two chunks because the file's identifiers depend on a hash of the document so far.
// Outline, page labels and document information are joined first; then the hash is taken; then the
// metadata and the catalog, which contain or follow from it, are joined. Any object added after
// the hash has no part in the instance identifier.
Result<void> emit_document_catalog(ExportRun& run, DocumentWriter& w) {
  const DocumentInfo& info = run.doc.info;
  // Main language: most glyphs, ties to the later one.
  std::optional<std::string> lang;
  std::uint64_t best = 0;
  // The comparison is >=, so with equal counts the code visited later wins. The test on lang lets
  // the first one in even if its count is 0.
  for (auto& [code, n] : run.resources.languages)
    if (!lang || n >= best) {
      lang = code;
      best = n;
    }
  static const char* rtl[] = {"ar", "dv", "fa", "he", "ks", "pa", "ps", "sd", "ug", "ur", "yi"};
  bool r2l = lang && std::any_of(std::begin(rtl), std::end(rtl), [&](const char* c) { return *lang == c; });

  ObjectChunk first;
  std::optional<ObjectRef> outline = build_outline_tree(run, first);

  // Page-label ranges over the exported pages.
  std::vector<std::pair<std::size_t, ObjectRef>> ranges;
  // If no exported page has a prefix or a style, the catalog gets no PageLabels entry and viewers
  // count from 1 by themselves.
  bool any_label = std::any_of(run.pages.begin(), run.pages.end(), [](const auto& p) {
    return p && p->label && (p->label->prefix || p->label->style);
  });
  if (any_label) {
    std::optional<PageLabel> prev;
    std::size_t count = 0;
    for (auto& p : run.pages) {
      if (!p) continue;
      ++count;
      // Once labels are in use, a page without one counts as an empty label. It opens a range that
      // shows no number instead of carrying on the numbering before it.
      PageLabel l = p->label.value_or(PageLabel{});
      // A page carries on the range when prefix and style match and its number is one higher than
      // that of the page just before. Pages i, ii, iii, 1, 2 give two ranges, at indices 0 and 3.
      // Literal labels carry no start and continue only while their text stays the same.
      bool continues = prev && l.prefix == prev->prefix && l.style == prev->style &&
                       ((l.start && prev->start && *l.start == *prev->start + 1) || (!l.start && !prev->start));
      if (!continues) {
        ObjectRef id = first.alloc();
        Dict d = begin_dict_object(first, id);
        d.name("Type", "PageLabel");
        if (l.prefix) d.text("P", cut_utf8(*l.prefix, 32767));
        if (l.style) d.name("S", std::string(1, *l.style));
        if (l.start) d.integer("St", std::int64_t(*l.start));
        end_dict_object(d);
        // The index counts exported pages, as PDF does, and not pages of the document.
        ranges.emplace_back(count - 1, id);
      }
      prev = l;
    }
  }

  std::optional<UsableDate> date = document_date(run);
  ObjectRef info_ref = first.alloc();
  {
    Dict d = begin_dict_object(first, info_ref);
    if (info.title) d.text("Title", cut_utf8(info.title->view(), 32767));
    if (info.description) d.text("Subject", cut_utf8(info.description->view(), 32767));
    if (!info.author.empty()) d.text("Author", cut_utf8(join(info.author), 32767));
    d.text("Creator", "Setmark 0.13.1");
    if (!info.keywords.empty()) d.text("Keywords", cut_utf8(join(info.keywords), 32767));
    if (date) {
      d.text("CreationDate", pdf_date(*date));
      d.text("ModDate", pdf_date(*date));
    }
    end_dict_object(d);
  }
  // The chunk counted its objects from its own start, so every reference kept outside it has to be
  // shifted by the base that join returns. References inside the chunk need no treatment here.
  ObjectRef base = w.join(std::move(first));
  ObjectRef outline_ref = outline ? DocumentWriter::shift_with(*outline, base) : 0;
  info_ref = DocumentWriter::shift_with(info_ref, base);
  for (auto& r : ranges) r.second = DocumentWriter::shift_with(r.second, base);
  w.info = info_ref;

  // Covers every byte written so far, so the instance identifier changes whenever the content
  // before it does.
  Hasher128 ih;
  ih.write_u64(w.bytes().size());
  ih.write_bytes(w.bytes().data(), w.bytes().size());
  std::string instance_id = digest_id(ih);
  std::string document_id = instance_id;
  // The document identifier is meant to stay the same between exports of one document. It comes
  // from the identifier in the settings, else from title and authors, and falls back to the
  // instance identifier when neither is there. Changing the text inside then alters just the
  // instance identifier.
  if (run.settings.document_identifier) {
    Hasher128 h;
    h.write_bytes("PDF-1.7", 7);
    h.write_u8(0xFF);
    h.write_bytes(run.settings.document_identifier->data(), run.settings.document_identifier->size());
    h.write_u8(0xFF);
    document_id = digest_id(h);
  } else if (info.title && !info.author.empty()) {
    Hasher128 h;
    h.write_bytes("PDF-1.7", 7);
    h.write_u8(0xFF);
    h.write_u64(1);
    h.write_bytes(info.title->view().data(), info.title->view().size());
    // The byte 0xFF does not occur in UTF-8, so it separates the parts clearly: the authors "ab"
    // and "c" do not hash like "a" and "bc".
    h.write_u8(0xFF);
    h.write_u64(info.author.size());
    for (auto& a : info.author) {
      h.write_bytes(a.view().data(), a.view().size());
      h.write_u8(0xFF);
    }
    document_id = digest_id(h);
  }

  // The XMP packet.
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Setmark\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
      "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" "
      "xmlns:xmpTPg=\"http://ns.adobe.com/xap/1.0/t/pg/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
      "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
      "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n";
  if (info.title)
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(info.title->view()) +
         "</rdf:li></rdf:Alt></dc:title>\n";
  if (info.description)
    x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(info.description->view()) +
         "</rdf:li></rdf:Alt></dc:description>\n";
  if (!info.author.empty())
    x += "<dc:creator><rdf:Seq><rdf:li>" + xml_escape(join(info.author)) + "</rdf:li></rdf:Seq></dc:creator>\n";
  x += "<xmp:CreatorTool>Setmark 0.13.1</xmp:CreatorTool>\n";
  if (!info.keywords.empty()) x += "<pdf:Keywords>" + xml_escape(join(info.keywords)) + "</pdf:Keywords>\n";
  x += "<xmpMM:DocumentID>" + document_id + "</xmpMM:DocumentID>\n";
  x += "<xmpMM:InstanceID>" + instance_id + "</xmpMM:InstanceID>\n";
  x += "<dc:format>application/pdf</dc:format>\n<pdf:PDFVersion>1.7</pdf:PDFVersion>\n<dc:language><rdf:Bag>";
  for (auto& [code, n] : run.resources.languages) x += "<rdf:li>" + xml_escape(code) + "</rdf:li>";
  x += "</rdf:Bag></dc:language>\n";
  x += "<xmpTPg:NPages>" + std::to_string(run.doc.pages.size()) + "</xmpTPg:NPages>\n";
  x += "<xmpMM:RenditionClass>proof</xmpMM:RenditionClass>\n";
  if (date) {
    std::string when = xmp_date(*date);
    x += "<xmp:CreateDate>" + when + "</xmp:CreateDate>\n<xmp:ModifyDate>" + when + "</xmp:ModifyDate>\n";
    // Archival files also carry a short history of two steps, saved and converted. The first gets
    // the instance identifier with "_source" added, so that the two steps do not share one.
    if (run.settings.conformance.archival)
      x += "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action><stEvt:when>" +
           when + "</stEvt:when><stEvt:instanceID>" + instance_id +
           "_source</stEvt:instanceID></rdf:li><rdf:li rdf:parseType=\"Resource\"><stEvt:action>converted</"
           "stEvt:action><stEvt:when>" +
           when + "</stEvt:when><stEvt:instanceID>" + instance_id +
           "</stEvt:instanceID><stEvt:softwareAgent>Setmark 0.13.1</stEvt:softwareAgent></rdf:li></rdf:Seq></"
           "xmpMM:History>\n";
  }
  // Both are required: the standard must be an archival one and must say which part and level to
  // declare.
  auto& id = run.settings.conformance.archival_identification;
  if (id && run.settings.conformance.archival) {
    auto prop = [](std::string_view name, std::string_view cat, std::string_view desc) {
      return "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>" + std::string(name) +
             "</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>" +
             std::string(cat) + "</pdfaProperty:category><pdfaProperty:description>" + std::string(desc) +
             "</pdfaProperty:description></rdf:li>";
    };
    // PDF/A asks for a description of metadata properties outside its predefined schemas, so the
    // ones listed here are declared before the part and level are stated.
    x += "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><pdfaSchema:schema>XMP Media "
         "Management</pdfaSchema:schema><pdfaSchema:namespaceURI>http://ns.adobe.com/xap/1.0/mm/</"
         "pdfaSchema:namespaceURI><pdfaSchema:prefix>xmpMM</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>" +
         prop("InstanceID", "internal", "UUID based identifier for specific incarnation of a document") +
         "</rdf:Seq></pdfaSchema:property></rdf:li><rdf:li rdf:parseType=\"Resource\"><pdfaSchema:schema>Adobe "
         "PDF</pdfaSchema:schema><pdfaSchema:namespaceURI>http://ns.adobe.com/pdf/1.3/</"
         "pdfaSchema:namespaceURI><pdfaSchema:prefix>pdf</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>" +
         prop("Trapped", "internal", "Whether the document has been trapped") +
         prop("Keywords", "external", "Keywords associated with the document") +
         prop("Producer", "internal", "Name of the application that created the PDF document") +
         prop("PDFVersion", "internal", "Version of the PDF specification to which the document conforms") +
         "</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>\n";
    x += "<pdfaid:part>" + std::to_string(id->part) + "</pdfaid:part>\n<pdfaid:conformance>" +
         xml_escape(id->level) + "</pdfaid:conformance>\n";
  }
  x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";

  ObjectChunk second;
  ObjectRef meta = second.alloc();
  {
    Dict d = begin_dict_object(second, meta);
    d.name("Type", "Metadata").name("Subtype", "XML");
    // No Filter is named, so the packet stands in the file as plain text and can be found by tools
    // that do not read PDF.
    end_stream_object(d, x);
  }
  ObjectRef catalog = second.alloc();
  {
    Dict d = begin_dict_object(second, catalog);
    d.name("Type", "Catalog").ref("Pages", run.page_tree);
    Dict vp = d.sub("ViewerPreferences");
    vp.name("Direction", r2l ? "R2L" : "L2R");
    vp.close();
    d.ref("Metadata", meta);
    // Writes a name tree with a single node: pairs of name and reference in one array. It writes
    // directly into the chunk's buffer after the key, so the key must come first and the list must
    // already be sorted.
    auto name_tree = [&](Dict& names, std::string_view key, const std::vector<std::pair<std::string, ObjectRef>>& list) {
      Dict tree = names.sub(key);
      tree.key("Names");
      auto& o = second.out();
      o += '[';
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) o += ' ';
        put_byte_string(o, list[i].first);
        o += ' ';
        second.put_ref(list[i].second);
      }
      o += ']';
      tree.close();
    };
    if (!run.dests.sorted_names.empty() || !run.embedded_files.empty()) {
      Dict names = d.sub("Names");
      if (!run.dests.sorted_names.empty()) name_tree(names, "Dests", run.dests.sorted_names);
      if (!run.embedded_files.empty()) name_tree(names, "EmbeddedFiles", run.embedded_files);
      names.close();
    }
    // The ranges were gathered in page order, so the array has the ascending keys that a PDF
    // number tree needs.
    if (!ranges.empty()) {
      Dict pl = d.sub("PageLabels");
      pl.key("Nums");
      auto& o = second.out();
      o += '[';
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i) o += ' ';
        put_int(o, std::int64_t(ranges[i].first));
        o += ' ';
        second.put_ref(ranges[i].second);
      }
      o += ']';
      pl.close();
    }
    if (outline) d.ref("Outlines", outline_ref);
    if (lang) d.text("Lang", *lang);
    // PDF/A-3 wants embedded files tied to the document as associated files, in addition to their
    // entries in the name tree.
    if (run.settings.conformance.archival && run.settings.conformance.files_allowed && !run.embedded_files.empty()) {
      std::vector<ObjectRef> af;
      for (auto& [path, r] : run.embedded_files) af.push_back(r);
      d.refs("AF", af);
    }
    if (run.settings.conformance.archival) {
      d.key("OutputIntents");
      auto& o = second.out();
      o += "[<<\n    /Type /OutputIntent\n    /S /GTS_PDFA1\n    /OutputCondition (sRGB)\n    "
           "/OutputConditionIdentifier (Custom)\n    /Info (sRGB IEC61966-2.1)\n    /DestOutputProfile ";
      // The number is there even if no page uses sRGB, because export_pdf_run reserves it for
      // every archival export.
      second.put_ref(run.icc.srgb);
      o += "\n  >>]";
    }
    end_dict_object(d);
  }
  ObjectRef base2 = w.join(std::move(second));
  w.catalog = DocumentWriter::shift_with(catalog, base2);
  w.file_id = std::pair{document_id, instance_id};
  // Checked at the end because the count is complete only after the last chunk has been joined.
  if (run.settings.conformance.archival && w.object_count() > 8388607) {
    DiagnosticList l;
    l.push_back(SourceDiagnostic::error(Span::detached(), "too many PDF objects"));
    return std::unexpected(std::move(l));
  }
  return {};
}

PdfExportResult export_pdf_run(const LaidOutDocument& document, const PdfExportSettings& settings, bool parallel) {
  return export_pdf_run(document, settings, parallel ? &engine_work_pool() : nullptr);
}

// Runs the stages in the order of their needs. Each returns a chunk whose objects are numbered
// from its own start; join appends it to the document, and the references kept in run are then
// shifted to their final numbers before a later stage reads them. A stage that fails ends the
// export, and no bytes are returned.
PdfExportResult export_pdf_run(const LaidOutDocument& document, const PdfExportSettings& settings, WorkPool* pool,
                               bool pages_in_turn) {
  TimedScope scope("pdf");
  DocumentWriter w;
  // Filled by position, so the values have to follow the order of ExportRun's members.
  ExportRun run{document, settings, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, pool != nullptr, pool,
                pages_in_turn};
  run.resources.pool = pool;
  // Has to come first: it settles which resources, glyphs and numbers exist, and all later stages
  // read them.
  if (auto r = build_page_contents(run); !r) return std::unexpected(r.error());

  // Numbers reserved before the objects that carry them: ICC profiles, pages, resources.
  ObjectChunk numbers;
  bool srgb = settings.conformance.archival, gray = false;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    srgb = srgb || set.uses_srgb;
    gray = gray || set.uses_gray;
  });
  if (srgb) run.icc.srgb = numbers.alloc();
  if (gray) run.icc.gray = numbers.alloc();
  // A page left out gets 0, the mark by which destinations and the page tree recognise it.
  for (auto& p : run.pages) run.page_refs.push_back(p ? numbers.alloc() : 0);
  for_each_resource_set(run.resources, [&](PageResourceSet& set) { set.dictionary_ref = numbers.alloc(); });
  ObjectRef base = w.join(std::move(numbers));
  // Holds base by reference, so each call uses the base of the latest join. References therefore
  // have to be shifted right after their own chunk is joined, and once only. A zero stands for no
  // object and stays zero.
  auto shift = [&](ObjectRef& r) {
    if (r) r = DocumentWriter::shift_with(r, base);
  };
  shift(run.icc.srgb);
  shift(run.icc.gray);
  for (auto& r : run.page_refs) shift(r);
  for_each_resource_set(run.resources, [&](PageResourceSet& set) { shift(set.dictionary_ref); });

  {
    ObjectChunk c = build_named_destinations(run);
    base = w.join(std::move(c));
    for (auto& [name, r] : run.dests.sorted_names) shift(r);
  }
  {
    auto c = emit_cid_fonts(run);
    if (!c) return std::unexpected(c.error());
    base = w.join(std::move(*c));
    for (auto& [k, r] : run.font_refs) shift(r);
  }
  {
    base = w.join(emit_color_fonts(run));
    for (auto& [k, r] : run.color_font_refs) shift(r);
  }
  {
    auto c = emit_image_xobjects(run);
    if (!c) return std::unexpected(c.error());
    base = w.join(std::move(*c));
    for (auto& [k, r] : run.image_refs) shift(r);
  }
  {
    auto c = emit_gradient_patterns(run);
    if (!c) return std::unexpected(c.error());
    base = w.join(std::move(*c));
    for (auto& [k, r] : run.gradient_refs) shift(r);
  }
  {
    base = w.join(emit_tiling_patterns(run));
    for (auto& [k, r] : run.tiling_refs) shift(r);
  }
  {
    base = w.join(emit_form_xobjects(run));
    for (auto& [k, r] : run.form_refs) shift(r);
  }
  {
    // After the forms, because a soft mask refers to its form by the final number.
    base = w.join(emit_graphics_states(run));
    for (auto& [k, r] : run.gstate_refs) shift(r);
  }
  {
    auto c = build_embedded_files(run);
    if (!c) return std::unexpected(c.error());
    base = w.join(std::move(*c));
    for (auto& [k, r] : run.embedded_files) shift(r);
  }
  {
    // After the destinations, whose names the links use.
    ObjectChunk tree = write_page_tree(run);
    // Room for the tree and what follows it (resources, catalog, cross-reference table),
    // so that the document is not copied again as it grows.
    w.reserve(tree.size() + 20 * (w.object_count() + tree.object_count()) + 65536);
    base = w.join(std::move(tree));
    shift(run.page_tree);
  }
  // After every kind of resource, since the dictionaries hold nothing but references to them.
  w.join(emit_resource_dictionaries(run));
  if (auto r = emit_document_catalog(run, w); !r) return std::unexpected(r.error());
  return std::move(w).finish();
}

}  // namespace setmark::pdf

namespace setmark {

PdfExportResult export_pdf(const LaidOutDocument& document, const PdfExportSettings& settings) {
  return pdf::export_pdf_run(document, settings, true);
}

// Builds the whole file in memory first, so a failed export touches nothing on disk. The bytes go
// to a neighbouring ".part" file that is renamed at the end, so that the target path keeps its
// earlier content until the new file is complete.
Result<void> export_pdf_to_file(const LaidOutDocument& document, const PdfExportSettings& settings,
                                const std::string& path) {
  auto bytes = export_pdf(document, settings);
  if (!bytes) return std::unexpected(bytes.error());
  auto fail_write = [&](const std::string& why) -> Result<void> {
    DiagnosticList l;
    l.push_back(SourceDiagnostic::error(Span::detached(), "failed to write PDF file " + path + ": " + why));
    return std::unexpected(std::move(l));
  };
  std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return fail_write(std::strerror(errno));
  // In each of the following lines the call stands before "&& ok", so it runs even after an
  // earlier failure. The other way round, a short write would skip fclose and leave the file open.
  bool ok = std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
  ok = std::fflush(f) == 0 && ok;
  // Asks the system to put the data on the disk before the rename. Otherwise a crash could leave
  // the final name on a file whose content had not arrived.
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::remove(tmp.c_str());
    return fail_write("the file could not be written completely");
  }
  std::error_code ec;
  // The temporary file lies in the same directory as the target, so this is normally a rename
  // within one file system, which on POSIX replaces an existing file in one step.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return fail_write(ec.message());
  }
  return {};
}

}  // namespace setmark
