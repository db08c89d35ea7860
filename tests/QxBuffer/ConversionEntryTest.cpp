// What ConvertBuffer does around the pixels: arguments, refusals, rows, ownership and logging.

#include "QxBuffer/TestBuffer.h"

#include <sstream>
#include <sys/mman.h>
#include <thread>

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string kLogger = "Qorvane.QxBuffer.QxBufferConversion.ConvertBuffer";
const std::string kError = kLogger + " ERROR ";

std::string bothTypes(uint32_t from, uint32_t to) {
    std::ostringstream text;
    text << std::hex << "\tInput buffer type: 0x" << from << "\tOutput buffer type: 0x" << to;
    return text.str();
}

TEST(ConvertBuffer, NamesTheArgumentItCannotUse) {
    const TestBuffer pixel(kMono | bits(8), 1, 1, {7});
    TestBuffer withoutData(kMono | bits(8), 1, 1, {});
    QxBufferInfo empty;
    QxBufferConversion converter;
    const LogCapture log;

    EXPECT_FALSE(converter.ConvertBuffer(nullptr, &withoutData));
    EXPECT_FALSE(converter.ConvertBuffer(&pixel, nullptr));
    EXPECT_FALSE(converter.ConvertBuffer(&empty, &withoutData));
    EXPECT_FALSE(converter.ConvertBuffer(&pixel, &empty));
    EXPECT_EQ(withoutData.m_pData, nullptr);
    EXPECT_THAT(log.records(), ElementsAre(kError + "Invalid parameter.", kError + "Invalid parameter.",
                                           kError + "Invalid parameter: bufferInfo->m_pData.",
                                           kError + "Impossible to allocate bufferOut."));
}

/// The records of a conversion that must be refused and write nothing.
std::vector<std::string> refusal(const QxBufferInfo& from, TestBuffer&& to) {
    const LogCapture log;
    EXPECT_FALSE(convert(from, to));
    EXPECT_THAT(to.bytes, testing::Each(kUnwritten));
    return log.records();
}

std::vector<std::string> refusal(uint32_t from, uint32_t to) {
    return refusal(TestBuffer(from, 4, 2, Bytes(256)), TestBuffer(to, 4, 2, unwritten(256)));
}

TEST(ConvertBuffer, RefusesLayoutsWithoutARoute) {
    struct Case {
        uint32_t from, to;
        std::string record;
    };
    const Case cases[] = {
        {QX_BUFFER_YUV411 | QX_BUFFER_YUV422, 0x41818,
         "ConvertYUV 411: Invalid conversion\tOutput buffer type: 0x41818"},
        {QX_BUFFER_YUV422, 0x808, "    ConvertYUV 422: Invalid conversion\tOutput buffer type: 0x808"},
        {QX_BUFFER_YUV444 | kRgb, 0x100808, "    ConvertYUV 444: Invalid conversion\tOutput buffer type: 0x100808"},
        {0x80808, 0x2001818, "    ConvertYUV: Invalid conversion\tInput buffer type: 0x80808"},
        {0x100808, 0x100808, "    ConvertBayer: Invalid conversion\tOutput buffer type: 0x100808"},
        {0x2001818, 0x81002020,
         "Convert: Invalid conversion\tInput buffer type: 0x2001818\tOutput buffer type: 0x81002020"},
        {0x2020, 0x2020, "Convert: Invalid conversion" + bothTypes(0x2020, 0x2020)},
        {0x42006060, 0x41002020, "Convert: Invalid conversion" + bothTypes(0x42006060, 0x41002020)},
    };
    for (const Case& c : cases)
        EXPECT_THAT(refusal(c.from, c.to), ElementsAre(kError + c.record));

    EXPECT_THAT(refusal(kRgb | bits(193), kRgb | bits(24)), IsEmpty());
    EXPECT_THAT(refusal(kMono | bits(8), kMono | bits(65)), IsEmpty());
}

TEST(ConvertBuffer, RefusesWhatItWouldGetWrong) {
    const uint32_t yuv = QX_BUFFER_YUV422 | bits(16);
    const uint32_t bayer = QX_BUFFER_BAYER_BG;
    const std::pair<uint32_t, uint32_t> cases[] = {
        {kMono | kFloat | bits(16), kMono | kFloat | bits(32)},
        {kMono | kFloat | bits(24), kMono | kFloat | bits(32)},
        {kMono | bits(8), kMono | kFloat | bits(8)},
        {kMono | bits(8), kMono | bits(12)},
        {kMono | bits(8), kRgb},
        {kMono, kMono | bits(8)},
        {kRgb | bits(2), kRgb | bits(24)},
        {kRgb | kAlpha | bits(255), kRgb | bits(24)},
        {yuv, kBgr | kPlanar | bits(24)},
        {yuv, kRgb | bits(48)},
        {yuv, kMono | kAlpha | bits(16)},
        {bayer | bits(8), kBgr | kPlanar | bits(24)},
        {bayer | bits(8), kRgb | kPlanar | bits(48)},
        {bayer | bits(16), kRgb | kPlanar | bits(24)},
        {bayer | bits(16), kRgb | bits(48)},
        {bayer | bits(32), kRgb | bits(24)},
        {bayer | kFloat | bits(32), kRgb | kFloat | bits(96)},
    };
    for (const auto& [from, to] : cases)
        EXPECT_THAT(refusal(from, to), ElementsAre(testing::StartsWith(kError))) << bothTypes(from, to);

    TestBuffer shiftedAway(kMono | kAlpha | bits(64), 1, 1, Bytes(8));
    shiftedAway.m_shiftToRealBits = true;
    EXPECT_THAT(refusal(shiftedAway, TestBuffer(kMono | bits(8), 1, 1, unwritten(1))), testing::SizeIs(1));
}

TEST(ConvertBuffer, RefusesPlanesThatDoNotMatchTheType) {
    for (const uint32_t from : {kRgb | bits(24), QX_BUFFER_YUV444 | bits(24)}) {
        for (const auto& [layout, planes] : {std::pair{kRgb, 3}, std::pair{kRgb | kPlanar, 2}}) {
            TestBuffer to(layout | bits(24), 20, 1, {});
            to.m_nbPlanes = planes;
            EXPECT_FALSE(convert(TestBuffer(from, 20, 1, Bytes(60)), to)) << bothTypes(from, layout);
        }
    }
}

TEST(ConvertBuffer, OriginRowBeyondTheDestinationLimitsOnlyMonochromeIntegers) {
    const std::pair<uint32_t, bool> cases[] = {
        {kRgb | kAlpha | bits(32), true}, {kMono | kFloat | bits(32), true}, {kMono | bits(32), false}};
    for (const auto& [type, isPlaced] : cases) {
        TestBuffer from(type, 1, 2, noise(8));
        TestBuffer to(type, 1, 1, unwritten(20));
        to.m_offsetY = 3;
        Bytes expected = unwritten(12);
        appendBytes(expected, isPlaced ? from.bytes : unwritten(8));
        EXPECT_TRUE(convert(from, to));
        EXPECT_EQ(to.bytes, expected) << type;
    }
}

TEST(ConvertBuffer, RefusesRowsBeyondTheHeightOfPlanesInOneBlock) {
    // Their rows would run into the next plane, which gets rows of its own.
    TestBuffer borrowed(kRgb | kPlanar | bits(24), 5, 1, unwritten(5 * 3 * 4));
    borrowed.m_offsetY = 1;
    EXPECT_FALSE(convert(TestBuffer(kMono | kFloat | bits(32), 5, 3, noise(5 * 3 * 4)), borrowed));
    EXPECT_THAT(borrowed.bytes, testing::Each(kUnwritten));

    // An allocated block has room for three times the pixel, so its size does not stop them.
    TestBuffer allocated(kRgb | kAlpha | kPlanar | bits(32), 8, 1, {});
    allocated.m_offsetY = 1;
    EXPECT_FALSE(convert(TestBuffer(QX_BUFFER_BAYER_RG | kRgb | bits(8), 8, 2, noise(16)), allocated));

    // One plane has no neighbour to run into.
    TestBuffer grey(kMono | kPlanar | kFloat | bits(32), 2, 1, unwritten(16));
    grey.m_offsetY = 1;
    const TestBuffer rows(kMono | kFloat | bits(32), 2, 1, noise(8));
    EXPECT_TRUE(convert(rows, grey));
    EXPECT_EQ(Bytes(grey.bytes.begin() + 8, grey.bytes.end()), rows.bytes);
}

TEST(ConvertBuffer, EmptyRegionWritesNothingAndSucceeds) {
    for (const uint32_t type : {kRgb | bits(24), kMono | bits(8), kMono | kFloat | bits(32)}) {
        for (int i = 0; i < 3; ++i) {
            TestBuffer from(type, 2, 2, Bytes(16));
            TestBuffer to(type, 2, 2, unwritten(16));
            *std::array{&from.m_offsetX, &from.m_offsetY, &to.m_offsetX}[i] = 2 + i;
            EXPECT_TRUE(convert(from, to));
            EXPECT_EQ(to.bytes, unwritten(16));
        }
    }
}

TEST(ConvertBuffer, StaysInsideTheBlockItAllocates) {
    const TestBuffer from(kMono | bits(8), 3, 2, {1, 2, 3, 4, 5, 6});
    TestBuffer aligned(kMono | bits(8), 3, 2, {});
    aligned.m_align = 16;
    ASSERT_TRUE(convert(from, aligned));
    ASSERT_EQ(aligned.m_dataSize, 32U);
    EXPECT_THAT(Bytes(aligned.m_pData + 16, aligned.m_pData + 19), ElementsAre(4, 5, 6));

    for (const uint32_t type : {kRgb | bits(24), kMono | kFloat | bits(32)}) {
        TestBuffer beyond(type, 2, 1, {});
        beyond.m_offsetY = 3;
        EXPECT_FALSE(convert(TestBuffer(type, 2, 1, Bytes(8)), beyond));
    }
}

TEST(ConvertBuffer, ReachesRowsBeyondFourGibibytes) {
    constexpr uint32_t kSide = 1 << 16;
    constexpr size_t kLastRow = size_t{kSide} * (kSide + 1);
    void* pages =
        mmap(nullptr, kLastRow + kSide, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    TestBuffer huge(kMono | bits(8), kSide, kSide + 2, {});
    huge.m_pData = static_cast<unsigned char*>(pages);
    huge.m_offsetY = kSide;

    EXPECT_TRUE(convert(TestBuffer(kMono | bits(8), 2, 2, {10, 20, 20, 30}), huge));
    EXPECT_EQ(huge.m_pData[kLastRow + 1], 30);

    huge.m_bufferType = QX_BUFFER_BAYER_RG | bits(8);
    TestBuffer colours(kRgb | bits(24), 2, 2, unwritten(12));
    colours.m_offsetY = kSide;
    EXPECT_TRUE(convert(huge, colours));
    EXPECT_THAT(crop(colours.bytes, 2, 3, {1, 1, 1, 1}), ElementsAre(10, 20, 30));
    munmap(pages, kLastRow + kSide);
}

TEST(ConvertBuffer, TracesItselfAndItsDispatcherAndDumpsBothBuffers) {
    const TestBuffer from(kMono | bits(8), 1, 1, {7});
    TestBuffer to(kMono | bits(8), 1, 1, unwritten(1));
    const LogCapture log(log4cplus::TRACE_LOG_LEVEL);
    ASSERT_TRUE(convert(from, to));

    std::vector<std::string> records = log.records();
    EXPECT_EQ(
        std::erase_if(records, [](const std::string& record) { return record.starts_with("Qorvane.QxBuffer DEBUG"); }),
        2U * 19);
    const std::string enter = kLogger + " TRACE ENTER: QxBufferConversion.ConvertBuffer";
    const std::string exit = kLogger + " TRACE EXIT:  QxBufferConversion.ConvertBuffer";
    EXPECT_THAT(records, ElementsAre(enter, enter, exit, exit));
}

TEST(ConvertBuffer, FirstConvertersMayBeBuiltOnSeveralThreadsAtOnce) {
    runInFreshProcess([] {
        // One pixel of a pair, which is what the tables serve.
        const TestBuffer from(QX_BUFFER_YUV422 | bits(16), 2, 1, {64, 200, 192, 0});
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&from] {
                TestBuffer to(kRgb | bits(24), 1, 1, unwritten(3));
                EXPECT_TRUE(convert(from, to));
                EXPECT_THAT(to.bytes, ElementsAre(255, 177, 87));
            });
        }
        threads.clear();
    });
}

} // namespace
} // namespace QxTest
