#pragma once

#include <Qorvane/QxImage.h>

namespace Qorvane {

/// The host's own pixels, if `image` is a plain `QwBufferImage` whose `readData` would do nothing but
/// copy all of them; else null. Spares a writer the copy.
const unsigned char* peekHostPixels(const QxImage& image);

} // namespace Qorvane
