/*
 * Matches an invocation's name exactly against the known commands, reads its arguments strictly
 * and answers it with a result or the first error found. True from dispatch_command means the name
 * was taken here, even when the command failed; false leaves the invocation unanswered for the
 * caller. The menu commands work on one MenuState held by the app, under its mutex. PDF export is
 * the exception to answering at once: its arguments are checked first, then the work is deferred
 * and its outcome becomes the answer.
 */
#include "commands.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <fmt/format.h>

#include "bundle/chapter_bundle.h"
#include "app/command_reply.h"
#include "core/command_args.h"
#include "pdf/book_data.h"
#include "pdf/generate.h"
#include "realize/timing_trace.hpp"
#include "utils/timing.hpp"
#include "plugins/plugins.h"
#include "app/telemetry/crash_event_filter.h"
#include "recovery.h"

namespace proselane {
namespace {

using hostkit::Invocation;
using hostkit::Json;

std::expected<std::shared_ptr<MenuState>, std::string> menu_state(const Invocation& inv) {
  auto state = inv.app().state<MenuState>();
  if (!state) return std::unexpected(fmt::format("state not managed for field `state` on command `{}`", inv.name()));
  return state;
}

// The state is looked up before the argument is read, so an app without menu state reports that
// even if `enabled` is wrong as well.
void run_menu_command(Invocation& inv, std::expected<void, std::string> (*fn)(MenuState&, bool)) {
  auto state = menu_state(inv);
  if (!state) return inv.reject(state.error());
  auto enabled = args_of(inv).boolean("enabled");
  if (!enabled) return inv.reject(enabled.error());
  answer(inv, fn(**state, *enabled));
}

// Takes pointers to members, so one routine serves any group of items. Items change in the order
// given and the first failure ends the loop without undoing earlier ones: if the second refuses,
// the first keeps its new setting.
std::expected<void, std::string> set_items(MenuState& state,
                                           std::initializer_list<hostkit::MenuItemPtr MenuState::*> items,
                                           bool enabled) {
  std::lock_guard lock(state.mutex);
  // Once an exception has escaped from an item, every later call stops here, for all menu commands
  // sharing this state.
  if (state.poisoned) return std::unexpected("poisoned lock: another task failed inside");
  for (auto member : items) {
    auto& item = state.*member;
    if (!item) return std::unexpected("menu item not built");
    try {
      // An error returned by the item is passed on and does not poison the state; only a thrown
      // exception does.
      if (auto r = item->set_enabled(enabled); !r) return r;
    } catch (...) {
      state.poisoned = true;
      throw;
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> set_find_enabled(MenuState& state, bool enabled) {
  return set_items(state, {&MenuState::find, &MenuState::find_and_replace}, enabled);
}

std::expected<void, std::string> set_duplicate_enabled(MenuState& state, bool enabled) {
  return set_items(state, {&MenuState::duplicate_project}, enabled);
}

std::expected<void, std::string> open_keyboard_shortcuts(const std::string& resource_dir) {
  if (resource_dir.empty()) return std::unexpected("unable to determine the resource directory");
  std::filesystem::path path =
      std::filesystem::path(resource_dir) / "resources" / "Proselane Keyboard Shortcuts.pdf";
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  // A missing file can also show as a status without an error code; giving it one brings both
  // cases to the same "(os error N)" message.
  if (!ec && !std::filesystem::exists(st)) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  if (ec) return std::unexpected(fmt::format("{} (os error {})", ec.message(), ec.value()));
  return hostkit::plugins::open_path_with_default_app(path.string());
}

bool dispatch_command(Invocation& inv) {
  const std::string& name = inv.name();
  if (name == "generate_pdf") {
    // The book record is read strictly by its own reader, before outputPath.
    auto args = args_of(inv);
    auto given = args.value("book");
    // The comma form answers the invocation and then returns true, since a rejected command still
    // counts as handled.
    if (!given) return inv.reject(given.error()), true;
    // With the test hooks on, PROSELANE_BOOK_DUMP=FILE keeps the book record as the page sent
    // it, for the in-process benchmark to typeset the same book.
    if (const char* dump = std::getenv("PROSELANE_BOOK_DUMP"); dump && *dump && test_hooks_enabled())
      std::ofstream(dump, std::ios::binary) << (**given).dump();
    auto book = pdf::read_book_argument(**given);
    if (!book) return inv.reject(book.error()), true;
    auto output = args.string("outputPath");
    if (!output) return inv.reject(output.error()), true;
    auto project = args.optional_string("projectPath");
    if (!project) return inv.reject(project.error()), true;
    book->projectPath = std::move(*project);
    // Typesetting a book takes long: it runs on a worker while later commands wait their turn.
    inv.defer([book = std::make_shared<pdf::BookData>(std::move(*book)),
               output = std::move(*output)]() -> Invocation::Outcome {
      // With the test hooks on, PROSELANE_PDF_TIMINGS=FILE keeps the timing trace of the export.
      const char* trace = test_hooks_enabled() ? std::getenv("PROSELANE_PDF_TIMINGS") : nullptr;
      // Clearing first keeps events of an earlier export out of this trace.
      if (trace && *trace) setmark::timing_clear(), setmark::set_timing_enabled(true);
      auto r = pdf::generate_pdf(std::move(*book), output);
      // Written before the result is looked at, so a failed export leaves its trace too.
      if (trace && *trace) {
        setmark::set_timing_enabled(false);
        std::ofstream(trace) << setmark::timing_trace_json(setmark::timing_events());
      }
      if (!r) return {false, r.error()};
      // Warnings (missing fonts, values replaced by defaults) travel with the success.
      if (r->warnings.empty()) return {true, nullptr};
      return {true, Json{{"warnings", r->warnings}}};
    });
    return true;
  }
  if (name == "read_chapter_bundle") {
    auto args = args_of(inv);
    auto project = args.string("projectPath");
    if (!project) return inv.reject(project.error()), true;
    auto chapter = args.string("chapterDirname");
    if (!chapter) return inv.reject(chapter.error()), true;
    auto r = bundle::read_chapter_bundle(*project, *chapter);
    if (r)
      inv.resolve(bundle::chapter_bundle_to_json(*r));
    else
      inv.reject(Json(bundle::chapter_bundle_error_to_json(r.error())));
    return true;
  }
  if (name == "set_find_enabled") return run_menu_command(inv, set_find_enabled), true;
  if (name == "set_duplicate_enabled") return run_menu_command(inv, set_duplicate_enabled), true;
  if (name == "open_keyboard_shortcuts") {
    answer(inv, open_keyboard_shortcuts(inv.app().directory("resource")));
    return true;
  }
  if (name == "set_native_telemetry_enabled") {
    auto enabled = args_of(inv).boolean("enabled");
    if (!enabled) return inv.reject(enabled.error()), true;
    // Relaxed order suffices for a lone flag that publishes no other data.
    telemetry::native_telemetry_enabled.store(*enabled, std::memory_order_relaxed);
    inv.resolve(nullptr);
    return true;
  }
  if (dispatch_recovery_command(inv)) return true;
  // With the hooks off this name falls through to false, like any unknown command.
  if (name == "test_activate_menu_item" && test_hooks_enabled()) {
    auto id = args_of(inv).string("id");
    if (!id) return inv.reject(id.error()), true;
    auto items = inv.app().state<MenuItems>();
    auto it = items ? items->find(*id) : decltype(items->end()){};
    if (!items || it == items->end()) return inv.reject("no menu item " + *id), true;
    // Answer first: the item may end the program.
    inv.resolve(nullptr);
    it->second->activate();
    return true;
  }
  return false;
}

// Unset, empty and exactly "0" mean off; anything else, even "false", means on. The variable is
// read anew at each call.
bool test_hooks_enabled() {
  const char* v = std::getenv("PROSELANE_TEST_HOOKS");
  return v && *v && std::string_view(v) != "0";
}

}  // namespace proselane
