// Themes: scope selectors with colours and font styles, read from tmTheme files (an XML
// property list), and the style a theme gives a scope stack.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "highlight/scope.hpp"

namespace setmark::hl {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline constexpr std::uint8_t kBold = 1, kUnderline = 2, kItalic = 4;

struct Style {
  Rgba foreground;
  Rgba background{255, 255, 255, 255};
  std::uint8_t font_style = 0;
  friend bool operator==(const Style&, const Style&) = default;
};

struct ThemeItem {
  ScopeSelector selector;
  std::optional<Rgba> foreground, background;
  std::optional<std::uint8_t> font_style;
};

struct Theme {
  std::string name;
  std::optional<Rgba> foreground, background;  // the global settings
  std::vector<ThemeItem> items;
};

// "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (the hash optional).
std::optional<Rgba> parse_color(std::string_view text);
// "bold italic underline" in any order and combination.
std::uint8_t parse_font_style(std::string_view text);

// A tmTheme file, or what is wrong with it.
std::expected<Theme, std::string> parse_tm_theme(std::string_view xml);

// Styles of scope stacks under one theme, cached per stack (safe to share between threads).
class StyleResolver {
 public:
  explicit StyleResolver(const Theme& theme);
  Style style_for(const ScopeStack& stack) const;
  // The theme's foreground: its global one, else opaque black.
  Rgba default_foreground() const { return base_.foreground; }

 private:
  struct StackHash {
    std::size_t operator()(const ScopeStack& s) const noexcept;
  };
  const Theme& theme_;
  Style base_;
  mutable std::shared_mutex mutex_;
  mutable std::unordered_map<ScopeStack, Style, StackHash> cache_;
};

}  // namespace setmark::hl
