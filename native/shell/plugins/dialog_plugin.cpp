// "dialog": open and save dialogs (GtkFileChooserNative) and message boxes
// (GtkMessageDialog), modal to the main window, shown on the main thread.
// With PROSELANE_TEST_DIALOGS=FILE every dialog takes the next unused line of
// FILE as its answer instead of showing. What the user chooses in an open or
// save dialog becomes reachable by the file-system plug-in (a folder with
// everything below it, a file by itself).
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "hostkit/acl/granted_paths.h"
#include "plugins.h"
#include "support.h"
#include "text/utf8_text.h"

namespace hostkit::plugins {
namespace {

// The next unused line of the answer file; nullopt when the hook is off. The
// file is re-read each time, so a test may append answers while we run.
std::optional<std::string> next_test_answer() {
  const char* file = std::getenv("PROSELANE_TEST_DIALOGS");
  // An unset variable and an empty one both turn the hook off.
  if (!file || !*file) return std::nullopt;
  static std::mutex mu;
  // Lines taken so far, counted per file name, so pointing the variable at another file starts at
  // that file's first line.
  static std::map<std::string, std::size_t> used;
  std::lock_guard lock(mu);
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::size_t index = 0;
  std::size_t& next = used[file];
  while (std::getline(in, line)) {
    // With two lines used, indexes 0 and 1 are passed over, index 2 is the answer and the count
    // becomes 3.
    if (index++ < next) continue;
    ++next;
    // getline strips only the line feed, so a file with CRLF line ends leaves this behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return proselane::text::utf8_lossy(line);
  }
  // Out of lines, or no readable file: the dialog counts as cancelled, so a test run never waits
  // on a real one.
  return std::string("cancel");
}

// Gives an answer line the shape a real dialog's result has. With multiple, "/a|/b" becomes
// ["/a","/b"], "/a" becomes ["/a"] and "||" becomes null; without it the bar is an ordinary
// character and "/a|/b" is one path.
Json file_answer(const std::string& line, bool multiple) {
  if (line.empty() || line == "cancel") return nullptr;
  if (!multiple) return line;
  Json paths = Json::array();
  std::string_view rest = line;
  for (;;) {
    auto bar = rest.find('|');
    // For the last piece bar is npos and substr takes all that is left, so the loop may end only
    // after the piece is added.
    auto piece = rest.substr(0, bar);
    if (!piece.empty()) paths.push_back(std::string(piece));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  if (paths.empty()) return nullptr;
  return paths;
}

// The program's main window: the active top-level window, else the first
// visible one; none when no window is shown.
GtkWindow* parent_window() {
  GList* list = gtk_window_list_toplevels();
  GtkWindow* best = nullptr;
  for (GList* l = list; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    // Pop-ups, hidden windows and dialogs don't count, so a dialog opened while another is up
    // still gets a main window as its parent.
    if (gtk_window_get_window_type(w) != GTK_WINDOW_TOPLEVEL || GTK_IS_DIALOG(w) ||
        !gtk_widget_get_visible(GTK_WIDGET(w)))
      continue;
    // An active window wins even when a visible one was found earlier in the list.
    if (gtk_window_is_active(w)) {
      best = w;
      break;
    }
    if (!best) best = w;
  }
  // Only the list is ours to free; the windows in it are borrowed.
  g_list_free(list);
  return best;
}

// "pdf" -> "*.[pP][dD][fF]", so filters ignore letter case.
std::string extension_pattern(const std::string& ext) {
  // Both mean any file, including files without an extension, which "*." plus something would
  // miss.
  if (ext == "*" || ext.empty()) return "*";
  std::string p = "*.";
  // Glob characters are bracketed to stand for themselves: "c?" gives "*.[cC][?]". The ASCII
  // functions ignore the locale, so the bytes of a UTF-8 letter pass through unchanged, without
  // case folding.
  for (unsigned char c : ext) {
    if (g_ascii_isalpha(c)) p += fmt::format("[{}{}]", char(g_ascii_tolower(c)), char(g_ascii_toupper(c)));
    else if (c == '[' || c == ']' || c == '*' || c == '?') p += fmt::format("[{}]", char(c));
    else p += char(c);
  }
  return p;
}

// The page's arguments, checked and held apart from the call, so they can travel to the main
// thread. An empty title leaves the choice to GTK; a filter is a name with its extensions, written
// without the dot.
struct FileOptions {
  std::string title;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> default_path;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

// Stops at the first bad argument and returns its error, before any dialog exists. Missing
// arguments take the defaults.
Result<FileOptions> file_options(const PluginCall& call) {
  FileOptions o;
  auto title = optional_string_arg(call, "title");
  if (!title) return std::unexpected(title.error());
  o.title = title->value_or("");
  auto directory = bool_arg(call, "directory", false);
  if (!directory) return std::unexpected(directory.error());
  o.directory = *directory;
  auto multiple = bool_arg(call, "multiple", false);
  if (!multiple) return std::unexpected(multiple.error());
  o.multiple = *multiple;
  auto default_path = optional_string_arg(call, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  o.default_path = *default_path;
  // A null "filters" counts as absent. Otherwise one malformed entry refuses the whole call,
  // instead of showing a dialog with a filter missing.
  if (call.args.is_object() && call.args.contains("filters") && !call.args["filters"].is_null()) {
    const Json& fs = call.args["filters"];
    auto bad = [&] { return std::unexpected(arg_error(call, "filters", "expected a sequence of {name, extensions}")); };
    if (!fs.is_array()) return bad();
    for (const auto& f : fs) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
          !f["extensions"].is_array())
        return bad();
      std::vector<std::string> exts;
      for (const auto& e : f["extensions"]) {
        if (!e.is_string()) return bad();
        exts.push_back(e.get<std::string>());
      }
      o.filters.emplace_back(f["name"].get<std::string>(), std::move(exts));
    }
  }
  return o;
}

// What one open dialog needs for its answer; made when the signal is connected and freed by the
// response handler.
struct FileDialog {
  ReplyPtr reply;
  bool multiple = false;
};

// Takes ownership of the context and drops the dialog, so it must run once per dialog. A native
// dialog hides itself when it responds.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<FileDialog> ctx(static_cast<FileDialog*>(data));
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Cancelling or closing the dialog is a normal outcome: the page gets null, not an error.
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The list and each name in it are ours to free. The names are raw file-system bytes, while
    // JSON text has to be UTF-8, hence the conversion.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    Json paths = Json::array();
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(proselane::text::utf8_lossy(static_cast<const char*>(f->data)));
      g_free(f->data);
    }
    g_slist_free(files);
    // With multiple the page gets an array even for a single file; without it, the bare path.
    if (!paths.empty()) answer = ctx->multiple ? paths : paths[0];
  }
  ctx->reply->resolve(std::move(answer));
  // Gives back the reference from gtk_file_chooser_native_new; the parent window doesn't own a
  // native dialog, so it would leak otherwise.
  g_object_unref(dialog);
}

// Must run on the main thread, like all GTK work. It returns as soon as the dialog is up, and the
// answer follows through on_file_response.
void show_file_dialog(FileOptions o, bool save, ReplyPtr reply) {
  if (!gdk_display_get_default()) {
    reply->reject("no display to show a dialog on");
    return;
  }
  // Saving takes precedence: "save" with directory set still opens a save dialog.
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(o.title.empty() ? nullptr : o.title.c_str(), parent_window(), action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Remote locations may have no local file name, and a path is what the answer consists of.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!save) gtk_file_chooser_set_select_multiple(chooser, o.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // An existing folder is simply opened. For "/home/a/new.txt", not there yet, the dialog starts
  // in /home/a and a save suggests "new.txt"; a bare "new.txt" sets only the name.
  if (o.default_path && !o.default_path->empty()) {
    const std::string& p = *o.default_path;
    if (g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      GCharPtr dir(g_path_get_dirname(p.c_str()));
      GCharPtr base(g_path_get_basename(p.c_str()));
      // The dirname of a bare name is ".", which is a folder, so without the slash test the dialog
      // would jump to the process's working directory.
      if (p.find('/') != std::string::npos && g_file_test(dir.get(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, dir.get());
      // A save may propose a file that doesn't exist yet; an open can only preselect one that
      // does.
      if (save) gtk_file_chooser_set_current_name(chooser, base.get());
      else if (g_file_test(p.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, p.c_str());
    }
  }
  if (!o.directory) {
    for (const auto& [name, exts] : o.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser takes it
      gtk_file_filter_set_name(filter, name.c_str());
      for (const auto& e : exts) gtk_file_filter_add_pattern(filter, extension_pattern(e).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }
  // A save is never multiple, whatever the page asked for, so its answer is a single path.
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response),
                   (new FileDialog{std::move(reply), !save && o.multiple}));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

struct MessageOptions {
  std::string title;
  std::string message;
  GtkMessageType type = GTK_MESSAGE_INFO;
  std::string ok_label;
  std::optional<std::string> cancel_label;  // none for a plain message
};

Result<MessageOptions> message_options(const PluginCall& call) {
  MessageOptions o;
  auto title = optional_string_arg(call, "title");
  if (!title) return std::unexpected(title.error());
  o.title = title->value_or("");
  auto message = string_arg(call, "message");
  if (!message) return std::unexpected(message.error());
  o.message = *message;
  auto kind = optional_string_arg(call, "kind");
  if (!kind) return std::unexpected(kind.error());
  // An absent kind compares unequal to both strings, so it stays at the info type, as does an
  // unknown one.
  if (*kind == "warning") o.type = GTK_MESSAGE_WARNING;
  else if (*kind == "error") o.type = GTK_MESSAGE_ERROR;
  auto ok = optional_string_arg(call, "okLabel");
  if (!ok) return std::unexpected(ok.error());
  auto cancel = optional_string_arg(call, "cancelLabel");
  if (!cancel) return std::unexpected(cancel.error());
  // The two questions get a cancel label even when the page sends none, and its presence is what
  // marks a question from here on. A plain message checks the type of "cancelLabel" but doesn't
  // use it.
  if (call.command == "ask") {
    o.ok_label = ok->value_or("Yes");
    o.cancel_label = cancel->value_or("No");
  } else if (call.command == "confirm") {
    o.ok_label = ok->value_or("Ok");
    o.cancel_label = cancel->value_or("Cancel");
  } else {
    o.ok_label = ok->value_or("Ok");
  }
  return o;
}

struct MessageBox {
  ReplyPtr reply;
  bool question = false;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<MessageBox> ctx(static_cast<MessageBox*>(data));
  // Only the OK button means yes. Escape or closing the window arrives as another response and
  // gives false, while a plain message gives null however it is closed.
  if (ctx->question) ctx->reply->resolve(response == GTK_RESPONSE_OK);
  else ctx->reply->resolve(nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_message_box(MessageOptions o, ReplyPtr reply) {
  if (!gdk_display_get_default()) {
    reply->reject("no display to show a dialog on");
    return;
  }
  // The text goes in as an argument to "%s", since a message such as "100% done" would otherwise
  // be read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent_window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             o.type, GTK_BUTTONS_NONE, "%s", o.message.c_str());
  if (!o.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), o.title.c_str());
  // Buttons appear in the order they are added, so cancel comes before OK.
  if (o.cancel_label) gtk_dialog_add_button(GTK_DIALOG(dialog), o.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), o.ok_label.c_str(), GTK_RESPONSE_OK);
  // Enter then answers OK.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response),
                   (new MessageBox{std::move(reply), o.cancel_label.has_value()}));
  gtk_widget_show(dialog);
}

// Grants the chosen paths before the page hears of them.
class GrantingReply final : public Reply {
 public:
  // Wraps the call's own reply. grants may be null when the program registered none, and answers
  // then pass through unchanged; folders decides for the whole answer whether paths are granted as
  // folders or as files.
  GrantingReply(ReplyPtr inner, std::shared_ptr<acl::GrantedPaths> grants, bool folders)
      : inner_(std::move(inner)), grants_(std::move(grants)), folders_(folders) {}
  void resolve(Json value) override {
    if (grants_) {
      auto grant = [&](const Json& path) {
        // A cancelled dialog answers null, which ends here and grants nothing.
        if (!path.is_string()) return;
        const auto& p = path.get_ref<const std::string&>();
        if (folders_) (void)grants_->grant_folder(p);  // unremembered, it still holds for this run
        else grants_->grant_file(p);
      };
      if (value.is_array())
        for (const auto& p : value) grant(p);
      else
        grant(value);
    }
    inner_->resolve(std::move(value));
  }
  void reject(Json error) override { inner_->reject(std::move(error)); }

 private:
  ReplyPtr inner_;
  std::shared_ptr<acl::GrantedPaths> grants_;
  bool folders_;
};

class DialogPlugin final : public Plugin {
 public:
  std::string name() const override { return "dialog"; }

  // Arguments are checked before the test hook is asked, so a bad call uses up no answer line.
  // Prepared answers for open and save go through GrantingReply like real ones, so tests see the
  // same grants.
  void handle(PluginCall call) override {
    const std::string& c = call.command;
    if (c == "open" || c == "save") {
      auto options = file_options(call);
      if (!options) return call.reply->reject(options.error());
      // Only an open dialog for folders grants whole folders; a save grants the one file, even
      // with directory set.
      auto reply = std::make_shared<GrantingReply>(call.reply, call.app.state<acl::GrantedPaths>(),
                                                   c == "open" && options->directory);
      if (auto line = next_test_answer()) return reply->resolve(file_answer(*line, c == "open" && options->multiple));
      // The dialog runs after this method has returned and c, a reference into call, is gone, so
      // save is worked out now and captured by value.
      run_on_main([o = std::move(*options), save = c == "save", reply] { show_file_dialog(o, save, reply); });
      return;
    }
    if (c == "message" || c == "ask" || c == "confirm") {
      auto options = message_options(call);
      if (!options) return call.reply->reject(options.error());
      // A plain message takes a line too, though its content doesn't matter, so an answer file
      // needs one line per dialog.
      if (auto line = next_test_answer()) {
        if (!options->cancel_label) return call.reply->resolve(nullptr);
        // The button's own label counts as yes, and so do "Yes" and "Ok". With the label "Delete",
        // the lines "Delete" and "Yes" give true, "No" and "cancel" false.
        return call.reply->resolve(*line == options->ok_label || *line == "Yes" || *line == "Ok");
      }
      run_on_main([o = std::move(*options), reply = call.reply] { show_message_box(o, reply); });
      return;
    }
    reject_unknown(call, name());
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace hostkit::plugins
