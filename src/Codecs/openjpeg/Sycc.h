#pragma once

#include "Codecs/openjpeg/Geometry.h"

#include <span>

namespace Qorvane::Jpeg2000 {

/// Turns Y, Cb and Cr into red, green and blue, in place, rounding as OpenJPEG's tools do. The three
/// runs are equally long, so chroma is at full size already; all values are of `type`, before and after.
void convertSyccToRgb(std::span<int32_t> luma, std::span<int32_t> blueChroma, std::span<int32_t> redChroma,
                      const SampleType& type);

} // namespace Qorvane::Jpeg2000
