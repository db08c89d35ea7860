#pragma once

#include "QxBuffer/QxColourWriter.h"

#include <optional>

namespace Qorvane {

/// How much colour a packed YUV layout carries. Its pixels come in groups that share one U and one V.
enum class YuvSampling { Yuv411, Yuv422, Yuv444 };

constexpr unsigned pixelsPerGroup(YuvSampling sampling) {
    if (sampling == YuvSampling::Yuv411)
        return 4;
    return sampling == YuvSampling::Yuv422 ? 2 : 1;
}

/// One Y for each pixel, and U and V.
constexpr unsigned bytesPerGroup(YuvSampling sampling) {
    return pixelsPerGroup(sampling) + 2;
}

/// The first layout that a YUV type set names, if it names one.
std::optional<YuvSampling> yuvSamplingOf(QxTypeSet type);

/// The work of every converter below. Of the source it reads only the width and the data, whose
/// rows have no padding, in its one block or its first plane. QxBufferConversion::InitialiseLutsConv() must have run.
bool convertYuv(const QxBufferInfo& source, YuvSampling sampling, const QxBufferInfo& destination, ColourLayout layout);

template <YuvSampling Sampling, ColourLayout Layout>
bool convertYuvInto(const QxBufferInfo* source, QxBufferInfo* destination) {
    return convertYuv(*source, Sampling, *destination, Layout);
}

// clang-format off
constexpr auto ConvertYUV4112RGB   = convertYuvInto<YuvSampling::Yuv411, ColourLayout::Rgb>;
constexpr auto ConvertYUV4112RGBA  = convertYuvInto<YuvSampling::Yuv411, ColourLayout::Rgba>;
constexpr auto ConvertYUV4112BGR   = convertYuvInto<YuvSampling::Yuv411, ColourLayout::Bgr>;
constexpr auto ConvertYUV4112BGRA  = convertYuvInto<YuvSampling::Yuv411, ColourLayout::Bgra>;
constexpr auto ConvertYUV4112RGB_P = convertYuvInto<YuvSampling::Yuv411, ColourLayout::PlanarRgb>;
constexpr auto ConvertYUV4112Mono  = convertYuvInto<YuvSampling::Yuv411, ColourLayout::Mono>;

constexpr auto ConvertYUV4222RGB   = convertYuvInto<YuvSampling::Yuv422, ColourLayout::Rgb>;
constexpr auto ConvertYUV4222RGBA  = convertYuvInto<YuvSampling::Yuv422, ColourLayout::Rgba>;
constexpr auto ConvertYUV4222BGR   = convertYuvInto<YuvSampling::Yuv422, ColourLayout::Bgr>;
constexpr auto ConvertYUV4222BGRA  = convertYuvInto<YuvSampling::Yuv422, ColourLayout::Bgra>;
constexpr auto ConvertYUV4222RGB_P = convertYuvInto<YuvSampling::Yuv422, ColourLayout::PlanarRgb>;
constexpr auto ConvertYUV4222Mono  = convertYuvInto<YuvSampling::Yuv422, ColourLayout::Mono>;

constexpr auto ConvertYUV4442RGB   = convertYuvInto<YuvSampling::Yuv444, ColourLayout::Rgb>;
constexpr auto ConvertYUV4442RGBA  = convertYuvInto<YuvSampling::Yuv444, ColourLayout::Rgba>;
constexpr auto ConvertYUV4442BGR   = convertYuvInto<YuvSampling::Yuv444, ColourLayout::Bgr>;
constexpr auto ConvertYUV4442BGRA  = convertYuvInto<YuvSampling::Yuv444, ColourLayout::Bgra>;
constexpr auto ConvertYUV4442RGB_P = convertYuvInto<YuvSampling::Yuv444, ColourLayout::PlanarRgb>;
constexpr auto ConvertYUV4442Mono  = convertYuvInto<YuvSampling::Yuv444, ColourLayout::Mono>;
// clang-format on

} // namespace Qorvane
