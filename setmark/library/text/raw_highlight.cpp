/*
 * Turns the text of a raw element into styled line elements. Synthesis gathers text, language,
 * theme and grammars from the style chain into one input, whose hash keys a process-wide memo of
 * finished lines and their warnings. On a miss the text has its tabs expanded and is split into
 * lines, which are coloured from a syntax tree for the engine's own languages, by a line-by-line
 * grammar for others, or left plain. Theme and grammar files are parsed through caches keyed by
 * their bytes, used both when a field is set and when the element is highlighted. Problems found
 * while highlighting become warnings, not errors.
 */
#include "library/text/raw_highlight.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "library/foundations/content_build.hpp"
#include "library/foundations/data_source.hpp"
#include "library/foundations/derived.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/element_table_extras.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/world_access.hpp"
#include "library/text/text_case.hpp"
#include "library/visualize/color.hpp"
#include "realize/memo.hpp"
#include "syntax/highlight.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parser.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Takes whole grapheme clusters: a carriage return followed by a line feed is one cluster, so the
// pair needs its own comparison.
bool is_line_break_cluster(std::string_view c) {
  return c == "\n" || c == "\v" || c == "\f" || c == "\r" || c == "\r\n" || c == "\u0085" || c == "\u2028" ||
         c == "\u2029";
}

const TableElementKind& kind(std::string_view owner, std::string_view name) {
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) throw FatalError("element " + std::string(name) + " has no rows");
  return *k;
}

Content wrap(const TableElementKind& k, Content body, Span span) {
  Content c = k.make({{"body", ScriptValue(std::move(body))}});
  c.span = span;
  return c;
}

// Without a colour or font style the item leaves that part unset, which differs from setting a
// font style of 0. The selectors and colours are compiled in, so one that fails to parse is fatal.
hl::ThemeItem theme_item(std::string_view selector, std::optional<std::string_view> color,
                         std::optional<std::uint8_t> font_style) {
  hl::ThemeItem item;
  item.selector = hl::ScopeSelector::parse(selector);
  if (color) {
    auto c = hl::parse_color(*color);
    if (!c) throw FatalError("built-in theme colour does not parse");
    item.foreground = c;
  }
  item.font_style = font_style;
  return item;
}

// Parsed loads by the 128-bit hash of their bytes, failures included.
template <class T>
class LoadCache {
 public:
  using Entry = std::expected<std::shared_ptr<const T>, std::string>;
  // The load runs outside both locks, so a slow parse does not hold up readers of other entries.
  // Two threads may therefore parse the same bytes at once; emplace keeps the first result and
  // both get that one.
  template <class F>
  Entry get(const Bytes& bytes, F&& load) {
    u128 key = bytes.content_hash();
    {
      std::shared_lock lock(mutex_);
      if (auto it = map_.find(key); it != map_.end()) return it->second;
    }
    Entry e = load(key);
    std::unique_lock lock(mutex_);
    // Bounds the map by dropping everything at once. Callers hold copies of the entries, and the
    // shared pointers in them keep parsed data alive past the clear.
    if (map_.size() > 256) map_.clear();
    return map_.emplace(key, std::move(e)).first->second;
  }

 private:
  struct KeyHash {
    std::size_t operator()(u128 k) const noexcept { return std::size_t(k ^ (k >> 64)); }
  };
  std::shared_mutex mutex_;
  std::unordered_map<u128, Entry, KeyHash> map_;
};

// The number counts from 1, and count is the total of lines in the whole text, not of the pieces.
Content raw_line(std::int64_t number, std::int64_t count, std::string_view text, std::vector<Content> pieces, Span span) {
  static const TableElementKind& line = kind("elem:raw", "line");
  Content c = line.make({{"number", ScriptValue(number)},
                                             {"count", ScriptValue(count)},
                                             {"text", ScriptValue(Str(text))},
                                             {"body", ScriptValue(sequence_from_contents(std::move(pieces)))}});
  c.span = span;
  return c;
}

// The walk over a tree of engine markup.
struct TreeWalk {
  // The references must outlive the walk. Text has to be the prepared lines joined by single line
  // feeds, because the offsets below count one byte for each break.
  const std::string& text;
  const hl::StyleResolver& styles;
  const std::vector<PreparedLine>& lines;
  hl::Rgba foreground;
  std::vector<Content>& out;
  hl::ScopeStack scopes;
  std::vector<Content> pieces;
  std::size_t line = 0, line_start = 0;

  Span span_of(std::size_t index) const { return index < lines.size() ? lines[index].span : Span::detached(); }
  // The end excludes the line break. Moving pieces out leaves the vector in an unspecified state,
  // so it is cleared before the next line uses it.
  void finish_line(std::size_t end) {
    out.push_back(raw_line(std::int64_t(line + 1), std::int64_t(lines.size()),
                           std::string_view(text).substr(line_start, end - line_start), std::move(pieces), span_of(line)));
    pieces.clear();
  }
  void walk(const NodeCursor& node) {
    std::vector<NodeCursor> children = node.children();
    if (!children.empty()) {
      for (const NodeCursor& child : children) {
        // The child's scope covers its subtree only: resizing back to the saved depth removes it
        // before the next sibling. The root's own tag is not pushed, as scopes are added for
        // children alone.
        std::size_t depth = scopes.size();
        if (auto tag = syntax_highlight_tag(child)) scopes.push_back(hl::Scope::parse(highlight_tag_scope(*tag)));
        walk(child);
        scopes.resize(depth);
      }
      return;
    }
    hl::Style style = styles.style_for(scopes);
    auto [a, b] = node.range();
    std::size_t offset = a;
    bool first = true;
    // The first part continues the open line, and each later part closes it and starts the next.
    // For a leaf holding "a", a line feed and "b", offset is 2 at the second part, so the line
    // ends at 1, the next starts at 2, and "b" gets offset 0 within it.
    for (std::string_view part : split_lines(std::string_view(text).substr(a, b - a))) {
      if (!first) {
        finish_line(offset - 1);
        line_start = offset;
        ++line;
      }
      first = false;
      pieces.push_back(style_raw_piece(part, foreground, style, span_of(line), offset - line_start));
      offset += part.size() + 1;
    }
  }
};

// Giving the plain style the theme's own foreground makes style_raw_piece see no difference, so no
// fill is set on the text.
std::vector<Content> plain_lines(const std::vector<PreparedLine>& lines, hl::Rgba fg) {
  std::vector<Content> out;
  hl::Style plain;
  plain.foreground = fg;
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.push_back(raw_line(std::int64_t(i + 1), std::int64_t(lines.size()), lines[i].text,
                           {style_raw_piece(lines[i].text, fg, plain, lines[i].span, 0)}, lines[i].span));
  return out;
}

// The lower-cased language tag; plain text without a language.
std::string language_tag(const std::optional<std::string>& lang) {
  // Lower-casing lets "SMKC" and "smkc" choose the same path, both here and in the grammar search.
  return case_convert_str(TextCase::Lower, lang.value_or("txt"));
}
// Whether the tag names the engine's own markup, code or math, highlighted from its tree.
bool is_engine_language(std::string_view tag) {
  return tag == "smkc" || tag == "smkm" || tag == "smk" || tag == "setmark";
}

// Everything highlighting reads of its input.
u128 highlight_key(const RawHighlightInput& in) {
  // Any new input that affects the lines or warnings must be hashed here, or the memo returns
  // results made for another input. Presence marks and the length prefix keep absent values apart
  // from empty ones and the list apart from what follows. The span counts because the finished
  // pieces and warnings carry it.
  Hasher128 h;
  h.write_str(in.text);
  h.write_presence(in.lang.has_value());
  if (in.lang) h.write_str(*in.lang);
  h.write_u64(in.tab_size);
  h.write_length_prefix(in.syntaxes.size());
  for (const auto& s : in.syntaxes) h.write_u128(s->hash);
  h.write_bool(in.themed);
  h.write_presence(in.theme != nullptr);
  if (in.theme) h.write_u128(in.theme->hash);
  h.write_u64(in.span.raw());
  return h.finish();
}

struct HighlightedLines {
  std::vector<Content> lines;
  std::vector<SourceDiagnostic> warnings;
};

}  // namespace

// Fills each tab with spaces up to the next multiple of the tab size, counting columns in grapheme
// clusters, not bytes or display widths. With size 4, "ab" and a tab gives two spaces, while a tab
// at column 4 gives four.
std::string expand_tabs(std::string_view text, std::uint64_t tab_size) {
  const std::uint64_t t = std::min(tab_size, kMaxTabSize);
  // Keeps the remainder defined for a tab size of 0, where column % 1 is 0 and the tab disappears.
  const std::uint64_t divisor = std::max<std::uint64_t>(t, 1);
  std::size_t tabs = std::size_t(std::count(text.begin(), text.end(), '\t'));
  std::string out;
  // An upper bound: each tab replaces one byte with at most t spaces. The cap on t also limits how
  // far a huge tab size can grow this.
  out.reserve(text.size() + tabs * std::size_t(t > 0 ? t - 1 : 0));
  UErrorCode err = U_ZERO_ERROR;
  // ICU reports positions in the native units of the UText, here UTF-8 bytes, so start and end can
  // slice text directly.
  UText* ut = utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &err);
  UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &err);
  if (U_FAILURE(err)) {
    if (bi) ubrk_close(bi);
    if (ut) utext_close(ut);
    throw FatalError("grapheme iteration is not available");
  }
  // The iterator reads through ut, which therefore stays open until the loop is over.
  ubrk_setUText(bi, ut, &err);
  std::uint64_t column = 0;
  std::int32_t start = ubrk_first(bi);
  for (std::int32_t end = ubrk_next(bi); end != UBRK_DONE; start = end, end = ubrk_next(bi)) {
    std::string_view cluster = text.substr(std::size_t(start), std::size_t(end - start));
    if (cluster == "\t") {
      std::uint64_t n = t - column % divisor;
      out.append(std::size_t(n), ' ');
      column += n;
    } else if (is_line_break_cluster(cluster)) {
      out += cluster;
      column = 0;
    } else {
      out += cluster;
      ++column;
    }
  }
  ubrk_close(bi);
  utext_close(ut);
  return out;
}

std::vector<PreparedLine> prepare_raw_lines(std::string_view text, std::uint64_t tab_size, Span span) {
  // Declared outside the branch because text is pointed at it and read in the loop below. Text
  // without tabs skips the grapheme pass altogether.
  std::string expanded;
  if (text.find('\t') != std::string_view::npos) {
    expanded = expand_tabs(text, tab_size);
    text = expanded;
  }
  std::vector<PreparedLine> out;
  for (std::string_view line : split_lines(text)) out.push_back(PreparedLine{std::string(line), span});
  return out;
}

const hl::Theme& builtin_raw_theme() {
  // Allocated once and not freed, so references to it stay valid even while static objects are
  // destroyed at exit.
  static const hl::Theme* theme = [] {
    auto* t = new hl::Theme();
    t->name = "Setmark Light";
    using hl::kBold, hl::kItalic, hl::kUnderline;
    const std::optional<std::string_view> none;
    t->items = {
        theme_item("comment", "#8a8a8a", {}),
        theme_item("constant.character.escape", "#1d6c76", {}),
        theme_item("markup.bold", none, kBold),
        theme_item("markup.italic", none, kItalic),
        theme_item("markup.underline", none, kUnderline),
        theme_item("markup.raw", "#818181", {}),
        theme_item("string.other.math.setmark", none, {}),
        theme_item("punctuation.definition.math", "#298e0d", {}),
        theme_item("keyword.operator.math", "#1d6c76", {}),
        theme_item("markup.heading, entity.name.section", none, kBold),
        theme_item("markup.heading.setmark", none, std::uint8_t(kBold | kUnderline)),
        theme_item("punctuation.definition.list", "#8b41b1", {}),
        theme_item("markup.list.term", none, kBold),
        theme_item("entity.name.label, markup.other.reference", "#1d6c76", {}),
        theme_item("keyword, constant.language, variable.language", "#d73a49", {}),
        theme_item("storage.type, storage.modifier", "#d73a49", {}),
        theme_item("constant", "#b60157", {}),
        theme_item("string", "#298e0d", {}),
        theme_item("entity.name, variable.function, support", "#4b69c6", {}),
        theme_item("support.macro", "#16718d", {}),
        theme_item("meta.annotation", "#301414", {}),
        theme_item("entity.other, meta.interpolation", "#8b41b1", {}),
        theme_item("meta.diff.range", "#8b41b1", {}),
        theme_item("markup.inserted, meta.diff.header.to-file", "#298e0d", {}),
        theme_item("markup.deleted, meta.diff.header.from-file", "#d73a49", {}),
    };
    return t;
  }();
  return *theme;
}

// Builds one text element for a run of equal style. Fill and offset are set on the text first,
// then strong, emph and underline go around it in that order, so underline is outermost when all
// three apply.
Content style_raw_piece(std::string_view text, hl::Rgba theme_foreground, const hl::Style& style, Span span,
                        std::uint64_t span_offset) {
  static const TableElementKind& t = kind("global", "text");
  static const TableElementKind& strong = kind("global", "strong");
  static const TableElementKind& emph = kind("global", "emph");
  static const TableElementKind& underline = kind("global", "underline");
  static const std::uint8_t offset_id = *t.field("span-offset"), fill_id = *t.field("fill");
  Content c = t.make({{"text", ScriptValue(Str(text))}});
  if (c.span.is_detached()) c.span = span;
  // The offset is the piece's byte position in its line, kept since all pieces of a line share one
  // span. An offset of 0 adds no property.
  if (span_offset != 0)
    c = content_styled_with_property(std::move(c),
                                     make_property<ScriptValue>(*t.record, offset_id, ScriptValue(std::int64_t(span_offset))));
  // Text in the theme's default colour gets no fill of its own, so a fill from the surrounding
  // styles still reaches it.
  if (style.foreground != theme_foreground) {
    const hl::Rgba& f = style.foreground;
    Color color = make_rgb(float(f.r) / 255.f, float(f.g) / 255.f, float(f.b) / 255.f, float(f.a) / 255.f);
    c = content_styled_with_property(std::move(c), make_property<ScriptValue>(*t.record, fill_id, ScriptValue(color)));
  }
  if (style.font_style & hl::kBold) c = wrap(strong, std::move(c), span);
  if (style.font_style & hl::kItalic) c = wrap(emph, std::move(c), span);
  if (style.font_style & hl::kUnderline) c = wrap(underline, std::move(c), span);
  return c;
}

std::expected<std::shared_ptr<const RawSyntax>, std::string> load_raw_syntax(const Bytes& bytes) {
  TimedScope timing("load syntaxes");
  static LoadCache<RawSyntax>* cache = new LoadCache<RawSyntax>();
  // Failures are cached like successes, so the same broken bytes are not parsed again while the
  // entry stays. The hash is stored with the grammar, and highlight_key uses it in place of the
  // definition.
  return cache->get(bytes, [&](u128 hash) -> LoadCache<RawSyntax>::Entry {
    // syntax_error_message compares against this exact wording to leave out its prefix, so the two
    // strings must change together.
    if (!utf8::is_valid(bytes.view())) return std::unexpected(std::string("file is not valid utf-8"));
    auto s = hl::parse_sublime_syntax(bytes.view());
    if (!s) return std::unexpected(std::move(s.error()));
    return std::make_shared<const RawSyntax>(RawSyntax{std::move(*s), hash});
  });
}

std::expected<std::shared_ptr<const RawTheme>, std::string> load_raw_theme(const Bytes& bytes) {
  static LoadCache<RawTheme>* cache = new LoadCache<RawTheme>();
  // Has its own cache, apart from the grammars', so equal bytes loaded as a theme and as a grammar
  // cannot be confused.
  return cache->get(bytes, [&](u128 hash) -> LoadCache<RawTheme>::Entry {
    auto t = hl::parse_tm_theme(bytes.view());
    if (!t) return std::unexpected(std::move(t.error()));
    return std::make_shared<const RawTheme>(RawTheme{std::move(*t), hash});
  });
}

namespace {

std::vector<Content> highlight_uncached(const RawHighlightInput& input, std::vector<SourceDiagnostic>& warnings) {
  std::vector<PreparedLine> lines = prepare_raw_lines(input.text, input.tab_size, input.span);
  const hl::Theme& theme = input.theme ? input.theme->theme : builtin_raw_theme();
  hl::StyleResolver styles(theme);
  const hl::Rgba fg = styles.default_foreground();
  // Still takes the default foreground of the chosen theme, but assigns no token styles.
  if (!input.themed) return plain_lines(lines, fg);
  std::string tag = language_tag(input.lang);
  if (is_engine_language(tag)) {
    // Parsed as one text so that constructs spanning lines stay whole. The lines were already
    // split, so a line feed is the only separator, whatever breaks the source used.
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) joined += '\n';
      joined += lines[i].text;
    }
    SyntaxNode root = tag == "smkc" ? parse_code(joined) : tag == "smkm" ? parse_math(joined) : parse_markup(joined);
    std::vector<Content> out;
    TreeWalk walk{joined, styles, lines, fg, out, {}, {}, 0, 0};
    walk.walk(NodeCursor(root));
    // The walk closes a line when the next one begins, so the last is still open here. If no piece
    // is pending, no line is added.
    if (!walk.pieces.empty()) walk.finish_line(joined.size());
    return out;
  }
  // Has to live until the end of the function, as the syntax found may point into it.
  std::vector<hl::Syntax> own;
  for (const auto& s : input.syntaxes) own.push_back(s->syntax);
  const hl::Syntax* syntax = hl::find_syntax(own, tag);
  if (!syntax) return plain_lines(lines, fg);
  std::vector<Content> out;
  // One state is carried through the lines in order, so a comment or string opened on one line
  // still colours the next. Lines cannot be highlighted separately or out of order.
  hl::ParseState state = hl::parse_state_start(*syntax);
  std::vector<hl::Token> tokens;
  hl::Style plain;
  plain.foreground = fg;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PreparedLine& line = lines[i];
    std::vector<Content> pieces;
    if (hl::highlight_line(*syntax, state, styles, line.text, tokens)) {
      for (const hl::Token& t : tokens)
        pieces.push_back(style_raw_piece(std::string_view(line.text).substr(t.start, t.end - t.start), fg, t.style,
                                         line.span, t.start));
    } else {
      // A failing line costs just its own colours: it is kept as one plain piece and the loop goes
      // on, so the number of lines stays the same. The message counts from 1.
      warnings.push_back(SourceDiagnostic::warning(
          line.span, "failed to highlight line " + std::to_string(i + 1) + " of raw text, it is shown as plain text"));
      pieces.push_back(style_raw_piece(line.text, fg, plain, line.span, 0));
    }
    out.push_back(raw_line(std::int64_t(i + 1), std::int64_t(lines.size()), line.text, std::move(pieces), line.span));
  }
  return out;
}

}  // namespace

// The same input is highlighted once in the process; later calls take its lines and
// replay its warnings.
std::vector<Content> highlight_raw_lines(const RawHighlightInput& input, std::vector<SourceDiagnostic>& warnings) {
  static auto& cache = *new KeyedMemoCache<std::shared_ptr<const HighlightedLines>>();
  const u128 key = highlight_key(input);
  auto done = cache.lookup(key);
  if (!done) {
    // Warnings go into the stored result first, not straight to the caller, so a hit can report
    // the same ones as the call that did the work.
    HighlightedLines made;
    made.lines = highlight_uncached(input, made.warnings);
    done = cache.insert(key, std::make_shared<const HighlightedLines>(std::move(made)));
  }
  warnings.insert(warnings.end(), (*done)->warnings.begin(), (*done)->warnings.end());
  return (*done)->lines;
}

namespace {

// Reads the field through the style chain, giving none when neither the element nor the chain has
// a value.
ScriptValue raw_field(const Content& raw, std::string_view name, const StyleCascade& styles) {
  const TableElementKind& k = kind("global", "raw");
  auto id = k.field(name);
  if (!id) throw FatalError("raw has no field " + std::string(name));
  auto v = raw.ops->field_in_cascade(content_payload(raw), *id, styles);
  return v ? std::move(*v) : ScriptValue::none();
}

// A source field as stored, with what was loaded with it.
ScriptValue raw_stored_field(const Content& raw, std::string_view name, const StyleCascade& styles) {
  const TableElementKind& k = kind("global", "raw");
  return table_field_stored_in_chain(k, raw, *k.field(name), styles);
}

// A string is a path and bytes are the data itself. Anything else, such as none, names no source,
// and callers pass over it.
std::optional<DataSource> source_of(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>()) return DataSource(DataPath{*s});
  if (const Bytes* b = v.get_if<Bytes>()) return DataSource(*b);
  return std::nullopt;
}

std::string path_of(const DataSource& s) {
  if (const DataPath* p = std::get_if<DataPath>(&s)) return std::string(p->path.view());
  return {};
}

// A path is named when there is one: "failed to parse syntax file `a.yaml` (...)" against "failed
// to parse syntax (...)" for bytes given directly.
std::string syntax_error_message(const DataSource& source, const std::string& error) {
  std::string path = path_of(source);
  return error == "file is not valid utf-8" ? error
         : path.empty()                     ? "failed to parse syntax (" + error + ")"
                                            : "failed to parse syntax file `" + path + "` (" + error + ")";
}
std::string theme_error_message(const std::string& error) { return "failed to parse theme (" + error + ")"; }

// The bytes of a source: those loaded with the field, else read now.
Result<Bytes> source_bytes(const ScriptValue& stored, const DataSource& source, Span span, EngineFileReader& reader) {
  // Bytes read when the field was set are preferred, so its file is not read again here and the
  // highlighting matches what was checked then.
  if (auto b = derived_bytes(stored)) return *b;
  return load_source_bytes(source, span, reader);
}

// One source read and parsed at once, kept beside its bytes.
template <class Parse>
Result<ScriptValue> load_one(EngineFileReader& reader, ScriptValue value, Span span, Parse parse) {
  auto source = source_of(value);
  // Values that name no source pass through unchanged, without a read or an error.
  if (!source) return value;
  auto bytes = load_source_bytes(*source, span, reader);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Parsing here is a check: a bad file fails where the field is set. The parsed result stays in
  // the load cache, where highlighting can find it by the same bytes.
  if (auto message = parse(*source, *bytes)) return std::unexpected(attach_root_hints(span, *message));
  return derived_value(std::move(value), std::move(*bytes));
}

std::optional<std::string> syntax_fails(const DataSource& source, const Bytes& bytes) {
  auto loaded = load_raw_syntax(bytes);
  if (loaded) return std::nullopt;
  return syntax_error_message(source, loaded.error());
}
std::optional<std::string> theme_fails(const DataSource&, const Bytes& bytes) {
  auto loaded = load_raw_theme(bytes);
  if (loaded) return std::nullopt;
  return theme_error_message(loaded.error());
}

}  // namespace

// Accepts one source or an array of them and keeps that shape. The first item that fails ends the
// load with its error, and an array with valid items before it is not returned.
Result<ScriptValue> load_raw_syntaxes_field(EngineContext& engine, ScriptValue value, Span span) {
  EngineFileReader reader(engine);
  if (!value.is<Array>()) return load_one(reader, std::move(value), span, syntax_fails);
  Array out;
  for (const ScriptValue& item : value.as<Array>()) {
    auto loaded = load_one(reader, item, span, syntax_fails);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    out.push_back(std::move(*loaded));
  }
  return ScriptValue(std::move(out));
}

Result<ScriptValue> load_raw_theme_field(EngineContext& engine, ScriptValue value, Span span) {
  EngineFileReader reader(engine);
  return load_one(reader, std::move(value), span, theme_fails);
}

// Strips the loaded bytes and shows the sources alone. A value that is not an array comes back as
// an array of one.
ScriptValue raw_syntaxes_shown(ScriptValue stored) {
  if (!stored.is<Array>()) return ScriptValue(Array{derived_source(stored)});
  Array out;
  for (const ScriptValue& item : stored.as<Array>()) out.push_back(derived_source(item));
  return ScriptValue(std::move(out));
}

ScriptValue raw_theme_shown(ScriptValue stored) { return derived_source(stored); }

// Collects all that highlighting depends on, so that the later steps need neither the element nor
// its styles. Unlike the field loaders, it turns failures into warnings and carries on.
RawHighlightInput raw_highlight_input(const Content& raw, const StyleCascade& styles, EngineContext& engine,
                                      std::vector<SourceDiagnostic>& warnings) {
  RawHighlightInput in;
  in.span = raw.span;
  if (ScriptValue t = raw_field(raw, "text", styles); t.is<Str>()) in.text = std::string(t.as<Str>().view());
  if (ScriptValue l = raw_field(raw, "lang", styles); l.is<Str>()) in.lang = std::string(l.as<Str>().view());
  // A negative or non-integer value leaves the input's initial tab size in place.
  if (ScriptValue t = raw_field(raw, "tab-size", styles); t.is<std::int64_t>() && t.as<std::int64_t>() >= 0)
    in.tab_size = std::uint64_t(t.as<std::int64_t>());
  EngineFileReader reader(engine);
  // A source that cannot be used leaves the whole text unhighlighted, so no code changes
  // its look depending on which definitions happened to load.
  auto give_up = [&](std::string message) {
    warnings.push_back(SourceDiagnostic::warning(raw.span, std::move(message)));
    in.themed = false;
  };
  ScriptValue theme = raw_stored_field(raw, "theme", styles);
  // None asks for plain text and gives no warning. A value that is neither none nor a source
  // leaves the theme null, which later selects the built-in one.
  if (theme.is<NoneValue>()) {
    in.themed = false;
  } else if (auto source = source_of(derived_source(theme))) {
    auto bytes = source_bytes(theme, *source, raw.span, reader);
    if (!bytes) {
      for (const auto& d : bytes.error()) give_up(std::string(d.message.view()));
    } else if (auto loaded = load_raw_theme(*bytes); !loaded) {
      give_up(theme_error_message(loaded.error()));
    } else {
      in.theme = *loaded;
    }
  }
  // The document's grammars are read only when one may be looked for.
  if (in.themed && !is_engine_language(language_tag(in.lang))) {
    ScriptValue syntaxes = raw_stored_field(raw, "syntaxes", styles);
    std::vector<ScriptValue> sources;
    if (syntaxes.is<Array>())
      for (const ScriptValue& v : syntaxes.as<Array>()) sources.push_back(v);
    else if (!syntaxes.is<NoneValue>())
      sources.push_back(syntaxes);
    // A failure does not stop the loop, so each unusable grammar is reported in one run, though
    // the first has already turned highlighting off.
    for (const ScriptValue& v : sources) {
      auto source = source_of(derived_source(v));
      if (!source) continue;
      auto bytes = source_bytes(v, *source, raw.span, reader);
      if (!bytes) {
        for (const auto& d : bytes.error()) give_up(std::string(d.message.view()));
        continue;
      }
      auto loaded = load_raw_syntax(*bytes);
      if (!loaded) {
        give_up(syntax_error_message(*source, loaded.error()));
        continue;
      }
      in.syntaxes.push_back(*loaded);
    }
  }
  return in;
}

std::vector<Content> highlight_raw(const Content& raw, const StyleCascade& styles, EngineContext& engine,
                                   std::vector<SourceDiagnostic>& warnings) {
  // The input is built before the call, so warnings about sources come ahead of those about single
  // lines.
  return highlight_raw_lines(raw_highlight_input(raw, styles, engine, warnings), warnings);
}

}  // namespace setmark

namespace setmark {

namespace {

Result<void> synthesize_raw(Content& raw, EngineContext& engine, const StyleCascade& styles,
                            std::vector<SourceDiagnostic>& warnings) {
  Array lines;
  // Lines are computed while raw is still unchanged, and the field is written after that.
  // Highlighting trouble arrives through warnings, so the result here is success.
  for (Content& line : highlight_raw(raw, styles, engine, warnings)) lines.push_back(ScriptValue(std::move(line)));
  auto id = kind("global", "raw").field("lines");
  content_payload_mut_as<TableElementPayload>(raw).set(*id, ScriptValue(std::move(lines)));
  return {};
}

const SynthesizeCapability kRawSynthesize{&synthesize_raw};

}  // namespace

const SynthesizeCapability& raw_synthesize_capability() { return kRawSynthesize; }

}  // namespace setmark
