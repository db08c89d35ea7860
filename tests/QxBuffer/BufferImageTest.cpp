/*
 * Wraps raw pixel memory in images, selects a region and a read format, and checks the bytes or
 * the error code that reading returns. The ranges given to an image set its extent and the index
 * its regions count from, while the read format decides whether samples are copied or converted.
 * Wrong requests must be answered with an error and leave the caller's buffer as it was.
 */
#include "support/TestSupport.h"

namespace QxTest {
namespace {

using namespace Qorvane;
using Format = QxDataFormat;
using testing::ElementsAre;

const Format kGrey8(Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8);
const Format kRgb8(Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8);

/// Y before X, and with units: the image must go by position and keep only the ranges.
QxDimensionCollection axes(const Box& box) {
    // Ranges include their last index, hence the -1. The dimension labelled Y gets the box's
    // horizontal range because the first one added is the width, whatever its label.
    QxDimensionCollection dimensions;
    dimensions.addDimension({QxDimension::QX_DIM_Y, QxDimension::QX_UNIT_METER, box.x, box.x + box.width - 1, 2.0});
    dimensions.addDimension({QxDimension::QX_DIM_X, QxDimension::QX_UNIT_METER, box.y, box.y + box.height - 1, 2.0});
    return dimensions;
}

TEST(BufferImage, StartsAtItsWholeExtentInItsOwnFormat) {
    const Bytes pixels = noise(size_t{7} * 5 * 3);
    QwBufferImage image(pixels.data(), kRgb8, axes({0, 0, 7, 5}));
    EXPECT_EQ(image.getWidth(), 7U);
    EXPECT_EQ(image.getHeight(), 5U);
    EXPECT_EQ(image.getDataFormat().getPixelType(), Format::QX_PIXEL_RGB);
    EXPECT_EQ(image.getDimension(QxDimension::QX_DIM_X).getResolutionUnits(), QxDimension::QX_UNIT_NONE);
    EXPECT_EQ(image.getDimension(QxDimension::QX_DIM_Y).getResolution(), 1.0);
    EXPECT_EQ(image.getInfoTagRoot(), nullptr);
    EXPECT_EQ(readPixels(image), pixels);
}

TEST(BufferImage, CountsRegionsFromTheFirstIndexOfItsRanges) {
    const Bytes pixels = toBytes<int16_t>({1, 2, 3, 4, -5, 6, 7, 8, 9});
    // The vertical range starts at 2^40, so the start must be subtracted before an index is cut to
    // 32 bits. Region (11, 2^40 + 1) is then offset (1, 1), the block -5, 6, 8, 9.
    QwBufferImage image(pixels.data(), {Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT16}, axes({10, 1UL << 40, 3, 3}));
    EXPECT_EQ(readPixels(image), pixels);

    ASSERT_EQ(image.setImageRegion(regionOf(image, {11, (1UL << 40) + 1, 2, 2})), QX_ERROR_NONE);
    image.setReadDataFormat({Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT64});
    EXPECT_THAT(fromBytes<double>(readPixels(image)), ElementsAre(-5, 6, 8, 9));
}

TEST(BufferImage, ReadsRegionsOfMosaicsAndYuv) {
    const Bytes mosaic = {1, 1, 1, 1, 30, 20, 1, 20, 10};
    QwBufferImage bayer(mosaic.data(), {Format::QX_PIXEL_BAYER_RG, Format::QX_ENCODING_UINT8}, axes({5, 5, 3, 3}));
    // The pattern counts from the first stored sample, not from index 0. Offset (1, 1) is
    // therefore a blue site, which makes 30 blue, both 20s green and 10 red. The surrounding 1s
    // would lower the means if they were read.
    bayer.setImageRegion(regionOf(bayer, {6, 6, 2, 2}));
    bayer.setReadDataFormat(kRgb8);
    EXPECT_THAT(readPixels(bayer), ElementsAre(10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30));
    // Grey gives the raw mosaic samples back, without any interpolation.
    bayer.setReadDataFormat(kGrey8);
    EXPECT_THAT(readPixels(bayer), ElementsAre(30, 20, 20, 10));

    const Bytes pairs = {0, 1, 0, 2, 64, 3, 192, 200};
    QwBufferImage yuv(pairs.data(), {Format::QX_PIXEL_YUV422, Format::QX_ENCODING_UINT8}, axes({0, 0, 2, 2}));
    // Picks the second luma, 200, of the second group, with U = 64 and V = 192. Red is 200 + 89,
    // clamped to 255, green is 200 + 22 - 45 = 177 and blue is 200 - 113 = 87.
    yuv.setImageRegion(regionOf(yuv, {1, 1, 1, 1}));
    yuv.setReadDataFormat(kRgb8);
    EXPECT_THAT(readPixels(yuv), ElementsAre(255, 177, 87));
}

TEST(BufferImage, RefusesFormatsItCannotDeliver) {
    const Format complex(Format::QX_PIXEL_MONO, Format::QX_ENCODING_COMPLEX_FLOAT32);
    // Four 64-bit samples are 32 bytes a pixel, the largest here, which is why the source and the
    // buffer below have 32 bytes.
    const Format tooWide(Format::QX_PIXEL_RGBA, Format::QX_ENCODING_FLOAT64);
    const std::pair<Format, Format> cases[] = {
        {kRgb8, kGrey8},
        {tooWide, kRgb8},
        {kRgb8, tooWide},
        {kGrey8, {Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_UINT8}},
        {complex, {Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT32}},
        {kGrey8, complex},
        {{Format::QX_PIXEL_YUV444, Format::QX_ENCODING_UINT16}, kRgb8},
    };
    const Bytes pixels = noise(32);
    for (const auto& [stored, read] : cases) {
        QwBufferImage image(pixels.data(), stored, axes({0, 0, 1, 1}));
        image.setReadDataFormat(read);
        Bytes buffer(32, kUnwritten);
        EXPECT_EQ(image.readData(buffer.data()), QX_ERROR_CONVERSION)
            << stored.getPixelType() << " as " << read.getPixelType();
        EXPECT_THAT(buffer, testing::Each(kUnwritten));
    }

    // Complex samples are refused only when they would have to be converted; read in their own
    // format they are copied, here 2 * 2 * 8 = 32 bytes.
    QwBufferImage image(pixels.data(), complex, axes({0, 0, 2, 2}));
    EXPECT_EQ(readPixels(image), pixels);
}

TEST(BufferImage, RefusesMissingMemoryAndExtentsItCannotDescribe) {
    unsigned char pixel = 0;
    EXPECT_EQ(QwBufferImage(&pixel, kGrey8, axes({0, 0, 1, 1})).readData(nullptr), QX_ERROR_NO_BUFFER);
    // From here on the target is a single byte, so the refusal has to come before anything is
    // written.
    EXPECT_EQ(QwBufferImage(nullptr, kGrey8, axes({0, 0, 1, 1})).readData(&pixel), QX_ERROR_CONVERSION);
    EXPECT_EQ(QwBufferImage(&pixel, kGrey8, {}).readData(&pixel), QX_ERROR_CONVERSION);
    // A width of 2^32 is one more than 32 bits can hold.
    EXPECT_EQ(QwBufferImage(&pixel, kGrey8, axes({0, 0, 1UL << 32, 1})).readData(&pixel), QX_ERROR_CONVERSION);

    QwBufferImage empty(&pixel, kGrey8, axes({0, 0, 0, 2}));
    EXPECT_EQ(empty.setImageRegion(regionOf(empty, {0, 0, 4, 1})), QX_ERROR_OUT_OF_IMAGE);
}

} // namespace
} // namespace QxTest
