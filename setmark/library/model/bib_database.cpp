/*
 * Builds the merged database behind a process-wide cache. A key is hashed from the sources and the
 * bytes of their data; on a miss the sources are decoded in order and their entries moved into one
 * list with an index by key. A decoding error or a repeated key turns the whole result into a
 * message, which is cached in the same way as a database.
 */
#include "library/model/bib_database.hpp"

#include "library/foundations/aged_cache.hpp"
#include "realize/sink.hpp"
#include "utils/hash.hpp"
#include "utils/timing.hpp"

namespace setmark {

std::expected<std::shared_ptr<const BibDatabase>, std::string> load_bibliography_memoized(
    std::span<const ScriptValue> sources, std::span<const Bytes> data) {
  TimedScope timing("load bibliography");
  using Entry = std::expected<std::shared_ptr<const BibDatabase>, std::string>;
  static auto* cache = new AgedCache<Entry>();
  Hasher128 key;
  key.write_u64(sources.size());
  for (const ScriptValue& s : sources) {
    if (const Str* path = s.get_if<Str>()) {
      // The tags 0 and 1 keep paths and bytes apart. The path belongs in the key because its
      // extension selects the format and error messages quote it.
      key.write_u64(0);
      key.write_str(path->view());
    } else {
      key.write_u64(1);
      key.write_u128(s.is<Bytes>() ? s.as<Bytes>().content_hash() : 0);
    }
  }
  key.write_u64(data.size());
  for (const Bytes& b : data) key.write_u128(b.content_hash());
  return cache->get(key.finish(), [&] {
    Entry result;
    auto db = std::make_shared<BibDatabase>();
    std::vector<std::string> duplicates;
    for (std::size_t i = 0; i < sources.size() && i < data.size(); ++i) {
      std::optional<std::string_view> path;
      if (const Str* p = sources[i].get_if<Str>()) path = p->view();
      auto decoded = decode_bibliography_source(path, data[i].view());
      if (!decoded) {
        result = std::unexpected(decoded.error());
        break;
      }
      for (BibEntry& e : *decoded) {
        if (db->by_key.count(e.key)) {
          duplicates.push_back(e.key);
          continue;
        }
        // The index is the size before the push, and the key is copied before `e` is moved from.
        db->by_key.emplace(e.key, db->entries.size());
        db->entries.push_back(std::move(e));
      }
    }
    // Duplicates are reported only if every source decoded; a decoding error takes precedence.
    if (result.has_value()) {
      if (!duplicates.empty()) {
        std::string m = "duplicate bibliography keys: ";
        for (std::size_t i = 0; i < duplicates.size(); ++i) m += (i ? ", " : "") + duplicates[i];
        result = std::unexpected(m);
      } else {
        Hasher128 h;
        h.write_u64(data.size());
        for (const Bytes& b : data) h.write_u128(b.content_hash());
        db->hash = h.finish();
        result = std::shared_ptr<const BibDatabase>(std::move(db));
      }
    }
    return result;
  });
}

}  // namespace setmark
