#include "Codecs/openjpeg/Decoder.h"

#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <algorithm>

namespace Qorvane::Jpeg2000 {
namespace {

/// One run of OpenJPEG over a code stream of a single tile.
class TileRun {
public:
    explicit TileRun(const ByteSource& codeStream)
        : m_stream(createReadStream(codeStream)), m_codec(opj_create_decompress(OPJ_CODEC_J2K)) {}

    /// False also when OpenJPEG finds other components than `expected`, or complains of a header even
    /// though it reads on, as it does of an unknown progression.
    bool readHeader(const std::vector<Component>& expected, unsigned threads) {
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!m_stream || m_codec.hasFailed() || !opj_setup_decoder(m_codec.get(), &parameters) ||
            !opj_decoder_set_strict_mode(m_codec.get(), OPJ_TRUE))
            return false;
        m_codec.setThreadCount(threads);

        opj_image_t* image = nullptr;
        const bool isRead = opj_read_header(m_stream.get(), m_codec.get(), &image);
        m_image.reset(image);
        return isRead && !m_codec.hasFailed() &&
               std::equal(expected.begin(), expected.end(), image->comps, image->comps + image->numcomps, isSame);
    }

    /// Every component must have samples in `area`. Null on failure. OpenJPEG reports errors that it
    /// recovers from, such as a colour transform that a single component cannot have, so its answer and
    /// the planes that it delivers decide, not its messages.
    ImageHandle decode(const Area& area) {
        const auto signedAt = [](uint32_t coordinate) { return static_cast<OPJ_INT32>(coordinate); };
        const bool isDecoded = opj_set_decode_area(m_codec.get(), m_image.get(), signedAt(area.x0), signedAt(area.y0),
                                                   signedAt(area.x1), signedAt(area.y1)) &&
                               opj_decode(m_codec.get(), m_stream.get(), m_image.get());
        return isDecoded ? std::move(m_image) : nullptr;
    }

    /// Decodes all of a tile that is too thin for some component to have a sample in it, which
    /// `opj_decode` takes for a failure. Null on failure.
    ImageHandle decodeSliver(const std::vector<Component>& components, const Area& tile) {
        OPJ_UINT32 index = 0;
        OPJ_UINT32 size = 0;
        OPJ_UINT32 count = 0;
        OPJ_INT32 corner = 0;
        OPJ_BOOL hasTile = OPJ_FALSE;
        if (!opj_read_tile_header(m_codec.get(), m_stream.get(), &index, &size, &corner, &corner, &corner, &corner,
                                  &count, &hasTile) ||
            !hasTile)
            return nullptr;
        Bytes packed(size + size_t{1}); // Never null, even for a tile without any sample.
        if (!opj_decode_tile_data(m_codec.get(), index, packed.data(), size, m_stream.get()))
            return nullptr;

        ByteSpan rest(packed.data(), size);
        for (size_t i = 0; i < components.size(); ++i) {
            if (!unpack(rest, components[i].type, components[i].samplesIn(tile), m_image->comps[i]))
                return nullptr;
        }
        return std::move(m_image);
    }

private:
    static bool isSame(const Component& ours, const opj_image_comp_t& theirs) {
        return ours == Component{{theirs.prec, theirs.sgnd != 0}, theirs.dx, theirs.dy};
    }

    static int32_t loadSample(const uint8_t* bytes, const SampleType& type) {
        switch (type.bytes()) {
        case 1:
            return type.isSigned ? loadUnaligned<int8_t>(bytes) : *bytes;
        case 2:
            return type.isSigned ? loadUnaligned<int16_t>(bytes) : loadUnaligned<uint16_t>(bytes);
        default:
            return loadUnaligned<int32_t>(bytes);
        }
    }

    /// Takes one component's samples, each at its own width, off `packed`.
    static bool unpack(ByteSpan& packed, const SampleType& type, const Area& samples, opj_image_comp_t& plane) {
        if (samples.isEmpty())
            return true;
        if (samples.count() > packed.size() / type.bytes())
            return false;
        plane.data = static_cast<OPJ_INT32*>(opj_image_data_alloc(samples.count() * sizeof(OPJ_INT32)));
        if (!plane.data)
            return false;
        for (uint64_t i = 0; i < samples.count(); ++i) {
            plane.data[i] = loadSample(packed.data(), type);
            packed = packed.subspan(type.bytes());
        }
        return true;
    }

    StreamHandle m_stream;
    Codec m_codec;
    ImageHandle m_image;
};

/// The channels in the order of the container's mappings; none when one names what is not there.
std::vector<Channel> mapChannels(const Container& container, const std::vector<Component>& components) {
    std::vector<Channel> channels;
    if (container.mappings.empty()) {
        for (const Component& component : components)
            channels.push_back({component, channels.size(), {}});
    }
    for (const ChannelMapping& mapping : container.mappings) {
        if (mapping.component >= components.size() || mapping.paletteColumn >= container.palette.size())
            return {};
        Channel channel{components[mapping.component], mapping.component, {}};
        if (mapping.paletteColumn) {
            channel.type = container.palette[*mapping.paletteColumn].type;
            channel.palette = container.palette[*mapping.paletteColumn].values;
        }
        channels.push_back(channel);
    }
    return channels;
}

/// Brings the colours to the front. Some writers call further channels colours too, so definitions that
/// do not name the colours 1 to n once each leave the order alone.
void applyDefinitions(const std::vector<ChannelDefinition>& definitions, std::vector<Channel>& channels) {
    std::vector<ChannelDefinition> colours;
    for (const ChannelDefinition& definition : definitions) {
        if (definition.channel < channels.size() && definition.isColour())
            colours.push_back(definition);
    }
    std::sort(colours.begin(), colours.end(),
              [](const ChannelDefinition& a, const ChannelDefinition& b) { return a.association < b.association; });

    std::vector<Channel> ordered;
    std::vector<bool> isPlaced(channels.size());
    for (const ChannelDefinition& colour : colours) {
        if (colour.association != ordered.size() + 1 || isPlaced[colour.channel])
            return;
        ordered.push_back(channels[colour.channel]);
        isPlaced[colour.channel] = true;
    }
    for (size_t i = 0; i < channels.size(); ++i) {
        if (!isPlaced[i])
            ordered.push_back(channels[i]);
    }
    channels = std::move(ordered);
}

ColourSpace findColourSpace(ColourSpace stated, const std::vector<Channel>& channels) {
    const bool hasThreeAlike =
        channels.size() >= 3 && channels[0].type == channels[1].type && channels[0].type == channels[2].type;
    if (stated == ColourSpace::Sycc)
        return hasThreeAlike ? ColourSpace::Sycc : ColourSpace::Other;
    // A bare code stream cannot say so, but only chroma is sampled more coarsely than the first channel.
    const bool hasSubsampledChroma = hasThreeAlike && channels.size() == 3 && channels[1].dx > channels[0].dx &&
                                     channels[1].dx == channels[2].dx && channels[1].dy == channels[2].dy;
    return stated == ColourSpace::Unstated && hasSubsampledChroma ? ColourSpace::Sycc : stated;
}

/// The size of the image with every channel as fine and as wide as the finest and the widest.
uint64_t decodedSize(const std::vector<Channel>& channels, const Area& image) {
    uint64_t samples = 0;
    uint64_t sampleBytes = 0;
    for (const Channel& channel : channels) {
        samples = std::max(samples, channel.samplesIn(image).count());
        sampleBytes = std::max<uint64_t>(sampleBytes, channel.type.bytes());
    }
    return saturatedProduct({channels.size(), samples, sampleBytes});
}

bool hasSamplesOfAll(const std::vector<Component>& components, const Area& area) {
    return std::none_of(components.begin(), components.end(),
                        [&](const Component& component) { return component.samplesIn(area).isEmpty(); });
}

/// The part of the tile in `area`, with a margin that holds `samples` more of every component and in
/// any case the nearest one.
Area withMargin(const Area& area, const Area& tile, const std::vector<Component>& components, uint64_t samples) {
    uint64_t dx = 0;
    uint64_t dy = 0;
    for (const Component& component : components) {
        dx = std::max(dx, (samples + 1) * component.dx - 1);
        dy = std::max(dy, (samples + 1) * component.dy - 1);
    }
    const auto towards = [](uint32_t edge, uint32_t tileEdge, uint64_t margin) {
        return static_cast<uint32_t>(edge > tileEdge ? edge - std::min<uint64_t>(margin, edge - tileEdge)
                                                     : edge + std::min<uint64_t>(margin, tileEdge - edge));
    };
    const Area part = area.intersected(tile);
    return {towards(part.x0, tile.x0, dx), towards(part.y0, tile.y0, dy), towards(part.x1, tile.x1, dx),
            towards(part.y1, tile.y1, dy)};
}

/// Whether OpenJPEG delivered the planes that `DecodedTile` is going to address.
bool holdsArea(const opj_image_t& image, const std::vector<Component>& components, const Area& area) {
    const auto holds = [&](const Component& component, const opj_image_comp_t& plane) {
        const Area samples = component.samplesIn(area);
        return samples.isEmpty() || (plane.data && plane.w == samples.width() && plane.h == samples.height());
    };
    return std::equal(components.begin(), components.end(), image.comps, image.comps + image.numcomps, holds);
}

} // namespace

std::span<const int32_t> DecodedTile::row(const Channel& channel, uint32_t y) {
    const Area samples = samplesOf(channel);
    const int32_t* const plane = m_image->comps[channel.component].data;
    const std::span<const int32_t> values(plane + size_t{y - samples.y0} * samples.width(), samples.width());
    if (channel.palette.empty())
        return values;

    // Lossy coding can push an index beyond either end of the palette.
    const auto lastEntry = static_cast<int32_t>(channel.palette.size() - 1);
    m_lookedUp.resize(values.size());
    std::transform(values.begin(), values.end(), m_lookedUp.begin(),
                   [&](int32_t index) { return channel.palette[std::clamp(index, 0, lastEntry)]; });
    return m_lookedUp;
}

Decoder::Decoder(const ByteSource& source, Container container)
    : m_container(std::move(container)), m_codeStream(source, m_container.codeStream) {}

std::unique_ptr<Decoder> Decoder::open(const ByteSource& source) {
    std::optional<Container> container = readContainer(source);
    if (!container)
        return nullptr;
    std::unique_ptr<Decoder> decoder(new Decoder(source, std::move(*container)));
    return decoder->readHeaders(source.size()) ? std::move(decoder) : nullptr;
}

bool Decoder::readHeaders(uint64_t fileSize) {
    if (!m_codeStream.readMainHeader())
        return false;
    const Area& image = grid().image;
    if (m_container.imageSize && m_container.imageSize != Area{0, 0, image.width(), image.height()})
        return false;

    m_channels = mapChannels(m_container, m_codeStream.components());
    if (m_channels.empty() || !isPlausibleDecodedSize(decodedSize(m_channels, image), fileSize))
        return false;
    applyDefinitions(m_container.definitions, m_channels);
    m_colourSpace = findColourSpace(m_container.colourSpace, m_channels);

    // OpenJPEG is the judge of the segments that describe the coding.
    const Bytes header = m_codeStream.isolateHeader(0);
    const MemorySource headerSource(header);
    return TileRun(headerSource).readHeader(m_codeStream.components(), 1);
}

std::optional<DecodedTile> Decoder::decodeTile(uint32_t tile, const Area& area, unsigned threads) const {
    const std::vector<Component>& components = m_codeStream.components();
    const std::optional<IsolatedTile> isolated = m_codeStream.isolateTile(tile);
    if (!isolated)
        return std::nullopt;
    TileRun run(isolated->codeStream);
    if (!run.readHeader(components, threads))
        return std::nullopt;

    const Area tileArea = grid().tileArea(tile);
    const bool isSliver = !hasSamplesOfAll(components, tileArea);
    const Area decoded = isSliver ? tileArea : withMargin(area, tileArea, components, isolated->styles.margin());
    ImageHandle image = isSliver ? run.decodeSliver(components, tileArea) : run.decode(decoded);
    if (!image || !holdsArea(*image, components, decoded))
        return std::nullopt;
    return DecodedTile(std::move(image), decoded);
}

} // namespace Qorvane::Jpeg2000
