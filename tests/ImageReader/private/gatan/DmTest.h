/*
 * Puts DM bytes on disk and opens them for the tests. `open` writes the file and hands its path to
 * the reader, and `openImage` builds on it for files with one image. `readAs` and `narrowRegion`
 * then set the format or the region of an opened image.
 */
#pragma once

#include "ImageReader/private/gatan/DmFixtures.h"
#include "support/TestSupport.h"

#include <stdexcept>

namespace QxTest {

using enum Qorvane::QxDataFormat::QxEncodingType;
using enum Qorvane::QxDataFormat::QxPixelType;
using enum Qorvane::QxDimension::QxDimensionType;

/// A reader, and a place for its file.
class DmTest : public testing::Test {
protected:
    Qorvane::QxError open(const Bytes& file) {
        // The path is the same on each call, so the reader lets go of the earlier file before it
        // is overwritten.
        m_reader.close();
        m_path = m_directory.write("file", file);
        return m_reader.open(m_path.c_str());
    }

    /// Opens a file that holds this image alone, which must work.
    Qorvane::QxImage& openImage(const DmTag& image, DmFlavour flavour = {}) {
        EXPECT_EQ(open(dmImageFile(flavour, {image})), Qorvane::QX_ERROR_NONE);
        return getImage(0);
    }

    Qorvane::QxImage& getImage(unsigned long index) {
        Qorvane::QxImage* image = m_reader.getImage(index);
        // A reference cannot be null, so this throws instead, which fails the running test.
        if (!image)
            throw std::runtime_error("no image " + std::to_string(index));
        return *image;
    }

    // Declared before the reader, so it is destroyed after it.
    ScratchDirectory m_directory;
    std::string m_path;
    Qorvane::QrImageReader m_reader;
};

/// Runs each test for both versions and both byte orders.
class DmFlavourTest : public DmTest, public testing::WithParamInterface<DmFlavour> {
public:
    static std::string name(const testing::TestParamInfo<DmFlavour>& info) {
        return "Dm" + std::to_string(info.param.version) + (info.param.order == std::endian::big ? "Big" : "Little");
    }
};

template <class T>
std::vector<T> readAs(Qorvane::QxImage& image, const Qorvane::QxDataFormat& format) {
    EXPECT_EQ(image.setReadDataFormat(format), Qorvane::QX_ERROR_NONE);
    return fromBytes<T>(readPixels(image));
}

inline void narrowRegion(Qorvane::QxImage& image, const Box& box, size_t firstSlice, size_t lastSlice) {
    Qorvane::QxImageRegion region = regionOf(image, box);
    region.setRange(QX_DIM_Z, firstSlice, lastSlice);
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(image.setImageRegion(region), Qorvane::QX_ERROR_NONE);
}

} // namespace QxTest
