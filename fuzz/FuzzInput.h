#pragma once

#include <cstdint>

namespace QxFuzz {

/// How the file reaches the library. Two readers go by the extension, the others by content.
enum Route : uint8_t { kPlainPath, kMrcPath, kJpeg2000Path, kStream, kNumRoutes };

/// The end of every input, after the file's bytes: what the host asks for. All zeros, apart from
/// the route, read the whole first image as it is stored.
struct Request {
    uint8_t route;
    uint8_t image;
    uint8_t pixelType;
    uint8_t encoding;

    /// How many indices to leave out at each end of the X, Y, Z and channel axes.
    struct {
        uint8_t before;
        uint8_t after;
    } margins[4];
};

} // namespace QxFuzz
