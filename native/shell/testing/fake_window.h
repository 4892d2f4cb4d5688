// A window that does nothing and a menu item that keeps its state, for tests without GTK.
#pragma once

#include <string>
#include <utility>

#include "hostkit.h"

namespace plugin_tests {

// Answers are fixed and don't follow the calls: after hide() the window still reports itself
// visible, and after minimize() not minimized. Operations that can fail always succeed, so tests
// of window errors need another fake.
class StubWindow : public hostkit::Window {
 public:
  std::string label() const override { return "main"; }
  void show() override {}
  void hide() override {}
  std::expected<void, std::string> set_focus() override { return {}; }
  std::expected<void, std::string> unminimize() override { return {}; }
  void minimize() override {}
  void toggle_maximize() override {}
  void toggle_fullscreen() override {}
  void request_close() override {}
  void destroy() override {}
  bool is_visible() const override { return true; }
  bool is_minimized() const override { return false; }
  bool is_maximized() const override { return false; }
  bool is_focused() const override { return true; }
  std::string title() const override { return "Proselane"; }
  // Has a value while primary_monitor has none, so callers meet both forms of the optional.
  std::optional<hostkit::Monitor> current_monitor() const override { return hostkit::Monitor{1920, 1080, 1}; }
  std::optional<hostkit::Monitor> primary_monitor() const override { return std::nullopt; }
  double scale_factor() const override { return 1; }
  std::pair<int, int> inner_size() const override { return {1200, 800}; }
  std::expected<void, std::string> set_size(double, double) override { return {}; }
  std::expected<void, std::string> center() override { return {}; }
  void eval(const std::string&) override {}
  void editing_command(const std::string&) override {}
};

// With `fail`, every change is refused.
class FakeMenuItem : public hostkit::MenuItemHandle {
 public:
  // The refusal is chosen once for the item's lifetime. A single-argument call gives an item that
  // accepts changes.
  explicit FakeMenuItem(std::string id, bool fail = false) : id_(std::move(id)), fail_(fail) {}
  std::string id() const override { return id_; }
  std::expected<void, std::string> set_enabled(bool e) override {
    // Returns before the assignment, so a refused change leaves is_enabled() as it was.
    if (fail_) return std::unexpected("menu item refused");
    enabled_ = e;
    return {};
  }
  bool is_enabled() const override { return enabled_; }
  void activate() override {}

 private:
  std::string id_;
  bool fail_;
  // Starts disabled, so a test can see that set_enabled(true) took effect.
  bool enabled_ = false;
};

}  // namespace plugin_tests
