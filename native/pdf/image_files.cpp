/*
 * Turns the pictures a book carries into named byte buffers that its markup can refer to. Ornament
 * artwork arrives as Base64 and is decoded directly, while a picture in the text arrives as a
 * marker in the finished markup. For such a marker, the address is parsed back out, resolved to
 * bytes under the project folder or from the address itself, checked by kind and by a trial read,
 * and replaced by an image call. The marker's writer and its parser live here together and must
 * agree character for character. A picture that fails any step becomes a warning and never an
 * error, so the book can still be set.
 */
#include "pdf/image_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "layout/svg/svg.hpp"
#include "library/visualize/raster_info.hpp"
#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

// Gives the six-bit value of a character, or -1 outside the alphabet. "=" also gives -1, so the
// decoder has to handle padding before it calls this.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool starts_with(const ByteVec& b, std::string_view prefix) {
  if (b.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (b[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  return true;
}

}  // namespace

// Works in groups of four characters, each giving three bytes less one per "=". Empty text is a
// multiple of four too, so it decodes to an empty vector rather than to nothing.
std::optional<ByteVec> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  ByteVec out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=') {
        // Padding only at the end of the last group, and at most two.
        if (!last || k < 2) return std::nullopt;
        v[k] = 0;
        ++pad;
        continue;
      }
      // A character after padding within the group, as in "TQ=x", is refused.
      if (pad) return std::nullopt;
      v[k] = base64_value(c);
      if (v[k] < 0) return std::nullopt;
    }
    std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) |
                      std::uint32_t(v[3]);
    // The bits that padding cuts off must be zero, so that each byte string has exactly one
    // accepted spelling. "TWE=" gives "Ma", since E is 4 and its low two bits are clear; "TWF=" is
    // refused, since F is 5.
    if (pad == 2 && (v[1] & 0x0F)) return std::nullopt;
    if (pad == 1 && (v[2] & 0x03)) return std::nullopt;
    out.push_back(std::uint8_t(n >> 16));
    if (pad < 2) out.push_back(std::uint8_t(n >> 8));
    if (pad < 1) out.push_back(std::uint8_t(n));
  }
  return out;
}

// Signatures are matched from byte zero, so an SVG that starts with white space or a byte order
// mark is not recognised. Any XML declaration counts as "svg" here; only the later parse shows
// whether it is a drawing.
std::optional<std::string_view> image_kind(const ByteVec& b) {
  if (b.size() < 3) return std::nullopt;
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "png";
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "jpg";
  if (starts_with(b, "GIF")) return "gif";
  if (b.size() >= 13 && starts_with(b, "RIFF") && b[8] == 'W' && b[9] == 'E' && b[10] == 'B' && b[11] == 'P')
    return "webp";
  if (starts_with(b, "<svg")) return "svg";
  if (starts_with(b, "<?xml")) return "svg";
  return std::nullopt;
}

// Unlike image_kind this always answers: unrecognised ornament data is named "png".
std::string_view sniff_image_extension(const ByteVec& b) { return image_kind(b).value_or("png"); }

std::unordered_map<std::string, ByteVec> prepare_ornament_images(OrnamentLibrary& library) {
  std::unordered_map<std::string, ByteVec> files;
  files.reserve(library.size());
  for (auto& [id, ornament] : library) {
    if (!ornament.imageData) continue;
    auto bytes = decode_base64_strict(*ornament.imageData);
    if (!bytes) continue;
    std::string ext(sniff_image_extension(*bytes));
    // The extension is stored in the library as well as in the file name, so both must come from
    // the same value for the ornament to find its file.
    ornament.imageExt = ext;
    files.insert_or_assign(fmt::format("ornament-{}.{}", id, ext), std::move(*bytes));
  }
  return files;
}

namespace {

namespace fs = std::filesystem;

// Has no trailing slash, so that what follows the prefix still begins with the "/" of an absolute
// path.
constexpr std::string_view kAssetPrefix = "asset://localhost";
// Includes the opening quote of the address, so read_literal can start right behind it.
constexpr std::string_view kImageMarker = "#__content_image(\"";
// Larger files are no picture of a book page.
constexpr std::size_t kMaxImageBytes = 64u << 20;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%20" to a space (2 * 16 + 0 = 32). A cut-off or non-hex escape fails the whole text
// instead of being kept literally, and "%00" fails because a zero byte would end the path early
// when it reaches the system call.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char c = char(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

bool is_ascii_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A relative name with a colon after such leading characters, like "a:b.png", also counts as
// having a scheme.
bool has_scheme(std::string_view s) {
  std::size_t i = 0;
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  return i < s.size() && s[i] == ':';
}

// Whether `path` is `root` or lies below it (both normal and absolute).
bool is_inside(const fs::path& path, const fs::path& root) {
  // Compares whole path components, not characters: "/p/book2/a.png" is not inside "/p/book",
  // though the text begins alike.
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (r == root.end()) return true;
  // A root written with a trailing separator ends in an empty component.
  return r->empty() && std::next(r) == root.end();
}

std::string os_reason(int code) {
  if (code == ENOENT || code == ENOTDIR) return "not found";
  return fmt::format("cannot be read ({})", std::strerror(code));
}

std::expected<ByteVec, std::string> read_regular_file(const fs::path& path) {
  // The caller passes a resolved path, so a symlink as its last component means the file was
  // swapped since, and O_NOFOLLOW makes the open fail. O_NONBLOCK keeps the open from hanging on a
  // named pipe before the type check below can turn it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(os_reason(errno));
  struct stat st {};
  // Asks the open descriptor rather than the path, so the answer is about the very file that is
  // read next.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string("not a file"));
  }
  if (std::uint64_t(st.st_size) > kMaxImageBytes) {
    ::close(fd);
    return std::unexpected(std::string("too large"));
  }
  ByteVec out;
  std::uint8_t buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may overwrite errno.
      int code = errno;
      ::close(fd);
      return std::unexpected(os_reason(code));
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
    // Checked again while reading, because the file can grow after its size was taken. Exactly 64
    // MiB is still accepted.
    if (out.size() > kMaxImageBytes) {
      ::close(fd);
      return std::unexpected(std::string("too large"));
    }
  }
  ::close(fd);
  return out;
}

// Reads a string literal body starting after its opening quote; `at` ends after the closing one.
std::optional<std::string> read_literal(std::string_view s, std::size_t& at) {
  std::string out;
  while (at < s.size()) {
    char c = s[at++];
    if (c == '"') return out;
    if (c == '\\' && at < s.size()) {
      char e = s[at++];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

// Whether an XML document declares an entity that names another file or an address (SYSTEM or
// PUBLIC), or a parameter entity: reading it would reach outside the book.
bool declares_outside_entity(std::string_view text) {
  for (std::size_t at = text.find("<!ENTITY"); at != std::string_view::npos; at = text.find("<!ENTITY", at + 1)) {
    std::size_t end = text.find('>', at);
    // An unclosed declaration runs to the end of the text. For `<!ENTITY a SYSTEM "b.svg">` the
    // part examined is ` a SYSTEM "b.svg"`: the name is skipped and the value starts with SYSTEM.
    std::string_view decl = text.substr(at + 8, end == std::string_view::npos ? std::string_view::npos : end - at - 8);
    std::size_t i = 0;
    while (i < decl.size() && is_ascii_white(decl[i])) ++i;
    if (i < decl.size() && decl[i] == '%') return true;
    while (i < decl.size() && !is_ascii_white(decl[i])) ++i;  // the name
    while (i < decl.size() && is_ascii_white(decl[i])) ++i;
    std::string_view value = decl.substr(i);
    if (value.starts_with("SYSTEM") || value.starts_with("PUBLIC")) return true;
  }
  return false;
}

// Why the typesetter could not use a picture's bytes, checked before the book is set so that
// one picture is left out instead of failing the whole book; nothing when it can.
std::optional<std::string> unusable_picture(const ByteVec& bytes, std::string_view kind) {
  if (kind == "svg") {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (declares_outside_entity(text)) return "refers to other files";
    if (!setmark::svg_parse_shared(text)) return "damaged";
    return std::nullopt;
  }
  auto info = setmark::raster_info(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
  // Depends on the exact wording of the reader's error; with any other text the picture is
  // reported as "damaged".
  if (!info) return info.error() == "file is too large" ? "too many pixels" : "damaged";
  return std::nullopt;
}

}  // namespace

// An address `a"b.png` without alt text becomes `#__content_image("a\"b.png", none)`. An alt text
// that is present but empty is written as "" and not as none.
std::string content_image_marker(std::string_view src, std::optional<std::string_view> alt) {
  return fmt::format("{}{}\", {})", kImageMarker, escape_string_literal(src),
                     alt ? "\"" + escape_string_literal(*alt) + "\"" : std::string("none"));
}

std::string content_image_warning(std::string_view shown, std::string_view why) {
  return fmt::format("image \"{}\" is left out: {}", shown, why);
}

// Data addresses are answered first and need no project. Every other form ends as one path that
// passes two containment tests, by its text and then by its real location, before the file is
// opened.
ContentImageRead read_content_image(const OptText& project, std::string_view src) {
  auto fail = [](std::string shown, std::string why) {
    return ContentImageRead{std::move(shown), std::unexpected(std::move(why))};
  };
  std::string address(src);
  // A picture held in its address: "data:image/…;base64,…".
  if (address.starts_with("data:image/")) {
    std::size_t comma = address.find(',');
    // Keeps the warning short: at most 40 characters, also when there is no comma, since npos is
    // larger than 40.
    std::string shown = address.substr(0, std::min<std::size_t>(comma, 40));
    if (comma == std::string::npos || !std::string_view(address).substr(0, comma).ends_with(";base64"))
      return fail(shown, "not a file of the project");
    std::string data;
    // White space is dropped because the strict decoder would refuse it.
    for (char c : std::string_view(address).substr(comma + 1))
      if (!is_ascii_white(c)) data += c;
    auto bytes = decode_base64_strict(data);
    if (!bytes || !image_kind(*bytes)) return fail(shown, "not a supported image (PNG, JPEG, GIF, WebP or SVG)");
    if (auto why = unusable_picture(*bytes, *image_kind(*bytes))) return fail(shown, *why);
    return ContentImageRead{std::move(shown), std::move(*bytes)};
  }
  fs::path wanted;
  if (address.starts_with(kAssetPrefix)) {
    auto decoded = percent_decode(std::string_view(address).substr(kAssetPrefix.size()));
    if (!decoded || decoded->empty() || decoded->front() != '/') return fail(address, "not a file of the project");
    wanted = fs::path(*decoded);
  } else if (has_scheme(address) || address.starts_with("//")) {
    return fail(address, "not a file of the project");
  } else {
    if (address.find('\0') != std::string::npos) return fail(address, "not a file of the project");
    // A plain path is taken literally, without percent decoding. It may be absolute, and then
    // faces the same containment tests.
    wanted = fs::path(address);
  }
  const bool given_relative = wanted.is_relative();
  if (!project || project->empty() || fs::path(*project).is_relative())
    return fail(given_relative ? address : wanted.string(), "no project folder is open");
  const fs::path root = fs::path(*project).lexically_normal();
  // Resolves ".." by text alone: under "/p/book", "img/../../x.png" becomes "/p/x.png" and is
  // refused below.
  const fs::path joined = (given_relative ? root / wanted : wanted).lexically_normal();
  // The author's words: the path inside the project when it reads as one.
  std::string shown = is_inside(joined, root) ? joined.lexically_relative(root).generic_string() : joined.string();
  if (shown.empty() || shown == ".") shown = address;
  // Tested before the disk is touched, so an outside path gives the same reason whether or not it
  // exists.
  if (!is_inside(joined, root)) return fail(shown, "outside the project folder");
  std::error_code ec;
  // The project folder may itself be reached through a symlink; comparing a resolved file with an
  // unresolved root would then refuse every picture.
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return fail(shown, "the project folder cannot be read");
  const fs::path real = fs::canonical(joined, ec);
  if (ec) return fail(shown, os_reason(ec.value()));
  // A symlink may lead anywhere: the file it names must lie inside the project too.
  if (!is_inside(real, real_root)) return fail(shown, "outside the project folder");
  // Opens the resolved path, since O_NOFOLLOW would refuse a symlink that stays within the
  // project.
  auto bytes = read_regular_file(real);
  if (!bytes) return fail(shown, bytes.error());
  if (!image_kind(*bytes)) return fail(shown, "not a supported image (PNG, JPEG, GIF, WebP or SVG)");
  if (auto why = unusable_picture(*bytes, *image_kind(*bytes))) return fail(shown, *why);
  return ContentImageRead{std::move(shown), std::move(*bytes)};
}

std::string resolve_content_images(std::string markup, const OptText& project,
                                   std::unordered_map<std::string, ByteVec>& files,
                                   std::vector<std::string>& warnings) {
  if (markup.find(kImageMarker) == std::string::npos) return markup;
  // A view into `markup`, which therefore must stay unchanged until the function returns.
  const std::string_view doc = markup;
  std::string out;
  out.reserve(doc.size());
  // Each address is read once: its file name, or nothing when it is left out.
  std::map<std::string, std::optional<std::string>, std::less<>> read;
  std::size_t pos = 0, count = 0;
  while (true) {
    std::size_t m = doc.find(kImageMarker, pos);
    if (m == std::string_view::npos) break;
    out.append(doc.substr(pos, m - pos));
    std::size_t at = m + kImageMarker.size();
    auto src = read_literal(doc, at);
    std::optional<std::string> alt;
    bool ok = src && doc.substr(at, 2) == ", ";
    if (ok) {
      at += 2;
      if (doc.substr(at, 5) == "none)") {
        at += 5;
      } else if (doc.substr(at, 1) == "\"") {
        ++at;
        alt = read_literal(doc, at);
        ok = alt && doc.substr(at, 1) == ")";
        ++at;
      } else {
        ok = false;
      }
    }
    // Text that only begins like a marker is copied as it stands, and the search resumes right
    // behind the prefix, so a real marker further on is still found.
    if (!ok) {
      out.append(kImageMarker);
      pos = m + kImageMarker.size();
      continue;
    }
    // Moves past the marker before the outcome is known; a picture that is left out thus
    // disappears together with its marker.
    pos = at;
    auto it = read.find(*src);
    if (it == read.end()) {
      ContentImageRead r = read_content_image(project, *src);
      std::optional<std::string> file;
      if (r.bytes) {
        // The kind is present whenever the read succeeded, and has to be taken before the bytes
        // are moved away. Failed pictures use up no number.
        file = fmt::format("content-image-{}.{}", ++count, *image_kind(*r.bytes));
        files.insert_or_assign(*file, std::move(*r.bytes));
      } else {
        std::string w = content_image_warning(r.shown, r.bytes.error());
        // Different addresses can give the same warning: "a.png" and "./a.png" are both shown as
        // "a.png".
        if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(std::move(w));
      }
      it = read.emplace(*src, std::move(file)).first;
    }
    if (!it->second) continue;
    out += fmt::format("#align(center, image(\"{}\"", *it->second);
    // read_literal removed the escapes, so they are put back here. The result reads like
    // `#align(center, image("content-image-1.png", alt: "A map"))`.
    if (alt) out += fmt::format(", alt: \"{}\"", escape_string_literal(*alt));
    out += "))";
  }
  out.append(doc.substr(pos));
  return out;
}

}  // namespace proselane::pdf
