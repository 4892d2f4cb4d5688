// "store": JSON key-value store files in the application-data folder. Every
// store operation runs on one serial queue on the worker pool, so the page's
// calls take effect in the order it made them. Keys keep insertion order; a
// save replaces the file atomically.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <fmt/format.h>

#include "files/atomic_write.h"
#include "plugins.h"
#include "support.h"

namespace hostkit::plugins {
namespace {

using Ordered = nlohmann::ordered_json;

struct Store {
  std::int64_t rid = 0;
  std::string name;
  std::string folder;
  Ordered data = Ordered::object();
  bool auto_save = false;
  // The file on disk could not be parsed: keep it until the page changes something.
  bool keep_file = false;
  std::string file() const { return folder + "/" + name; }
};

struct State {
  std::shared_ptr<Strand> strand = std::make_shared<Strand>();
  std::map<std::string, std::shared_ptr<Store>> by_name;
  std::map<std::int64_t, std::shared_ptr<Store>> by_rid;
  std::int64_t next_rid = 1;
};

constexpr auto kReplace = Json::error_handler_t::replace;
Json to_page(const Ordered& v) { return Json::parse(v.dump(-1, ' ', false, kReplace)); }
Ordered from_page(const Json& v) { return Ordered::parse(v.dump(-1, ' ', false, kReplace)); }

Result<std::string> store_name(const PluginCall& call) {
  auto path = string_arg(call, "path");
  if (!path) return path;
  const std::string& p = *path;
  if (p.empty() || p == "." || p == ".." || p.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    return std::unexpected(fmt::format(
        "invalid store path: \"{}\" (a store is a plain file name in the application data folder)", p));
  return p;
}

struct LoadError {
  std::string text;
  bool damaged = false;
};

// Reads a store file; a missing or empty file is an empty store.
std::expected<Ordered, LoadError> read_store_file(const std::string& file, const std::string& name) {
  std::string text;
  {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return Ordered::object();
      return std::unexpected(LoadError{fmt::format("failed to load store {}: failed to open file at path: {} with error: {}",
                                                   name, file, os_error_text(errno))});
    }
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        ::close(fd);
        return std::unexpected(LoadError{fmt::format("failed to load store {}: failed to read file at path: {} with error: {}",
                                                     name, file, os_error_text(err))});
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Ordered::object();
  Ordered data;
  try {
    data = Ordered::parse(text);
  } catch (const Ordered::parse_error& e) {
    return std::unexpected(LoadError{
        fmt::format("failed to load store {}: the file {} is not valid JSON ({}); it is left unchanged", name, file, e.what()),
        true});
  }
  if (!data.is_object())
    return std::unexpected(LoadError{
        fmt::format("failed to load store {}: the file {} does not hold a JSON object; it is left unchanged", name, file),
        true});
  return data;
}

Result<void> write_atomically(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string file = folder + "/" + name;
  // Store files may hold tokens: readable by the user alone.
  auto written = proselane::files::write_file_atomic(file, text, proselane::files::FileMode::masked(0600),
                                                    proselane::files::Folders::Make);
  if (written) return {};
  const auto& f = written.error();
  switch (f.step) {
    case proselane::files::WriteStep::MakeFolders:
      return std::unexpected(
          fmt::format("failed to create directory at path: {} with error: {}", f.path, os_error_text(f.code)));
    case proselane::files::WriteStep::Create:
      return std::unexpected(fmt::format("failed to save store {}: {}", name, os_error_text(f.code)));
    default:
      return std::unexpected(
          fmt::format("failed to save store {} at path: {} with error: {}", name, file, os_error_text(f.code)));
  }
}

Result<Json> save(Store& s) {
  if (s.keep_file) return Json(nullptr);
  auto written = write_atomically(s.folder, s.name, s.data.dump(2, ' ', false, kReplace) + "\n");
  if (!written) return std::unexpected(written.error());
  return Json(nullptr);
}

Result<Json> changed(Store& s, Json answer) {
  s.keep_file = false;
  if (s.auto_save) {
    auto saved = save(s);
    if (!saved) return saved;
  }
  return answer;
}

Result<Json> cmd_load(State& st, const PluginCall& call, const std::string& folder) {
  auto name = store_name(call);
  if (!name) return std::unexpected(name.error());
  // A boolean, or the page's save delay in milliseconds (more than 0 saves).
  bool auto_save = false;
  auto args = args_of(call);
  if (args.has("autoSave")) {
    const Json& a = **args.value("autoSave");
    if (a.is_boolean()) auto_save = a.get<bool>();
    else if (a.is_number()) auto_save = a.get<double>() > 0;
    else if (!a.is_null()) return std::unexpected(args.wrong_type("autoSave", a, "a boolean or a number"));
  }
  if (auto it = st.by_name.find(*name); it != st.by_name.end()) {
    if (auto_save) it->second->auto_save = true;
    return Json(it->second->rid);
  }
  auto store = std::make_shared<Store>();
  store->name = *name;
  store->folder = folder;
  store->auto_save = auto_save;
  auto data = read_store_file(store->file(), *name);
  if (!data && !data.error().damaged) return std::unexpected(data.error().text);
  store->rid = st.next_rid++;
  st.by_name[*name] = store;
  st.by_rid[store->rid] = store;
  if (!data) {
    // Later loads get this empty store; the damaged file stays until a change.
    store->keep_file = true;
    return std::unexpected(data.error().text);
  }
  store->data = std::move(*data);
  return Json(store->rid);
}

Result<Json> cmd_on_store(State& st, const PluginCall& call) {
  auto rid = int_arg(call, "rid", std::nullopt);
  if (!rid) return std::unexpected(rid.error());
  auto it = st.by_rid.find(*rid);
  if (it == st.by_rid.end()) return std::unexpected(fmt::format("store resource id {} not found", *rid));
  Store& s = *it->second;
  const std::string& c = call.command;
  auto key = [&] { return string_arg(call, "key"); };

  if (c == "get") {
    auto k = key();
    if (!k) return std::unexpected(k.error());
    auto found = s.data.find(*k);
    if (found == s.data.end()) return Json::array({nullptr, false});
    return Json::array({to_page(*found), true});
  }
  if (c == "set") {
    auto k = key();
    if (!k) return std::unexpected(k.error());
    auto value = value_arg(call, "value");
    if (!value) return std::unexpected(value.error());
    s.data[*k] = from_page(*value);
    return changed(s, nullptr);
  }
  if (c == "has") {
    auto k = key();
    if (!k) return std::unexpected(k.error());
    return Json(s.data.contains(*k));
  }
  if (c == "delete") {
    auto k = key();
    if (!k) return std::unexpected(k.error());
    bool removed = s.data.erase(*k) > 0;
    if (!removed) return Json(false);
    return changed(s, true);
  }
  if (c == "clear" || c == "reset") {
    s.data = Ordered::object();
    return changed(s, nullptr);
  }
  if (c == "keys" || c == "values" || c == "entries") {
    Json out = Json::array();
    for (const auto& [k, v] : s.data.items()) {
      if (c == "keys") out.push_back(k);
      else if (c == "values") out.push_back(to_page(v));
      else out.push_back(Json::array({k, to_page(v)}));
    }
    return out;
  }
  if (c == "length") return Json(s.data.size());
  if (c == "reload") {
    auto data = read_store_file(s.file(), s.name);
    if (!data) {
      if (data.error().damaged) s.keep_file = true;
      return std::unexpected(data.error().text);
    }
    s.data = std::move(*data);
    s.keep_file = false;
    return Json(nullptr);
  }
  if (c == "save") return save(s);
  return std::unexpected(fmt::format("Command plugin:store|{} not found", c));
}

Result<Json> run_store_command(State& st, const PluginCall& call, const std::string& folder) {
  const std::string& c = call.command;
  if (c == "load") return cmd_load(st, call, folder);
  if (c == "get_store") {
    auto name = store_name(call);
    if (!name) return std::unexpected(name.error());
    auto it = st.by_name.find(*name);
    return it == st.by_name.end() ? Json(nullptr) : Json(it->second->rid);
  }
  static const char* const kStoreCommands[] = {"get",  "set",    "has",     "delete", "clear",  "reset", "keys",
                                               "values", "entries", "length", "reload", "save"};
  for (const char* k : kStoreCommands)
    if (c == k) return cmd_on_store(st, call);
  return std::unexpected(fmt::format("Command plugin:store|{} not found", c));
}

class StorePlugin final : public Plugin {
 public:
  std::string name() const override { return "store"; }

  void handle(PluginCall call) override {
    std::string folder = call.app.directory("appData");
    if (folder.empty()) return call.reply->reject("failed to resolve the application data folder");
    state_->strand->post([state = state_, call = std::move(call), folder = std::move(folder)] {
      reply_with(call.reply, "plugin:store|" + call.command, [&] { return run_store_command(*state, call, folder); });
    });
  }

  void flush() { state_->strand->wait_idle(); }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

std::unique_ptr<Plugin> make_store_plugin() { return std::make_unique<StorePlugin>(); }

void flush_stores(App& app) {
  if (auto* store = dynamic_cast<StorePlugin*>(app.plugin("store"))) store->flush();
}

}  // namespace hostkit::plugins
