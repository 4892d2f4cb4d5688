// An image that can carry its drawing as frame items: a vector image, drawn once in its
// own user space (one unit a point) and placed scaled to each item's size.
#pragma once
#include "library/layout/frame.hpp"

namespace setmark {

class DrawnImage : public FrameImage {
 public:
  // The drawing, or nothing for an image of pixels.
  virtual const Frame* drawing() const = 0;
  // Why the drawing cannot be written as it stands, if it cannot.
  virtual std::optional<std::string> drawing_failure() const { return std::nullopt; }
};

// The drawing of a frame image, when it has one.
inline const Frame* image_drawing(const FrameImage& image) {
  const auto* drawn = dynamic_cast<const DrawnImage*>(&image);
  return drawn ? drawn->drawing() : nullptr;
}

inline std::optional<std::string> image_drawing_failure(const FrameImage& image) {
  const auto* drawn = dynamic_cast<const DrawnImage*>(&image);
  return drawn ? drawn->drawing_failure() : std::nullopt;
}

}  // namespace setmark
