// The real dialogs, shown on a display and answered by pressing their buttons
// from the test. Skipped when there is no display.
#include <gtk/gtk.h>

#include <cstdlib>

#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

class DialogOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("PROSELANE_TEST_DIALOGS");
    if (!gtk_init_check(nullptr, nullptr)) GTEST_FAIL() << "no display: the test runs under Xvfb (Debian package xvfb)";
    main = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(main);
  }
  void TearDown() override {
    if (main) gtk_widget_destroy(main);
  }

  // Until the call has answered, looks for a dialog of the given type and lets `press` answer it.
  struct Presser {
    GType type;
    std::function<void(GtkWidget*)> press;
    GtkWidget* seen = nullptr;
    GtkWindow* parent = nullptr;
  };
  static gboolean poll(gpointer data) {
    auto* p = static_cast<Presser*>(data);
    GList* list = gtk_window_list_toplevels();
    for (GList* l = list; l; l = l->next) {
      if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, p->type) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
        p->seen = GTK_WIDGET(l->data);
        p->parent = gtk_window_get_transient_for(GTK_WINDOW(l->data));
        break;
      }
    }
    g_list_free(list);
    if (!p->seen) return G_SOURCE_CONTINUE;
    p->press(p->seen);
    return G_SOURCE_REMOVE;
  }
  Answer answered_by(const std::string& command, Json args, Presser& presser) {
    guint source = g_timeout_add(20, poll, &presser);
    Answer a = call(*dialog, app, command, std::move(args));
    if (!presser.seen) g_source_remove(source);
    return a;
  }

  FakeApp app;
  std::unique_ptr<hostkit::Plugin> dialog = hostkit::plugins::make_dialog_plugin();
  GtkWidget* main = nullptr;
  TempDir dir;
};

TEST_F(DialogOnScreen, QuestionAnswersWithTheButtonPressed) {
  for (auto [response, expected] : {std::pair{GTK_RESPONSE_OK, true}, std::pair{GTK_RESPONSE_CANCEL, false}}) {
    Presser presser{GTK_TYPE_MESSAGE_DIALOG, [r = response](GtkWidget* w) { gtk_dialog_response(GTK_DIALOG(w), r); }};
    auto a = answered_by("ask", {{"message", "Discard the draft?"}, {"okLabel", "Discard"}, {"kind", "warning"}}, presser);
    ASSERT_NE(presser.seen, nullptr);
    EXPECT_EQ(presser.parent, GTK_WINDOW(main)) << "modal to the main window";
    EXPECT_EQ(a.value, expected);
  }
}

TEST_F(DialogOnScreen, SaveDialogStartsAtTheDefaultPath) {
  std::string wanted = dir / "book.pdf";
  Presser presser{GTK_TYPE_FILE_CHOOSER_DIALOG, [](GtkWidget* w) {
                    // Press once the chooser has loaded the folder it was given.
                    g_timeout_add(20, [](gpointer d) -> gboolean {
                      GCharPtr folder(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(d)));
                      if (!folder) return G_SOURCE_CONTINUE;
                      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
                      return G_SOURCE_REMOVE;
                    }, w);
                  }};
  Json filters = Json::array({{{"name", "PDF"}, {"extensions", {"pdf"}}}});
  auto a = answered_by("save", {{"defaultPath", wanted}, {"filters", filters}, {"title", "Export"}}, presser);
  ASSERT_NE(presser.seen, nullptr);
  EXPECT_EQ(a.value, wanted);

  Presser cancel{GTK_TYPE_FILE_CHOOSER_DIALOG,
                 [](GtkWidget* w) { gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL); }};
  EXPECT_TRUE(answered_by("open", {{"directory", true}}, cancel).value.is_null());
}

}  // namespace
}  // namespace plugin_tests
