/*
 * Checks the arithmetic and the ownership rules of a buffer description: the type set derived from
 * a format, the size to allocate, the place of a sample in memory, and when data is freed. Most
 * cases are rows of a table with results worked out by hand. Size and position both depend on the
 * same fields for bits, alignment and origin or border, so a change to one calculation should be
 * compared with the other. The last test compares the debug output record by record.
 */
#include "QxBuffer/TestBuffer.h"

#include <sstream>

namespace QxTest {
namespace {

using namespace Qorvane;
using Format = QxDataFormat;

// Three samples of 8 bits make 24, or 0x18, in both low bytes of the RGB case. Four of 64 bits
// make 256, which a byte can't hold, so both stay 0. An undefined pixel type gives the RGB flag
// without any bit count.
TEST(BufferInfo, TypeSetFollowsTheFormat) {
    const std::pair<Format, uint32_t> cases[] = {
        {{Format::QX_PIXEL_BINARY, Format::QX_ENCODING_UINT8}, 0x01000808},
        {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT16}, 0x81001010},
        {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT32}, 0xC1002020},
        {{Format::QX_PIXEL_MONO_ALPHA, Format::QX_ENCODING_UINT8}, 0x11001010},
        {{Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8}, 0x02001818},
        {{Format::QX_PIXEL_BGR, Format::QX_ENCODING_UINT64}, 0x0800C0C0},
        {{Format::QX_PIXEL_BGRA, Format::QX_ENCODING_UINT16}, 0x18004040},
        {{Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT64}, 0x12000000}, // Too wide to be counted.
        {{Format::QX_PIXEL_BAYER_RG, Format::QX_ENCODING_UINT8}, 0x00100808},
        {{Format::QX_PIXEL_BAYER_GR, Format::QX_ENCODING_UINT8}, 0x00400808},
        {{Format::QX_PIXEL_BAYER_GB, Format::QX_ENCODING_UINT8}, 0x00200808},
        {{Format::QX_PIXEL_BAYER_BG, Format::QX_ENCODING_UINT8}, 0x00800808},
        {{Format::QX_PIXEL_YUV411, Format::QX_ENCODING_UINT8}, 0x00010000},
        {{Format::QX_PIXEL_YUV422, Format::QX_ENCODING_UINT8}, 0x00021010},
        {{Format::QX_PIXEL_YUV444, Format::QX_ENCODING_UINT8}, 0x00041818},
        {{Format::QX_PIXEL_CMYK, Format::QX_ENCODING_UINT8}, 0x00002020},
        {{Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_UINT8}, 0x02000000},
    };
    for (const auto& [format, type] : cases)
        EXPECT_EQ(QxBufferInfo(format).m_bufferType, type) << format.getPixelType();
}

TEST(BufferInfo, AllocatesItsSizeOrNothing) {
    struct Case {
        uint32_t type, width, height;
        uint8_t align, planes;
        uint32_t border, size;
    };
    // With borders, width and height grow on both sides: (5 + 2) * (3 + 2) * 2 bytes = 70.
    // Alignment rounds up each row: 10 * 24 bits are 30 bytes, times 3 channels 90, rounded to 92,
    // times 2 rows 184. The last three cases don't fit 32 bits and must give 0 instead of a
    // wrapped size: 65536 * 32769 * 2 would wrap to 131072, a width of UINT32_MAX plus 2 would
    // wrap to 1, and the last product exceeds even 64 bits.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {kRgb | bits(24), 10, 2, 0, 0, 0, 180},
        {kRgb | bits(24), 10, 2, 4, 0, 0, 184},
        {kRgb | kPlanar | bits(24), 10, 2, 0, 3, 0, 60},
        {kMono | bits(16), 5, 3, 0, 0, 1, 70},
        {kMono | bits(8), 3, 2, 8, 0, 0, 16},
        {kMono | bits(4), 3, 2, 4, 0, 0, 9},
        {QX_BUFFER_YUV411, 8, 2, 0, 0, 0, 24},
        {kMono | bits(16), 65536, 32769, 0, 0, 0, 0},
        {kMono | bits(8), UINT32_MAX, 1, 0, 0, 1, 0},
        {kRgb | bits(192), UINT32_MAX, UINT32_MAX, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        TestBuffer buffer(c.type, c.width, c.height, {});
        buffer.m_align = c.align;
        buffer.m_nbPlanes = c.planes;
        buffer.m_addLeft = buffer.m_addRight = buffer.m_addTop = buffer.m_addBottom = c.border;
        EXPECT_EQ(buffer.ComputeSizeData(), c.size);
        // A size of 0 stands for both an empty buffer and an overflow, and in either case
        // allocation reports failure and leaves no data.
        EXPECT_EQ(buffer.AllocateData(), c.size != 0);
        EXPECT_EQ(buffer.m_dataSize, c.size);
        EXPECT_EQ(buffer.m_pData != nullptr, c.size != 0);
    }
}

TEST(BufferInfo, FreesOnlyWhatItAllocated) {
    TestBuffer buffer(kMono | bits(8), 2, 1, {1, 2});
    // Succeeds without doing anything, because the memory belongs to the test and m_needFreeData
    // is not set.
    EXPECT_TRUE(buffer.FreeData());
    EXPECT_EQ(buffer.m_pData, buffer.bytes.data());

    ASSERT_TRUE(buffer.AllocateData());
    // Allocating again must release the first block, as the buffer keeps only one pointer.
    ASSERT_TRUE(buffer.AllocateData());
    EXPECT_NE(buffer.m_pData, buffer.bytes.data());
    EXPECT_TRUE(buffer.m_needFreeData);

    EXPECT_TRUE(buffer.FreeData());
    EXPECT_EQ(buffer.m_pData, nullptr);
    EXPECT_FALSE(buffer.m_needFreeData);
}

// The expected value is one bit position, split into whole bytes for getOffsetTo and the remaining
// bits for getOffsetAt; bit 21 is byte 2, bit 5.
TEST(BufferInfo, LocatesSamplesFromItsOrigin) {
    struct Case {
        uint32_t type, width, originX, originY;
        uint8_t align;
        uint64_t component, x, y, bit;
    };
    // The origin is added to x and y before rows are counted: in the second case pixel (3, 3) of
    // rows of 10 is number 33, so 33 * 24 + 2 * 8 = 808. A component gets a third of the RGB bits,
    // rounded down, so 13 bits give 4 and the third case is 13 + 2 * 4 = 21. In the fifth case
    // 6-byte rows are aligned to 8, giving 2 * 8 + 2 = 18 bytes, or 144 bits. The last one
    // overflows 32-bit arithmetic.
    const Case cases[] = {
        {kMono | bits(12), 5, 1, 0, 0, 0, 2, 1, 96},
        {kRgb | bits(24), 10, 2, 3, 0, 2, 1, 0, 808},
        {kRgb | bits(13), 4, 0, 0, 0, 2, 1, 0, 21},
        {kRgb | kPlanar | bits(12), 3, 1, 1, 0, 0, 1, 0, 20},
        {kMono | bits(16), 3, 0, 1, 4, 0, 1, 1, 144},
        {kMono | bits(32), 1 << 20, 0, 1 << 20, 0, 0, 0, 0, uint64_t{1} << 45},
    };
    for (const Case& c : cases) {
        TestBuffer buffer(c.type, c.width, 4, {});
        buffer.m_offsetX = c.originX;
        buffer.m_offsetY = c.originY;
        buffer.m_align = c.align;
        EXPECT_EQ(buffer.getOffsetTo(c.component, c.x, c.y), c.bit / 8) << c.bit;
        EXPECT_EQ(buffer.getOffsetAt(c.component, c.x, c.y), c.bit % 8) << c.bit;
    }
}

TEST(BufferInfo, DumpsItselfOnlyAtDebugLevel) {
    TestBuffer buffer(kBgr | kAlpha | kPlanar | kSigned | bits(64, 48), 10, 20, {1});
    buffer.m_offsetX = 3;
    buffer.m_offsetY = 4;
    buffer.m_align = 4;
    buffer.m_addTop = 5;
    buffer.m_addLeft = 6;
    buffer.m_addBottom = 7;
    buffer.m_addRight = 8;
    buffer.m_isBigEndian = true;
    // Returns false because the debug level is not enabled yet; only the call made under
    // LogCapture may print.
    EXPECT_FALSE(buffer.printDebug());

    std::ostringstream address;
    // Cast to void* because an unsigned char* would be streamed as text.
    address << static_cast<void*>(buffer.m_pData);
    const std::string rule(60, '-');
    std::vector<std::string> expected = {rule,
                                         "\tQxBufferInfo",
                                         "\tBuffer size\t10\t-\t20",
                                         "\tOffset\t3\t-\t4",
                                         "\tBuffer type",
                                         "\t\tis integer",
                                         "\t\tis signed",
                                         "\t\tBGR",
                                         "\t\tWith Alpha",
                                         "\t\tWith separate plane",
                                         "\t\tNb real bits\t48",
                                         "\t\tNb used bits\t64",
                                         "\tAlign\t4",
                                         "\tData\t" + address.str(),
                                         "\tData size\t0",
                                         "\tUse separate data\t0",
                                         "\tNeed free data\tfalse",
                                         "\tAdd Info Out\tTop\t5\tLeft\t6\tBottom\t7\tRight\t8",
                                         "\tLut info\t0",
                                         "\tIs Big Endian\ttrue",
                                         rule};
    // Each line of the dump is a log record of its own, so each carries the logger's name and
    // level.
    for (std::string& line : expected)
        line.insert(0, "Qorvane.QxBuffer DEBUG ");

    const LogCapture log(log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_TRUE(buffer.printDebug());
    EXPECT_EQ(log.records(), expected);
}

} // namespace
} // namespace QxTest
