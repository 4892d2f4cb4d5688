// How the web view draws: with its layers composited on the graphics device, or painted on the
// processor when there is no device to composite on.
#pragma once

#include <filesystem>

namespace hostkit {

// Whether GL would run on a graphics device: a DRM render node ("renderD…") in `dri_dir` that this
// process may open for reading and writing, and software GL not asked for through
// `libgl_always_software` (the value of LIBGL_ALWAYS_SOFTWARE, or null).
bool hardware_rendering_available(const std::filesystem::path& dri_dir, const char* libgl_always_software);

// Whether the web view composites its layers: as `setting` says ("1" yes, "0" no; the value of
// PROSELANE_COMPOSITING, for tests and benchmarks of either way), else when `hardware` is.
bool composite_layers(const char* setting, bool hardware);

}  // namespace hostkit
