#include "recovery.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "app/command_reply.h"
#include "core/command_args.h"
#include "files/atomic_write.h"

namespace proselane {
namespace {

using hostkit::Invocation;
using hostkit::Json;

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

template <typename T>
std::shared_ptr<T> shared_state(hostkit::App& app, auto make) {
  static std::mutex guard;
  std::lock_guard lock(guard);
  auto state = app.state<T>();
  if (!state) {
    state = make();
    app.manage(state);
  }
  return state;
}

std::shared_ptr<EditJournal> journal_of(hostkit::App& app) {
  return shared_state<EditJournal>(app, [&app] {
    std::string data = app.directory("appData");
    return std::make_shared<EditJournal>(data.empty() ? "" : data + "/edit-journal");
  });
}

std::shared_ptr<PageSession> session_of(hostkit::App& app) {
  return shared_state<PageSession>(app, [] { return std::make_shared<PageSession>(); });
}

}  // namespace

std::string EditJournal::file_of(const std::string& project) const {
  return folder_.empty() ? "" : fmt::format("{}/{:016x}.json", folder_, fnv1a(project));
}

std::map<std::string, JournalEntry>& EditJournal::entries(const std::string& project) {
  auto found = projects_.find(project);
  if (found != projects_.end()) return found->second;
  auto& out = projects_[project];
  const std::string file = file_of(project);
  if (file.empty()) return out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json doc = Json::parse(text, nullptr, false);
  // A journal of another path that shares the file name is not this project's.
  if (!doc.is_object() || doc.value("project", Json()) != Json(project) || !doc.contains("scenes") ||
      !doc["scenes"].is_object())
    return out;
  for (auto& [id, entry] : doc["scenes"].items()) {
    if (!entry.is_object() || !entry.contains("html") || !entry["html"].is_string()) continue;
    out[id] = JournalEntry{entry["html"].get<std::string>(), entry.value("seq", std::int64_t{0})};
  }
  return out;
}

std::optional<std::string> EditJournal::store(const std::string& project) {
  const std::string file = file_of(project);
  if (file.empty()) return std::nullopt;
  auto& list = projects_[project];
  if (list.empty()) {
    if (std::remove(file.c_str()) != 0 && errno != ENOENT) return fmt::format("could not remove {}", file);
    return std::nullopt;
  }
  Json scenes = Json::object();
  for (const auto& [id, entry] : list) scenes[id] = Json{{"html", entry.html}, {"seq", entry.seq}};
  Json doc{{"project", project}, {"scenes", scenes}};
  auto written = files::write_file_atomic(file, doc.dump(), files::FileMode::masked(0600), files::Folders::Make);
  if (!written) return fmt::format("could not write the edit journal {} (os error {})", written.error().path, written.error().code);
  return std::nullopt;
}

std::optional<std::string> EditJournal::write(const std::string& project, const std::string& scene, std::string html,
                                              std::int64_t seq) {
  std::lock_guard lock(mutex_);
  auto& list = entries(project);
  auto& entry = list[scene];
  // A write that arrives late never replaces a newer one.
  if (seq < entry.seq) return std::nullopt;
  entry = JournalEntry{std::move(html), seq};
  return store(project);
}

std::map<std::string, JournalEntry> EditJournal::read(const std::string& project) {
  std::lock_guard lock(mutex_);
  return entries(project);
}

std::optional<std::string> EditJournal::clear(const std::string& project, std::int64_t up_to) {
  std::lock_guard lock(mutex_);
  auto& list = entries(project);
  const auto before = list.size();
  std::erase_if(list, [up_to](const auto& item) { return item.second.seq <= up_to; });
  if (list.size() == before && !list.empty()) return std::nullopt;
  return store(project);
}

bool dispatch_recovery_command(Invocation& inv) {
  const std::string& name = inv.name();
  if (name == "session_open_project") {
    auto path = args_of(inv).optional_string("path");
    if (!path) return inv.reject(path.error()), true;
    auto session = session_of(inv.app());
    std::lock_guard lock(session->mutex);
    session->open_project = path->value_or("");
    inv.resolve(nullptr);
    return true;
  }
  if (name == "session_reopen") {
    auto session = session_of(inv.app());
    std::lock_guard lock(session->mutex);
    inv.resolve(session->open_project.empty() ? Json(nullptr) : Json(session->open_project));
    return true;
  }
  if (name == "journal_write") {
    auto args = args_of(inv);
    auto project = args.string("project");
    if (!project) return inv.reject(project.error()), true;
    auto scene = args.string("scene");
    if (!scene) return inv.reject(scene.error()), true;
    auto html = args.value("html");
    if (!html) return inv.reject(html.error()), true;
    if (!(*html)->is_string()) return inv.reject(args.wrong_type("html", **html, "a string")), true;
    auto seq = args_of(inv).integer("seq");
    if (!seq) return inv.reject(seq.error()), true;
    // The journal of a long scene is megabytes: it is copied out of the arguments and written
    // off the main loop, which hands the page its keys, while later commands wait their turn.
    // The arguments live as long as the invocation that runs this work.
    inv.defer([journal = journal_of(inv.app()), project = std::move(*project), scene = std::move(*scene),
               html = *html, seq = *seq]() mutable {
      return outcome_of(journal->write(project, scene, html->get<std::string>(), seq));
    });
    return true;
  }
  if (name == "journal_read") {
    auto project = args_of(inv).string("project");
    if (!project) return inv.reject(project.error()), true;
    Json scenes = Json::object();
    for (const auto& [id, entry] : journal_of(inv.app())->read(*project))
      scenes[id] = Json{{"html", entry.html}, {"seq", entry.seq}};
    inv.resolve(Json{{"scenes", scenes}});
    return true;
  }
  if (name == "journal_clear") {
    auto project = args_of(inv).string("project");
    if (!project) return inv.reject(project.error()), true;
    auto up_to = args_of(inv).integer("upTo");
    if (!up_to) return inv.reject(up_to.error()), true;
    inv.defer([journal = journal_of(inv.app()), project = std::move(*project), up_to = *up_to] {
      return outcome_of(journal->clear(project, up_to));
    });
    return true;
  }
  return false;
}

}  // namespace proselane
