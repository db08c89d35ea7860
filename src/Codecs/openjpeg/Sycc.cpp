/*
 * Converts sample by sample with floating-point weights, then clamps each result to the range of
 * the sample type.
 */
#include "Codecs/openjpeg/Sycc.h"

#include <algorithm>

namespace Qorvane::Jpeg2000 {

void convertSyccToRgb(std::span<int32_t> luma, std::span<int32_t> blueChroma, std::span<int32_t> redChroma,
                      const SampleType& type) {
    // For 8 bits `half` is 128, so results stay within 0 to 255, or -128 to 127 when signed.
    const int64_t half = int64_t{1} << (type.precision - 1);
    const int64_t neutral = type.isSigned ? 0 : half;
    const auto moved = [&](int64_t value, double change) {
        // The cast drops the fraction: 100 with a change of 14.02 gives 114.
        const int64_t sum = value + static_cast<int64_t>(change);
        return static_cast<int32_t>(std::clamp(sum, neutral - half, neutral + half - 1));
    };
    for (size_t i = 0; i < luma.size(); ++i) {
        // All three inputs are read before the writes below replace them.
        const int32_t y = luma[i];
        const auto cb = static_cast<double>(blueChroma[i] - neutral);
        const auto cr = static_cast<double>(redChroma[i] - neutral);
        luma[i] = moved(y, 1.402 * cr);
        blueChroma[i] = moved(y, -(0.344 * cb + 0.714 * cr));
        redChroma[i] = moved(y, 1.772 * cb);
    }
}

} // namespace Qorvane::Jpeg2000
