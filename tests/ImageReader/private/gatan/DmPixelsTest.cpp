/*
 * Checks that pixels arrive with the right values, in the stored format and in converted ones. A
 * test builds an image from known numbers, opens it, optionally narrows the region or sets a read
 * format, and compares the buffer with the expected values. The chosen region and format stay with
 * the image for the reads that follow, so the order of calls within a test matters. Later tests
 * turn to large stacks, buffer placement, refused formats, and files that shrink or exceed 4 GiB.
 */
#include "ImageReader/private/gatan/DmTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::Each;
using testing::ElementsAre;

using DmPixels = DmFlavourTest;
// Tests written with TEST_P run for all four flavours; those on `DmTest` run once.
INSTANTIATE_TEST_SUITE_P(, DmPixels, testing::ValuesIn(kDmFlavours), DmFlavourTest::name);

TEST_P(DmPixels, EveryGreyDataTypeIsReadAsStoredAndAsDoubles) {
    struct Case {
        uint32_t dataType;
        QxDataFormat::QxEncodingType encoding;
        DmTag data;
        std::vector<double> values;
    };
    // Values such as 258, which is 0x0102, would change if their bytes stayed in the wrong order.
    // In the last three cases the same bits are read with the other sign: -128 stored as int8
    // becomes 128 under DataType 6.
    const Case cases[] = {
        {1, QX_ENCODING_INT16, dmArray<int16_t>("Data", {-32768, -2, 258}), {-32768, -2, 258}},
        {2, QX_ENCODING_FLOAT32, dmArray<float>("Data", {1, -0.375F, 0x1p100F}), {1, -0.375, 0x1p100}},
        {6, QX_ENCODING_UINT8, dmArray<uint8_t>("Data", {0, 128, 255}), {0, 128, 255}},
        {7, QX_ENCODING_INT32, dmArray<int32_t>("Data", {INT32_MIN, -2, 66051}), {INT32_MIN, -2, 66051}},
        {9, QX_ENCODING_INT8, dmArray<int8_t>("Data", {-128, -1, 127}), {-128, -1, 127}},
        {10, QX_ENCODING_UINT16, dmArray<uint16_t>("Data", {1, 258, 65534}), {1, 258, 65534}},
        {11, QX_ENCODING_UINT32, dmArray<uint32_t>("Data", {1, 66051, 4294967294}), {1, 66051, 4294967294}},
        {12, QX_ENCODING_FLOAT64, dmArray<double>("Data", {1, 0.1, -1e300}), {1, 0.1, -1e300}},
        // The DataType gives the sign, whatever the element type says.
        {6, QX_ENCODING_UINT8, dmArray<int8_t>("Data", {0, -128, -1}), {0, 128, 255}},
        {9, QX_ENCODING_INT8, dmArray<uint8_t>("Data", {128, 255, 127}), {-128, -1, 127}},
        {10, QX_ENCODING_UINT16, dmArray<int16_t>("Data", {1, 258, -2}), {1, 258, 65534}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DataType " + std::to_string(c.dataType));
        QxImage& image = openImage(dmImage(c.dataType, {3}, c.data), GetParam());
        EXPECT_EQ(image.getDataFormat().getPixelType(), QX_PIXEL_MONO);
        EXPECT_EQ(image.getDataFormat().getEncodingType(), c.encoding);
        // `value` is little-endian even when the file is big-endian, so equality shows that the
        // reader turned the bytes round. This expects a little-endian host.
        EXPECT_EQ(readPixels(image), c.data.value);
        EXPECT_EQ(readAs<double>(image, {QX_PIXEL_MONO, QX_ENCODING_FLOAT64}), c.values);
        // Going back to the image's own format after the doubles shows that the conversion left
        // that format unchanged.
        EXPECT_EQ(readAs<unsigned char>(image, image.getDataFormat()), c.data.value);
    }
}

TEST_P(DmPixels, ElementsOfAnotherTypeThanTheDataTypeAreConverted) {
    // Fractions are cut towards zero, so -2.75 becomes -2, and NAN becomes 0.
    QxImage& integers = openImage(dmImage(7, {3}, dmArray<float>("Data", {-2.75F, 70000.5F, NAN})), GetParam());
    EXPECT_THAT(fromBytes<int32_t>(readPixels(integers)), ElementsAre(-2, 70000, 0));
    // Reading as float does not bring -2.75 back: the elements pass through the int32 of the
    // DataType first.
    EXPECT_THAT(readAs<float>(integers, {QX_PIXEL_MONO, QX_ENCODING_FLOAT32}), ElementsAre(-2, 70000, 0));

    QxImage& floats = openImage(dmImage(2, {2}, dmArray<int16_t>("Data", {-300, 300})), GetParam());
    EXPECT_THAT(fromBytes<float>(readPixels(floats)), ElementsAre(-300, 300));
}

TEST_P(DmPixels, ColoursComeFromTheLowThreeBytes) {
    for (const uint32_t dataType : {8, 23}) {
        QxImage& image =
            openImage(dmImage(dataType, {2}, dmArray<int32_t>("Data", {0x7F112233, -0x00BBAA9A})), GetParam());
        EXPECT_EQ(image.getDataFormat().getPixelType(), QX_PIXEL_RGB);
        EXPECT_THAT(readPixels(image), ElementsAre(0x11, 0x22, 0x33, 0x44, 0x55, 0x66));
        // Channels keep their numbers, so 0x11 is not scaled up to 16 bits, but the added alpha
        // takes the largest value of the type.
        EXPECT_THAT(readAs<uint16_t>(image, {QX_PIXEL_RGBA, QX_ENCODING_UINT16}),
                    ElementsAre(0x11, 0x22, 0x33, 0xFFFF, 0x44, 0x55, 0x66, 0xFFFF));
        EXPECT_EQ(image.setReadDataFormat({QX_PIXEL_MONO, QX_ENCODING_UINT8}), QX_ERROR_NOT_SUPPORTED);
        // The 16 bytes are two pixels of four 16-bit channels, from the format set just before.
        EXPECT_EQ(image.getReadBufferSize(), 16U) << "a refused format changes nothing";
    }
}

TEST_P(DmPixels, GreyFillsEveryColourAndIsOpaque) {
    QxImage& image = openImage(dmImage(10, {2}, dmArray<uint16_t>("Data", {7, 258})), GetParam());
    EXPECT_THAT(readAs<float>(image, {QX_PIXEL_RGB, QX_ENCODING_FLOAT32}), ElementsAre(7, 7, 7, 258, 258, 258));
    // Alpha is the full UINT32_MAX, while the grey value is copied unscaled into the three
    // colours.
    EXPECT_THAT(readAs<uint32_t>(image, {QX_PIXEL_RGBA, QX_ENCODING_UINT32}),
                ElementsAre(7, 7, 7, UINT32_MAX, 258, 258, 258, UINT32_MAX));
    EXPECT_EQ(image.setReadDataFormat({QX_PIXEL_BGR, QX_ENCODING_UINT16}), QX_ERROR_NOT_SUPPORTED);
}

TEST_P(DmPixels, BinaryPixelsAreBytesOfZeroOrOne) {
    // The stored 5 has to come out as 1, so the bytes cannot simply be copied.
    QxImage& image = openImage(dmImage(14, {3}, dmArray<DmBool>("Data", {DmBool{1}, {}, DmBool{5}})), GetParam());
    EXPECT_EQ(image.getDataFormat().getPixelType(), QX_PIXEL_BINARY);
    EXPECT_THAT(readPixels(image), ElementsAre(1, 0, 1));
    EXPECT_THAT(readAs<uint16_t>(image, {QX_PIXEL_MONO, QX_ENCODING_UINT16}), ElementsAre(1, 0, 1));
    EXPECT_EQ(image.setReadDataFormat({QX_PIXEL_RGB, QX_ENCODING_UINT8}), QX_ERROR_NOT_SUPPORTED);
}

TEST_P(DmPixels, ComplexPixelsAreInterleavedInEitherPrecision) {
    // Names and mixed precisions make each element 2 + 4 + 1 + 8 = 15 bytes, so the two parts have
    // to be found by field, not by a fixed even spacing.
    const auto named = [](float real, double imaginary) {
        return dmStruct("", {dmValue("re", real), dmValue("i", imaginary)});
    };
    struct Case {
        uint32_t dataType;
        QxDataFormat::QxEncodingType encoding;
        DmTag data;
    };
    const Case cases[] = {
        {3, QX_ENCODING_COMPLEX_FLOAT32, dmPairs<float>("Data", {1, -2, 3.5F, 4, 5, 6, 7, -8})},
        {5, QX_ENCODING_COMPLEX_FLOAT32, dmPairs<float>("Data", {1, -2, 3.5F, 4, 5, 6, 7, -8})},
        {13, QX_ENCODING_COMPLEX_FLOAT64, dmPairs<double>("Data", {1, -2, 3.5, 4, 5, 6, 7, -8})},
        {3, QX_ENCODING_COMPLEX_FLOAT32,
         dmStructArray("Data", {named(1, -2), named(3.5F, 4), named(5, 6), named(7, -8)})},
    };
    for (const Case& c : cases) {
        QxImage& image = openImage(dmImage(c.dataType, {2, 1, 2}, c.data), GetParam());
        EXPECT_EQ(image.getDataFormat().getEncodingType(), c.encoding);
        EXPECT_THAT(readAs<float>(image, {QX_PIXEL_MONO, QX_ENCODING_COMPLEX_FLOAT32}),
                    ElementsAre(1, -2, 3.5, 4, 5, 6, 7, -8));
        // This picks the second pixel of both slices, which are elements 1 and 3 of the array.
        narrowRegion(image, {1, 0, 1, 1}, 0, 1);
        EXPECT_THAT(readAs<double>(image, {QX_PIXEL_MONO, QX_ENCODING_COMPLEX_FLOAT64}), ElementsAre(3.5, 4, 7, -8));
    }
}

TEST_P(DmPixels, BoxesAcrossSlices) {
    // Narrow rows are read with their gaps and wide ones singly. Both stacks exceed one batch.
    for (const Box& slice : {Box{0, 0, 37, 1201}, Box{0, 0, 1201, 37}}) {
        const size_t width = slice.width;
        const size_t height = slice.height;
        const auto pixels = fromBytes<uint16_t>(noise(width * height * 8 * 2));
        QxImage& image =
            openImage(dmImage(10, {uint32_t(width), uint32_t(height), 8}, dmArray("Data", pixels)), GetParam());

        const Box column = {width - 1, 0, 1, height};
        const Box onePixel = {width - 1, height - 1, 1, 1};
        // The boxes are the whole slice, full rows, an inset, the last column and the last pixel,
        // which leave different gaps between the rows.
        for (const Box& box : {slice, Box{0, 3, width, 30}, Box{1, 2, width - 2, height - 3}, column, onePixel}) {
            std::vector<uint16_t> expected;
            // Slice 0 is left out, so that a forgotten slice offset would show. The expected
            // pixels come from treating the stack as one tall image, in which slice z starts at
            // row z * height.
            for (size_t z = 1; z <= 7; ++z) {
                const Box inStack = {box.x, z * height + box.y, box.width, box.height};
                for (const uint16_t value : fromBytes<uint16_t>(crop(toBytes(pixels), width, 2, inStack)))
                    expected.push_back(value);
            }
            SCOPED_TRACE(std::to_string(box.width) + " x " + std::to_string(box.height));
            narrowRegion(image, box, 1, 7);
            EXPECT_EQ(readAs<uint16_t>(image, image.getDataFormat()), expected);
            EXPECT_EQ(readAs<float>(image, {QX_PIXEL_MONO, QX_ENCODING_FLOAT32}),
                      std::vector<float>(expected.begin(), expected.end()));
        }
    }
}

TEST_P(DmPixels, ConvertedPixelsBeyondTheCacheAreAllDelivered) {
    // Over 16 MiB of floats, streamed out when their bytes are reversed, in batches and pieces that
    // the pixels do not fill evenly.
    constexpr size_t kWidth = 2001;
    // 2001 * 1051 * 2 pixels make 16,824,408 bytes as floats, just above the 16,777,216 of 16 MiB.
    // Without the first column it is still 16,816,000, so the narrowed read below exceeds the
    // limit too.
    constexpr size_t kHeight = 1051;
    const auto pixels = fromBytes<uint16_t>(noise(kWidth * kHeight * 2 * 2));
    QxImage& image = openImage(dmImage(10, {kWidth, kHeight, 2}, dmArray("Data", pixels)), GetParam());
    EXPECT_EQ(readAs<float>(image, {QX_PIXEL_MONO, QX_ENCODING_FLOAT32}),
              std::vector<float>(pixels.begin(), pixels.end()));

    // Both slices are cropped as one image of double height, which equals the region set below
    // over slices 0 and 1.
    const Box box = {1, 0, kWidth - 1, 2 * kHeight};
    const std::vector<uint16_t> expected = fromBytes<uint16_t>(crop(toBytes(pixels), kWidth, 2, box));
    narrowRegion(image, {1, 0, kWidth - 1, kHeight}, 0, 1);
    EXPECT_EQ(readAs<float>(image, {QX_PIXEL_MONO, QX_ENCODING_FLOAT32}),
              std::vector<float>(expected.begin(), expected.end()));
}

TEST_F(DmTest, RowsAreRightInABufferJustPastTheirFileOffsets) {
    // Rows far apart and shorter than 64 KiB, into a buffer 1 to 31 bytes past their file offsets,
    // modulo a page, where the kernel copies slowly.
    constexpr size_t kWidth = 3000;
    constexpr size_t kHeight = 5;
    const auto pixels = fromBytes<uint16_t>(noise(kWidth * kHeight * 2));
    const Bytes file = dmImageFile({}, {dmImage(10, {kWidth, kHeight}, dmArray("Data", pixels))});
    const Bytes stored = toBytes(pixels);
    // The noise is long enough to occur just once, so searching for it gives the position of the
    // array in the file.
    const auto arrayOffset =
        static_cast<size_t>(std::search(file.begin(), file.end(), stored.begin(), stored.end()) - file.begin());
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    QxImage& image = getImage(0);
    const Box box = {1, 1, kWidth - 2, kHeight - 2};
    ASSERT_EQ(image.setImageRegion(regionOf(image, box)), QX_ERROR_NONE);
    const Bytes expected = crop(stored, kWidth, 2, box);

    // The box starts one row and one pixel in, which is 3001 pixels of 2 bytes.
    const size_t firstOffset = arrayOffset + 2 * (kWidth + 1);
    for (const size_t distance : {1, 16, 31}) {
        // The start moves by at most 4095 bytes, so the spare 8192 leave room for the pixels
        // behind it.
        Bytes storage(expected.size() + 8192);
        const auto start = reinterpret_cast<uintptr_t>(storage.data());
        // Places the buffer `distance` bytes past the first row's file offset, modulo 4096. The
        // subtraction may wrap below zero, but as 4096 divides the range of the unsigned type, the
        // remainder is still right.
        unsigned char* const destination = storage.data() + (firstOffset + distance - start) % 4096;
        ASSERT_EQ(image.readData(destination), QX_ERROR_NONE);
        EXPECT_EQ(Bytes(destination, destination + expected.size()), expected) << distance;
    }
}

TEST_P(DmPixels, ThumbnailAndMainImageAreReadInTurn) {
    ASSERT_EQ(open(dmImageFile(GetParam(), {dmImage(23, {1, 1}, dmArray<int32_t>("Data", {0x010203})),
                                            dmImage(2, {2, 2}, dmArray<float>("Data", {1, 2, 3, 4}))})),
              QX_ERROR_NONE);
    QxImage& thumbnail = getImage(0);
    QxImage& main = getImage(1);
    // The region is set once, before the loop, and has to survive the reads of the thumbnail: both
    // turns expect only the second row, 3 and 4.
    narrowRegion(main, {0, 1, 2, 1}, 0, 0);
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_THAT(readPixels(thumbnail), ElementsAre(1, 2, 3));
        EXPECT_THAT(fromBytes<float>(readPixels(getImage(1))), ElementsAre(3, 4));
    }
    EXPECT_EQ(main.readData(nullptr), QX_ERROR_NO_BUFFER);
}

TEST_F(DmTest, UndeliverablePixelsAreRefusedUnwritten) {
    const DmTag floats = dmArray<float>("Data", {1, 2, 3, 4});
    const DmTag pairs = dmPairs<float>("Data", {1, 2, 3, 4});
    // One structure of three floats, since type 6 is a 4-byte float.
    const DmTag triples = dmData<float>("Data", {20, 15, 0, 3, 0, 6, 0, 6, 0, 6, 1}, {1, 2, 3});
    const QxDataFormat asFloat = {QX_PIXEL_MONO, QX_ENCODING_FLOAT32};
    const QxDataFormat asComplex = {QX_PIXEL_MONO, QX_ENCODING_COMPLEX_FLOAT32};
    const QxDataFormat undefined = {QX_PIXEL_UNDEFINED, QX_ENCODING_NONE};
    struct Case {
        const char* what;
        DmTag image;
        QxDataFormat format;
    };
    // In the first case 2 * 1 * 3 = 6 pixels are asked of 4 elements. "no array" has its numbers
    // under "data", which does not count as "Data".
    const Case cases[] = {
        {"an array short of the last slice", dmImage(2, {2, 1, 3}, floats), asFloat},
        {"a single value", dmImage(2, {1}, dmValue("Data", 1.0F)), asFloat},
        {"no array", dmImage(2, {1}, dmArray<float>("data", {1})), asFloat},
        {"pairs in a real image", dmImage(2, {2}, pairs), asFloat},
        {"no pairs in a complex image", dmImage(5, {2}, floats), asComplex},
        {"triples in a complex image", dmImage(3, {1}, triples), asComplex},
        {"complex as real", dmImage(3, {2}, pairs), asFloat},
        {"complex as complex integers", dmImage(3, {2}, pairs), {QX_PIXEL_MONO, QX_ENCODING_COMPLEX_INT32}},
        {"complex as colour", dmImage(3, {2}, pairs), {QX_PIXEL_RGB, QX_ENCODING_COMPLEX_FLOAT32}},
        {"real as complex", dmImage(2, {4}, floats), asComplex},
        {"no encoding", dmImage(2, {4}, floats), {QX_PIXEL_MONO, QX_ENCODING_NONE}},
        {"pixels of 256 bits", dmImage(2, {4}, floats), {QX_PIXEL_RGBA, QX_ENCODING_FLOAT64}},
        {"DataType 4", dmImage(4, {4}, floats), undefined},
        {"DataType 22", dmImage(22, {4}, floats), undefined},
        {"DataType 24", dmImage(24, {4}, floats), undefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QxImage& image = openImage(c.image);
        // These formats are accepted here, and only the read fails. That differs from a colour
        // image asked for grey, where setting the format already fails.
        ASSERT_EQ(image.setReadDataFormat(c.format), QX_ERROR_NONE);
        // The buffer must keep its filler everywhere, so a refusal has to come before the first
        // pixel is written.
        EXPECT_THAT(readPixels(image, QX_ERROR_NOT_SUPPORTED), Each(kUnwritten));
    }
}

TEST_F(DmTest, AFileThatShrankFailsOnlyWhereItIsMissing) {
    std::vector<uint16_t> pixels(1000);
    std::iota(pixels.begin(), pixels.end(), 0);
    QxImage& image = openImage(dmImage(10, {10, 100}, dmArray("Data", pixels)));
    EXPECT_EQ(fromBytes<uint16_t>(readPixels(image)), pixels);

    // The pixels alone take 2000 bytes, so the file now ends within the array while the reader
    // still has it open.
    std::filesystem::resize_file(m_path, 1000);
    readPixels(image, QX_ERROR_NOT_SUPPORTED);
    // The four pixels lie in bytes 42 to 65 of the array, well before the cut, so the failed read
    // must not spoil this one.
    narrowRegion(image, {1, 2, 2, 2}, 0, 0);
    EXPECT_THAT(fromBytes<uint16_t>(readPixels(image)), ElementsAre(21, 22, 31, 32));
}

TEST_F(DmTest, ReadsBeyondFourGibibytes) {
    // Only the last pixels are written; a hole stands for the others.
    constexpr uint32_t kSide = 16384;
    // 2^28 * 17 is 4,563,402,752, more than 32 bits can count, so the file has to be DM4.
    constexpr uint64_t kPixels = uint64_t{kSide} * kSide * 17;
    // The definition claims all the pixels, but the value brings only the last three; the hole is
    // put in front of them afterwards.
    const DmTag lastPixels = dmData<uint8_t>("Data", {20, 10, kPixels}, {0xA1, 0xA2, 0xA3});
    const Bytes file =
        dmImageFile({}, {dmImage(6, {kSide, kSide, 17}, lastPixels), dmImage(6, {1}, dmArray<uint8_t>("Data", {42}))});
    const auto hole = std::search(file.begin(), file.end(), lastPixels.value.begin(), lastPixels.value.end());
    const std::string path = m_directory.write("sparse.dm4", {file.begin(), hole});
    // The file is written up to the three bytes, lengthened by the absent pixels, which read as
    // zeros, and then given the rest: the last pixels, the second image and the closing zeros. The
    // size words still count the short array, so the reader has to go by the definition.
    std::filesystem::resize_file(path, (hole - file.begin()) + kPixels - 3);
    std::ofstream(path, std::ios::app) << std::string(hole, file.end());

    ASSERT_EQ(m_reader.open(path.c_str()), QX_ERROR_NONE);
    QxImage& image = getImage(0);
    EXPECT_EQ(image.getReadBufferSize(), kPixels);
    // Slice 16 starts exactly 2^32 bytes into the array, so the two rows lie on either side of 4
    // GiB.
    narrowRegion(image, {kSide - 4, kSide - 1, 4, 1}, 15, 16);
    EXPECT_THAT(readPixels(image), ElementsAre(0, 0, 0, 0, 0, 0xA1, 0xA2, 0xA3));
    // The second image's tags come after the hole, so opening had to skip more than 4 GiB to find
    // them.
    EXPECT_THAT(readPixels(getImage(1)), ElementsAre(42));
}

} // namespace
} // namespace QxTest
