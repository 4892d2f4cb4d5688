// The program's entry: crash reporting, the plug-ins, the handlers, the application context
// built on its own thread, then the shell's event loop for the rest of the process's life.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/telemetry/crash_reporting.h"
#include "builder.h"
#include "commands.h"
#include "instance/deep_link.h"
#include "instance/single_instance.h"
#include "pdf/engine_environment.h"
#include "plugins/plugins.h"
#include "proselane/app_context.h"
#include "proselane/embedded_assets.h"
#include "runtime_settings.h"
#include "setup.h"
#include "updater/updater_plugin.h"
#include "shell_glue.h"

namespace proselane {
namespace {

constexpr const char* kContextThreadName = "generated hostkit context creation";
constexpr size_t kContextThreadStack = 8u * 1024 * 1024;
constexpr const char* kRelease = "0.3.15";

[[noreturn]] void fatal_stop(const std::string& message, int code) {
  std::fprintf(stderr, "%s\n", message.c_str());
  telemetry::capture_fatal_stop(message);
  std::exit(code);
}

struct ContextJob {
  const AssetTable* assets = nullptr;
  AppContext context;
  bool failed = false;
};

void* build_context(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  // Linux keeps 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), std::string(kContextThreadName).substr(0, 15).c_str());
  try {
    job->context = build_app_context(*job->assets);
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

// The application context, built on a thread with an 8 MiB stack that is joined at once.
AppContext make_context(const AssetTable& assets) {
  ContextJob job{&assets, {}, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int err = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) fatal_stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err), 101);
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::fputs("the generated Hostkit `Context` panicked during creation\n", stderr);
    std::exit(101);
  }
  return std::move(job.context);
}

// "scheme://host[:port]" of a URL, without any user part; nothing for an empty or odd text.
std::optional<std::string> url_origin(const std::string& url) {
  auto scheme_end = url.find("://");
  if (url.empty() || scheme_end == std::string::npos) return std::nullopt;
  std::string rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (rest.empty()) return std::nullopt;
  return url.substr(0, scheme_end + 3) + rest;
}

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

int run(int argc, char** argv) {
  telemetry::init_crash_reporting(kRelease);

  hostkit::Builder builder;
  const AppConfig config = app_config();
  const RuntimeSettings settings = runtime_settings(config);
  builder.plugin(std::make_unique<hostkit::SingleInstancePlugin>(on_second_instance));
  std::vector<std::string> schemes;
  for (auto& s : config.plugins["deep-link"]["desktop"]["schemes"]) schemes.push_back(s.get<std::string>());
  builder.plugin(std::make_unique<hostkit::DeepLinkPlugin>(schemes));
  builder.plugin(hostkit::plugins::make_fs_plugin());
  builder.plugin(hostkit::plugins::make_dialog_plugin());
  builder.plugin(hostkit::plugins::make_store_plugin());
  builder.plugin(hostkit::plugins::make_opener_plugin());
  builder.plugin(hostkit::make_updater_plugin(settings.update_endpoint, settings.update_pubkey, config.version));
  builder.plugin(hostkit::plugins::make_process_plugin());
  builder.plugin(hostkit::plugins::make_os_plugin());
  // Not among the shell's usual plug-ins: the operating system's credential store, and paths.
  builder.plugin(hostkit::plugins::make_credentials_plugin());
  builder.plugin(hostkit::plugins::make_path_plugin());
  builder.invoke_handler(dispatch_command);
  builder.setup(setup_app);

  AppContext context = make_context(embedded_assets());
  // Addresses set for this run, and the page's crash-report host, must be reachable from the page.
  for (const std::string& url : {settings.service_base_url, settings.web_crash_dsn, settings.model_hub_url})
    if (auto origin = url_origin(url)) context.config.connect_hosts.push_back(*origin);
  for (const auto& [id, url] : settings.ai_provider_hosts)
    if (auto origin = url_origin(url)) context.config.connect_hosts.push_back(*origin);
  builder.identity(context.config.identifier, context.config.product_name, context.config.version);
  builder.window(main_window_config(context.config.main_window));
  builder.pages(page_source(context));
  auto app_slot = std::make_shared<hostkit::App*>(nullptr);
  builder.permissions(permission_check(context, app_slot));
  builder.init_script(page_settings_script(settings));
  builder.automation(has_flag(argc, argv, "--automation"));

  auto runner = builder.build(argc, argv);
  if (!runner) fatal_stop("error while building hostkit application: " + runner.error(), 101);
  *app_slot = &(*runner)->app();
  int code = (*runner)->run();
  hostkit::plugins::flush_stores((*runner)->app());
  pdf::finish_book_font_warm_up();
  return code;
}

}  // namespace
}  // namespace proselane

int main(int argc, char** argv) { return proselane::run(argc, argv); }
