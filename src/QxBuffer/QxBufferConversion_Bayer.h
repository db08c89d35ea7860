#pragma once

#include "QxBuffer/QxColourWriter.h"

namespace Qorvane {

/// Demosaics bilinearly a source of Sample, which is `std::uint8_t` or `std::uint16_t`. A site has
/// the colour of its position in the whole source, but nothing outside the region is read: the
/// region is mirrored at its own border. Sixteen bits stay sixteen in separate planes; interleaved,
/// they are cut to the eight highest significant bits.
template <typename Sample>
bool demosaic(const QxBufferInfo& source, const QxBufferInfo& destination, ColourLayout layout);

template <ColourLayout Layout>
bool convertBayer16Into(const QxBufferInfo* source, QxBufferInfo* destination) {
    return demosaic<std::uint16_t>(*source, *destination, Layout);
}

/// Takes a mosaic of 8 bits itself, and hands one of 16 bits to its twin.
template <ColourLayout Layout, ColourConverter Twin>
bool convertBayerInto(const QxBufferInfo* source, QxBufferInfo* destination) {
    if (QxTypeSet(*source).usedBits() == 16)
        return Twin(source, destination);
    return demosaic<std::uint8_t>(*source, *destination, Layout);
}

// clang-format off
constexpr auto ConvertBayer162RGB   = convertBayer16Into<ColourLayout::Rgb>;
constexpr auto ConvertBayer162RGBA  = convertBayer16Into<ColourLayout::Rgba>;
constexpr auto ConvertBayer162BGR   = convertBayer16Into<ColourLayout::Bgr>;
constexpr auto ConvertBayer162BGRA  = convertBayer16Into<ColourLayout::Bgra>;
constexpr auto ConvertBayer162RGB_P = convertBayer16Into<ColourLayout::PlanarRgb>;

constexpr auto ConvertBayer2RGB   = convertBayerInto<ColourLayout::Rgb, ConvertBayer162RGB>;
constexpr auto ConvertBayer2RGBA  = convertBayerInto<ColourLayout::Rgba, ConvertBayer162RGBA>;
constexpr auto ConvertBayer2BGR   = convertBayerInto<ColourLayout::Bgr, ConvertBayer162BGR>;
constexpr auto ConvertBayer2BGRA  = convertBayerInto<ColourLayout::Bgra, ConvertBayer162BGRA>;
constexpr auto ConvertBayer2RGB_P = convertBayerInto<ColourLayout::PlanarRgb, ConvertBayer162RGB_P>;
// clang-format on

} // namespace Qorvane
