/*
 * Builds a GTK menu bar from menu specs and gives the caller a handle for each custom item, keyed
 * by its id. Standard entries run a fixed action on the window, while custom entries pass their id
 * to one shared callback. Accelerator strings are first translated to GTK's syntax; those that
 * don't parse leave the item without a shortcut. Widgets belong to GTK, so handles watch them
 * through weak pointers and may outlive them.
 */
#include "core/menu.h"

#include <cctype>

namespace hostkit {
namespace {

// Doesn't own the widget: GTK sets item_ to null when the widget goes away, and each method checks
// for that before touching it.
class GtkMenuItemHandle final : public MenuItemHandle {
 public:
  GtkMenuItemHandle(std::string id, GtkWidget* item) : id_(std::move(id)), item_(item) {
    // GLib keeps the address of item_ itself, so the handle must stay at one place in memory;
    // build_menu_bar creates it directly on the heap with make_shared.
    g_object_add_weak_pointer(G_OBJECT(item_), reinterpret_cast<gpointer*>(&item_));
  }
  ~GtkMenuItemHandle() override {
    // Without this, GLib would later write null into the freed handle if the widget outlived it.
    if (item_) g_object_remove_weak_pointer(G_OBJECT(item_), reinterpret_cast<gpointer*>(&item_));
  }
  std::string id() const override { return id_; }
  std::expected<void, std::string> set_enabled(bool enabled) override {
    if (!item_) return std::unexpected("menu item " + id_ + " no longer exists");
    gtk_widget_set_sensitive(item_, enabled);
    return {};
  }
  bool is_enabled() const override { return item_ && gtk_widget_get_sensitive(item_); }
  void activate() override {
    // Emits the same "activate" signal as a click, so the handler connected in build_menu_bar
    // runs; a disabled or destroyed item is silently ignored.
    if (item_ && gtk_widget_get_sensitive(item_)) gtk_menu_item_activate(GTK_MENU_ITEM(item_));
  }

 private:
  std::string id_;
  GtkWidget* item_;
};

struct StandardInfo {
  const char* label;
  const char* shortcut;   // shown; the key still reaches the page
};

StandardInfo standard_info(StandardItem kind) {
  switch (kind) {
    case StandardItem::Undo: return {"Undo", "<Control>z"};
    case StandardItem::Redo: return {"Redo", "<Control><Shift>z"};
    case StandardItem::Cut: return {"Cut", "<Control>x"};
    case StandardItem::Copy: return {"Copy", "<Control>c"};
    case StandardItem::Paste: return {"Paste", "<Control>v"};
    case StandardItem::SelectAll: return {"Select All", "<Control>a"};
    case StandardItem::Minimize: return {"Minimize", ""};
    case StandardItem::Maximize: return {"Maximize", ""};
    case StandardItem::CloseWindow: return {"Close Window", ""};
    case StandardItem::Hide: return {"Hide", ""};
    case StandardItem::HideOthers: return {"Hide Others", ""};
    case StandardItem::ShowAll: return {"Show All", ""};
    case StandardItem::Quit: return {"Quit", ""};
    case StandardItem::FullScreen: return {"Full Screen", "F11"};
  }
  return {"", ""};
}

// Editing entries go through the window as named commands; the others call its own methods. Close
// Window and Quit share the same request.
void run_standard(StandardItem kind, Window& w) {
  switch (kind) {
    case StandardItem::Undo: w.editing_command("Undo"); break;
    case StandardItem::Redo: w.editing_command("Redo"); break;
    case StandardItem::Cut: w.editing_command("Cut"); break;
    case StandardItem::Copy: w.editing_command("Copy"); break;
    case StandardItem::Paste: w.editing_command("Paste"); break;
    case StandardItem::SelectAll: w.editing_command("SelectAll"); break;
    case StandardItem::Minimize: w.minimize(); break;
    case StandardItem::Maximize: w.toggle_maximize(); break;
    case StandardItem::CloseWindow: w.request_close(); break;
    case StandardItem::Hide: w.hide(); break;
    // Quitting asks the window first, so the page can save or keep unsaved work.
    case StandardItem::Quit: w.request_close(); break;
    case StandardItem::FullScreen: w.toggle_fullscreen(); break;
    case StandardItem::HideOthers:
    case StandardItem::ShowAll: break;   // nothing to do on this desktop
  }
}

// Only draws the shortcut beside the label. Nothing is added to an accelerator group, so pressing
// the key doesn't activate the item.
void show_shortcut(GtkWidget* item, const std::string& accel) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accel.c_str(), &key, &mods);
  // GTK reports a string it can't parse as key 0.
  if (!key) return;
  if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label))
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
}

}  // namespace

// Turns "CmdOrCtrl+Shift+S" into "<Control><Shift>s". The last part is the key and the parts
// before it are modifiers, matched without regard to case. An empty string comes back for an
// unknown modifier, a missing key or a key name GTK doesn't know.
std::string gtk_accelerator(const std::string& accelerator) {
  std::string out;
  std::string rest = accelerator;
  std::string key;
  size_t start = 0;
  std::vector<std::string> parts;
  // Split at "+", keeping a trailing "+" as the key itself ("CmdOrCtrl++").
  for (size_t i = 0; i < rest.size(); ++i) {
    // A "+" splits only when the current part has at least one character. In "CmdOrCtrl++" the
    // first "+" ends the modifier and moves start to the second, which is then not a separator and
    // stays as the key.
    if (rest[i] == '+' && i > start) {
      parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(rest.substr(start));
  // Reached with an empty last part for "" and for "Ctrl+", where no key follows the separator.
  if (parts.empty() || parts.back().empty()) return {};
  key = parts.back();
  parts.pop_back();
  for (auto& m : parts) {
    std::string l;
    for (char c : m) l += char(std::tolower(static_cast<unsigned char>(c)));
    if (l == "cmdorctrl" || l == "commandorcontrol" || l == "ctrl" || l == "control" || l == "cmd" ||
        l == "command")
      out += "<Control>";
    else if (l == "shift")
      out += "<Shift>";
    else if (l == "alt" || l == "option")
      out += "<Alt>";
    else if (l == "super" || l == "meta")
      out += "<Super>";
    else
      return {};
  }
  // GTK knows punctuation by keysym name, so the bare character has to be swapped for it. Longer
  // names such as "F5" aren't in the table and pass through with their case unchanged.
  static const std::map<std::string, std::string> named = {
      {",", "comma"}, {".", "period"}, {"[", "bracketleft"}, {"]", "bracketright"}, {"/", "slash"},
      {";", "semicolon"}, {"=", "equal"}, {"-", "minus"}, {"+", "plus"}, {"`", "grave"}, {"\\", "backslash"},
      {"'", "apostrophe"}};
  if (auto it = named.find(key); it != named.end())
    out += it->second;
  else if (key.size() == 1)
    out += char(std::tolower(static_cast<unsigned char>(key[0])));
  else
    out += key;
  guint k = 0;
  GdkModifierType mods{};
  // The parse serves only as a check here; callers get the string and parse it again for the key
  // and modifiers.
  gtk_accelerator_parse(out.c_str(), &k, &mods);
  return k ? out : std::string();
}

// The window is captured by raw pointer in the handlers of standard items, so it must outlive
// them. page_first may be null, in which case keys meant for the page first are registered as
// ordinary accelerators only.
GtkWidget* build_menu_bar(const std::vector<MenuSpec>& menus, GtkAccelGroup* accel,
                          std::map<std::string, MenuItemPtr>& built, Window& window,
                          std::function<void(const std::string&)> on_activate, App& app,
                          std::vector<PageFirstKey>* page_first) {
  if (page_first) page_first->clear();
  GtkWidget* bar = gtk_menu_bar_new();
  // The handlers run long after this function returns, so each custom item shares ownership of the
  // one callback, which lives until the last of them is destroyed.
  auto activate = std::make_shared<std::function<void(const std::string&)>>(std::move(on_activate));
  for (const auto& spec : menus) {
    GtkWidget* top = gtk_menu_item_new_with_label(spec.title.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accel);
    for (const auto& entry : spec.entries) {
      GtkWidget* item = nullptr;
      if (std::holds_alternative<SeparatorSpec>(entry)) {
        item = gtk_separator_menu_item_new();
      } else if (auto* kind = std::get_if<StandardItem>(&entry)) {
        StandardInfo info = standard_info(*kind);
        item = gtk_menu_item_new_with_label(info.label);
        // An empty shortcut starts with the terminating zero, so it is skipped.
        if (*info.shortcut) show_shortcut(item, info.shortcut);
        struct Data {
          StandardItem kind;
          Window* w;
          App* app;
        };
        // The data is freed by the closure's destroy function, when the handler is disconnected or
        // the item is destroyed.
        g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                                auto* d = static_cast<Data*>(p);
                                run_standard(d->kind, *d->w);
                              }),
                              new Data{*kind, &window, &app},
                              +[](gpointer p, GClosure*) { delete static_cast<Data*>(p); }, GConnectFlags(0));
      } else {
        const auto& mi = std::get<MenuItemSpec>(entry);
        item = gtk_menu_item_new_with_label(mi.label.c_str());
        gtk_widget_set_sensitive(item, mi.enabled);
        if (!mi.accelerator.empty()) {
          std::string a = gtk_accelerator(mi.accelerator);
          guint key = 0;
          GdkModifierType mods{};
          if (!a.empty()) gtk_accelerator_parse(a.c_str(), &key, &mods);
          // Unlike the standard items' shortcuts, this one really triggers the item, through the
          // accelerator group passed in. key is still 0 when the translation gave an empty string.
          if (key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
          // The window takes such a key before its accelerators do (an open menu still has them).
          if (key && mi.page_first && page_first) page_first->push_back({gdk_keyval_to_lower(key), mods, mi.id});
        }
        struct Data {
          std::string id;
          std::shared_ptr<std::function<void(const std::string&)>> fn;
        };
        g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                                auto* d = static_cast<Data*>(p);
                                (*d->fn)(d->id);
                              }),
                              new Data{mi.id, activate},
                              +[](gpointer p, GClosure*) { delete static_cast<Data*>(p); }, GConnectFlags(0));
        // An id already in the map has its handle replaced, so with duplicate ids the last item
        // built is the one reachable.
        built[mi.id] = std::make_shared<GtkMenuItemHandle>(mi.id, item);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

}  // namespace hostkit
