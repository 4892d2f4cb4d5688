// CFF subsetting into a CID-keyed program with one font dictionary per source one; all
// subroutines are kept, so charstrings are copied unchanged.
#include <cstring>
#include <map>
#include <optional>

#include "pdf/big_endian.hpp"
#include "pdf/subset.hpp"

namespace setmark::pdf {

// Turns one CFF font into a smaller CID-keyed one that holds just the requested glyphs, and gives
// the wording for subsetting errors. The source is walked through bounds-checked reads into INDEX
// items and dictionary entries, then the new pieces are built as strings. Offsets in a dictionary
// depend on the sizes of what precedes their targets, so the dictionaries are built twice: first
// with zero offsets to measure them, then with the real ones. That works because rewritten numbers
// have a fixed width. Broken input is reported by an internal exception that becomes an error
// value at the end.
std::string_view subset_error_text(SubsetError e) {
  switch (e) {
    case SubsetError::UnknownKind: return "unknown font kind";
    case SubsetError::Malformed: return "malformed font";
    case SubsetError::Unsupported: return "unsupported feature in font";
    case SubsetError::Failed: return "subsetting of font failed";
    case SubsetError::Overflow: return "overflow occurred";
    case SubsetError::CffFailed: return "processing CFF table failed";
  }
  // Reached just for a value outside the enumerators, which a cast could produce.
  return "subsetting of font failed";
}

namespace {

// Thrown by the helpers below and caught in subset_cff, so that they need no error returns of
// their own.
struct MalformedCff {};

// Big-endian reads at absolute positions. The wider reads go through u8, so one that runs past the
// end throws instead of returning part of a number.
struct Reader {
  std::string_view d;
  std::size_t u8(std::size_t at) const {
    if (at >= d.size()) throw MalformedCff{};
    return (unsigned char)d[at];
  }
  std::size_t u16(std::size_t at) const { return (u8(at) << 8) | u8(at + 1); }
  // An offset of `size` bytes, where the INDEX or operand being read says how wide it is.
  std::size_t off(std::size_t at, std::size_t size) const {
    std::size_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = (v << 8) | u8(at + i);
    return v;
  }
};

// The items are views into the source bytes and stay valid only as long as those do. `end` is the
// position just after the INDEX, where the next structure may start.
struct Index {
  std::vector<std::string_view> items;
  std::size_t end = 0;
};

Index read_index(const Reader& r, std::size_t at) {
  Index out;
  std::size_t count = r.u16(at);
  // An empty INDEX is its two count bytes alone, with no offset size and no offsets.
  if (count == 0) {
    out.end = at + 2;
    return out;
  }
  std::size_t off_size = r.u8(at + 2);
  if (off_size < 1 || off_size > 4) throw MalformedCff{};
  std::size_t offsets = at + 3;
  // Stored offsets count from 1, so `data` is the byte before the first item. With 2 items and
  // 1-byte offsets at position 0, the offsets take bytes 3 to 5, `data` is 5 and offset 1 means
  // byte 6.
  std::size_t data = offsets + (count + 1) * off_size - 1;
  std::size_t prev = r.off(offsets, off_size);
  for (std::size_t i = 1; i <= count; ++i) {
    std::size_t cur = r.off(offsets + i * off_size, off_size);
    // Offsets may repeat, which gives an empty item, but may not go down, or the length below
    // would wrap.
    if (cur < prev || data + cur > r.d.size()) throw MalformedCff{};
    out.items.push_back(r.d.substr(data + prev, cur - prev));
    prev = cur;
  }
  out.end = data + prev;
  return out;
}

// The inverse of read_index. The count field has 16 bits, so more than 65535 items throw.
std::string write_index(const std::vector<std::string_view>& items) {
  std::string o;
  if (items.size() > 0xFFFF) throw MalformedCff{};
  put_u16(o, items.size());
  if (items.empty()) return o;
  // This becomes the last and largest offset, which decides the width of them all. Items of 3 and
  // 5 bytes give a total of 9, hence 1-byte offsets 1, 4 and 9.
  std::size_t total = 1;
  for (auto& s : items) total += s.size();
  std::size_t off_size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
  o += char(off_size);
  std::size_t cur = 1;
  auto put_off = [&](std::size_t v) {
    for (std::size_t i = off_size; i-- > 0;) o += char((v >> (8 * i)) & 0xFF);
  };
  put_off(cur);
  for (auto& s : items) {
    cur += s.size();
    put_off(cur);
  }
  for (auto& s : items) o.append(s);
  return o;
}

// One dictionary entry: the operator (12 x as 1200 + x) with its operands' raw bytes and
// their integer values (reals as 0).
struct CffDictEntry {
  // `raw` lets an entry be copied to the new font without encoding it again; `ints` serves the
  // entries whose values must be followed, such as offsets.
  int op = 0;
  std::string raw;  // operands and operator
  std::vector<long> ints;
};

// Operands come before their operator, so they collect in `ops` until an operator closes the
// entry. `start` marks where the entry's bytes begin. Operands left at the end without an operator
// produce no entry.
std::vector<CffDictEntry> parse_dict(std::string_view d) {
  std::vector<CffDictEntry> out;
  Reader r{d};
  std::size_t i = 0, start = 0;
  std::vector<long> ops;
  while (i < d.size()) {
    std::size_t b = r.u8(i);
    // Bytes 0 to 21 are operators, and 12 announces a second byte: 12 30 becomes 1230.
    if (b <= 21) {
      int op = int(b);
      std::size_t len = 1;
      if (b == 12) {
        op = 1200 + int(r.u8(i + 1));
        len = 2;
      }
      i += len;
      out.push_back({op, std::string(d.substr(start, i - start)), ops});
      ops.clear();
      start = i;
    } else if (b == 28) {
      ops.push_back(long(std::int16_t(r.u16(i + 1))));
      i += 3;
    } else if (b == 29) {
      ops.push_back(long(std::int32_t(std::uint32_t(r.off(i + 1, 4)))));
      i += 5;
    } else if (b == 30) {
      ++i;
      // A real is packed two digits to a byte and ends at the first half-byte of value 15, in
      // either half. Its value is not needed, but a 0 keeps the operand positions right.
      for (;;) {
        std::size_t n = r.u8(i++);
        if ((n & 0x0F) == 0x0F || (n >> 4) == 0x0F) break;
      }
      ops.push_back(0);
    } else if (b >= 32 && b <= 246) {
      // One byte covers -107 to 107; 139 stands for 0.
      ops.push_back(long(b) - 139);
      ++i;
    } else if (b >= 247 && b <= 250) {
      // Two bytes cover 108 to 1131: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 + 108 =
      // 1131. The next branch mirrors this for negative numbers.
      ops.push_back((long(b) - 247) * 256 + long(r.u8(i + 1)) + 108);
      i += 2;
    } else if (b >= 251 && b <= 254) {
      ops.push_back(-(long(b) - 251) * 256 - long(r.u8(i + 1)) - 108);
      i += 2;
    } else {
      throw MalformedCff{};
    }
  }
  return out;
}

// Uses the five-byte form even for small values, so a dictionary keeps its length when a
// placeholder 0 is replaced by a real offset. The layout in subset_cff relies on this.
void put_int5(std::string& o, long v) {
  o += char(29);
  auto u = std::uint32_t(std::int32_t(v));
  for (int s = 24; s >= 0; s -= 8) o += char((u >> s) & 0xFF);
}
void put_op(std::string& o, int op) {
  if (op >= 1200) {
    o += char(12);
    o += char(op - 1200);
  } else {
    o += char(op);
  }
}

// The first entry with the operator, or null. The pointer leads into `d`, which must outlive it
// and not grow.
const CffDictEntry* find(const std::vector<CffDictEntry>& d, int op) {
  for (auto& e : d)
    if (e.op == op) return &e;
  return nullptr;
}

// Dictionary operators in the numbering of parse_dict, so those from 1200 up are written as two
// bytes by put_op.
constexpr int kCharset = 15, kEncoding = 16, kCharStrings = 17, kPrivate = 18, kSubrs = 19;
constexpr int kRos = 1230, kCidCount = 1234, kFdArray = 1236, kFdSelect = 1237, kFontName = 1238;
constexpr int kFontMatrix = 1207, kCharstringType = 1206, kUniqueId = 13, kXuid = 14;
constexpr int kSyntheticBase = 1220, kPostScript = 1221, kBaseFontName = 1222, kBaseFontBlend = 1223;
constexpr int kCidFontVersion = 1231, kCidFontRevision = 1232, kCidFontType = 1233, kUidBase = 1235;

// The dictionary and its subroutines are held apart because the offset that joins them has to be
// written anew.
struct PrivatePart {
  std::string dict;   // without Subrs
  std::string subrs;  // the local subroutine INDEX, empty for none
};

// A missing Private entry, or one with fewer than two operands, yields empty parts and not an
// error.
PrivatePart read_private(const Reader& r, const CffDictEntry* priv) {
  PrivatePart out;
  if (!priv || priv->ints.size() < 2) return out;
  std::size_t size = std::size_t(priv->ints[0]), at = std::size_t(priv->ints[1]);
  if (at + size > r.d.size()) throw MalformedCff{};
  auto entries = parse_dict(r.d.substr(at, size));
  for (auto& e : entries) {
    if (e.op == kSubrs) {
      if (e.ints.empty()) throw MalformedCff{};
      // The Subrs offset counts from the start of the Private dictionary, unlike the offsets in
      // the top dictionary, which count from the start of the font.
      std::size_t sat = at + std::size_t(e.ints.back());
      Index subrs = read_index(r, sat);
      out.subrs = std::string(r.d.substr(sat, subrs.end - sat));
    } else {
      out.dict += e.raw;
    }
  }
  return out;
}

}  // namespace

std::expected<std::string, SubsetError> subset_cff(std::string_view cff, const std::vector<std::uint16_t>& glyphs) {
  try {
    Reader r{cff};
    if (r.u8(0) != 1) return std::unexpected(SubsetError::Unsupported);
    std::size_t hdr = r.u8(2);
    // These four INDEXes follow one another without pointers, so each can be found only from the
    // end of the one before.
    Index names = read_index(r, hdr);
    Index tops = read_index(r, names.end);
    Index strings = read_index(r, tops.end);
    Index gsubrs = read_index(r, strings.end);
    if (names.items.empty() || tops.items.empty()) return std::unexpected(SubsetError::CffFailed);
    auto top = parse_dict(tops.items[0]);
    // Type 2 is the default when the entry is absent, so only an explicit other type is refused.
    if (auto* t = find(top, kCharstringType); t && !t->ints.empty() && t->ints[0] != 2)
      return std::unexpected(SubsetError::Unsupported);
    const CffDictEntry* cs = find(top, kCharStrings);
    if (!cs || cs->ints.empty()) return std::unexpected(SubsetError::CffFailed);
    Index charstrings = read_index(r, std::size_t(cs->ints[0]));
    std::size_t nglyphs = charstrings.items.size();
    // Checked before any lookup, as the glyph numbers later index both the charstrings and
    // fd_of_glyph directly.
    for (auto g : glyphs)
      if (g >= nglyphs) return std::unexpected(SubsetError::Failed);
    bool cid_keyed = find(top, kRos) != nullptr;

    // The source's font dictionaries (one for a name-keyed font) and each glyph's one.
    std::vector<PrivatePart> privates;
    std::vector<std::string> fd_extra;  // FontName / FontMatrix entries of each
    std::vector<std::size_t> fd_of_glyph(nglyphs, 0);
    std::string top_matrix;
    if (auto* m = find(top, kFontMatrix)) top_matrix = m->raw;
    if (cid_keyed) {
      const CffDictEntry* fda = find(top, kFdArray);
      const CffDictEntry* fds = find(top, kFdSelect);
      if (!fda || !fds || fda->ints.empty() || fds->ints.empty()) return std::unexpected(SubsetError::CffFailed);
      Index fdarray = read_index(r, std::size_t(fda->ints[0]));
      for (auto fd : fdarray.items) {
        auto fdd = parse_dict(fd);
        privates.push_back(read_private(r, find(fdd, kPrivate)));
        std::string extra;
        // The old Private entry is left out because its size and offset change; build_fd appends a
        // new one.
        for (auto& e : fdd)
          if (e.op == kFontName || e.op == kFontMatrix) extra += e.raw;
        fd_extra.push_back(extra);
      }
      std::size_t at = std::size_t(fds->ints[0]);
      std::size_t format = r.u8(at);
      if (format == 0) {
        for (std::size_t g = 0; g < nglyphs; ++g) fd_of_glyph[g] = r.u8(at + 1 + g);
      } else if (format == 3) {
        std::size_t n = r.u16(at + 1);
        // A range stores its first glyph and its dictionary, and ends where the next begins; a
        // final glyph number closes the last. Ranges starting at 0 and 10 with the closing number
        // 20 cover glyphs 0 to 9 and 10 to 19.
        for (std::size_t k = 0; k < n; ++k) {
          std::size_t first = r.u16(at + 3 + 3 * k), fd = r.u8(at + 5 + 3 * k);
          std::size_t next = r.u16(at + 6 + 3 * k);
          for (std::size_t g = first; g < next && g < nglyphs; ++g) fd_of_glyph[g] = fd;
        }
      } else {
        return std::unexpected(SubsetError::Unsupported);
      }
      // Guards the later indexing of `privates` and `fd_extra`, which have equal lengths.
      for (auto f : fd_of_glyph)
        if (f >= privates.size()) return std::unexpected(SubsetError::CffFailed);
    } else {
      privates.push_back(read_private(r, find(top, kPrivate)));
      std::string extra = top_matrix.empty() ? std::string() : top_matrix;
      if (extra.empty()) {
        // [0.001 0 0 0.001 0 0] as reals.
        const char m[] = {30, 0x0a, 0x00, 0x1f, (char)139, (char)139, 30, 0x0a, 0x00, 0x1f, (char)139, (char)139, 12, 7};
        extra.assign(m, sizeof m);
      }
      fd_extra.push_back(extra);
    }

    // Only the font dictionaries the subset uses, in order of first use.
    std::map<std::size_t, std::size_t> fd_map;
    // Maps new dictionary numbers to source ones, while fd_map goes the other way. Glyphs from
    // dictionaries 3, 0, 3 give fd_order 3, 0 and new_fd 0, 1, 0.
    std::vector<std::size_t> fd_order;
    std::vector<std::uint8_t> new_fd;
    for (auto g : glyphs) {
      std::size_t f = fd_of_glyph[g];
      auto [it, fresh] = fd_map.emplace(f, fd_order.size());
      if (fresh) fd_order.push_back(f);
      new_fd.push_back(std::uint8_t(it->second));
    }
    if (fd_order.size() > 255) return std::unexpected(SubsetError::Overflow);

    // Strings: the source's, then "Adobe" and "Identity".
    std::vector<std::string_view> new_strings = strings.items;
    // String numbers 0 to 390 are the standard strings, so a font's own start at 391. With 10
    // source strings the two new ones are 401 and 402. Appending them leaves the old numbers valid
    // in entries that are copied raw.
    std::size_t sid_adobe = 391 + new_strings.size();
    new_strings.push_back("Adobe");
    new_strings.push_back("Identity");
    std::size_t sid_identity = sid_adobe + 1;

    std::vector<std::string_view> new_cs;
    for (auto g : glyphs) new_cs.push_back(charstrings.items[g]);
    std::size_t n = glyphs.size();

    std::string charset;
    // Glyph 0 is implied and has no entry. One range from CID 1 covers the rest, and its last
    // field counts the glyphs after the first: 5 glyphs give 3, for CIDs 1 to 4.
    if (n > 1) {
      charset += char(2);
      put_u16(charset, 1);
      put_u16(charset, n - 2);
    } else {
      charset += char(0);
    }
    std::string fdselect;
    // With a single dictionary, one range does for all glyphs and takes 8 bytes whatever their
    // number; otherwise there is one byte per glyph.
    if (fd_order.size() == 1) {
      fdselect += char(3);
      put_u16(fdselect, 1);
      put_u16(fdselect, 0);
      fdselect += char(0);
      put_u16(fdselect, n);
    } else {
      fdselect += char(0);
      for (auto f : new_fd) fdselect += char(f);
    }

    // Called once with zeros to learn the length and once with the real offsets. The ROS entry
    // must stand first, as it marks the font as CID-keyed.
    auto build_top = [&](long charset_at, long fdselect_at, long cs_at, long fdarray_at) {
      std::string t;
      put_int5(t, long(sid_adobe));
      put_int5(t, long(sid_identity));
      t += char(139);
      put_op(t, kRos);
      for (auto& e : top) {
        switch (e.op) {
          // These are written anew, moved to the font dictionaries or dropped; other entries keep
          // their source bytes.
          case kCharset: case kEncoding: case kCharStrings: case kPrivate: case kRos: case kCidCount:
          case kFdArray: case kFdSelect: case kFontMatrix: case kUniqueId: case kXuid: case kSyntheticBase:
          case kPostScript: case kBaseFontName: case kBaseFontBlend: case kCidFontVersion: case kCidFontRevision:
          case kCidFontType: case kUidBase: case kFontName:
            break;
          default: t += e.raw;
        }
      }
      put_int5(t, long(n));
      put_op(t, kCidCount);
      put_int5(t, charset_at);
      put_op(t, kCharset);
      put_int5(t, fdselect_at);
      put_op(t, kFdSelect);
      put_int5(t, cs_at);
      put_op(t, kCharStrings);
      put_int5(t, fdarray_at);
      put_op(t, kFdArray);
      return t;
    };

    std::string head("\x01\x00\x04\x04", 4);
    std::string name_index = write_index({names.items[0]});
    std::string string_index = write_index(new_strings);
    std::string gsubr_index = write_index(gsubrs.items);
    std::string cs_index = write_index(new_cs);
    std::size_t top_len = build_top(0, 0, 0, 0).size();
    // The INDEX size depends only on the item's length, so blanks can stand in for the dictionary.
    std::size_t top_index_len = write_index({std::string_view(std::string(top_len, ' '))}).size();

    // From here `at` follows the order in which `out` is joined below. A change to one order needs
    // the same change in the other.
    std::size_t at = head.size() + name_index.size() + top_index_len + string_index.size() + gsubr_index.size();
    std::size_t charset_at = at;
    at += charset.size();
    std::size_t fdselect_at = at;
    at += fdselect.size();
    std::size_t cs_at = at;
    at += cs_index.size();
    std::size_t fdarray_at = at;
    // Font dictionaries: fixed-size Private operands, so their sizes are known up front.
    auto build_fd = [&](std::size_t k, long priv_size, long priv_at) {
      std::string d = fd_extra[fd_order[k]];
      put_int5(d, priv_size);
      put_int5(d, priv_at);
      put_op(d, kPrivate);
      return d;
    };
    std::vector<std::string> fds(fd_order.size());
    for (std::size_t k = 0; k < fd_order.size(); ++k) fds[k] = build_fd(k, 0, 0);
    std::vector<std::string_view> fd_views(fds.begin(), fds.end());
    at += write_index(fd_views).size();
    std::vector<std::string> priv_blobs;
    for (std::size_t k = 0; k < fd_order.size(); ++k) {
      const PrivatePart& p = privates[fd_order[k]];
      std::string pd = p.dict;
      if (!p.subrs.empty()) {
        // The subroutines directly follow the dictionary, so their offset is its finished length.
        // A 20-byte dictionary grows by 6 to 26, and the offset written is 26.
        std::size_t len = pd.size() + 6;  // a 5-byte offset and the operator
        put_int5(pd, long(len));
        put_op(pd, kSubrs);
      }
      // The size covers the dictionary without its subroutines, while `at` moves past both.
      fds[k] = build_fd(k, long(pd.size()), long(at));
      priv_blobs.push_back(pd + p.subrs);
      at += pd.size() + p.subrs.size();
    }
    // The strings in `fds` were replaced in the loop, so the earlier views no longer describe
    // them.
    fd_views.assign(fds.begin(), fds.end());

    std::string top_dict = build_top(long(charset_at), long(fdselect_at), long(cs_at), long(fdarray_at));
    std::string out = head + name_index + write_index({top_dict}) + string_index + gsubr_index + charset + fdselect +
                      cs_index + write_index(fd_views);
    for (auto& b : priv_blobs) out += b;
    // A difference means that the offsets already written point to the wrong places.
    if (out.size() != at) return std::unexpected(SubsetError::CffFailed);
    return out;
  } catch (const MalformedCff&) {
    return std::unexpected(SubsetError::CffFailed);
  }
}

}  // namespace setmark::pdf
