#include "ImageReader/private/mrc/CutDuringRead.h"
#include "ImageReader/private/mrc/MrcTest.h"
#include "ImageReader/private/mrc/QrMrcSamples.h"
#include "QxFile.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

// A file that is cut before or while it is read. A read through the staging delivers each row of the
// buffer whole or leaves it as it was; a read straight into the buffer can leave the row that it had
// reached holding its first bytes, and the later rows what the kernel handed over for them.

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

/// Whether the row holds the first bytes of `wanted`, at most `most` of them, and nothing after them.
bool holdsFirstBytes(const unsigned char* row, const unsigned char* wanted, size_t rowBytes, size_t most) {
    size_t arrived = 0;
    while (arrived < most && row[arrived] == wanted[arrived])
        ++arrived;
    return std::all_of(row + arrived, row + rowBytes, [](unsigned char byte) { return byte == kUnwritten; });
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

/// Whether the reader reads the `height` rows of `rowBytes` of a whole section straight into the
/// buffer, and so may leave a row cut during the read in part and the later rows as the kernel handed
/// them over: the samples are read as stored, in the machine's byte order; no row lands 1 to 31 bytes
/// past its place in the file, modulo a page, the first being `distance` past; and floats, or rows in
/// the reverse order, fill less than the streaming threshold, from which on they are staged too.
bool mayReadDirectly(Encoding stored, Encoding read, std::endian order, bool isUpsideDown, size_t distance,
                     size_t rowBytes, size_t height) {
    if (stored != read || order != std::endian::native)
        return false;
    if ((stored == kFloat || isUpsideDown) && height * rowBytes >= Qorvane::streamingThreshold())
        return false;
    for (size_t row = 0; row < height; ++row) {
        const size_t shift = isUpsideDown ? (height - 1 - 2 * row) * rowBytes : 0; // Wraps as it should.
        const size_t rowDistance = (distance + shift) % 4096;
        if (rowDistance != 0 && rowDistance < Qorvane::kSlowPlacementBytes)
            return false;
    }
    return true;
}

class MrcCut : public MrcTest {};

TEST_F(MrcCut, DeliversTheRowsThatArrivedAfterTheFileWasCut) {
    // Rows of 2,002 or 4,004 bytes, so that a section takes several pieces, rows meet inside the blocks
    // of the buffer, and the rows of an upside-down file land at many distances from their offsets;
    // rows of 2,048 or 4,096 bytes land at one. The cut falls inside row 500, in the middle of a piece.
    // The reader counts the rows while the file is whole, as when the file is cut during the read, or
    // after the cut.
    // The staging writes the host's buffer plainly, or with streaming stores.
    constexpr size_t kHeight = 600;
    constexpr size_t kCutRow = 500;
    constexpr uint64_t kPosition = 1024;
    const struct {
        Encoding stored, read;
        std::endian order;
        bool isUpsideDown;
        size_t distance; ///< Of the buffer from the samples' position, modulo a page.
        size_t width = 1001;
    } cases[] = {
        {kFloat, kFloat, kLittle, false, 0},        {kFloat, kFloat, kLittle, false, 16},
        {kFloat, kFloat, kLittle, false, 3},        {kFloat, kFloat, kLittle, false, 20},
        {kFloat, kFloat, kLittle, true, 0},         {kFloat, kFloat, kLittle, true, 16},
        {kFloat, kFloat, kLittle, true, 20},        {kFloat, kFloat, kBig, false, 0},
        {kFloat, kFloat, kLittle, true, 0, 1024},   {kFloat, kFloat, kLittle, true, 8, 1024},
        {kUInt16, kUInt16, kLittle, false, 0},      {kUInt16, kUInt16, kLittle, false, 8},
        {kUInt16, kUInt16, kLittle, true, 0},       {kUInt16, kUInt16, kLittle, true, 5},
        {kUInt16, kUInt16, kLittle, true, 0, 1024}, {kUInt16, kUInt16, kLittle, true, 24, 1024},
        {kUInt16, kUInt16, kBig, true, 0, 1024},    {kInt16, kFloat, kLittle, false, 0},
        {kInt16, kFloat, kLittle, true, 16},
    };
    for (const auto& c : cases) {
        for (const bool isCutDuringTheRead : {true, false}) {
            for (const uint64_t streamingFrom : {uint64_t{0}, uint64_t{1}}) {
                SCOPED_TRACE(testing::Message()
                             << c.stored << " as " << c.read << ", order " << int(c.order) << ", upside down "
                             << c.isUpsideDown << ", distance " << c.distance << ", width " << c.width
                             << ", cut during the read " << isCutDuringTheRead << ", streaming from " << streamingFrom);
                const size_t rowStride = c.width * bytesOf(c.stored);
                Bytes file(kPosition);
                appendBytes(file, storedSamples(c.stored, c.order, c.width * kHeight));
                writeFile(path(), file);
                const QxFileHandle stream(fopen(path().c_str(), "rb"));
                ASSERT_TRUE(stream);
                const uint64_t cutSize = kPosition + kCutRow * rowStride + rowStride / 2;
                ASSERT_EQ(truncate(path().c_str(), static_cast<off_t>(cutSize)), 0);

                const size_t rowBytes = c.width * bytesOf(c.read);
                Bytes block(kHeight * rowBytes + 4096, kUnwritten);
                unsigned char* const buffer = block.data() + (kPosition + c.distance - uintptr_t(block.data())) % 4096;
                const QrMrcStoredRegion region{.file = stream.get(),
                                               .position = kPosition,
                                               .rowStride = rowStride,
                                               .width = c.width,
                                               .height = kHeight,
                                               .byteOrder = c.order,
                                               .isUpsideDown = c.isUpsideDown,
                                               .fileSize = isCutDuringTheRead ? file.size() : cutSize};
                const StreamingThreshold threshold(streamingFrom);
                const QxError error = findMrcRegionReader(c.stored, c.read)(region, buffer);
                EXPECT_EQ(error, QX_ERROR_IO);

                const Bytes rows = readSamples(c.read, c.width * kHeight);
                const Bytes expected = deliveredRows(rows, rowBytes, kCutRow, c.isUpsideDown);
                const size_t cutPlace = placeOf(kCutRow, kHeight, c.isUpsideDown);
                if (isCutDuringTheRead &&
                    mayReadDirectly(c.stored, c.read, c.order, c.isUpsideDown, c.distance, rowBytes, kHeight)) {
                    // The cut row may hold its first bytes, as far as the file held them.
                    EXPECT_TRUE(holdsFirstBytes(buffer + cutPlace * rowBytes, &rows[kCutRow * rowBytes], rowBytes,
                                                rowStride / 2));
                    std::fill_n(buffer + cutPlace * rowBytes, rowBytes, kUnwritten);
                }
                EXPECT_EQ(wrongRows(buffer, expected, rowBytes), "");
            }
        }
    }
}

TEST_F(MrcCut, DeliversWholeRowsBeforeTheCutWhenTheFileIsCutDuringARead) {
    // Whatever the moment of the cut, inside row 1500: the rows before it are delivered, and all rows
    // right unless the read reports the cut. A read through the staging delivers no row in part. A
    // read straight into the buffer can leave the rows from the cut on holding some of their bytes,
    // or zeros: the kernel can hand over zeros for the bytes that a cut removes during a read.
    // Buffers of 8 or 16 MiB, which stream by default, and which a threshold out of reach makes read
    // straight into the buffer where they can.
    constexpr int32_t kSide = 2048;
    constexpr size_t kCutRow = 1500;
    const struct {
        int mode;
        MrcFlavour flavour;
        Encoding read;
        size_t distance; ///< Of the buffer from the samples' position, modulo a page.
    } cases[] = {{2, k2014, kFloat, 0},  {2, k2000, kFloat, 0},  {6, k2014, kUInt16, 0}, {6, k2000, kUInt16, 0},
                 {2, k2014, kFloat, 16}, {6, k2014, kUInt16, 8}, {1, k2014, kFloat, 0}};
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
        for (const uint64_t streamingFrom : {uint64_t{0}, uint64_t{1} << 62}) {
            for (const int delay : {0, 100, 300, 1000, 2000, 4000}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << c.mode << ", flavour " << int(c.flavour) << ", distance " << c.distance
                             << ", streaming from " << streamingFrom << ", after " << delay << " us");
                ASSERT_EQ(open(file), QX_ERROR_NONE);
                QxImage& image = section();
                ASSERT_EQ(image.setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, c.read}), QX_ERROR_NONE);
                Bytes block(rows.size() + 4096, kUnwritten);
                unsigned char* const buffer =
                    block.data() + (kMrcHeaderSize + c.distance - uintptr_t(block.data())) % 4096;
                std::thread cutter([&] {
                    std::this_thread::sleep_for(std::chrono::microseconds(delay));
                    EXPECT_EQ(truncate(path().c_str(), static_cast<off_t>(kMrcHeaderSize + kCutRow * rowStride + 8)),
                              0);
                });
                const StreamingThreshold threshold(streamingFrom);
                const bool isDirect =
                    mayReadDirectly(stored, c.read, kLittle, c.flavour == k2000, c.distance, rowBytes, kSide);
                const QxError error = image.readData(buffer);
                cutter.join();

                if (!isDirect) {
                    EXPECT_EQ(partialRows(buffer, rows, rowBytes), "");
                }
                if (error == QX_ERROR_NONE) {
                    EXPECT_EQ(wrongRows(buffer, rows, rowBytes), "");
                } else {
                    EXPECT_EQ(error, QX_ERROR_IO);
                    EXPECT_EQ(wrongRows(buffer, firstRows, rowBytes, true), "")
                        << "a row that the file still holds was not delivered";
                }
            }
        }
    }
}

TEST_F(MrcCut, DeliversNoZerosThatACutHandsOverToAStagedRead) {
    // A read through the staging that the file's cut overtakes, and that the kernel answers in full
    // with zeros for the bytes that the cut removed. The rows before the cut arrive, and none after
    // it: a row of more than 512 KiB is read in stretches, of which those before the cut arrive. The
    // cut falls halfway between the samples delivered of its row and the row's end.
    const struct {
        int mode;
        MrcFlavour flavour;
        std::endian order;
        Encoding read;
        size_t distance; ///< Of the buffer from the samples' position, modulo a page.
        int32_t width = 2048;
        int32_t height = 1500;
        size_t cutRow = 745;
        size_t deliveredOfCutRow = 0; ///< Samples.
    } cases[] = {
        {6, k2014, kBig, kUInt16, 0},                        // Byte-swapped,
        {6, k2014, kLittle, kUInt16, 16},                    // placed slowly,
        {6, k2000, kLittle, kUInt16, 16},                    //
        {1, k2014, kLittle, kFloat, 0},                      // converted,
        {1, k2000, kBig, kFloat, 0},                         //
        {2, k2014, kLittle, kFloat, 0, 2048, 1024},          // 8 MiB of floats,
        {6, k2000, kLittle, kUInt16, 0, 2048, 2048},         // 8 MiB of rows in the reverse order,
        {2, k2014, kBig, kFloat, 0, 140'000, 4, 2, 131'072}, // rows of 560,000 bytes.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", flavour " << int(c.flavour) << ", order "
                                        << int(c.order) << ", distance " << c.distance << ", " << c.width << " x "
                                        << c.height);
        const Encoding stored = c.mode == 2 ? kFloat : c.mode == 1 ? kInt16 : kUInt16;
        const size_t count = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
        const size_t rowStride = c.width * bytesOf(stored);
        const size_t rowBytes = c.width * bytesOf(c.read);
        const bool isUpsideDown = c.flavour == k2000;
        ASSERT_FALSE(mayReadDirectly(stored, c.read, c.order, isUpsideDown, c.distance, rowBytes, c.height));
        ASSERT_EQ(open(mrcFile({.nx = c.width, .ny = c.height, .mode = c.mode, .flavour = c.flavour, .order = c.order},
                               storedSamples(stored, c.order, count))),
                  QX_ERROR_NONE);
        QxImage& image = section();
        ASSERT_EQ(image.setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, c.read}), QX_ERROR_NONE);
        Bytes block(count * bytesOf(c.read) + 4096, kUnwritten);
        unsigned char* const buffer = block.data() + (kMrcHeaderSize + c.distance - uintptr_t(block.data())) % 4096;

        const size_t cutColumnBytes = (c.deliveredOfCutRow * bytesOf(stored) + rowStride) / 2;
        const CutDuringRead cut(path(), kMrcHeaderSize + c.cutRow * rowStride + cutColumnBytes);
        EXPECT_EQ(image.readData(buffer), QX_ERROR_IO);
        ASSERT_TRUE(cut.hasCut());

        const Bytes rows = readSamples(c.read, count);
        Bytes expected = deliveredRows(rows, rowBytes, c.cutRow, isUpsideDown);
        const size_t cutPlace = placeOf(c.cutRow, c.height, isUpsideDown);
        std::copy_n(&rows[c.cutRow * rowBytes], c.deliveredOfCutRow * bytesOf(c.read), &expected[cutPlace * rowBytes]);
        EXPECT_EQ(wrongRows(buffer, expected, rowBytes), "");
    }
}

} // namespace
} // namespace QxTest
