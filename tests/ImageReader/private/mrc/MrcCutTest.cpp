#include "ImageReader/private/mrc/MrcTest.h"
#include "ImageReader/private/mrc/QrMrcSamples.h"
#include "QxFile.h"

#include <chrono>
#include <thread>
#include <unistd.h>

// A file that is cut while it is read: each row of the buffer is delivered whole or left as it was.

namespace QxTest {
namespace {

using namespace Qorvane;
using Encoding = QxDataFormat::QxEncodingType;

constexpr auto kInt16 = QxDataFormat::QX_ENCODING_INT16;
constexpr auto kUInt16 = QxDataFormat::QX_ENCODING_UINT16;
constexpr auto kFloat = QxDataFormat::QX_ENCODING_FLOAT32;

size_t bytesOf(Encoding encoding) {
    return encoding == kFloat ? 4 : 2;
}

/// 0 to 3,000 over and over, as stored in the encoding; the float zeros are negative.
Bytes storedSamples(Encoding encoding, std::endian order, size_t count) {
    Bytes bytes(count * bytesOf(encoding));
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<int>(i * 7 % 3001);
        unsigned char* const place = &bytes[i * bytesOf(encoding)];
        if (encoding == kFloat)
            storeUnaligned(place, value == 0 ? -0.0F : static_cast<float>(value), order);
        else
            storeUnaligned(place, static_cast<uint16_t>(encoding == kInt16 ? value - 32768 : value), order);
    }
    return bytes;
}

/// The same numbers as they are read.
Bytes readSamples(Encoding encoding, size_t count) {
    Bytes bytes(count * bytesOf(encoding));
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint16_t>(i * 7 % 3001);
        if (encoding == kFloat)
            storeUnaligned(&bytes[4 * i], static_cast<float>(value));
        else
            storeUnaligned(&bytes[2 * i], value);
    }
    return bytes;
}

/// Where each of the rows lands in a buffer of `rows`: first, or last when the file is upside down.
size_t placeOf(size_t row, size_t rows, bool isUpsideDown) {
    return isUpsideDown ? rows - 1 - row : row;
}

/// The file's rows below `wholeRows` at their places in the buffer, the others unwritten.
Bytes deliveredRows(const Bytes& rows, size_t rowBytes, size_t wholeRows, bool isUpsideDown) {
    const size_t count = rows.size() / rowBytes;
    Bytes buffer(rows.size(), kUnwritten);
    for (size_t row = 0; row < wholeRows; ++row)
        std::copy_n(&rows[row * rowBytes], rowBytes, &buffer[placeOf(row, count, isUpsideDown) * rowBytes]);
    return buffer;
}

/// The first few rows of the buffer that differ from those expected, or nothing. With `onlyWritten`,
/// the rows expected to stay unwritten may hold anything.
std::string wrongRows(const unsigned char* buffer, const Bytes& expected, size_t rowBytes, bool onlyWritten = false) {
    const Bytes unwritten(rowBytes, kUnwritten);
    std::string wrong;
    for (size_t row = 0, found = 0; row < expected.size() / rowBytes && found < 5; ++row) {
        const unsigned char* const wanted = &expected[row * rowBytes];
        if (onlyWritten && std::equal(wanted, wanted + rowBytes, unwritten.begin()))
            continue;
        if (!std::equal(buffer + row * rowBytes, buffer + (row + 1) * rowBytes, wanted)) {
            wrong += std::to_string(row) + " ";
            ++found;
        }
    }
    return wrong;
}

/// A row that is neither whole nor unwritten, or nothing.
std::string partialRows(const unsigned char* buffer, const Bytes& rows, size_t rowBytes) {
    const Bytes unwritten(rowBytes, kUnwritten);
    for (size_t row = 0; row < rows.size() / rowBytes; ++row) {
        const unsigned char* const place = buffer + row * rowBytes;
        if (!std::equal(place, place + rowBytes, &rows[row * rowBytes]) &&
            !std::equal(place, place + rowBytes, unwritten.begin()))
            return std::to_string(row);
    }
    return {};
}

class MrcCut : public MrcTest {};

TEST_F(MrcCut, DeliversTheRowsThatArrivedWholeAfterTheFileWasCut) {
    // Rows of 2,002 or 4,004 bytes, so that a section takes several pieces, and rows meet inside the
    // blocks of the buffer; buffers of more than a megabyte. The cut falls inside row 500, in the
    // middle of a piece. The reader counted the rows while the file was whole.
    constexpr size_t kWidth = 1001;
    constexpr size_t kHeight = 600;
    constexpr uint64_t kPosition = 1024;
    const struct {
        Encoding stored, read;
        std::endian order;
        bool isUpsideDown;
        size_t distance; ///< Of the buffer from the samples' position, modulo a page.
    } cases[] = {
        {kFloat, kFloat, kLittle, false, 0},   {kFloat, kFloat, kLittle, false, 16},
        {kFloat, kFloat, kLittle, false, 3},   {kFloat, kFloat, kLittle, false, 20},
        {kFloat, kFloat, kLittle, true, 0},    {kFloat, kFloat, kLittle, true, 16},
        {kFloat, kFloat, kLittle, true, 20},   {kFloat, kFloat, kBig, false, 0},
        {kUInt16, kUInt16, kLittle, false, 0}, {kUInt16, kUInt16, kLittle, false, 8},
        {kUInt16, kUInt16, kLittle, true, 0},  {kUInt16, kUInt16, kLittle, true, 5},
        {kInt16, kFloat, kLittle, false, 0},   {kInt16, kFloat, kLittle, true, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " as " << c.read << ", order " << int(c.order)
                                        << ", upside down " << c.isUpsideDown << ", distance " << c.distance);
        const size_t rowStride = kWidth * bytesOf(c.stored);
        Bytes file(kPosition);
        appendBytes(file, storedSamples(c.stored, c.order, kWidth * kHeight));
        writeFile(path(), file);
        const QxFileHandle stream(fopen(path().c_str(), "rb"));
        ASSERT_TRUE(stream);
        ASSERT_EQ(truncate(path().c_str(), static_cast<off_t>(kPosition + 500 * rowStride + rowStride / 2)), 0);

        const size_t rowBytes = kWidth * bytesOf(c.read);
        Bytes block(kHeight * rowBytes + 4096, kUnwritten);
        unsigned char* const buffer = block.data() + (kPosition + c.distance - uintptr_t(block.data())) % 4096;
        const QrMrcStoredRegion region{.file = stream.get(),
                                       .position = kPosition,
                                       .rowStride = rowStride,
                                       .width = kWidth,
                                       .height = kHeight,
                                       .byteOrder = c.order,
                                       .isUpsideDown = c.isUpsideDown,
                                       .fileSize = file.size()};
        EXPECT_EQ(findMrcRegionReader(c.stored, c.read)(region, buffer), QX_ERROR_IO);
        const Bytes expected = deliveredRows(readSamples(c.read, kWidth * kHeight), rowBytes, 500, c.isUpsideDown);
        EXPECT_EQ(wrongRows(buffer, expected, rowBytes), "");
    }
}

TEST_F(MrcCut, LeavesNoPartialRowWhenTheFileIsCutDuringARead) {
    // Whatever the moment of the cut, inside row 1500: the rows before it are delivered, unless the
    // read ended before the cut, and no row is delivered in part.
    constexpr int32_t kSide = 2048;
    constexpr size_t kCutRow = 1500;
    const struct {
        int mode;
        MrcFlavour flavour;
        Encoding read;
    } cases[] = {{2, k2014, kFloat}, {2, k2000, kFloat}, {6, k2014, kUInt16}, {6, k2000, kUInt16}, {1, k2014, kFloat}};
    for (const auto& c : cases) {
        const Encoding stored = c.mode == 2 ? kFloat : c.mode == 1 ? kInt16 : kUInt16;
        const size_t rowStride = kSide * bytesOf(stored);
        const size_t rowBytes = kSide * bytesOf(c.read);
        const Bytes file = mrcFile({.nx = kSide, .ny = kSide, .mode = c.mode, .flavour = c.flavour},
                                   storedSamples(stored, kLittle, size_t{kSide} * kSide));
        const Bytes rows =
            deliveredRows(readSamples(c.read, size_t{kSide} * kSide), rowBytes, kSide, c.flavour == k2000);
        const Bytes firstRows =
            deliveredRows(readSamples(c.read, size_t{kSide} * kSide), rowBytes, kCutRow, c.flavour == k2000);
        for (const int delay : {0, 100, 300, 1000, 2000, 4000}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << ", flavour " << int(c.flavour) << ", after " << delay << " us");
            ASSERT_EQ(open(file), QX_ERROR_NONE);
            QxImage& image = section();
            ASSERT_EQ(image.setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, c.read}), QX_ERROR_NONE);
            Bytes buffer(rows.size(), kUnwritten);
            std::thread cutter([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                EXPECT_EQ(truncate(path().c_str(), static_cast<off_t>(kMrcHeaderSize + kCutRow * rowStride + 8)), 0);
            });
            const QxError error = image.readData(buffer.data());
            cutter.join();

            EXPECT_EQ(partialRows(buffer.data(), rows, rowBytes), "");
            if (error == QX_ERROR_NONE) {
                EXPECT_EQ(wrongRows(buffer.data(), rows, rowBytes), "");
            } else {
                EXPECT_EQ(error, QX_ERROR_IO);
                EXPECT_EQ(wrongRows(buffer.data(), firstRows, rowBytes, true), "")
                    << "a row that the file still holds was not delivered";
            }
        }
    }
}

} // namespace
} // namespace QxTest
