/*
 * Casts script values to language and region codes, and finds the localized words for terms such
 * as "figure" or "page". The casts fix the letter case, lower for languages and upper for regions,
 * because the tag joined from both must match a translation's name exactly. A lookup parses the
 * built-in text for a tag on first use, keeps the result in a cache behind a reader-writer lock,
 * and falls back from the regional table to the plain language and then to English. Bad input to a
 * cast comes back as an error, while a bad built-in text or an unknown key throws.
 */
#include "library/text/lang.hpp"

#include <fmt/format.h>

#include <mutex>
#include <shared_mutex>

#include "library/foundations/accepted_input.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Sizes are compared in bytes by the casts, so this test is what makes 2 bytes mean 2 characters;
// `é` alone is 2 bytes and is turned down.
bool all_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::unexpected<HintedMessage> message(std::string text) { return std::unexpected(HintedMessage{Str(text), {}}); }

constexpr std::string_view kLangMessage = "expected two or three letter language code (ISO 639-1/2/3)";

}  // namespace

CastResult<Lang> cast_lang(ScriptValue v) {
  auto text = cast_str(v);
  if (!text) return std::unexpected(std::move(text.error()));
  std::string_view s = text->view();
  if ((s.size() == 2 || s.size() == 3) && all_ascii(s)) {
    Lang out;
    for (std::size_t i = 0; i < s.size(); ++i) out.code[i] = s[i];
    // Sets bit 0x20 on capitals, so `EN` (0x45, 0x4E) is kept as `en` (0x65, 0x6E).
    for (char& c : out.code)
      if (c >= 'A' && c <= 'Z') c = char(c | 0x20);
    // The count tells a two-letter code from a three-letter one in the fixed-size array;
    // `lang_as_str` and `lang_is_rtl` depend on it.
    out.count = std::uint8_t(s.size());
    return out;
  }
  // A full tag is refused, but its parts go into a hint: `en-US` suggests `en` and `US`. For
  // `zh-Hant-TW` the part after the first dash is 7 bytes long, so just the general message is
  // given.
  std::size_t dash = s.find('-');
  if (dash != std::string_view::npos) {
    std::string_view lang = s.substr(0, dash), region = s.substr(dash + 1);
    if ((lang.size() == 2 || lang.size() == 3) && all_ascii(lang) && region.size() == 2 && all_ascii(region)) {
      HintedMessage m{Str(kLangMessage), {}};
      m.hints.push_back(Str(fmt::format("you should leave only \"{}\" in the `lang` parameter and specify \"{}\" in "
                                        "the `region` parameter",
                                        lang, region)));
      return std::unexpected(std::move(m));
    }
  }
  return message(std::string(kLangMessage));
}

CastResult<Region> cast_region(ScriptValue v) {
  auto text = cast_str(v);
  if (!text) return std::unexpected(std::move(text.error()));
  std::string_view s = text->view();
  if (s.size() != 2 || !all_ascii(s)) return message("expected two letter region code (ISO 3166-1 alpha-2)");
  Region out;
  // Clears bit 0x20 on small letters, so `us` (0x75, 0x73) becomes `US` (0x55, 0x53).
  for (std::size_t i = 0; i < 2; ++i) out.code[i] = (s[i] >= 'a' && s[i] <= 'z') ? char(s[i] & ~0x20) : s[i];
  return out;
}

// The view points into `lang`, which must outlive it; the length is capped at 3 whatever `count`
// says.
std::string_view lang_as_str(const Lang& lang) { return std::string_view(lang.code.data(), lang.count > 3 ? 3 : lang.count); }
ScriptValue lang_code_to_str(const Lang& lang) { return ScriptValue(Str(lang_as_str(lang))); }
std::string_view region_as_str(const Region& region) { return std::string_view(region.code.data(), 2); }
ScriptValue region_code_to_str(const Region& region) { return ScriptValue(Str(region_as_str(region))); }

// `pt` with region `PT` gives `pt-PT`, the spelling used by the translation names; without a
// region the tag is the bare language.
Str lang_region_tag(const Lang& lang, std::optional<Region> region) {
  std::string out(lang_as_str(lang));
  if (region) out += "-" + std::string(region_as_str(*region));
  return Str(out);
}

bool lang_is_rtl(const Lang& lang) {
  // The codes below have two letters, so a three-letter code is answered as left to right without
  // a search.
  if (lang.count != 2) return false;
  static constexpr std::string_view kRtl[] = {"ar", "dv", "fa", "he", "ks", "pa", "ps", "sd", "ug", "ur", "yi"};
  for (std::string_view code : kRtl)
    if (lang_as_str(lang) == code) return true;
  return false;
}

std::string debug_lang(const Lang& lang) {
  return fmt::format("Lang([{}, {}, {}], {})", int(static_cast<unsigned char>(lang.code[0])),
                     int(static_cast<unsigned char>(lang.code[1])), int(static_cast<unsigned char>(lang.code[2])),
                     lang.count);
}
std::string debug_region(const Region& region) {
  return fmt::format("Region([{}, {}])", int(static_cast<unsigned char>(region.code[0])),
                     int(static_cast<unsigned char>(region.code[1])));
}

// ---- translations ----

namespace {

struct TranslationFile {
  std::string_view name;
  std::string_view text;
};

// The built-in translations, in their fixed order. Keys a language leaves open are
// comment lines.
constexpr TranslationFile kTranslations[] = {
    {"ar", "figure = شكل\ntable = جدول\nequation = معادلة\nbibliography = المراجع\nheading = الفصل\noutline = المحتويات\nraw = قائمة\npage = صفحة\n"},
    {"bg", "figure = Фиг.\ntable = Таблица\nequation = Уравнение\nbibliography = Библиография\nheading = Раздел\noutline = Съдържание\nraw = Приложение\npage = стр.\n"},
    {"ca", "figure = Figura\ntable = Taula\nequation = Equació\nbibliography = Bibliografia\nheading = Secció\noutline = Índex\nraw = Llistat\npage = pàgina\n"},
    {"cs", "figure = Obrázek\ntable = Tabulka\nequation = Rovnice\nbibliography = Bibliografie\nheading = Kapitola\noutline = Obsah\nraw = Seznam\npage = strana\n"},
    {"da", "figure = Figur\ntable = Tabel\nequation = Ligning\nbibliography = Bibliografi\nheading = Afsnit\noutline = Indhold\nraw = Liste\npage = side\n"},
    {"de", "figure = Abbildung\ntable = Tabelle\nequation = Gleichung\nbibliography = Bibliographie\nheading = Abschnitt\noutline = Inhaltsverzeichnis\nraw = Listing\npage = Seite\n"},
    {"en", "figure = Figure\ntable = Table\nequation = Equation\nbibliography = Bibliography\nheading = Section\noutline = Contents\nraw = Listing\npage = page\n"},
    {"es", "figure = Figura\ntable = Tabla\nequation = Ecuación\nbibliography = Bibliografía\nheading = Sección\noutline = Índice\nraw = Listado\npage = página\n"},
    {"et", "figure = Joonis\ntable = Tabel\nequation = Valem\nbibliography = Viited\nheading = Peatükk\noutline = Sisukord\nraw = List\npage = lk.\n"},
    {"eu", "figure = Irudia\ntable = Taula\nequation = Ekuazioa\nbibliography = Bibliografia\nheading = Atala\noutline = Aurkibidea\nraw = Kodea\npage = orria\n"},
    {"fi", "figure = Kuva\ntable = Taulukko\nequation = Yhtälö\nbibliography = Viitteet\nheading = Osio\noutline = Sisällys\nraw = Esimerkki\npage = sivu\n"},
    {"fr", "figure = Fig.\ntable = Tableau\nequation = Équation\nbibliography = Bibliographie\nheading = Chapitre\noutline = Table des matières\nraw = Liste\npage = page\n"},
    {"gl", "figure = Figura\ntable = Táboa\nequation = Ecuación\nbibliography = Bibliografía\nheading = Sección\noutline = Índice\nraw = Listado\npage = páxina\n"},
    {"el", "figure = Σχήμα\ntable = Πίνακας\nequation = Εξίσωση\nbibliography = Βιβλιογραφία\nheading = Κεφάλαιο\noutline = Περιεχόμενα\nraw = Παράθεση\n# page = \n"},
    {"he", "figure = איור\ntable = טבלה\nequation = משוואה\nbibliography = רשימת מקורות\nheading = חלק\noutline = תוכן עניינים\nraw = קטע מקור\npage = עמוד\n"},
    {"hu", "figure = Ábra\ntable = Táblázat\nequation = Egyenlet\nbibliography = Irodalomjegyzék\nheading = Fejezet\noutline = Tartalomjegyzék\n# raw = \npage = oldal\n"},
    {"is", "figure = Mynd\ntable = Tafla\nequation = Jafna\nbibliography = Heimildaskrá\nheading = Kafli\noutline = Efnisyfirlit\nraw = Sýnishorn\npage = blaðsíða\n"},
    {"it", "figure = Figura\ntable = Tabella\nequation = Equazione\nbibliography = Bibliografia\nheading = Sezione\noutline = Indice\nraw = Codice\npage = pag.\n"},
    {"ja", "figure = 図\ntable = 表\nequation = 式\nbibliography = 参考文献\nheading = 節\noutline = 目次\nraw = リスト\npage = ページ\n"},
    {"la", "figure = Descriptio\ntable = Tabula\nequation = Equatio\nbibliography = Conspectus librorum\nheading = Caput\noutline = Index capitum\nraw = Exemplum\npage = charta\n"},
    {"nb", "figure = Figur\ntable = Tabell\nequation = Ligning\nbibliography = Bibliografi\nheading = Kapittel\noutline = Innhold\nraw = Utskrift\npage = side\n"},
    {"nl", "figure = Figuur\ntable = Tabel\nequation = Vergelijking\nbibliography = Bibliografie\nheading = Hoofdstuk\noutline = Inhoudsopgave\nraw = Listing\npage = pagina\n"},
    {"nn", "figure = Figur\ntable = Tabell\nequation = Likning\nbibliography = Bibliografi\nheading = Kapittel\noutline = Innhald\nraw = Utskrift\npage = side\n"},
    {"pl", "figure = Rysunek\ntable = Tabela\nequation = Równanie\nbibliography = Bibliografia\nheading = Sekcja\noutline = Spis treści\nraw = Program\npage = strona\n"},
    {"pt-PT", "# figure = \n# table = \n# equation = \n# bibliography = \nheading = Secção\noutline = Índice\n# raw = \npage = página\n"},
    {"pt", "figure = Figura\ntable = Tabela\nequation = Equação\nbibliography = Bibliografia\nheading = Seção\noutline = Sumário\nraw = Listagem\npage = página\n"},
    {"ro", "figure = Figura\ntable = Tabelul\nequation = Ecuația\nbibliography = Bibliografie\nheading = Secțiunea\noutline = Cuprins\n# may be wrong\nraw = Listă\npage = pagina\n"},
    {"ru", "figure = Рис.\ntable = Таблица\nequation = Уравнение\nbibliography = Библиография\nheading = Раздел\noutline = Содержание\nraw = Листинг\npage = с.\n"},
    {"sl", "figure = Slika\ntable = Tabela\nequation = Enačba\nbibliography = Literatura\nheading = Poglavje\noutline = Kazalo\nraw = Program\npage = stran\n"},
    {"sq", "figure = Figurë\ntable = Tabel\nequation = Ekuacion\nbibliography = Bibliografi\nheading = Kapitull\noutline = Përmbajtja\nraw = List\npage = faqe\n"},
    {"sr", "figure = Слика\ntable = Табела\nequation = Једначина\nbibliography = Литература\nheading = Поглавље\noutline = Садржај\nraw = Програм\npage = страна\n"},
    {"sv", "figure = Figur\ntable = Tabell\nequation = Ekvation\nbibliography = Bibliografi\nheading = Kapitel\noutline = Innehåll\nraw = Listing\npage = sida\n"},
    {"tl", "figure = Pigura\ntable = Talaan\nequation = Ekwasyon\nbibliography = Bibliograpiya\nheading = Seksyon\noutline = Talaan ng mga Nilalaman\nraw = Listahan\n# page = \n"},
    {"tr", "figure = Şekil\ntable = Tablo\nequation = Denklem\nbibliography = Kaynakça\nheading = Bölüm\noutline = İçindekiler\nraw = Liste\npage = sayfa\n"},
    {"uk", "figure = Рисунок\ntable = Таблиця\nequation = Рівняння\nbibliography = Бібліографія\nheading = Розділ\noutline = Зміст\nraw = Лістинг\npage = c.\n"},
    {"vi", "figure = Hình\ntable = Bảng\nequation = Phương trình\nbibliography = Tài liệu tham khảo\nheading = Phần\noutline = Mục lục\n# may be wrong\nraw = Chương trình\npage = trang\n"},
    {"zh-TW", "figure = 圖\n# table = \nequation = 式\nbibliography = 書目\nheading = 小節\noutline = 目錄\nraw = 程式\n# page = \n"},
    {"zh", "figure = 图\ntable = 表\nequation = 式\nbibliography = 参考文献\nheading = 小节\noutline = 目录\nraw = 代码\n# page = \n"},

};

// Covers the Unicode White_Space set, not just ASCII: a no-break space U+00A0 or an ideographic
// space U+3000 is trimmed too.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    auto d = utf8::decode(s, 0);
    if (!is_white_space(d.ch)) break;
    s.remove_prefix(d.len);
  }
  while (!s.empty()) {
    // Step back to the start of the last character.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    // Bytes of the form 10xxxxxx continue a character, so U+3000 (0xE3 0x80 0x80) at the end is
    // found by stepping back two bytes and removed as three.
    auto d = utf8::decode(s, i);
    if (!is_white_space(d.ch)) break;
    s.remove_suffix(s.size() - i);
  }
  return s;
}

// Parsed tables by tag, such as `pt` or `pt-PT`; entries are added and never removed or changed,
// so references to them can be handed out without the lock.
struct TermCache {
  std::shared_mutex mutex;
  std::map<std::string, TranslationTable, std::less<>> tables;
};
TermCache& term_cache() {
  // Never destroyed, so tables handed out stay valid even while other static objects are torn down
  // at exit.
  static TermCache* cache = new TermCache();
  return *cache;
}

}  // namespace

// Reads one `key = value` pair per line: `page = Seite` has its `=` at 5 and yields `page` and
// `Seite`. The first bad line ends the parse, and the pairs read so far are dropped.
std::expected<TranslationTable, std::string> parse_translation_text(std::string_view text) {
  TranslationTable table;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // `start` moves on before any `continue`, or a comment line would be read forever. After a
    // closing newline it equals the size, so no empty last line is seen.
    start = nl == std::string_view::npos ? text.size() : nl + 1;
    // A language without a word for a term has it as a comment, so the key is absent from the
    // table and the lookup falls through. A blank line is no comment and fails the next test.
    if (trim(line).starts_with('#')) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::unexpected(std::string("malformed translation file: line without \"=\""));
    std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (value.empty()) return std::unexpected(std::string("malformed translation file: empty translation value"));
    // `emplace` does not overwrite, so a second line with the same key shows up as a failed
    // insertion.
    if (!table.emplace(key, value).second)
      return std::unexpected(std::string("malformed translation file: duplicate key"));
  }
  return table;
}

// Gives the table of exactly this tag, with no fallback. `de-AT` has no text of its own and yields
// the empty table, which the caller passes over.
const TranslationTable& parse_translations(const Lang& lang, std::optional<Region> region) {
  // Shared answer for unknown tags; these are not cached, so each such call scans the names again.
  static const TranslationTable empty;
  Str tag = lang_region_tag(lang, region);
  TermCache& cache = term_cache();
  {
    std::shared_lock lock(cache.mutex);
    if (auto it = cache.tables.find(tag.view()); it != cache.tables.end()) return it->second;
  }
  const TranslationFile* file = nullptr;
  for (const TranslationFile& f : kTranslations)
    if (f.name == tag.view()) file = &f;
  if (!file) return empty;
  // Parsed outside the lock. Two threads may both parse the same text; `emplace` keeps the first
  // table, and both return that one.
  auto table = parse_translation_text(file->text);
  if (!table) throw FatalError("built-in translation " + std::string(file->name) + ": " + table.error());
  std::unique_lock lock(cache.mutex);
  // Map nodes stay put, so the reference outlives later insertions.
  return cache.tables.emplace(tag.str(), std::move(*table)).first->second;
}

// For `pt-PT`, `figure` is absent from the regional table and comes from `pt` as `Figura`, while
// `page` is found at once. For `el`, `page` is not in the Greek table and comes from English.
std::string_view localized_term(const Lang& lang, std::optional<Region> region, std::string_view key) {
  // All three tables are fetched before the search starts, so the English text is parsed on the
  // first call even when the first table has the key. Without a region the first two are the same
  // table.
  for (const TranslationTable* t : {&parse_translations(lang, region), &parse_translations(lang, std::nullopt),
                                    &parse_translations(kEnglish, std::nullopt)})
    if (auto it = t->find(key); it != t->end()) return it->second;
  throw FatalError("no localized term for the key " + std::string(key));
}

}  // namespace setmark
