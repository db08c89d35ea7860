#pragma once

#include "ImageReader/private/tiff/TiffFixtures.h"
#include "support/TestSupport.h"

#include <stdexcept>

namespace QxTest {

using namespace Qorvane;
using enum QxDataFormat::QxEncodingType;
using enum QxDataFormat::QxPixelType;

/// A file with the given content, open in a reader.
class OpenTiff {
public:
    explicit OpenTiff(const Bytes& content) : m_path(m_directory.write("image.tif", content)) {
        EXPECT_EQ(m_reader.open(m_path.c_str()), QX_ERROR_NONE);
    }
    explicit OpenTiff(const TiffPageSpec& page) : OpenTiff(tiffFile({page})) {}

    const std::string& path() const { return m_path; }
    QrImageReader& reader() { return m_reader; }

    QxImage& image(unsigned long index = 0) {
        QxImage* image = m_reader.getImage(index);
        if (!image)
            throw std::runtime_error("no image " + std::to_string(index));
        return *image;
    }

    /// The first image's current region in that format.
    Bytes readAs(QxDataFormat::QxPixelType pixelType, QxDataFormat::QxEncodingType encoding,
                 QxError expected = QX_ERROR_NONE) {
        EXPECT_EQ(image().setReadDataFormat({pixelType, encoding}), QX_ERROR_NONE);
        return readPixels(image(), expected);
    }

private:
    ScratchDirectory m_directory;
    std::string m_path;
    QrImageReader m_reader;
};

/// An image of the page's size with `numComponents` values of type `T` for each pixel.
template <class T>
Bytes paint(const TiffPageSpec& page, uint32_t numComponents, const TiffPattern& valueAt) {
    std::vector<T> values;
    for (uint32_t y = 0; y < page.height; ++y) {
        for (uint32_t x = 0; x < page.width; ++x) {
            for (uint32_t component = 0; component < numComponents; ++component)
                values.push_back(static_cast<T>(valueAt(x, y, component)));
        }
    }
    return toBytes(values);
}

/// The page's samples as `T`; the components of each pixel are those that `samples` lists.
template <class T>
Bytes samplesOf(const TiffPageSpec& page, const std::vector<uint32_t>& samples = {0}) {
    return paint<T>(page, samples.size(), [&](auto x, auto y, auto i) { return page.sampleAt(x, y, samples[i]); });
}

/// Reads the whole image, and expects regions across strips, tiles and bytes to be crops of it. The
/// image is of the usual size of a `TiffPageSpec`.
inline Bytes readWholeAndRegions(QxImage& image) {
    const LogCapture log;
    const Bytes whole = readPixels(image);
    const size_t pixelBytes = whole.size() / image.getWidth() / image.getHeight();
    for (const Box& box : {Box{3, 5, 31, 13}, Box{0, 9, 37, 9}, Box{36, 20, 1, 1}, Box{17, 0, 20, 3}}) {
        EXPECT_EQ(image.setImageRegion(regionOf(image, box)), QX_ERROR_NONE);
        EXPECT_EQ(readPixels(image), crop(whole, image.getWidth(), pixelBytes, box)) << box.x << ", " << box.y;
    }
    EXPECT_THAT(log.records(), testing::Not(testing::Contains(testing::HasSubstr("Read region failled"))));
    image.setImageRegion(image.getOverallImageRegion());
    return whole;
}

inline void selectChannels(QxImage& image, QxImageRegion region, unsigned long first, unsigned long last) {
    region.setRange(QxDimension::QX_DIM_CHANNEL, first, last);
    EXPECT_EQ(image.setImageRegion(region), QX_ERROR_NONE);
}

/// The file as tiffcp rewrites it with these options.
inline Bytes tiffcp(const Bytes& content, const std::string& options) {
    const ScratchDirectory directory;
    runCommand("tiffcp " + options + " " + directory.write("in.tif", content) + " " + directory.path("out.tif"));
    return readFile(directory.path("out.tif"));
}

} // namespace QxTest
