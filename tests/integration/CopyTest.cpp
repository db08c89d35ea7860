// From every reader into each writer.

#include "QxImageSupport.h"
#include "integration/AllSamples.h"
#include "support/TestSupport.h"

using namespace Qorvane;
using namespace QxTest;
using enum QxDataFormat::QxEncodingType;

namespace {

constexpr QxError kSame = QX_ERROR_NONE;
// Some of these names stand for the same code: they tell apart the reasons for a failure, which
// the comparison itself cannot.
constexpr QxError kNoIntegers = QX_ERROR_NOT_IMPLEMENTED;
constexpr QxError kNoComponents = QX_ERROR_NOT_SUPPORTED;
constexpr QxError kUnreadable = QX_ERROR_NOT_IMPLEMENTED;
constexpr QxError kOtherSize = QX_ERROR_INVALID_ARGUMENT;
constexpr QxError kCannotHold = QX_ERROR_IO;

// The order here is the order of Copy::results. A new output needs a new result in every row,
// since a row that is too short compiles and gets zeros for the rest.
constexpr const char* kOutputs[] = {"copy.tif", "copy.jp2", "copy.mif", "copy.pgx"};

struct Copy {
    const char* sample;
    QxError results[std::size(kOutputs)];
    QxDataFormat::QxEncodingType readAs = QX_ENCODING_NONE; ///< Left as the reader has it, when none.
};

// One sample can stand in several rows to show what the read encoding changes: int16.mrc copies
// everywhere when read as UINT16, fails as kUnreadable when left alone, and fails as kOtherSize
// when read as FLOAT32.
const Copy kCopies[] = {
    {"grey16-big-endian.tif", {kSame, kSame, kSame, kSame}},
    {"int16-deflate-tiles.tif", {kSame, kSame, kSame, kSame}},
    {"rgb-lzw.tif", {kSame, kSame, kSame, kCannotHold}},
    {"rgba-tiles.tif", {kSame, kSame, kSame, kCannotHold}},
    {"float-bigtiff.tif", {kSame, kNoIntegers, kNoIntegers, kNoIntegers}},
    {"uint16.mrc", {kSame, kSame, kSame, kSame}, QX_ENCODING_UINT16},
    {"int16.mrc", {kSame, kSame, kSame, kSame}, QX_ENCODING_UINT16},
    {"2000-int8.ali", {kSame, kSame, kSame, kSame}, QX_ENCODING_UINT8},
    {"int16.mrc", {kUnreadable, kUnreadable, kUnreadable, kUnreadable}},
    {"int16.mrc", {kOtherSize, kOtherSize, kOtherSize, kOtherSize}, QX_ENCODING_FLOAT32},
    {"float.mrc", {kSame, kNoIntegers, kNoIntegers, kNoIntegers}, QX_ENCODING_FLOAT32},
    {"sample0-little.dm3", {kSame, kSame, kSame, kSame}},
    {"sample1-big.dm3", {kSame, kNoIntegers, kNoIntegers, kNoIntegers}},
    {"sample7-big.dm4", {kSame, kSame, kSame, kSame}},
    {"sample11-big.dm4", {kSame, kSame, kSame, kCannotHold}},
    {"grey12-tiled.j2k", {kSame, kSame, kSame, kSame}},
    {"signed16-offset.j2c", {kSame, kSame, kSame, kSame}},
    {"rgb16-parts.j2k", {kSame, kSame, kSame, kCannotHold}},
    {"five8.j2k", {kNoComponents, kNoComponents, kNoComponents, kNoComponents}},
    {"rgb.jpg", {kSame, kSame, kSame, kCannotHold}},
    {"signed12.pgx", {kSame, kSame, kSame, kSame}},
    {"bottom-up.bmp", {kSame, kSame, kSame, kCannotHold}},
};

/// The file's last image, standing at its last slice.
QxImage* lastPlane(const QrImageReader& reader) {
    // The count is unsigned, so the file must have an image: with none, the index would wrap to
    // the largest value.
    QxImage* const image = reader.getImage(reader.getNumImages() - 1);
    if (image) {
        QxImageRegion region = image->getOverallImageRegion();
        const unsigned long slice = getAxisRange(region, QxDimension::QX_DIM_Z).last;
        // Narrows the Z axis to one slice; a range of 0 to 4 becomes 4 to 4. The region stays set
        // in the image, so the copy and the later comparison both start from this slice.
        region.setRange(QxDimension::QX_DIM_Z, slice, slice);
        EXPECT_EQ(image->setImageRegion(region), QX_ERROR_NONE);
    }
    return image;
}

// Reads the original again through the region and read format that the copy was made with. A
// failed ASSERT leaves only this function, and the caller goes on with the next output.
void expectSameImage(QxImage& original, const std::string& path, QxDataFormat::QxEncodingType encoding) {
    QrImageReader reader;
    ASSERT_EQ(reader.open(path.c_str()), QX_ERROR_NONE);
    QxImage* const copy = reader.getImage(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidth(), original.getWidth());
    EXPECT_EQ(copy->getDataFormat().getPixelType(), original.getDataFormat().getPixelType());
    EXPECT_EQ(copy->getDataFormat().getEncodingType(), encoding);
    EXPECT_EQ(readPixels(*copy), readPixels(original));
}

TEST(Copy, KeepsTheValuesOrAnswersTheDocumentedCode) {
    const ScratchDirectory scratch;
    for (const Copy& copy : kCopies) {
        SCOPED_TRACE(copy.sample);
        QrImageReader reader;
        // The sample keeps its own file name, because the extension can matter for finding the
        // reader.
        ASSERT_EQ(reader.open(scratch.write(copy.sample, sampleNamed(copy.sample).bytes).c_str()), QX_ERROR_NONE);
        QxImage* const image = lastPlane(reader);
        ASSERT_NE(image, nullptr);
        // What the copy should be stored as: the image's own encoding, unless the row asks for
        // another one to read with.
        auto encoding = image->getDataFormat().getEncodingType();
        if (copy.readAs != QX_ENCODING_NONE) {
            encoding = copy.readAs;
            // Only the encoding changes; the pixel type stays that of the file.
            ASSERT_EQ(image->setReadDataFormat({image->getDataFormat().getPixelType(), encoding}), QX_ERROR_NONE);
        }

        for (size_t i = 0; i < std::size(kOutputs); ++i) {
            SCOPED_TRACE(kOutputs[i]);
            // Every sample uses the same four paths, so a writer may meet the file that an earlier
            // sample left.
            const std::string output = scratch.path(kOutputs[i]);
            QwImageWriter writer;
            // Opening must succeed in failing rows too: the refusal is expected from copyImage,
            // and close must still work after it.
            ASSERT_EQ(writer.open(output.c_str()), QX_ERROR_NONE);
            EXPECT_EQ(writer.copyImage(image, 0), copy.results[i]);
            EXPECT_EQ(writer.close(), QX_ERROR_NONE);
            // The writer is closed by now, so the file is complete. After an expected failure
            // there is nothing to compare.
            if (copy.results[i] == kSame)
                expectSameImage(*image, output, encoding);
        }
    }
}

} // namespace
