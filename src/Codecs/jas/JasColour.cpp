/*
 * Creates grey and RGB images, expands palette indices into them, and hands encoders the colour
 * samples row by row. The parts agree on one numbering of colour types: 0 is grey or red, 1 green
 * and 2 blue. `createColourImage` assigns these types, and `ColourRows::of` looks them up again,
 * so components may be stored in any order. A `ColourRows` keeps a pointer to its image, which
 * must outlive it.
 */
#include "Codecs/jas/JasColour.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Qorvane::Jas {
namespace {

std::optional<size_t> findComponent(const jas_image_t& image, int colourType) {
    for (size_t k = 0; k < image.numComponents(); ++k) {
        if (image.colourType(k) == colourType)
            return k;
    }
    return std::nullopt;
}

template <class T>
void copySamples(const unsigned char* source, size_t sourceStep, unsigned char* target, size_t targetStep,
                 size_t count) {
    for (size_t i = 0; i < count; ++i)
        std::memcpy(target + i * targetStep, source + i * sourceStep, sizeof(T));
}

} // namespace

JasImagePtr createColourImage(std::span<const jas_image_cmptparm_t> components) {
    JasImagePtr image =
        jas_image_create(components, components.size() < 3 ? JasColourSpace::Grey : JasColourSpace::Srgb);
    for (size_t k = 0; image && k < components.size(); ++k)
        image->setColourType(k, static_cast<int>(k));
    return image;
}

JasImagePtr createColourImage(const jas_image_cmptparm_t& shape, size_t count) {
    return createColourImage(std::vector(count, shape));
}

bool isGrey(const Palette& palette) {
    return std::all_of(palette.begin(), palette.end(), [](const Colour& c) { return c[0] == c[1] && c[1] == c[2]; });
}

JasImagePtr applyPalette(const jas_image_t& indices, const Palette& palette) {
    const jas_image_cmptparm_t& shape = indices.component(0);
    const std::span<const unsigned char> source(indices.pixels(), shape.sampleCount());
    // The largest index decides for all, so the loops below look up colours without a check.
    if (*std::max_element(source.begin(), source.end()) >= palette.size())
        return nullptr;

    const size_t count = isGrey(palette) ? 1 : 3;
    JasImagePtr image = createColourImage({shape.width, shape.height}, count);
    if (!image)
        return nullptr;
    unsigned char* target = image->pixels();
    if (count == 1) {
        std::transform(source.begin(), source.end(), target, [&](unsigned char index) { return palette[index][0]; });
    } else {
        // `copy_n` answers the position behind what it wrote, where the next pixel goes.
        for (const unsigned char index : source)
            target = std::copy_n(palette[index].begin(), 3, target);
    }
    return image;
}

std::optional<ColourRows> ColourRows::of(const jas_image_t& image, Order order) {
    if (!image.isInterleaved() || image.colourSpace() == JasColourSpace::Unknown)
        return std::nullopt;
    const int numColours = image.colourSpace() == JasColourSpace::Grey ? 1 : 3;
    std::vector<size_t> components;
    for (int type = 0; type < numColours; ++type) {
        const std::optional<size_t> component = findComponent(image, type);
        if (!component)
            return std::nullopt;
        components.push_back(*component);
    }
    // The list holds component numbers in output order. An image stored as blue, green, red gives
    // {2, 1, 0}, which reverses to {0, 1, 2}.
    if (order == Order::Bgr)
        std::reverse(components.begin(), components.end());
    return ColourRows(image, std::move(components));
}

ColourRows::ColourRows(const jas_image_t& image, std::vector<size_t> components)
    : m_image(&image), m_components(std::move(components)) {
    // The numbers are distinct, so a sorted list as long as the image's components is {0, 1, 2} or
    // {0}, and the image's own rows already fit. A left-out alpha or another order needs the
    // buffer.
    if (m_components.size() != image.numComponents() || !std::is_sorted(m_components.begin(), m_components.end()))
        m_row.resize(m_components.size() * shape().width * shape().sampleType().bytes);
}

std::span<const unsigned char> ColourRows::row(size_t y) {
    if (m_row.empty())
        return {m_image->row(y), m_image->rowBytes()};
    const JasSampleType type = shape().sampleType();
    const auto copy = type.visit([](auto t) { return &copySamples<decltype(t)>; });
    // Each pass copies one component across the whole row. For 8-bit RGBA in `Bgr` order the list
    // is {2, 1, 0}: the first pass takes byte 2 of each 4-byte pixel and puts it at byte 0 of each
    // 3-byte one.
    for (size_t k = 0; k < m_components.size(); ++k) {
        copy(m_image->row(y) + m_components[k] * type.bytes, m_image->samples(0).step, &m_row[k * type.bytes],
             m_components.size() * type.bytes, shape().width);
    }
    return m_row;
}

} // namespace Qorvane::Jas
