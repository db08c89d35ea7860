// YUV and Bayer sources against references that do one pixel at a time.

#include "QxBuffer/TestBuffer.h"

#include <algorithm>
#include <array>
#include <functional>

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::Each;
using testing::ElementsAre;

/// Red, green, blue, and what a monochrome destination receives.
using Colour = std::array<int, 4>;
using ColourAt = std::function<Colour(size_t x, size_t y)>;

// The layout has no bit counts; expectRows adds 8 bits for each component.
struct Target {
    uint32_t layout;
    std::vector<int> components; ///< Indices into a Colour; -1 is alpha.
};

// Kept apart from the interleaved targets because its expected bytes are ordered by plane, not by
// pixel.
const Target kPlanarTarget = {kRgb | kPlanar, {0, 1, 2}};
const Target kMonoTarget = {kMono, {3}};
const std::vector<Target> kInterleavedTargets = {
    {kRgb, {0, 1, 2}}, {kBgr, {2, 1, 0}}, {kRgb | kAlpha, {0, 1, 2, -1}}, {kBgr | kAlpha, {2, 1, 0, -1}}};

/// Every parity of origin and size, parts of one YUV group, and rows longer than the converter's runs.
constexpr uint32_t kWidth = 4204;
constexpr uint32_t kHeight = 5;
// The fifth region covers the middle two pixels of a four-pixel group, and the last one ends
// exactly at the bottom right corner: 4199 + 5 = 4204 and 3 + 2 = 5.
const Box kRegions[] = {{0, 0, kWidth, kHeight}, {1, 1, 4099, 2}, {2, 1, 77, 4},
                        {3, 2, 70, 3},           {5, 0, 2, 2},    {4199, 3, 5, 2}};

// Walks the whole region once for each component. No padding is added although the callers pass an
// alignment of 4, so planes in one block are expected to be packed.
template <class T>
Bytes expectedPlanes(const Box& box, const ColourAt& colourAt) {
    std::vector<T> samples;
    for (const int component : kPlanarTarget.components) {
        for (size_t i = 0; i < box.width * box.height; ++i)
            samples.push_back(static_cast<T>(colourAt(i % box.width, i / box.width)[component]));
    }
    return toBytes(samples);
}

// Only an alignment of 4 pads the rows here; with 8 they are expected to follow one another
// directly.
Bytes expectedRows(const Target& target, const Box& box, uint8_t align, const ColourAt& colourAt) {
    Bytes bytes;
    for (size_t y = 0; y < box.height; ++y) {
        // Padding goes before a row, so none follows the last one and the buffer ends with the
        // last pixel. An RGB row of 4099 pixels has 12297 bytes, and the next starts at 12300.
        // Padding bytes must stay as they were.
        while (align == 4 && bytes.size() % 4 != 0)
            bytes.push_back(kUnwritten);
        for (size_t x = 0; x < box.width; ++x) {
            const Colour colour = colourAt(x, y);
            for (const int component : target.components)
                bytes.push_back(component < 0 ? 255 : colour[component]);
        }
    }
    return bytes;
}

// The target's origin selects the region of the source to read, while its memory starts with the
// region's first pixel. The memory is filled with kUnwritten beforehand, so that bytes the
// converter should leave alone are compared too.
void expectConversion(const QxBufferInfo& source, uint32_t type, const Box& box, uint8_t align, const Bytes& expected) {
    SCOPED_TRACE(testing::Message() << "region at " << box.x << std::hex << ", from " << source.m_bufferType << " to "
                                    << type);
    TestBuffer to(type, box.width, box.height, unwritten(expected.size()));
    to.m_offsetX = box.x;
    to.m_offsetY = box.y;
    to.m_align = align;
    ASSERT_TRUE(convert(source, to));
    EXPECT_EQ(to.bytes, expected);
}

void expectRows(const QxBufferInfo& source, const Target& target, const Box& box, const ColourAt& colourAt) {
    // Odd and even left edges take different alignments, so both kinds of row spacing are covered
    // without another loop.
    const uint8_t align = box.x % 2 != 0 ? 4 : 8;
    expectConversion(source, target.layout | bits(8 * target.components.size()), box, align,
                     expectedRows(target, box, align, colourAt));
}

class ColourConversion : public EachInstructionSet {};
// Runs each test of the suite twice, with the parameter false and true, against the same
// references.
INSTANTIATE_TEST_SUITE_P(Loops, ColourConversion, testing::Bool(), instructionSetName);

// Each term is cut towards zero on its own before being added, so merging the products would
// change some results by one. For y = 200, u = 64, v = 192 the terms are 89, -22, 45 and -113,
// giving 255, 177 and 87. The fourth value is the luma itself, as a monochrome target ignores
// chroma.
Colour yuvColour(int y, int u, int v) {
    const auto term = [](int chroma, int factor) { return (chroma - 128) * factor / 10000; };
    return {std::clamp(y + term(v, 14022), 0, 255), std::clamp(y - term(u, 3457) - term(v, 7144), 0, 255),
            std::clamp(y + term(u, 17710), 0, 255), y};
}

TEST_P(ColourConversion, YuvMatchesTheReference) {
    // Positions are bytes inside one group, which starts with U and holds its luma samples and V
    // besides. A group therefore has two bytes more than it has pixels: 6 for 4, 4 for 2 or 3 for
    // 1.
    struct Layout {
        uint32_t type;
        size_t vAt;
        std::vector<size_t> lumaAt;
    };
    const Layout layouts[] = {{QX_BUFFER_YUV411, 3, {1, 2, 4, 5}},
                              {QX_BUFFER_YUV422 | bits(16), 2, {1, 3}},
                              {QX_BUFFER_YUV444 | bits(24), 2, {1}}};
    for (const Layout& layout : layouts) {
        const size_t pixels = layout.lumaAt.size();
        TestBuffer from(layout.type, kWidth, kHeight, noise(size_t{kWidth} * kHeight / pixels * (pixels + 2)));
        from.m_offsetX = from.m_offsetY = 1; // The source's origin plays no part.
        for (const Box& box : kRegions) {
            const ColourAt colourAt = [&](size_t x, size_t y) {
                // Counting pixels across rows works because kWidth is a multiple of 4, so every
                // row starts a new group. The division must come first to find the group's start:
                // for YUV411, index 5 is in the group at byte 6, and its luma is at 6 + 2 = 8.
                const size_t index = (box.y + y) * kWidth + box.x + x;
                const unsigned char* group = &from.bytes[index / pixels * (pixels + 2)];
                return yuvColour(group[layout.lumaAt[index % pixels]], group[0], group[layout.vAt]);
            };
            for (const Target& target : kInterleavedTargets)
                expectRows(from, target, box, colourAt);
            expectRows(from, kMonoTarget, box, colourAt);
            expectConversion(from, kPlanarTarget.layout | bits(24), box, 4, expectedPlanes<uint8_t>(box, colourAt));
        }
    }
}

TEST(YuvValues, WorkedByHand) {
    // The second pixel has U = 255, Y = 100, V = 0: red is 100 - 179, clamped to 0, green is 100 -
    // 43 + 91 = 148, and blue is 100 + 224, clamped to 255.
    const TestBuffer from(QX_BUFFER_YUV444 | bits(24), 4, 1, {128, 16, 128, 255, 100, 0, 0, 0, 255, 64, 200, 192});
    TestBuffer to(kRgb | bits(24), 4, 1, unwritten(12));
    ASSERT_TRUE(convert(from, to));
    EXPECT_THAT(to.bytes, ElementsAre(16, 16, 16, 0, 148, 255, 178, 0, 0, 255, 177, 87));
}

TEST(YuvValues, RowsThatEndInsideAGroupGiveOnlyWhatTheyHold) {
    // A row of three pixels is 6 bytes: one whole group, then the U and luma of the third pixel
    // without its V. Luma is enough for a monochrome target, and colour works as long as the
    // region leaves out the third column.
    const TestBuffer from(QX_BUFFER_YUV422 | bits(16), 3, 2, {128, 1, 128, 2, 128, 3, 128, 4, 128, 5, 128, 6});
    expectConversion(from, kMono | bits(8), {0, 0, 3, 2}, 0, {1, 2, 3, 4, 5, 6});
    expectConversion(from, kRgb | bits(24), {1, 0, 1, 2}, 0, {2, 2, 2, 5, 5, 5});

    TestBuffer whole(kRgb | bits(24), 3, 2, unwritten(18));
    EXPECT_FALSE(convert(from, whole));
    TestBuffer luma(kMono | bits(8), 1, 2, unwritten(2));
    // Five pixels of 12 bits are 7.5 bytes, so the second row would start inside a byte and even
    // luma is refused.
    EXPECT_FALSE(convert(TestBuffer(QX_BUFFER_YUV411, 5, 2, Bytes(15)), luma));
}

struct Mosaic {
    uint32_t type;
    std::string_view sites; ///< The first two rows of the first two columns.
};

const Mosaic kMosaics[] = {{QX_BUFFER_BAYER_RG, "RGGB"},
                           {QX_BUFFER_BAYER_GR, "GRBG"},
                           {QX_BUFFER_BAYER_GB, "GBRG"},
                           {QX_BUFFER_BAYER_BG, "BGGR"}};

/// Each colour is the pixel's own sample, or else the mean of its neighbours of that colour.
template <class T>
Colour demosaiced(const std::vector<T>& samples, const Mosaic& mosaic, const Box& box, size_t x, size_t y) {
    // Reflects a neighbour outside the region back by two, which keeps its parity and so its
    // colour: column -1 becomes 1, and column 77 of 77 becomes 75. Needs at least two rows and
    // columns, since a count of 1 would lead out of the region.
    const auto mirrored = [](long i, long count) { return i < count ? std::abs(i) : count - 2; };
    const auto channelAt = [&](size_t column, size_t row) {
        return std::string_view("RGB").find(mosaic.sites[row % 2 * 2 + column % 2]);
    };
    Colour sums{};
    Colour counts{};
    for (long i = 0; i < 9; ++i) {
        // The origin is added after mirroring, so samples outside the region are never used even
        // where the source has them.
        const size_t column = box.x + mirrored(static_cast<long>(x) + i % 3 - 1, static_cast<long>(box.width));
        const size_t row = box.y + mirrored(static_cast<long>(y) + i / 3 - 1, static_cast<long>(box.height));
        sums[channelAt(column, row)] += samples[row * kWidth + column];
        ++counts[channelAt(column, row)];
    }
    // No count can be 0, because a 3 by 3 window contains all four sites of the pattern. The
    // fourth element stays 0; the mosaic tests don't compare a monochrome target with this
    // reference.
    Colour colour = {sums[0] / counts[0], sums[1] / counts[1], sums[2] / counts[2]};
    // Replaces the mean for the pixel's own colour, which would otherwise mix in neighbours, such
    // as the diagonal greens around a green site.
    colour[channelAt(box.x + x, box.y + y)] = samples[(box.y + y) * kWidth + box.x + x];
    return colour;
}

template <class T>
void expectDemosaiced(const Mosaic& mosaic, uint32_t realBits, bool otherByteOrder) {
    std::vector<T> samples = fromBytes<T>(noise(sizeof(T) * kWidth * kHeight));
    // One bit more than is significant, so that some results have to be clamped.
    for (T& sample : samples)
        sample &= (2 << realBits) - 1;
    TestBuffer from(mosaic.type | bits(8 * sizeof(T), realBits), kWidth, kHeight, toBytes(samples));
    // Only the source's bytes are swapped; `samples` keeps the native order for the reference.
    if (otherByteOrder) {
        from.m_isBigEndian = true;
        for (size_t i = 0; i < samples.size(); ++i)
            storeUnaligned(&from.bytes[i * sizeof(T)], byteSwapped(samples[i]));
    }

    for (const Box& box : kRegions) {
        std::vector<Colour> colours;
        for (size_t i = 0; i < box.width * box.height; ++i)
            colours.push_back(demosaiced(samples, mosaic, box, i % box.width, i / box.width));
        const ColourAt colourAt = [&](size_t x, size_t y) { return colours[y * box.width + x]; };
        // Planar output keeps the full sample width and isn't scaled or clamped. This must run
        // before the loop below, which changes the colours that colourAt refers to.
        expectConversion(from, kPlanarTarget.layout | bits(24 * sizeof(T)), box, 4, expectedPlanes<T>(box, colourAt));

        // Interleaved targets get the top 8 significant bits: with 12 real bits 4000 >> 4 is 250,
        // while 8191 >> 4 is 511 and is clamped to 255.
        for (Colour& colour : colours) {
            for (int& value : colour)
                value = std::min(255, value >> (realBits - 8));
        }
        for (const Target& target : kInterleavedTargets)
            expectRows(from, target, box, colourAt);
    }
}

TEST_P(ColourConversion, BayerMatchesTheReference) {
    for (const Mosaic& mosaic : kMosaics)
        expectDemosaiced<uint8_t>(mosaic, 8, false);
    expectDemosaiced<uint16_t>(kMosaics[1], 16, false);
    expectDemosaiced<uint16_t>(kMosaics[3], 12, true);
}

// Everything around the region is 255 and everything inside is 40, so a single sample read from
// outside would show. Colours without a site in the region must come out as 40 too, even for a
// single pixel.
TEST(BayerValues, RegionOfOneRowOrColumnReadsNothingAroundIt) {
    for (const Box& box : {Box{1, 1, 3, 1}, Box{2, 1, 1, 3}, Box{2, 2, 1, 1}}) {
        TestBuffer from(QX_BUFFER_BAYER_RG | bits(8), 5, 5, Bytes(25, 255));
        for (size_t y = box.y; y < box.y + box.height; ++y)
            std::fill_n(&from.bytes[y * 5 + box.x], box.width, 40);
        expectConversion(from, kRgb | bits(24), box, 0, Bytes(3 * box.width * box.height, 40));
    }
}

TEST(ColourValues, SourcePlaneAllocatedApartIsReadAsSamples) {
    const uint32_t sources[] = {QX_BUFFER_YUV422 | bits(16), QX_BUFFER_YUV444 | bits(24), QX_BUFFER_BAYER_GB | bits(8),
                                QX_BUFFER_BAYER_RG | bits(16)};
    for (const uint32_t source : sources) {
        const TestBuffer inOneBlock(source, 4, 3, noise(4 * 3 * 3));
        Bytes plane = inOneBlock.bytes;
        unsigned char* planes[] = {plane.data()};
        TestBuffer apart(source | kPlanar, 4, 3, {});
        // With the planar flag, m_pData points to an array of plane pointers instead of samples,
        // here with one entry.
        apart.m_pData = reinterpret_cast<unsigned char*>(planes);
        apart.m_nbPlanes = 1;
        for (const uint32_t layout : {kMono | bits(8), kRgb | bits(24), kBgr | kAlpha | bits(32)}) {
            SCOPED_TRACE(testing::Message() << std::hex << "from " << source << " to " << layout);
            // Both targets are sized for four bytes a pixel, so for smaller layouts the comparison
            // also shows writes past the end.
            TestBuffer expected(layout, 4, 3, unwritten(4 * 3 * 4));
            TestBuffer to(layout, 4, 3, unwritten(4 * 3 * 4));
            ASSERT_TRUE(convert(inOneBlock, expected));
            ASSERT_TRUE(convert(apart, to));
            EXPECT_EQ(to.bytes, expected.bytes);
        }

        // The array of planes is no block of samples, whatever the type set says.
        apart.m_bufferType = source;
        TestBuffer refused(kRgb | bits(24), 4, 3, unwritten(4 * 3 * 3));
        EXPECT_FALSE(convert(apart, refused));
        EXPECT_THAT(refused.bytes, Each(kUnwritten));
    }
}

TEST(BayerValues, SeparatePlanesAreAllocatedAndFilledInOrder) {
    const TestBuffer from(QX_BUFFER_BAYER_RG | bits(8), 2, 2, {10, 20, 20, 30});
    // The target starts without memory, so convert has to allocate the planes, for which
    // m_nbPlanes must be set first. The mosaic has one value per colour, which makes the planes
    // all 10, all 20 and all 30.
    TestBuffer to(kRgb | kPlanar | bits(24), 2, 2, {});
    to.m_nbPlanes = 3;
    ASSERT_TRUE(convert(from, to));
    for (int i = 0; i < 3; ++i) {
        const unsigned char* plane = reinterpret_cast<unsigned char**>(to.m_pData)[i];
        EXPECT_THAT(Bytes(plane, plane + 4), Each(10 * (i + 1)));
    }
}

} // namespace
} // namespace QxTest
