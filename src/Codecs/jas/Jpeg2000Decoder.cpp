// Decodes "jp2" containers and bare "jpc" code streams. Palettes are looked up, and sYCC becomes RGB.

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasColour.h"
#include "Codecs/openjpeg/Decoder.h"
#include "Codecs/openjpeg/Sycc.h"

#include <algorithm>

namespace Qorvane::Jas {
namespace {

using Jpeg2000::Area;
using Jpeg2000::Channel;
using Jpeg2000::Decoder;

/// The rest of a stream.
class StreamSource final : public Jpeg2000::ByteSource {
public:
    explicit StreamSource(jas_stream_t& stream) : m_stream(stream), m_start(stream.position()) {}

    uint64_t size() const noexcept override { return m_stream.size() - m_start; }
    [[nodiscard]] bool seek(uint64_t offset) const { return m_stream.seek(m_start + offset); }

private:
    bool readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept override {
        return seek(offset) && m_stream.read(buffer.data(), buffer.size());
    }

    jas_stream_t& m_stream;
    uint64_t m_start;
};

jas_image_cmptparm_t getShape(const Jpeg2000::Component& component, const Area& image) {
    const Area samples = component.samplesIn(image);
    return {.width = samples.width(),
            .height = samples.height(),
            .precision = component.type.precision,
            .isSigned = component.type.isSigned,
            .left = samples.x0 * component.dx,
            .top = samples.y0 * component.dy,
            .stepX = component.dx,
            .stepY = component.dy};
}

/// Stores values that are known to fit the component, from its sample (x, y) on.
void storeRow(std::span<const int32_t> values, jas_image_t& image, size_t component, uint32_t x, uint32_t y) {
    const jas_image_t::Samples target = image.samples(component, x, y);
    image.component(component).sampleType().visit([&](auto t) { target.store<decltype(t)>(values); });
}

bool storeTile(const Decoder& decoder, uint32_t index, jas_image_t& image) {
    const Area& whole = decoder.grid().image;
    // Where the image starts inside the reference grid, a thin tile can miss every component's samples.
    const Area tileArea = decoder.grid().tileArea(index);
    const std::vector<Jpeg2000::Component>& components = decoder.codeStream().components();
    if (std::all_of(components.begin(), components.end(),
                    [&](const Jpeg2000::Component& component) { return component.samplesIn(tileArea).isEmpty(); }))
        return true;
    std::optional<Jpeg2000::DecodedTile> tile = decoder.decodeTile(index, whole);
    if (!tile)
        return false;
    for (size_t k = 0; k < decoder.channels().size(); ++k) {
        const Channel& channel = decoder.channels()[k];
        const Area all = channel.samplesIn(whole);
        const Area part = tile->samplesOf(channel);
        for (uint32_t y = part.y0; y < part.y1 && !part.isEmpty(); ++y)
            storeRow(tile->row(channel, y), image, k, part.x0 - all.x0, y - all.y0);
    }
    return true;
}

JasImagePtr decodeChannels(const Decoder& decoder) {
    std::vector<jas_image_cmptparm_t> shapes;
    for (const Channel& channel : decoder.channels())
        shapes.push_back(getShape(channel, decoder.grid().image));
    JasImagePtr image = createColourImage(shapes);
    for (uint32_t index = 0; image && index < decoder.grid().tileCount(); ++index) {
        if (!storeTile(decoder, index, *image))
            return nullptr;
    }
    return image;
}

/// Along one axis, the index of the last sample at or before a position; the first when there is none.
uint64_t findCoveringSample(uint64_t position, uint32_t origin, uint32_t step, uint32_t count) {
    return std::min<uint64_t>((std::max<uint64_t>(position, origin) - origin) / step, count - 1);
}

/// The values that a component has at the samples of row `y` of `grid`.
void resampleRow(const jas_image_t& image, size_t component, const jas_image_cmptparm_t& grid, uint64_t y,
                 std::span<int32_t> values) {
    const jas_image_cmptparm_t& own = image.component(component);
    const uint64_t ownY = findCoveringSample(grid.top + y * grid.stepY, own.top, own.stepY, own.height);
    const jas_image_t::Samples row = image.samples(component, 0, ownY);
    own.sampleType().visit([&](auto t) {
        for (size_t x = 0; x < values.size(); ++x) {
            const uint64_t ownX = findCoveringSample(grid.left + x * grid.stepX, own.left, own.stepX, own.width);
            values[x] = static_cast<int32_t>(row.at<decltype(t)>(ownX));
        }
    });
}

/// Brings all components to the grid of the luma, and the first three to red, green and blue.
JasImagePtr convertToRgb(const jas_image_t& sycc) {
    const jas_image_cmptparm_t& luma = sycc.component(0);
    std::vector<jas_image_cmptparm_t> shapes(sycc.numComponents(), luma);
    for (size_t k = 0; k < shapes.size(); ++k) {
        shapes[k].precision = sycc.component(k).precision;
        shapes[k].isSigned = sycc.component(k).isSigned;
    }
    JasImagePtr image = createColourImage(shapes);
    if (!image)
        return nullptr;

    std::vector<std::vector<int32_t>> rows(shapes.size(), std::vector<int32_t>(luma.width));
    for (uint32_t y = 0; y < luma.height; ++y) {
        for (size_t k = 0; k < rows.size(); ++k)
            resampleRow(sycc, k, luma, y, rows[k]);
        Jpeg2000::convertSyccToRgb(rows[0], rows[1], rows[2], {luma.precision, luma.isSigned});
        for (size_t k = 0; k < rows.size(); ++k)
            storeRow(rows[k], *image, k, 0, y);
    }
    return image;
}

} // namespace

JasImagePtr decodeJpeg2000(jas_stream_t& stream) {
    const StreamSource source(stream);
    const std::unique_ptr<Decoder> decoder = Decoder::open(source);
    const std::optional<uint64_t> end = decoder ? decoder->codeStream().findEnd() : std::nullopt;
    JasImagePtr image = end ? decodeChannels(*decoder) : nullptr;
    if (!image || !source.seek(*end))
        return nullptr;
    // The decoder also guesses sYCC from subsampling. Samples are changed only on the file's own word.
    const bool isSycc = decoder->colourSpace() == Jpeg2000::ColourSpace::Sycc &&
                        decoder->container().colourSpace == Jpeg2000::ColourSpace::Sycc;
    return isSycc ? convertToRgb(*image) : std::move(image);
}

} // namespace Qorvane::Jas
