#pragma once

#include "support/Fixtures.h"

// JPEG 2000 files: code streams made by OpenJPEG, in containers built by hand.

namespace QxTest::J2k {

struct Plane {
    uint32_t precision = 8;
    bool isSigned = false;
    uint32_t dx = 1;
    uint32_t dy = 1;
};

/// What to encode. Sizes and the origin are on the reference grid.
struct Picture {
    std::vector<Plane> planes = {{}};
    uint32_t width = 37;
    uint32_t height = 29;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t tileSize = 0; ///< 0 for one tile.
    uint32_t tileX0 = 0;   ///< The first tile's corner.
    uint32_t tileY0 = 0;
    int resolutions = 3;
    int codeBlockSize = 8;
    float compression = 0; ///< The ratio of lossy coding; 0 for lossless.
    bool hasPartPerResolution = false;
    bool hasPacketMarkers = false;
    std::string comment = "A test picture";
};

std::vector<Plane> planes(size_t count, const Plane& plane = {});

/// The value that was encoded at (x, y) of a plane's own grid: a slope with noise, over the whole range.
int32_t sampleAt(const Picture& picture, size_t plane, uint32_t x, uint32_t y);

Bytes codeStream(const Picture& picture);

/// Where the tile parts of a code stream start.
std::vector<size_t> findTileParts(const Bytes& codeStream);

/// Where a marker first appears from `start` on.
size_t findMarker(const Bytes& bytes, uint16_t marker, size_t start = 0);

/// The same code stream with its packet headers moved into the main header. It needs packet markers.
Bytes withPacketHeadersInMainHeader(const Bytes& codeStream);

enum ColourSpaceNumber : uint32_t { kCmyk = 12, kSrgb = 16, kGrey = 17, kSycc = 18 };

Bytes box(std::string_view type, const Bytes& content);
Bytes colourBox(ColourSpaceNumber colourSpace);

/// The boxes that turn component 0 into red, green and blue of 16 bits, by `paletteColour`.
Bytes paletteBoxes(uint16_t entries);
uint16_t paletteColour(int32_t index, size_t column);

/// Each definition is a channel, its type and its association.
Bytes definitionBox(const std::vector<std::vector<uint16_t>>& definitions);

/// A JP2 file whose header box holds the image header and then `headerBoxes`.
Bytes container(const Picture& picture, const std::vector<Bytes>& headerBoxes);

} // namespace QxTest::J2k
