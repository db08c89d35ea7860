#pragma once

#include "ImageReader/private/tiff/TiffFileCache.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Qorvane {

/// The offsets of a TIFF file's directories, in order; nothing when their chain runs in a circle.
/// The list ends before a directory that is cut off. Only the links are read, so a directory with
/// unusable content does not hide those behind it.
[[nodiscard]] std::optional<std::vector<uint64_t>> readDirectoryOffsets(TiffFileCache& file, bool isBigTiff,
                                                                        bool isBigEndian);

} // namespace Qorvane
