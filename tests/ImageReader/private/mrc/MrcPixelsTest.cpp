/*
 * Writes MRC stacks with known samples to a scratch file, opens them through the reader and
 * compares the delivered bytes with what the samples should become. A format and, where wanted, a
 * region are set on the image before its pixels are read. Files of the k2000 flavour are expected
 * to deliver their rows last first, those of k2014 in stored order. For failing reads, the error
 * and the bytes left unwritten are checked together.
 */
#include "ImageReader/private/mrc/MrcTest.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>

namespace QxTest {
namespace {

using namespace Qorvane;

constexpr auto kInt8 = QxDataFormat::QX_ENCODING_INT8;
constexpr auto kUInt8 = QxDataFormat::QX_ENCODING_UINT8;
constexpr auto kInt16 = QxDataFormat::QX_ENCODING_INT16;
constexpr auto kUInt16 = QxDataFormat::QX_ENCODING_UINT16;
constexpr auto kFloat = QxDataFormat::QX_ENCODING_FLOAT32;

QxDataFormat mono(QxDataFormat::QxEncodingType encoding) {
    return {QxDataFormat::QX_PIXEL_MONO, encoding};
}

// The format must be accepted even where the read is meant to fail, so `expected` speaks for the
// read alone.
Bytes readAs(QxImage& image, QxDataFormat::QxEncodingType encoding, QxError expected = QX_ERROR_NONE) {
    EXPECT_EQ(image.setReadDataFormat(mono(encoding)), QX_ERROR_NONE);
    return readPixels(image, expected);
}

// Joins the rows from last to first. The size must be a multiple of `rows`, which must not be
// zero. The loop compares before it decrements, so the unsigned counter stops at row 0 instead of
// wrapping.
Bytes upsideDown(const Bytes& pixels, size_t rows) {
    const size_t rowBytes = pixels.size() / rows;
    Bytes turned;
    for (size_t y = rows; y-- > 0;)
        appendBytes(turned, crop(pixels, rowBytes, 1, {0, y, rowBytes, 1}));
    return turned;
}

/// Unsigned 16-bit samples in the encoding that they are read in.
Bytes delivered(const Bytes& samples, QxDataFormat::QxEncodingType encoding) {
    // A float holds any uint16_t exactly, so the expected floats can be compared byte by byte.
    const auto values = fromBytes<uint16_t>(samples);
    return encoding == kFloat ? toBytes(std::vector<float>(values.begin(), values.end())) : samples;
}

// The ASSERT macros in these helpers leave just the helper, so the calling test goes on with its
// next call after a failure.
class MrcPixels : public MrcTest {
protected:
    /// The samples are repeated, so that they meet both the vector loop and its tail.
    template <class Stored, class Read>
    void expectConversion(int mode, QxDataFormat::QxEncodingType encoding, const std::vector<Stored>& stored,
                          const std::vector<Read>& read) {
        // Lists of 3, 4, 5 and 7 samples make rows of 105, 140, 175 and 245. None is a multiple of
        // 8, so a loop that takes 8 or 16 samples at a time leaves a tail.
        constexpr int kRepeats = 35;
        for (const std::endian order : {kLittle, kBig}) {
            Bytes file = mrcHeader({.nx = kRepeats * int(stored.size()), .ny = 1, .mode = mode, .order = order});
            Bytes expected;
            for (int i = 0; i < kRepeats; ++i) {
                appendBytes(file, toBytes(stored, order));
                appendBytes(expected, toBytes(read));
            }
            ASSERT_EQ(open(file), QX_ERROR_NONE);
            EXPECT_EQ(readAs(section(), encoding), expected) << "mode " << mode << " as " << encoding;
        }
    }

    /// Reads a box of the second section of a stack of random unsigned 16-bit samples.
    void expectRegion(const MrcStack& stack, const Box& box) {
        const size_t sectionBytes = size_t{2} * stack.nx * stack.ny;
        const Bytes second = noise(sectionBytes);
        // The first section is all zeros and the second is noise, so a read from the wrong section
        // does not match.
        Bytes file = mrcFile(stack, Bytes(sectionBytes));
        appendBytes(file, toBytes(fromBytes<uint16_t>(second), stack.order));
        // The box counts rows as they lie in the file. Cropping comes first, so that for k2000
        // just the rows of the box change places: stored rows 2 to 5 are expected as 5, 4, 3, 2.
        Bytes expected = crop(second, stack.nx, 2, box);
        if (stack.flavour == k2000)
            expected = upsideDown(expected, box.height);

        ASSERT_EQ(open(file), QX_ERROR_NONE);
        // Fetched once, because asking the reader for the image again sets its region back to the
        // whole section.
        QxImage& image = section(1);
        ASSERT_EQ(image.setImageRegion(regionOf(image, box)), QX_ERROR_NONE);
        for (const auto encoding : {kUInt16, kFloat})
            EXPECT_TRUE(readAs(image, encoding) == delivered(expected, encoding)) << box.width << " x " << box.height;
    }
};

// Signed samples are shifted up by half their range: the int8_t value -1 becomes 127, and the
// int16_t value -2 becomes 32766. Unsigned samples keep their value.
TEST_F(MrcPixels, ConvertsEveryPair) {
    const std::vector<int8_t> bytes = {-128, -1, 0, 127};
    expectConversion<int8_t, uint8_t>(0, kUInt8, bytes, {0, 127, 128, 255});
    expectConversion<int8_t, uint16_t>(0, kUInt16, bytes, {0, 127, 128, 255});
    expectConversion<int8_t, float>(0, kFloat, bytes, {0, 127, 128, 255});
    for (const int mode : {1, 5}) {
        expectConversion<int16_t, uint16_t>(mode, kUInt16, {-32768, -2, 32767}, {0, 32766, 65535});
        expectConversion<int16_t, float>(mode, kFloat, {-32768, -2, 32767}, {0, 32766, 65535});
    }
    // 258 is 0x0102 and would arrive as 513 if its bytes were left in the wrong order.
    expectConversion<uint16_t, uint16_t>(6, kUInt16, {0, 258, 65535}, {0, 258, 65535});
    expectConversion<uint16_t, float>(6, kFloat, {0, 258, 65535}, {0, 258, 65535});
    // The fraction is dropped and the low 16 bits of a 32-bit integer are kept: -1.5 becomes -1
    // and so 65535, 70000 becomes 70000 - 65536 = 4464, and 0x7FFFFF80 becomes 0xFF80. Values
    // outside the int32_t range and NaN give 0.
    expectConversion<float, uint16_t>(2, kUInt16, {1.9F, -1.5F, 70000, 0x1.fffffep30F, 0x1p31F, -3e9F, NAN},
                                      {1, 65535, 4464, 0xFF80, 0, 0, 0});
    // Comparing bytes tells 0.0 from -0.0 and lets a NaN match itself. Negative zero must arrive
    // as positive zero, while the subnormal 1e-42F must survive.
    expectConversion<float, float>(2, kFloat, {-0.0F, -1.5F, 1e-42F, INFINITY, NAN},
                                   {0.0F, -1.5F, 1e-42F, INFINITY, NAN});
}

// The format is accepted and the refusal comes from the read. Modes 3, 4, 7, 12, -1 and 101 are
// reported as int16, yet must be refused even as uint16 or float, which mode 1 does deliver.
TEST_F(MrcPixels, RefusesOtherPairsAndModesWithoutWriting) {
    const struct {
        int mode;
        QxDataFormat::QxEncodingType stored, read;
    } cases[] = {{0, kInt8, kInt8},   {1, kInt16, kInt16},   {1, kInt16, kUInt8},   {6, kUInt16, kUInt8},
                 {2, kFloat, kUInt8}, {3, kInt16, kUInt16},  {4, kInt16, kFloat},   {12, kInt16, kFloat},
                 {7, kInt16, kFloat}, {-1, kInt16, kUInt16}, {101, kInt16, kUInt16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(open(mrcFile({.mode = c.mode}, noise(100))), QX_ERROR_NONE);
        EXPECT_EQ(section().getDataFormat().getEncodingType(), c.stored);
        EXPECT_THAT(readAs(section(), c.read, QX_ERROR_NOT_IMPLEMENTED), testing::Each(kUnwritten));
    }
}

TEST_F(MrcPixels, ReadsRegionsOfEveryKindOfFile) {
    for (const MrcFlavour flavour : {k2000, k2014}) {
        for (const std::endian order : {kLittle, kBig}) {
            // An extended header of 5 bytes puts the 16-bit samples at an odd offset in the file.
            for (const int32_t next : {0, 5, vykHeaderSize(flavour, 2)}) {
                SCOPED_TRACE(testing::Message() << int(flavour) << ' ' << int(order) << ' ' << next);
                const MrcStack stack{
                    .nx = 11, .ny = 7, .nz = 2, .flavour = flavour, .order = order, .next = next, .isVyk = next > 5};
                for (const Box& box : {Box{0, 0, 11, 7}, Box{0, 2, 11, 4}, Box{2, 1, 4, 2}, Box{10, 6, 1, 1}})
                    expectRegion(stack, box);
            }
        }
    }
}

// The shapes range from 60,001 rows of 10 bytes to 3 rows of 600,002 bytes, so both many short
// rows and a few very long ones are put together.
TEST_F(MrcPixels, JoinsThePiecesOfLargeRegions) {
    for (const MrcFlavour flavour : {k2000, k2014}) {
        expectRegion({.nx = 701, .ny = 613, .nz = 2, .flavour = flavour}, {3, 1, 690, 611});
        expectRegion({.nx = 5, .ny = 60'001, .nz = 2, .flavour = flavour}, {0, 0, 5, 60'001});
        const MrcStack wide{.nx = 300'001, .ny = 3, .nz = 2, .flavour = flavour, .order = kBig};
        expectRegion(wide, {0, 0, 300'001, 3});
        expectRegion(wide, {7, 1, 299'001, 2});
        // Takes 18 bytes from each row of 600,002, so nearly everything between the wanted samples
        // has to be skipped.
        expectRegion(wide, {100'000, 0, 9, 3});
    }
}

TEST_F(MrcPixels, ReadsFloatsInPiecesAndWholeRowsOfACutFile) {
    // Rows of 4 KB, so that a section takes several pieces; every seventh sample is a negative zero.
    constexpr int32_t kWidth = 1001;
    constexpr int32_t kHeight = 300;
    std::vector<float> samples(size_t{kWidth} * kHeight);
    // Index 100,000 is no multiple of 7 and yields the one positive zero among the samples.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 7 == 0 ? -0.0F : static_cast<float>(i) - 1e5F;
    std::vector<float> positive = samples;
    std::replace(positive.begin(), positive.end(), -0.0F, 0.0F); // Also takes the positive zeros in.
    const Bytes expected = toBytes(positive);

    for (const MrcFlavour flavour : {k2000, k2014}) {
        SCOPED_TRACE(int(flavour));
        const MrcStack stack{.nx = kWidth, .ny = kHeight, .mode = 2, .flavour = flavour};
        const Bytes file = mrcFile(stack, toBytes(samples, kLittle));
        ASSERT_EQ(open(file), QX_ERROR_NONE);
        EXPECT_EQ(readAs(section(), kFloat), flavour == k2000 ? upsideDown(expected, kHeight) : expected);

        // A file cut inside row 250 delivers rows 0 to 249 in their places.
        constexpr size_t kRowBytes = 4 * kWidth;
        // Dropping 50 rows less 8 bytes leaves 250 full rows and two samples of row 250, which
        // must not reach the buffer.
        ASSERT_EQ(open(Bytes(file.begin(), file.end() - 50 * kRowBytes + 8)), QX_ERROR_NONE);
        // Hides the function of the same name. For k2000 the 50 unwritten rows are expected at the
        // start of the buffer.
        Bytes delivered(expected.size(), kUnwritten);
        std::copy_n(expected.begin(), 250 * kRowBytes, delivered.begin());
        EXPECT_EQ(readAs(section(), kFloat, QX_ERROR_IO),
                  flavour == k2000 ? upsideDown(delivered, kHeight) : delivered);
    }
}

TEST_F(MrcPixels, FillsAnUnalignedBuffer) {
    ASSERT_EQ(open(mrcFile({.nx = 2, .ny = 1, .mode = 2}, toBytes<float>({1.5F, -0.0F}, kLittle))), QX_ERROR_NONE);
    ASSERT_EQ(section().setReadDataFormat(mono(kFloat)), QX_ERROR_NONE);
    // One spare byte before the two floats makes the target address odd, so the read must not rely
    // on float alignment.
    Bytes buffer(9);
    ASSERT_EQ(section().readData(&buffer[1]), QX_ERROR_NONE);
    EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end()), toBytes<float>({1.5F, 0.0F}));
}

TEST_F(MrcPixels, DeliversTheWholeRowsOfACutFile) {
    // A section needs 12 samples and the file holds 8: two full rows and two samples of the third.
    const Bytes samples = toBytes<uint16_t>({1, 2, 3, 4, 5, 6, 7, 8}, kLittle);
    for (const MrcFlavour flavour : {k2000, k2014}) {
        ASSERT_EQ(open(mrcFile({.nx = 3, .ny = 4, .nz = 2, .flavour = flavour}, samples)), QX_ERROR_NONE);
        for (const auto encoding : {kUInt16, kFloat}) {
            Bytes expected = delivered(toBytes<uint16_t>({1, 2, 3, 4, 5, 6}), encoding);
            expected.resize(2 * expected.size(), kUnwritten);
            EXPECT_EQ(readAs(section(), encoding, QX_ERROR_IO), flavour == k2000 ? upsideDown(expected, 4) : expected);
        }
        // This section would start 24 bytes into the pixels, past the 16 that exist.
        EXPECT_THAT(readAs(section(1), kUInt16, QX_ERROR_IO), testing::Each(kUnwritten));

        QxImage& image = section();
        // The box covers just samples 7 and 8, which the file does hold, so the read succeeds
        // although their row is incomplete.
        ASSERT_EQ(image.setImageRegion(regionOf(image, {0, 2, 2, 1})), QX_ERROR_NONE);
        EXPECT_EQ(readAs(image, kUInt16), toBytes<uint16_t>({7, 8}));
    }
}

TEST_F(MrcPixels, FaultsInNoMemoryForEachRead) {
    // Reads through the staging, of byte-swapped samples, once the thread has read before, in a host
    // whose allocator gives freed memory back between them: a staging buffer allocated for each read
    // would have its pages faulted in again every time.
    constexpr int kReads = 20;
    const Bytes file = mrcFile({.nx = 1000, .ny = 100, .order = kBig}, noise(200'000));
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    QxImage& image = section();
    ASSERT_EQ(image.setReadDataFormat(mono(kUInt16)), QX_ERROR_NONE);
    Bytes buffer(image.getReadBufferSize());
    // This read stays out of the count, so that memory set up once may fault in here.
    ASSERT_EQ(image.readData(buffer.data()), QX_ERROR_NONE);
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
    for (int i = 0; i < kReads; ++i) {
        malloc_trim(0);
        ASSERT_EQ(image.readData(buffer.data()), QX_ERROR_NONE);
    }
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
    // With 4 KiB pages, a 200,000-byte buffer spans at least 49 pages, so allocating one for each
    // read would cost about 980 faults. The bound allows fewer than one a read.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, kReads) << "pages faulted in by " << kReads << " reads";
}

TEST_F(MrcPixels, ReadsASectionBeyond4GiB) {
    writeFile(path(), mrcHeader({.nx = 32768, .ny = 32768, .nz = 4, .mode = 1}));
    // The 1024 header bytes plus three sections of 32768 x 32768 x 2 bytes.
    constexpr std::streamoff kFourthSection = 6'442'451'968;
    constexpr std::streamoff kSectionBytes = 2'147'483'648;
    // Opening for reading as well as writing keeps the header. The gap before the four bytes reads
    // as zeros, and the temporary stream closes at the end of the statement, before the reader
    // opens the file.
    std::fstream(path(), std::ios::in | std::ios::out).seekp(kFourthSection + kSectionBytes - 4).write("\1\0\2\0", 4);

    ASSERT_EQ(m_reader.open(path().c_str()), QX_ERROR_NONE);
    QxImage& image = section(3);
    ASSERT_EQ(image.setImageRegion(regionOf(image, {32765, 32767, 3, 1})), QX_ERROR_NONE);
    // The first pixel lies in the gap and is stored as 0, the others as 1 and 2; each is raised by
    // 32768.
    EXPECT_EQ(readAs(image, kUInt16), toBytes<uint16_t>({32768, 32769, 32770}));
}

// In the first case a section takes 2^30 x 2^30 x 4 = 2^62 bytes, so section 4 starts at 2^64,
// which wraps to 0. In the third, two sections of 2^63 - 2^32 bytes and two rows of 2^32 bytes
// also add up to 2^64. An extended header of -2000 bytes puts the pixels before the start of the
// file, and one of -8 puts them inside the header.
TEST_F(MrcPixels, AnswersAnErrorForPositionsThatLeadNowhere) {
    // Wrapped to 64 bits, the first three would land on the file's first pixels.
    const struct {
        MrcStack stack;
        unsigned long z;
        size_t y;
    } cases[] = {
        {{.nx = 1 << 30, .ny = 1 << 30, .nz = 5, .mode = 2, .order = kBig}, 4, 0},
        {{.nx = 1 << 30, .ny = 3 << 29, .nz = 3, .mode = 2, .order = kBig}, 2, 1 << 30},
        {{.nx = 1 << 30, .ny = INT_MAX, .nz = 3, .mode = 2, .order = kBig}, 2, 2},
        {{.next = -2000}, 0, 0},
        {{.next = -8}, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open(mrcFile(c.stack, noise(64))), QX_ERROR_NONE);
        QxImage& image = section(c.z);
        // The region lies within the image's stated size and is accepted; the impossible position
        // shows when reading.
        ASSERT_EQ(image.setImageRegion(regionOf(image, {0, c.y, 2, 1})), QX_ERROR_NONE);
        EXPECT_THAT(readAs(image, kFloat, QX_ERROR_IO), testing::Each(kUnwritten));
    }
}

// The section is still counted, so callers must be ready for null from getImage even below the
// count.
TEST_F(MrcPixels, HasNoImageOfANegativeSize) {
    for (const MrcStack& stack : {MrcStack{.nx = -3, .order = kBig}, MrcStack{.ny = INT_MIN, .order = kBig}}) {
        ASSERT_EQ(open(mrcFile(stack, noise(64))), QX_ERROR_NONE);
        EXPECT_EQ(m_reader.getNumImages(), 1U);
        EXPECT_EQ(m_reader.getImage(0), nullptr);
    }
}

// Not one pixel can be selected, but the region of the whole image is valid, needs 0 bytes, and
// reads successfully without touching the buffer.
TEST_F(MrcPixels, FindsNoPixelInAnEmptySection) {
    for (const MrcStack& stack : {MrcStack{.nx = 0}, MrcStack{.ny = 0}}) {
        ASSERT_EQ(open(mrcFile(stack, noise(64))), QX_ERROR_NONE);
        QxImage& image = section();
        EXPECT_EQ(image.setImageRegion(regionOf(image, {0, 0, 1, 1})), QX_ERROR_OUT_OF_IMAGE);
        EXPECT_EQ(image.setImageRegion(image.getOverallImageRegion()), QX_ERROR_NONE);
        ASSERT_EQ(image.setReadDataFormat(mono(kUInt16)), QX_ERROR_NONE);
        EXPECT_EQ(image.getReadBufferSize(), 0U);
        unsigned char byte = kUnwritten;
        EXPECT_EQ(image.readData(&byte), QX_ERROR_NONE);
        EXPECT_EQ(byte, kUnwritten);
    }
}

TEST_F(MrcPixels, DescribesAFreshImage) {
    Bytes file = mrcFile({}, noise(12));
    // The header keeps the lowest and highest value as floats at bytes 76 and 80.
    put(file, 76, -1.5F);
    put(file, 80, 9.0F);
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    QxImage& image = section();
    double minimum = 0;
    double maximum = 0;
    EXPECT_TRUE(image.getDataRange(3, minimum, maximum));
    EXPECT_EQ(minimum, -1.5);
    EXPECT_EQ(maximum, 9.0);
    EXPECT_EQ(image.getDimensionPreferredReadSize(QxDimension::QX_DIM_Y), 0U);
    EXPECT_EQ(image.setImageSamplingSize(QxImageSamplingSize(QxImageRegion())), QX_ERROR_NOT_IMPLEMENTED);
    // The missing buffer is reported first, although no read format has been chosen yet either.
    EXPECT_EQ(image.readData(nullptr), QX_ERROR_NO_BUFFER);
    readPixels(image, QX_ERROR_NOT_IMPLEMENTED);
}

TEST_F(MrcPixels, KeepsItsSettingsWhenRefusingAndItsFormatWhenAskedForAgain) {
    ASSERT_EQ(open(mrcFile({.nx = 10, .ny = 10})), QX_ERROR_NONE);
    QxImage& image = section();
    ASSERT_EQ(image.setReadDataFormat(mono(kFloat)), QX_ERROR_NONE);
    ASSERT_EQ(image.setImageRegion(regionOf(image, {2, 1, 4, 2})), QX_ERROR_NONE);

    EXPECT_EQ(image.setImageRegion(regionOf(image, {8, 0, 3, 1})), QX_ERROR_OUT_OF_IMAGE);
    EXPECT_EQ(image.setReadDataFormat({QxDataFormat::QX_PIXEL_RGB, kUInt8}), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(image.setReadDataFormat(mono(QxDataFormat::QX_ENCODING_FLOAT64)), QX_ERROR_NOT_SUPPORTED);
    // The 4 x 2 floats from before the refused calls, so neither region nor format has changed.
    EXPECT_EQ(image.getReadBufferSize(), 32U);
    // Fetching the image again brings back the whole section but keeps the float format: 10 x 10 x
    // 4 bytes.
    EXPECT_EQ(section().getReadBufferSize(), 400U);
}

} // namespace
} // namespace QxTest
