#include "updater/updater_plugin.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "core/command_args.h"
#include "shell/update/updater.h"

namespace hostkit {
namespace {

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(update::UpdaterConfig config) : config_(std::move(config)) {}
  std::string name() const override { return "updater"; }

  void handle(PluginCall call) override {
    if (call.command == "check") return check(std::move(call));
    if (call.command == "download_and_install" || call.command == "download") return install(std::move(call));
    if (call.command == "install") {
      call.reply->reject("install follows download_and_install on this platform");
      return;
    }
    call.reply->reject("updater." + call.command + " is not supported on this platform");
  }

 private:
  void check(PluginCall call) {
    auto reply = call.reply;
    run_async([this, reply] {
      auto r = update::check_for_update(config_);
      if (!r) return reply->reject(r.error());
      if (!*r) return reply->resolve(nullptr);
      long long rid;
      {
        std::lock_guard lock(mu_);
        rid = next_rid_++;
        offered_[rid] = **r;
      }
      const auto& rel = **r;
      reply->resolve(Json{{"rid", rid},
                          {"currentVersion", config_.current_version},
                          {"version", rel.version},
                          {"date", rel.pub_date ? Json(*rel.pub_date) : Json(nullptr)},
                          {"body", rel.notes}});
    });
  }

  void install(PluginCall call) {
    CommandArgs args(call.args, call.command);
    auto given = args.integer("rid");
    if (!given) {
      call.reply->reject(args.error("rid", "expected an update handle"));
      return;
    }
    long long rid = *given;
    std::optional<update::UpdateRelease> release;
    {
      std::lock_guard lock(mu_);
      if (auto it = offered_.find(rid); it != offered_.end()) release = it->second;
    }
    if (!release) {
      call.reply->reject("the update handle is no longer valid");
      return;
    }
    // The page's channel for progress messages; none when absent.
    auto on_event = args.optional_integer("onEvent");
    if (!on_event) {
      call.reply->reject(on_event.error());
      return;
    }
    long long channel = on_event->value_or(0);
    std::string label = call.origin.window_label;
    App* app = &call.app;
    auto reply = call.reply;
    run_async([this, release = *release, channel, label, app, reply] {
      auto send = [channel, label, app](Json message) {
        if (channel) run_on_main([=] { app->send_to_channel(label, channel, message); });
      };
      auto on_event = [&](const update::DownloadEvent& ev) {
        if (auto* s = std::get_if<update::DownloadStarted>(&ev)) {
          Json data = Json::object();
          if (s->content_length) data["contentLength"] = *s->content_length;
          send(Json{{"event", "Started"}, {"data", data}});
        } else if (auto* p = std::get_if<update::DownloadProgress>(&ev)) {
          send(Json{{"event", "Progress"}, {"data", {{"chunkLength", p->chunk_length}}}});
        } else {
          send(Json{{"event", "Finished"}});
        }
      };
      std::error_code ec;
      auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
      if (ec) return reply->reject("install: cannot find the running program: " + ec.message());
      auto r = update::download_and_install(config_, release, on_event, exe);
      if (!r) return reply->reject(r.error());
      reply->resolve(nullptr);
    });
  }

  update::UpdaterConfig config_;
  std::mutex mu_;
  long long next_rid_ = 1;
  std::map<long long, update::UpdateRelease> offered_;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin(std::string endpoint, std::string public_key,
                                            std::string current_version) {
  update::UpdaterConfig config;
  config.endpoint = std::move(endpoint);
  config.public_key = std::move(public_key);
  config.current_version = std::move(current_version);
  return std::make_unique<UpdaterPlugin>(std::move(config));
}

}  // namespace hostkit
