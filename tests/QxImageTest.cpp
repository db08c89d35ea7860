/*
 * Checks the image model without decoding a file: pixel formats, axes, regions, sampling sizes,
 * buffer sizes and tag trees. BlankImage supplies just enough state for the base class to answer
 * size and region questions. Axis ranges include both ends, while a sampling size holds the last
 * index minus the first, so the same axis of 50 rows gives a height of 50 but a size of 49.
 */
#include "QxImageRegionFactory.h"
#include "QxImageSupport.h"
#include "QxTagNode.h"

#include "support/TestSupport.h"

using namespace Qorvane;
using enum QxDataFormat::QxPixelType;
using enum QxDataFormat::QxEncodingType;
using enum QxDimension::QxDimensionType;
using enum QxDimension::QxDimensionUnits;

namespace {

// An image with two axes and no pixels. Its read fails on purpose, as the tests need only the
// arithmetic and region checks of the base class.
class BlankImage : public QxImageBase {
public:
    BlankImage(unsigned long width, unsigned long height) {
        m_dataFormat = {QX_PIXEL_MONO, QX_ENCODING_INT16};
        // Ranges include the last index, so a width of 100 gives 0 to 99. A width or height of 0
        // would wrap around.
        m_overallImageRegion.setRange(QX_DIM_X, 0, width - 1);
        m_overallImageRegion.setRange(QX_DIM_Y, 0, height - 1);
        m_imageRegion = m_overallImageRegion;
    }
    QxInfoTag* getInfoTagRoot() const override { return QxImageBase::getInfoTagRoot(); }
    QxError readData(unsigned char*) override { return QX_ERROR_NOT_IMPLEMENTED; }
};

TEST(DataFormat, DescribesAPixel) {
    const struct {
        QxDataFormat format;
        // The size of a whole pixel: BGRA in 64-bit floats is 4 * 64 = 256, and a complex value
        // counts both its parts, 2 * 32 = 64. Formats without a usable size give 0.
        unsigned long bits;
        bool isGray, hasAlpha;
    } cases[] = {
        {{QX_PIXEL_MONO_ALPHA, QX_ENCODING_INT16}, 32, true, true},
        {{QX_PIXEL_MONO, QX_ENCODING_COMPLEX_FLOAT32}, 64, true, false},
        {{QX_PIXEL_RGB, QX_ENCODING_UINT8}, 24, false, false},
        {{QX_PIXEL_BGRA, QX_ENCODING_FLOAT64}, 256, false, true},
        {{QX_PIXEL_RESERVED_11, QX_ENCODING_UINT8}, 8, true, false},
        {{QX_PIXEL_YUV411, QX_ENCODING_UINT8}, 0, false, false},
        {{QX_PIXEL_YUV422, QX_ENCODING_UINT8}, 16, false, false},
        {{QX_PIXEL_CMYK, QX_ENCODING_UINT8}, 32, false, false},
        {{QX_PIXEL_RESERVED_26, QX_ENCODING_UINT8}, 24, false, false},
        {{QX_PIXEL_UNDEFINED, QX_ENCODING_UINT8}, 0, false, false},
        {{static_cast<QxDataFormat::QxPixelType>(-1), QX_ENCODING_UINT8}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.getPixelType());
        EXPECT_EQ(c.format.getNumBitsPerSample(), c.bits);
        EXPECT_EQ(c.format.isGray(), c.isGray);
        // Gray and color must exclude each other and leave no third answer, even for undefined or
        // out-of-range pixel types.
        EXPECT_NE(c.format.isColor(), c.isGray);
        EXPECT_EQ(c.format.hasAlpha(), c.hasAlpha);
    }
}

TEST(DimensionCollection, HoldsEachTypeOnceAndStaysInBounds) {
    QxDimensionCollection axes;
    EXPECT_TRUE(axes.addDimension({QX_DIM_X, QX_UNIT_NONE, 0, 9, 1}));
    // The type alone decides what is a duplicate; a different range does not help.
    EXPECT_FALSE(axes.addDimension({QX_DIM_X, QX_UNIT_NONE, 0, 3, 1}));
    EXPECT_FALSE(axes.setDimension(1, {QX_DIM_Y, QX_UNIT_NONE, 0, 3, 1}));
    // An index past the end gives a dimension of type QX_DIM_NONE instead of failing.
    EXPECT_EQ(axes.getDimension(1).getType(), QX_DIM_NONE);

    QxDimensionCollection copy(axes);
    EXPECT_TRUE(copy.setDimension(0, {QX_DIM_Y, QX_UNIT_NONE, 0, 3, 1}));
    EXPECT_EQ(copy.getDimension(0).getType(), QX_DIM_Y);
    EXPECT_EQ(axes.getDimension(0).getType(), QX_DIM_X);
}

TEST(ImageRegion, KeepsCalibrationAndRefusesBadRanges) {
    QxImageRegion region;
    QxImageRegionFactory::addDimension(region, {QX_DIM_X, QX_UNIT_NANOMETER, 0, 99, 0.25});
    QxImageRegion copy;
    // Assignment must carry the unit and resolution along, and the later setRange may change the
    // range alone. The source keeps its width of 100.
    copy = region;
    EXPECT_TRUE(copy.setRange(QX_DIM_X, 10, 19));
    EXPECT_FALSE(copy.setRange(QX_DIM_X, 19, 10));
    // The refused range from 19 to 10 leaves the earlier one in place: 10 to 19 is 10 pixels. The
    // missing Y axis counts as a height of 1.
    EXPECT_EQ(copy.getWidth(), 10U);
    EXPECT_EQ(copy.getHeight(), 1U);
    EXPECT_EQ(copy.getDimension(QX_DIM_X).getResolutionUnits(), QX_UNIT_NANOMETER);
    EXPECT_EQ(copy.getDimension(QX_DIM_X).getResolution(), 0.25);
    EXPECT_EQ(region.getWidth(), 100U);

    // Values just below, just above and far above the valid axis types, which end at 7.
    for (const int value : {-1, 8, 1000}) {
        const auto type = static_cast<QxDimension::QxDimensionType>(value);
        unsigned long first = 0;
        EXPECT_FALSE(region.setRange(type, 0, 1));
        EXPECT_FALSE(region.getRange(type, first, first));
        EXPECT_FALSE(QxImageRegionFactory::addDimension(region, {type, QX_UNIT_NONE, 0, 1, 1}));
        EXPECT_EQ(region.getDimension(type).getType(), QX_DIM_NONE);
    }
}

TEST(ImageSamplingSize, HoldsLastMinusFirstOfEachAxis) {
    // The image is a temporary that is gone after this statement, so the sizes must not depend on
    // it later.
    QxImageSamplingSize sizes(BlankImage(100, 50).getOverallImageRegion());
    unsigned long size = 0;
    QxDimension::QxDimensionType type = QX_DIM_NONE;
    EXPECT_TRUE(sizes.getSize(1, size, &type) && size == 49 && type == QX_DIM_Y);
    EXPECT_TRUE(sizes.setSize(7, 3) && sizes.getSize(7, size, nullptr) && size == 3);
    EXPECT_FALSE(sizes.getSize(8, size, &type) || sizes.setSize(8, 1));
}

TEST(ImageBase, SizesTheCurrentRegionAndKeepsItInside) {
    BlankImage image(100, 50);
    EXPECT_EQ(getDeliveredDataFormat(image).getEncodingType(), QX_ENCODING_INT16);
    image.setReadDataFormat({QX_PIXEL_RGB, QX_ENCODING_UINT16});
    EXPECT_EQ(getDeliveredDataFormat(image).getEncodingType(), QX_ENCODING_UINT16);
    // 100 * 50 pixels of 3 channels with 2 bytes each.
    EXPECT_EQ(image.getReadBufferSize(), 30000U);

    EXPECT_EQ(image.setImageRegion(QxTest::regionOf(image, {10, 0, 10, 10})), QX_ERROR_NONE);
    // X would end at 100, one past the last column, and the other axis is one that BlankImage
    // never sets.
    for (const auto type : {QX_DIM_X, QX_DIM_RESERVED_7}) {
        QxImageRegion outside = image.getOverallImageRegion();
        outside.setRange(type, 0, 100);
        EXPECT_EQ(image.setImageRegion(outside), QX_ERROR_OUT_OF_IMAGE);
    }
    // The refused regions leave the 10 by 10 region current, 100 pixels of 6 bytes. The width
    // below still describes the whole image.
    EXPECT_EQ(image.getReadBufferSize(), 600U);
    EXPECT_EQ(image.getWidth(), 100U);
    EXPECT_EQ(image.getDimensionPreferredReadSize(QX_DIM_X), 100U);
    EXPECT_EQ(image.getDimensionPreferredReadSize(QX_DIM_Y), 1U);
}

TEST(ImageBase, NeverAnswersAWrappedBufferSize) {
    // 2^31 * 2^31 pixels of 4 bytes are 2^64 bytes, which would wrap to 0 in 64 bits. The largest
    // value makes an allocation fail instead of coming out too small.
    BlankImage image(1UL << 31, 1UL << 31);
    image.setReadDataFormat({QX_PIXEL_MONO, QX_ENCODING_FLOAT32});
    EXPECT_EQ(image.getReadBufferSize(), ULONG_MAX);
}

TEST(TagNode, CopiesDeeplyAndFindsTheFirstChildOfAName) {
    struct Node : QxCopyableTagNode<Node> {
        using QxCopyableTagNode::QxCopyableTagNode;
    };
    auto root = std::make_unique<Node>("root");
    Node group("group");
    for (const char* value : {"first", "second"}) {
        // Each leaf ends with its pass of the loop, so finding "first" later depends on the group
        // holding its own copy.
        const Node leaf("leaf", value);
        group.addChild(&leaf);
    }
    root->addChild(&group);
    // The clone is made before reset deletes the old tree, so a clone that shared children with it
    // would be left with dangling ones.
    root.reset(root->clone());

    EXPECT_EQ(QxTest::tagValue(root.get(), {"group", "leaf"}), "first");
    EXPECT_EQ(root->getChild("leaf"), nullptr);
    // The root has one child, which makes index 1 the first one out of bounds.
    EXPECT_EQ(root->getChild(1UL), nullptr);
    EXPECT_EQ(root->getChild(nullptr), nullptr);
}

} // namespace
