#pragma once

#include "Codecs/openjpeg/Container.h"
#include "Codecs/openjpeg/OpenJpeg.h"

#include <string>

namespace Qorvane::Jpeg2000 {

/// The bytes of a whole file, or nothing when OpenJPEG refuses the parameters or fails. OpenJPEG may
/// take the image's samples away. `extraOptions` are texts such as "GUARD_BITS=3".
///
/// The file is put together in memory because a container's lengths are filled in last, and the
/// caller's stream may not be able to seek.
[[nodiscard]] std::optional<Bytes> encode(Format format, opj_image_t& image, opj_cparameters_t& parameters,
                                          const std::vector<std::string>& extraOptions = {}, unsigned threads = 1);

} // namespace Qorvane::Jpeg2000
