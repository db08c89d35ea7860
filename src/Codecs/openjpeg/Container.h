#pragma once

#include "Codecs/openjpeg/ByteSource.h"
#include "Codecs/openjpeg/Geometry.h"

// The boxes of a JP2 or JPX file, which say what the components of its code stream mean. They are
// read here because OpenJPEG applies them only to a decoded image, and only once.

namespace Qorvane::Jpeg2000 {

enum class Format { Container, CodeStream };

/// Tells the two apart by their first bytes; nothing for other data.
[[nodiscard]] std::optional<Format> detectFormat(const ByteSource& source);

enum class ColourSpace {
    Unstated, ///< A bare code stream, or a colour profile in place of a name.
    Grey,
    Srgb,
    Sycc,
    Other, ///< CMYK, CIELab and the like.
};

struct PaletteColumn {
    SampleType type;
    std::vector<int32_t> values; ///< Never empty.
};

/// Where the values of a channel come from.
struct ChannelMapping {
    uint16_t component = 0;
    std::optional<uint8_t> paletteColumn;
};

/// What a channel is for.
struct ChannelDefinition {
    uint16_t channel = 0;
    uint16_t type = 0;
    uint16_t association = 0; ///< For a colour, its place in the colour space, from 1.

    bool isColour() const { return type == 0 && association != 0 && association != UINT16_MAX; }
};

struct Container {
    /// As its box states it, so it may reach beyond the end of a cut file.
    Extent codeStream;
    /// The image's size on the reference grid; nothing for a bare code stream.
    std::optional<Area> imageSize;
    ColourSpace colourSpace = ColourSpace::Unstated;
    std::vector<PaletteColumn> palette;
    std::vector<ChannelMapping> mappings; ///< None when each component is a channel.
    std::vector<ChannelDefinition> definitions;
    bool hasCaptureResolution = false; ///< The file gives its pixels' size, always in metres.
};

/// Reads the boxes up to the first code stream. A bare code stream counts as a container that states
/// nothing. Answers nothing for other data and for a broken box.
[[nodiscard]] std::optional<Container> readContainer(const ByteSource& source);

} // namespace Qorvane::Jpeg2000
