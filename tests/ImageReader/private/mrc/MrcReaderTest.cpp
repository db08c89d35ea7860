/*
 * Checks what the reader makes of an MRC file before pixels matter: which names it accepts, how
 * many sections it counts, and which images and tags it hands out. Headers that claim more than
 * the file holds are opened too, and must yield zeros or empty trees rather than large
 * allocations. A refused file must leave the reader without images, tags or an open descriptor.
 */
#include "ImageReader/private/mrc/MrcTest.h"
#include "ImageReader/private/mrc/QrImageReaderMrc.h"

#include <climits>

namespace QxTest {
namespace {

using namespace Qorvane;
using MrcReader = MrcTest;

TEST_F(MrcReader, GoesByTheExtensionAndTakesNoStream) {
    QrImageReaderMrc module;
    // Empty files are enough here, while below a valid stack under another extension is refused,
    // so the content plays no part.
    for (const char* name : {"a.mrc", "b.ALI", "c.Rec"})
        EXPECT_EQ(module.canRead(m_directory.write(name, {}).c_str()), QX_ERROR_NONE) << name;
    for (const char* name : {"d.mrcs", "e.tif", "mrc"})
        EXPECT_EQ(module.canRead(m_directory.write(name, mrcFile({})).c_str()), QX_ERROR_NOT_SUPPORTED) << name;

    // Nothing has been written to this path, so a fitting extension does not help.
    EXPECT_EQ(module.canRead(path().c_str()), QX_ERROR_FILE_ACCESS);
    EXPECT_EQ(module.open(path().c_str()), QX_ERROR_FILE_ACCESS);
    EXPECT_EQ(module.canRead(stdin), QX_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(module.open(stdin), QX_ERROR_NOT_IMPLEMENTED);
}

TEST_F(MrcReader, CountsSections) {
    const struct {
        MrcStack stack;
        unsigned long images;
    } cases[] = {
        {{.nz = 0}, 0},
        {{.nz = -5, .order = kBig}, 0},
        {{.nz = 1024, .flavour = k2000}, 1024},
        {{.nz = 100'000}, 100'000},
        {{.nz = 65'536}, 65'536}, // Its bytes would be 256 in the other order.
        {{.nz = 100'000, .order = kBig}, 100'000},
        {{.nz = 2, .next = 3 * 768, .isVyk = true}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stack.nz);
        ASSERT_EQ(open(mrcFile(c.stack)), QX_ERROR_NONE);
        EXPECT_EQ(m_reader.getNumImages(), c.images);
        // The count is one past the last valid index.
        EXPECT_EQ(m_reader.getImage(c.images), nullptr);
        // In the wrong byte order the width of 5 would show as 83886080.
        EXPECT_EQ(fileTag({"nx"}), "5");
    }
}

TEST_F(MrcReader, RefusesMoreSectionsThanTheExtendedHeaderHasRoomFor) {
    // Listing the directory opens a descriptor of its own, which is counted both times and so
    // cancels out.
    const auto countOpenFiles = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
    const auto openFiles = countOpenFiles();
    // One section more than the 1024 accepted for k2000 in CountsSections, and three sections with
    // room for two records of 768 bytes.
    const MrcStack stacks[] = {{.nz = 1025, .flavour = k2000}, {.nz = 3, .next = 2 * 768, .isVyk = true}};
    for (const MrcStack& stack : stacks) {
        EXPECT_EQ(open(mrcFile(stack)), QX_ERROR_INVALID_FILE);
        EXPECT_EQ(m_reader.getNumImages(), 0U);
        EXPECT_EQ(m_reader.getImage(0), nullptr);
        EXPECT_EQ(m_reader.getFileInfoTagRoot(), nullptr);
        EXPECT_EQ(countOpenFiles(), openFiles);
    }
}

TEST_F(MrcReader, TakesMissingHeaderBytesAsZero) {
    ASSERT_EQ(open({}), QX_ERROR_NONE);
    EXPECT_EQ(m_reader.getNumImages(), 0U);
    EXPECT_EQ(fileTag({"Mrc2014"}), "0");

    // These 12 bytes give width, height and section count; the mode lies beyond them and reads as
    // zero.
    ASSERT_EQ(open(toBytes<int32_t>({7, 5, 2}, kLittle)), QX_ERROR_NONE);
    EXPECT_EQ(section(1).getWidth(), 7U);
    EXPECT_EQ(fileTag({"mode"}), "0");
}

TEST_F(MrcReader, SpendsNothingOnCountsThatTheFileDoesNotBack) {
    ASSERT_EQ(open(mrcHeader({.nz = INT_MAX, .order = kBig})), QX_ERROR_NONE);
    EXPECT_EQ(m_reader.getNumImages(), INT_MAX);
    EXPECT_EQ(section(INT_MAX - 1).getInfoTagRoot()->getNumChildren(), 0U);

    // Rounding down keeps the product below within int: 2,796,202 x 768 = 2,147,483,136.
    constexpr int kSections = INT_MAX / 768;
    ASSERT_EQ(open(mrcHeader({.nz = kSections, .next = kSections * 768, .isVyk = true})), QX_ERROR_NONE);
    EXPECT_EQ(fileTag({"NumberOfExtendedHeaderSections"}), std::to_string(kSections));
    EXPECT_EQ(tagValue(section(kSections - 1).getInfoTagRoot(), {"dose"}), "0");
}

// Callers may hold on to an image and its tag tree while others are fetched, so creating the other
// 499 must not move the first.
TEST_F(MrcReader, KeepsImagesAndTreesInPlace) {
    ASSERT_EQ(open(mrcFile({.nz = 500})), QX_ERROR_NONE);
    const QxImage* const first = &section();
    const QxInfoTag* const tree = first->getInfoTagRoot();
    for (unsigned long z = 1; z < 500; ++z)
        ASSERT_NE(&section(z), first);
    EXPECT_EQ(&section(), first);
    EXPECT_EQ(first->getInfoTagRoot(), tree);
}

TEST_F(MrcReader, ReadsEverySample) {
    for (const SampleFile& sample : mrcSamples()) {
        SCOPED_TRACE(sample.name);
        // Each sample keeps its own file name, since the module goes by the extension.
        ASSERT_EQ(m_reader.open(m_directory.write(sample.name, sample.bytes).c_str()), QX_ERROR_NONE);
        QxImage& last = section(m_reader.getNumImages() - 1);
        ASSERT_EQ(last.setReadDataFormat({QxDataFormat::QX_PIXEL_MONO, QxDataFormat::QX_ENCODING_UINT16}), 0);
        readPixels(last);
    }
}

} // namespace
} // namespace QxTest
