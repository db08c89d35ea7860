#pragma once

#include "Codecs/openjpeg/CodeStream.h"
#include "Codecs/openjpeg/Container.h"
#include "Codecs/openjpeg/OpenJpeg.h"

// Decodes JPEG 2000, a container or a bare code stream, tile by tile:
//
//     const auto decoder = Decoder::open(source);
//     for (uint32_t index = 0; index < decoder->grid().tileCount(); ++index) {
//         std::optional<DecodedTile> tile = decoder->decodeTile(index, decoder->grid().image);
//         for (const Channel& channel : decoder->channels()) {
//             const Area samples = tile->samplesOf(channel); // Within channel.samplesIn(grid().image).
//             for (uint32_t y = samples.y0; y < samples.y1; ++y)
//                 store(tile->row(channel, y));
//         }
//     }

namespace Qorvane::Jpeg2000 {

/// One plane of the image as the file means it: a component, or a palette's column looked up by one.
struct Channel : Component {
    size_t component = 0;
    std::span<const int32_t> palette; ///< Empty when the component's values are the channel's.
};

/// Decoded samples of one tile.
class DecodedTile {
public:
    DecodedTile(ImageHandle image, const Area& area) : m_image(std::move(image)), m_area(area) {}

    /// The samples that it holds, in the channel's own coordinates. A subsampled channel may have none.
    Area samplesOf(const Channel& channel) const { return channel.samplesIn(m_area); }

    /// The values in row `y` of `samplesOf(channel)`, valid until the next call.
    std::span<const int32_t> row(const Channel& channel, uint32_t y);

private:
    ImageHandle m_image;
    Area m_area;
    std::vector<int32_t> m_lookedUp;
};

/// An open JPEG 2000 image. Nothing is printed, and only a failed allocation throws.
class Decoder {
public:
    /// Reads the headers of `source`, which must outlive the decoder. Null for other data, for broken
    /// headers, and for an image that is implausibly large or costly for a file of its size.
    [[nodiscard]] static std::unique_ptr<Decoder> open(const ByteSource& source);

    const TileGrid& grid() const { return m_codeStream.grid(); }

    /// At least one: the colours in the order of their colour space, then the others in the file's order.
    const std::vector<Channel>& channels() const { return m_channels; }

    /// `Sycc` only when the first three channels are of one sample type, as `convertSyccToRgb` needs.
    ColourSpace colourSpace() const { return m_colourSpace; }

    const Container& container() const { return m_container; }
    const CodeStream& codeStream() const { return m_codeStream; }

    /// Decodes the part of a tile that lies in `area` of the reference grid, which must meet it, and
    /// perhaps a margin. Nothing when its data is cut or corrupt. With 1 for `threads` it works on the
    /// calling thread alone. May be called on several threads at once.
    [[nodiscard]] std::optional<DecodedTile> decodeTile(uint32_t tile, const Area& area, unsigned threads = 1) const;

private:
    Decoder(const ByteSource& source, Container container);

    bool readHeaders(uint64_t fileSize);

    Container m_container;
    CodeStream m_codeStream;
    std::vector<Channel> m_channels;
    ColourSpace m_colourSpace = ColourSpace::Unstated;
};

} // namespace Qorvane::Jpeg2000
