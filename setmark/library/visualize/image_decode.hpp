// The deprecated scope function `image.decode`.
#pragma once

namespace setmark {

// Binds `decode` in the scope of `image`, with its deprecation message.
void install_image_decode();

}  // namespace setmark
