#pragma once

#include <Qorvane/QxDataFormat.h>

#include "support/Fixtures.h"

// Files of the JasPer module's formats, built by hand or by libjpeg, without the codec layer.

namespace QxTest::Raster {

/// The text, embedded zeros included, followed by the bytes.
Bytes file(std::string_view text, const Bytes& bytes = {});
Bytes join(const std::vector<Bytes>& pieces);

struct Bmp {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t depth = 24;
    uint32_t coloursUsed = 0;
    uint32_t compression = 0;
};
Bytes bmpFile(const Bmp& header, const Bytes& palette, const Bytes& rows);

struct Ras {
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 8;
    uint32_t type = 1;
    uint32_t mapType = 1; ///< Written only with a map.
};
Bytes rasFile(const Ras& header, const Bytes& map, const Bytes& rows);

/// Each component is a line's attributes other than its steps, which are 1.
Bytes mifFile(const std::vector<std::string>& components, const std::vector<Bytes>& embedded);

struct Jpeg {
    uint32_t width = 37;
    uint32_t height = 29;
    int components = 3; ///< 4 for CMYK.
    bool isProgressive = false;
};

/// Slopes with a little noise: what a photograph is to a codec.
Bytes photograph(size_t width, size_t height, size_t components);

/// Encodes `pixels` with libjpeg's defaults.
Bytes jpegFile(const Jpeg& header, const Bytes& pixels);
Bytes jpegFile(const Jpeg& header);

/// A file whose every byte is needed, and what it holds.
struct KnownImage {
    std::string name; ///< Its extension is the name of its format.
    Bytes bytes;
    size_t width;
    size_t numComponents;
    Qorvane::QxDataFormat::QxEncodingType encoding;
    std::vector<int64_t> samples;
};
std::vector<KnownImage> knownImages();

} // namespace QxTest::Raster

namespace QxTest {

std::vector<SampleFile> jasperSamples();

} // namespace QxTest
