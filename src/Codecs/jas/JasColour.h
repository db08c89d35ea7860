#pragma once

#include "Codecs/jas/JasImage.h"

#include <array>
#include <optional>
#include <vector>

// What the formats share whose pixels are either grey or red, green and blue.

namespace Qorvane::Jas {

/// An image whose components are grey when there are one or two, else sRGB, in their natural order.
JasImagePtr createColourImage(std::span<const jas_image_cmptparm_t> components);

/// The same with `count` like components.
JasImagePtr createColourImage(const jas_image_cmptparm_t& shape, size_t count);

using Colour = std::array<unsigned char, 3>;
using Palette = std::vector<Colour>;

bool isGrey(const Palette& palette);

/// The 8-bit image that a one-component image of one-byte indices stands for: grey when the palette
/// is, else RGB. Null when an index lies beyond the palette.
JasImagePtr applyPalette(const jas_image_t& indices, const Palette& palette);

/// The rows of an image's colour components, for an encoder. Other components, such as alpha, are
/// left out.
class ColourRows {
public:
    enum class Order { Rgb, Bgr };

    /// Nothing unless the image is interleaved and has the components of a known colour space.
    static std::optional<ColourRows> of(const jas_image_t& image, Order order = Order::Rgb);

    const jas_image_cmptparm_t& shape() const { return m_image->component(0); }
    bool isGrey() const { return m_components.size() == 1; }
    unsigned bitsPerPixel() const { return shape().precision * (isGrey() ? 1 : 3); }

    /// The interleaved samples of a row, valid until the next call.
    std::span<const unsigned char> row(size_t y);

private:
    ColourRows(const jas_image_t& image, std::vector<size_t> components);

    const jas_image_t* m_image;
    std::vector<size_t> m_components;
    std::vector<unsigned char> m_row; ///< Empty when the image's own rows will do.
};

} // namespace Qorvane::Jas
