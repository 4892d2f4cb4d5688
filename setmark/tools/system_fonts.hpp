// The fonts a host on the file system offers: fontconfig's fonts and font folders.
#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "library/text/font_catalog.hpp"

namespace setmark {

// The font files fontconfig lists, sorted by path (empty without fontconfig).
std::vector<std::filesystem::path> fontconfig_font_files();
// The .ttf, .otf, .ttc and .otc files under a folder, sorted by path.
std::vector<std::filesystem::path> font_files_in(const std::filesystem::path& folder);
// The fonts of these files in this order (unreadable files are skipped).
std::shared_ptr<const FontSet> font_set_from_files(const std::vector<std::filesystem::path>& files);
// fontconfig's fonts, built once per process and shared.
std::shared_ptr<const FontSet> system_font_set();

}  // namespace setmark
