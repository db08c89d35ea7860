/*
 * Checks how DM3 and DM4 files are detected, opened, read, locked and logged. A typical test
 * builds a file in memory, writes it to the fixture's scratch directory, opens it and compares
 * error codes, pixels or captured log records. The detection and stream tests call
 * QrImageReaderGatan directly; the others go through QrImageReader, which finds the module for a
 * file. A LogCapture has to exist before the call whose records are wanted.
 */
#include "ImageReader/private/gatan/DmTest.h"
#include "ImageReader/private/gatan/QrImageReaderGatan.h"
#include "ImageReader/private/mrc/MrcFixtures.h"

#include <atomic>
#include <thread>

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::IsSupersetOf;

Bytes onePixelFile(uint8_t pixel, DmFlavour flavour = {}) {
    return dmImageFile(flavour, {dmImage(6, {1}, dmArray<uint8_t>("Data", {pixel}))});
}

TEST_F(DmTest, ReadsAFileWrittenOutByHand) {
    using namespace std::string_view_literals;
    // The literals are split after hex escapes because `\x04Data` would take the D and a as
    // further hex digits. The `sv` suffix keeps the zero bytes, at which a plain C string would
    // end.
    Bytes file;
    // clang-format off
    appendText(file, "\0\0\0\3" "\0\0\0\xA5" "\0\0\0\0"                     // DM3, big-endian
                     "\1\0\0\0\0\1"                                         // The root has one entry.
                     "\x14\0\x09" "ImageList" "\0\0\0\0\0\1"
                     "\x14\0\0" "\1\0\0\0\0\1"
                     "\x14\0\x09" "ImageData" "\1\0\0\0\0\3"
                     "\x15\0\x04" "Data" "%%%%\0\0\0\3" "\0\0\0\x14\0\0\0\6\0\0\0\2" "\x3F\x80\0\0\xC0\x20\0\0"
                     "\x15\0\x08" "DataType" "%%%%\0\0\0\1" "\0\0\0\5" "\0\0\0\2"
                     "\x14\0\x0A" "Dimensions" "\0\0\0\0\0\1"
                     "\x15\0\0" "%%%%\0\0\0\1" "\0\0\0\5" "\0\0\0\2"
                     "\0\0\0\0\0\0\0\0"sv);
    // clang-format on
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    // Stored big-endian, 3F800000 is 1 and C0200000 is -2.5; the single entry of Dimensions is 2,
    // hence two pixels.
    EXPECT_THAT(fromBytes<float>(readPixels(getImage(0))), ElementsAre(1, -2.5));
}

TEST_F(DmTest, EverySampleIsReadWhole) {
    for (const SampleFile& sample : gatanSamples()) {
        SCOPED_TRACE(sample.name);
        ASSERT_EQ(open(sample.bytes), QX_ERROR_NONE);
        for (unsigned long i = 0; i < m_reader.getNumImages(); ++i)
            readPixels(getImage(i));
        // Indices start at 0, so the count itself is the first one past the end.
        EXPECT_EQ(m_reader.getImage(m_reader.getNumImages()), nullptr);
    }
}

/// A header and the start of a root group of one group entry, cut or padded with zeros to `fileSize`.
Bytes dmHeader(int version, int64_t dataSize, size_t fileSize) {
    // Sizes and counts take 4 bytes in version 3 and 8 otherwise, which shifts the fields after
    // them: the first entry's kind is byte 18 in DM3 and byte 26 in DM4.
    const auto appendWord = [version](Bytes& bytes, int64_t word) {
        if (version == 3)
            append(bytes, static_cast<int32_t>(word), std::endian::big);
        else
            append(bytes, word, std::endian::big);
    };
    Bytes bytes;
    append<int32_t>(bytes, version, std::endian::big);
    appendWord(bytes, dataSize);
    // The explicit length is needed because a view made from the bare literal would be empty. The
    // first four zeros are the byte order, whose low byte is at offset 11 in DM3.
    appendText(bytes, std::string_view("\0\0\0\0\0\0", 6)); // Big-endian values; the root's two flags.
    appendWord(bytes, 1);
    bytes.push_back(20);
    // Cutting lets a case end inside a field: 7 bytes of DM3 leave the data size, bytes 4 to 7,
    // one byte short.
    bytes.resize(fileSize);
    return bytes;
}

Bytes withByte(Bytes bytes, size_t offset, uint8_t value) {
    bytes.at(offset) = value;
    return bytes;
}

TEST_F(DmTest, DetectionHoldsTheDataSizeAgainstTheFileSize) {
    const auto header = dmHeader;
    struct Case {
        Bytes file;
        bool isDm;
        // The ending of an expected log record; null demands that nothing at all is logged.
        const char* record;
    };
    // A data size below zero or above the file size rules the file out, while one that merely fits
    // badly costs a warning. DM3 passes quietly with 12 or 20 bytes to spare and warns at 24; DM4
    // is quiet at 24 and warns at 0.
    const Case cases[] = {
        {header(3, 10, 22), true, nullptr},
        {header(3, 10, 30), true, nullptr},
        {header(4, 10, 34), true, nullptr},
        {header(3, 10, 34), true, "Dm3Image.isDm3Image WARN Data size <10> with a file size of <34>."},
        {header(4, 34, 34), true, "Dm4Image.isDm4Image WARN Data size <34> with a file size of <34>."},
        {header(4, 35, 34), false, "ERROR Invalid data size <35> with a file size of <34>."},
        {header(3, -2, 34), false, "ERROR Invalid data size <-2> with a file size of <34>."},
        {header(3, 0, 7), false, "ERROR Impossible to read the file size."},
        {header(4, 0, 11), false, "ERROR Impossible to read the data size."},
        {header(3, 0, 3), false, "ERROR Impossible to read the version."},
        {header(5, 10, 34), false, nullptr},
        // What follows the data size: the byte order, the root group's two flags, its entry count
        // and the kind of its first entry.
        {withByte(header(3, 10, 30), 11, 1), true, nullptr},
        {withByte(header(4, 10, 34), 26, 21), true, nullptr},
        {withByte(header(3, 10, 30), 11, 2), false, nullptr},
        {withByte(header(4, 10, 34), 12, 1), false, nullptr},
        {withByte(header(3, 10, 30), 12, 2), false, nullptr},
        {withByte(header(4, 10, 34), 17, 2), false, nullptr},
        {withByte(header(3, 10, 30), 17, 0), false, nullptr},
        {withByte(header(3, 10, 30), 18, 22), false, nullptr},
        {withByte(header(4, 10, 34), 26, 0), false, nullptr},
        {header(4, 10, 26), false, nullptr},
    };
    const QrImageReaderGatan module;
    for (const Case& c : cases) {
        const LogCapture log;
        const QxError expected = c.isDm ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
        EXPECT_EQ(module.canRead(m_directory.write("header", c.file).c_str()), expected);
        if (c.record)
            EXPECT_THAT(log.records(), Contains(EndsWith(c.record)));
        else
            EXPECT_THAT(log.records(), IsEmpty());
    }
    EXPECT_EQ(module.canRead(m_directory.path().c_str()), QX_ERROR_NOT_SUPPORTED);
    // The cast selects the narrow-string constructor, as QxString can be made from wide strings
    // too.
    EXPECT_EQ(module.canRead(QxString(static_cast<const char*>(nullptr))), QX_ERROR_NOT_SUPPORTED);
}

TEST_F(DmTest, BigEndianMrcStacksThreePixelsWideAreLeftToTheirModule) {
    // Such a file begins with 3, as DM3 does, and its width and depth stand where DM3 has its data size
    // and byte order.
    for (const int32_t mode : {0, 1, 2, 6}) {
        // Depth 1 reads as a valid DM3 byte order, so such a file gets past that check and must be
        // turned down by later bytes; depth 2 already fails as a byte order.
        for (const int32_t nz : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", nz " << nz);
            const MrcStack stack = {.nx = 3, .ny = 2, .nz = nz, .mode = mode, .order = std::endian::big};
            const std::string path = m_directory.write("stack.mrc", mrcFile(stack, noise(size_t{4} * 3 * 2 * nz)));
            EXPECT_EQ(m_reader.open(path.c_str()), QX_ERROR_NONE);
            EXPECT_EQ(tagValue(m_reader.getFileInfoTagRoot(), {"QrFileFormat"}), "MRC");
            EXPECT_EQ(m_reader.getNumImages(), static_cast<unsigned long>(nz));
        }
    }
}

TEST_F(DmTest, StreamsAreNotRead) {
    QrImageReaderGatan module;
    const LogCapture log;
    EXPECT_EQ(module.canRead(stdin), QX_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(module.open(stdin), QX_ERROR_NOT_IMPLEMENTED);
    EXPECT_THAT(log.records(),
                ElementsAre("Qorvane.ImageReader.Gatan ERROR Gatan reader doesn't support read from FILE*"));
}

TEST_F(DmTest, AFileNeedsAnImageListButNoImages) {
    const LogCapture log;
    // The list exists here but is nested in Outer, where it does not count.
    EXPECT_EQ(open(dmFile({}, {dmGroup("Outer", {dmGroup("ImageList", {})})})), QX_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(log.records(), Contains(EndsWith("QpGatanGetNumSubImages ERROR No <ImageList> group.")));
    EXPECT_EQ(m_reader.getFileInfoTagRoot(), nullptr);

    EXPECT_EQ(open(dmImageFile({}, {})), QX_ERROR_NONE);
    EXPECT_EQ(m_reader.getNumImages(), 0U);
}

TEST_F(DmTest, APathIsOpenInOneReaderAtATime) {
    const std::string path = m_directory.write("\xC2\xB5.dm4", onePixelFile(7));
    // C2 B5 is the UTF-8 form of U+00B5, so both spellings name one file and the lock must hold
    // across them.
    const QxString widePath = QxString(m_directory.path().c_str()) + QxString(L"\u00B5.dm4");
    ASSERT_EQ(m_reader.open(path.c_str()), QX_ERROR_NONE);
    {
        QrImageReader second;
        EXPECT_EQ(second.open(path.c_str()), QX_ERROR_IO);
        EXPECT_EQ(second.open(widePath), QX_ERROR_IO);
        EXPECT_EQ(second.getNumImages(), 0U);
    }
    EXPECT_THAT(readPixels(getImage(0)), ElementsAre(7));

    // Without this close, the third reader would be refused like the second.
    ASSERT_EQ(m_reader.close(), QX_ERROR_NONE);
    QrImageReader third;
    EXPECT_EQ(third.open(widePath), QX_ERROR_NONE);
}

TEST_F(DmTest, ThreadsOpenFilesOfTheirOwnAndCompeteForASharedOne) {
    const std::string shared = m_directory.write("shared", onePixelFile(0));
    std::atomic<int> holders = 0;
    const auto work = [&](uint8_t id) {
        // `id` serves as file name, pixel and flavour index, so a pixel from another thread's file
        // would show.
        const std::string own = m_directory.write(std::to_string(id), onePixelFile(id, kDmFlavours[id]));
        for (int i = 0; i < 100; ++i) {
            QrImageReader reader;
            ASSERT_EQ(reader.open(own.c_str()), QX_ERROR_NONE);
            EXPECT_THAT(readPixels(*reader.getImage(0)), ElementsAre(id));
            // Losing the race is a normal outcome. Winning it replaces the reader's own file with
            // the shared one.
            if (reader.open(shared.c_str()) != QX_ERROR_NONE)
                continue;
            EXPECT_EQ(++holders, 1);
            EXPECT_THAT(readPixels(*reader.getImage(0)), ElementsAre(0));
            // Must come before the reader is destroyed at the end of the pass, which frees the
            // path. Any later, another thread could have opened it and counted to 2.
            --holders;
        }
    };
    // Declared last, so the threads are joined while `work`, `shared` and `holders` still exist.
    std::vector<std::jthread> threads;
    for (uint8_t id = 0; id < std::size(kDmFlavours); ++id)
        threads.emplace_back(work, id);
}

TEST_F(DmTest, TracesItsOperations) {
    const LogCapture log(log4cplus::TRACE_LOG_LEVEL);
    QxImage& image = openImage(dmImage(10, {11, 1}, dmArray("Data", std::vector<uint16_t>(11))));
    readPixels(image);
    const auto enter = [](const std::string& scope, const std::string& extra) {
        return "Qorvane.ImageReader.Gatan." + scope + " TRACE ENTER: " + scope + extra;
    };
    // Ranges include both ends: 11 columns and 1 row give 0-10 and 0-0. A superset match leaves
    // the order and further records free.
    EXPECT_THAT(log.records(),
                IsSupersetOf({enter("QpGatanOpen", "\tPath:  " + m_path), enter("Dm4Image.readHeader", ""),
                              enter("GatanTagGroup.findTagGroup", "\tName  ImageList"),
                              enter("QpGatanReadArea", "\tRangeX:  0-10\tRangeY:  0-0\tRangeZ:  0-0"
                                                       "\tDataType:  102 - ColorType:  1")}));
}

} // namespace
} // namespace QxTest
