/*
 * Turns a block of pixels in memory into a file on disk and hands back its bytes, for tests of the
 * JasPer writer. Picture holds the pixels and makes an image of them; the fixture's write sends an
 * image through a fresh QwImageWriter, which it opens, gives its options, fills with one image and
 * closes. The write that takes a Picture wraps it and calls the other.
 */
#pragma once

#include "ImageReader/private/JasPer/JasPerTest.h"

#include <map>

namespace QxTest::Raster {

inline const Format kGrey8{Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8};
inline const Format kRgb8{Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8};

/// A host's pixels.
struct Picture {
    Format format;
    size_t width = 13;
    size_t height = 7;
    // Uses the members above it, which must therefore stay declared first. The default size holds
    // 91 pixels, or 273 bytes of RGB with 8-bit components.
    Bytes pixels = noise(width * height * format.getNumBitsPerSample() / 8);

    Qorvane::QwBufferImage image() const {
        using Qorvane::QxDimension;
        Qorvane::QxDimensionCollection dimensions;
        // The ends are inclusive, so a width of 13 runs from 0 to 12.
        dimensions.addDimension({QxDimension::QX_DIM_X, QxDimension::QX_UNIT_NONE, 0, width - 1, 1.0});
        dimensions.addDimension({QxDimension::QX_DIM_Y, QxDimension::QX_UNIT_NONE, 0, height - 1, 1.0});
        return {pixels.data(), format, dimensions};
    }
};

using WriterOptions = std::map<std::string, std::string>;

class JasPerWriterTest : public JasPerTest {
protected:
    /// The file that the writer makes of the image. The test fails unless `copyImage` answers `expected`.
    Bytes write(const std::string& extension, Qorvane::QxImage& image, const WriterOptions& options = {},
                Qorvane::QxError expected = Qorvane::QX_ERROR_NONE) const {
        const std::string path = m_directory.path("written." + extension);
        Qorvane::QwImageWriter writer;
        EXPECT_EQ(writer.open(path.c_str()), Qorvane::QX_ERROR_NONE);
        for (const auto& [name, value] : options)
            writer.setOption(name.c_str(), Qorvane::QxString(value.c_str()));
        EXPECT_EQ(writer.copyImage(&image, 0), expected);
        EXPECT_EQ(writer.close(), Qorvane::QX_ERROR_NONE);
        return readFile(path);
    }

    Bytes write(const std::string& extension, const Picture& picture, const WriterOptions& options = {},
                Qorvane::QxError expected = Qorvane::QX_ERROR_NONE) const {
        Qorvane::QwBufferImage image = picture.image();
        return write(extension, image, options, expected);
    }
};

} // namespace QxTest::Raster
