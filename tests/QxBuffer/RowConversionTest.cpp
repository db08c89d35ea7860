// Monochrome, RGB and BGR sources, whole and packed, against a reference that does one sample at a
// time and shares no code with the library.

#include "QxBuffer/TestBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace QxTest {
namespace {

using namespace Qorvane;

struct SampleType {
    uint32_t flags;
    unsigned bits;

    bool isFloat() const { return (flags & kFloat) != 0; }
    bool isSigned() const { return (flags & kSigned) != 0; }
    bool isPacked() const { return bits != 8 && bits != 16 && bits != 32 && bits != 64; }
    uint64_t mask() const { return ~uint64_t{0} >> (64 - bits); }
};

const std::vector<SampleType> kWholeTypes = {
    {0, 8},        {kSigned, 8}, {0, 16},       {kSigned, 16},          {0, 32},
    {kSigned, 32}, {0, 64},      {kSigned, 64}, {kFloat | kSigned, 32}, {kFloat, 64}};
const std::vector<SampleType> kPackedTypes = {{0, 1},        {0, 3},  {kSigned, 4}, {0, 12},
                                              {kSigned, 24}, {0, 31}, {0, 48},      {kSigned, 63}};
const uint32_t kLayouts[] = {kMono, kMono | kAlpha, kRgb, kRgb | kAlpha, kBgr, kBgr | kAlpha};

unsigned coloursOf(uint32_t layout) {
    return (layout & kMono) != 0 ? 1 : 3;
}
unsigned componentsOf(uint32_t layout) {
    return coloursOf(layout) + ((layout & kAlpha) != 0 ? 1 : 0);
}

enum class Storage { Interleaved, PlanesInOneBlock, SeparatePlanes };

/// A buffer of noise with a random origin, storage and row alignment, which knows where its samples are.
class Picture {
public:
    Picture(uint32_t layout, SampleType type, uint32_t width, uint32_t height, std::mt19937& random)
        : layout(layout), type(type), m_components(componentsOf(layout)),
          m_storage(static_cast<Storage>(random() % 4 % 3)) {
        info.m_width = width;
        info.m_height = height;
        if (random() % 2 == 0) {
            info.m_offsetX = random() % std::min(width, 11U);
            info.m_offsetY = random() % 2;
        }
        if (random() % 3 == 0 && m_storage != Storage::PlanesInOneBlock) {
            info.m_align = 2 + random() % 7;
            info.m_addLeft = random() % 2;
        }
        const unsigned used = type.bits * m_components;
        info.m_bufferType = layout | type.flags | bits(used) | (m_storage == Storage::Interleaved ? 0 : kPlanar);

        m_rowBits = uint64_t{width} * used;
        if (info.m_align >= 2)
            m_rowBits += 8 * ((info.m_align - (info.m_addLeft + width) * used / 8 % info.m_align) % info.m_align);
        m_leadBits = random() % 2 == 0 ? 8 : 0;
        allocate(random);
    }

    /// The bits of a sample; for a whole one, its bytes read in the machine's order.
    uint64_t get(unsigned component, uint64_t x, uint64_t y) const {
        const Bytes& block = blocks[blockOf(component)];
        const uint64_t first = position(component, x, y);
        uint64_t value = 0;
        if (type.isPacked()) {
            for (uint64_t bit = first; bit < first + type.bits; ++bit)
                value = value << 1 | (block.at(bit / 8) >> (7 - bit % 8) & 1);
        } else {
            for (unsigned i = 0; i < type.bits / 8; ++i)
                value |= uint64_t{block.at(first / 8 + i)} << shiftOfByte(i);
        }
        return value;
    }

    void put(std::vector<Bytes>& copy, unsigned component, uint64_t x, uint64_t y, uint64_t value) const {
        for (unsigned i = 0; i < type.bits / 8; ++i)
            copy[blockOf(component)].at(position(component, x, y) / 8 + i) =
                static_cast<unsigned char>(value >> shiftOfByte(i));
    }

    uint32_t layout;
    SampleType type;
    QxBufferInfo info;
    std::vector<Bytes> blocks;

private:
    /// The data starts one byte into its block, so that no sample is aligned, or at its start, so
    /// that streaming stores can be aligned; it ends with the block.
    void allocate(std::mt19937& random) {
        const bool separate = m_storage == Storage::SeparatePlanes;
        const uint64_t end =
            position(m_components - 1, info.m_width - 1 - info.m_offsetX, info.m_height - 1 - info.m_offsetY) +
            type.bits;
        for (unsigned i = 0; i < (separate ? m_components : 1); ++i) {
            blocks.push_back(noise((end + 7) / 8, random()));
            m_planes.push_back(blocks.back().data() + m_leadBits / 8);
        }
        info.m_nbPlanes = separate ? m_components : 0;
        info.m_pData = separate ? reinterpret_cast<unsigned char*>(m_planes.data()) : m_planes[0];
    }

    unsigned blockOf(unsigned component) const { return m_storage == Storage::SeparatePlanes ? component : 0; }

    unsigned shiftOfByte(unsigned i) const {
        return std::endian::native == std::endian::little ? 8 * i : type.bits - 8 - 8 * i;
    }

    uint64_t position(unsigned component, uint64_t x, uint64_t y) const {
        const uint64_t row = (info.m_offsetY + y) * m_rowBits;
        const uint64_t column = (info.m_offsetX + x) * type.bits;
        if (m_storage == Storage::Interleaved)
            return m_leadBits + row + column * m_components + uint64_t{component} * type.bits;
        const uint64_t planeBytes =
            m_storage == Storage::PlanesInOneBlock ? uint64_t{type.bits} * info.m_width * info.m_height / 8 : 0;
        return m_leadBits + component * planeBytes * 8 + row / m_components + column;
    }

    unsigned m_components;
    Storage m_storage;
    unsigned m_leadBits = 8;
    uint64_t m_rowBits;
    std::vector<unsigned char*> m_planes;
};

/// Wide enough to hold every sample of every type exactly.
using Number = long double;
static_assert(std::numeric_limits<Number>::digits >= 64);

Number numberOf(uint64_t sample, SampleType type) {
    if (type.isFloat())
        return type.bits == 32 ? std::bit_cast<float>(static_cast<uint32_t>(sample)) : std::bit_cast<double>(sample);
    const bool isNegative = type.isSigned() && !type.isPacked() && (sample >> (type.bits - 1)) != 0;
    return isNegative ? -static_cast<Number>(~sample & type.mask()) - 1 : static_cast<Number>(sample);
}

/// The sample of `type` for an integer, or for any number if the type is floating-point.
uint64_t sampleOf(Number number, SampleType type) {
    if (type.isFloat())
        return type.bits == 32 ? std::bit_cast<uint32_t>(static_cast<float>(number))
                               : std::bit_cast<uint64_t>(static_cast<double>(number));
    return number < 0 ? static_cast<uint64_t>(static_cast<int64_t>(number)) : static_cast<uint64_t>(number);
}

Number saturate(Number number, SampleType type) {
    const Number beyond = std::ldexp(Number{1}, static_cast<int>(type.isSigned() ? type.bits - 1 : type.bits));
    return std::isnan(number) ? 0 : std::clamp(std::trunc(number), type.isSigned() ? -beyond : 0, beyond - 1);
}

/// What one component of one destination pixel must become.
class Reference {
public:
    Reference(const Picture& from, const Picture& to) : m_from(from), m_to(to), m_isGrey(coloursOf(from.layout) == 1) {}

    uint64_t sample(unsigned component, uint64_t x, uint64_t y) const {
        const bool isAlpha = component == coloursOf(m_to.layout);
        if (isAlpha && ((m_from.layout & kAlpha) == 0 || (m_isGrey && m_from.type.isPacked())))
            return sampleOf(isWholeGreyInteger() ? numberOf(m_from.type.mask(), m_from.type) : -1, m_to.type);

        uint64_t sample = m_from.get(isAlpha ? coloursOf(m_from.layout) : sourceColour(component), x, y);
        if (m_from.info.m_isBigEndian != m_to.info.m_isBigEndian && !m_from.type.isPacked())
            sample = byteSwapped(sample) >> (64 - m_from.type.bits);
        return m_from.type.isFloat() ? fromFloat(sample) : fromInteger(sample, component, isAlpha);
    }

private:
    bool isWholeGreyInteger() const { return m_isGrey && !m_from.type.isPacked() && !m_from.type.isFloat(); }

    unsigned sourceColour(unsigned component) const {
        if (m_isGrey)
            return 0;
        return (m_from.layout & kRgb) == (m_to.layout & kRgb) ? component : 2 - component;
    }

    uint64_t fromFloat(uint64_t sample) const {
        if (m_to.type.isFloat() && m_to.type.bits == m_from.type.bits)
            return sample;
        const Number number = numberOf(sample, m_from.type);
        return sampleOf(m_to.type.isFloat() ? number : saturate(number, m_to.type), m_to.type);
    }

    uint64_t fromInteger(uint64_t sample, unsigned component, bool isAlpha) const {
        if (m_isGrey && isAlpha)
            return sampleOf(numberOf(sample, m_from.type), m_to.type);
        if (m_isGrey && m_from.info.m_isInverted != m_to.info.m_isInverted)
            sample ^= m_from.type.mask();
        Number number = numberOf(sample, m_from.type);
        if (m_from.info.m_shiftToRealBits && !m_from.type.isPacked())
            number = std::floor(std::ldexp(number, realBits(m_to) - realBits(m_from)));
        if (m_from.info.m_pLut != nullptr && isWholeGreyInteger())
            number = m_from.info.m_pLut[component][static_cast<size_t>(number)];
        return sampleOf(number, m_to.type);
    }

    static int realBits(const Picture& picture) { return static_cast<int>(picture.info.m_bufferType >> 8 & 0xFF); }

    const Picture& m_from;
    const Picture& m_to;
    bool m_isGrey;
};

class RowConversion : public EachInstructionSet {
protected:
    /// Every pair of layouts that has a route, for every pair of the given types with a whole one.
    void checkAllPairs(const std::vector<SampleType>& sourceTypes) {
        for (const SampleType from : sourceTypes) {
            for (const SampleType to : kWholeTypes)
                checkAllLayouts(from, to);
        }
    }

    void checkAllLayouts(SampleType from, SampleType to) {
        for (const uint32_t fromLayout : kLayouts) {
            for (const uint32_t toLayout : kLayouts) {
                const bool fits = from.bits * componentsOf(fromLayout) < 256 && to.bits * componentsOf(toLayout) < 256;
                if (fits && coloursOf(fromLayout) <= coloursOf(toLayout) && !HasFailure())
                    checkOne(fromLayout, from, toLayout, to);
            }
        }
    }

    void checkOne(uint32_t fromLayout, SampleType fromType, uint32_t toLayout, SampleType toType) {
        // Now and then rows that are longer than the converter's runs. Equal widths let it join rows.
        const uint32_t width = m_random() % 16 == 0 ? 4201 : 1 + 2 * (m_random() % 50);
        Picture from(fromLayout, fromType, width, 3, m_random);
        Picture to(toLayout, toType, width + 2 * (m_random() % 3 / 2), 2 + m_random() % 3, m_random);
        chooseOptions(from, to);

        std::vector<Bytes> expected = to.blocks;
        const Reference reference(from, to);
        const uint32_t rows = std::min(from.info.m_height - from.info.m_offsetY, to.info.m_height - to.info.m_offsetY);
        const uint32_t columns = std::min(from.info.m_width - from.info.m_offsetX, to.info.m_width - to.info.m_offsetX);
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < columns; ++x) {
                for (unsigned c = 0; c < componentsOf(toLayout); ++c)
                    to.put(expected, c, x, y, reference.sample(c, x, y));
            }
        }

        SCOPED_TRACE(testing::Message() << "width " << width << std::hex << ", from " << from.info.m_bufferType
                                        << " to " << to.info.m_bufferType);
        const std::vector<Bytes> unconverted = to.blocks;
        ASSERT_TRUE(convert(from.info, to.info));
        EXPECT_EQ(to.blocks, expected);

        // Again as if the destination were larger than the cache, into the same blocks.
        for (size_t i = 0; i < unconverted.size(); ++i)
            std::copy(unconverted[i].begin(), unconverted[i].end(), to.blocks[i].begin());
        const StreamingEverything streaming;
        ASSERT_TRUE(convert(from.info, to.info)) << "streamed";
        EXPECT_EQ(to.blocks, expected) << "streamed";
    }

private:
    void chooseOptions(Picture& from, Picture& to) {
        from.info.m_isBigEndian = m_random() % 3 == 0;
        to.info.m_isBigEndian = m_random() % 6 == 0;
        from.info.m_isInverted = m_random() % 3 == 0;
        to.info.m_isInverted = m_random() % 6 == 0;
        if (m_random() % 3 == 0) {
            from.info.m_shiftToRealBits = true;
            from.info.m_bufferType = (from.info.m_bufferType & ~QX_BUFFER_REAL_BITS) | bits(0, 8 + m_random() % 20);
            to.info.m_bufferType = (to.info.m_bufferType & ~QX_BUFFER_REAL_BITS) | bits(0, 8);
        }
        if (m_random() % 3 == 0 && from.type.flags == 0 && from.type.bits <= 16)
            from.info.m_pLut = m_tables;
    }

    std::mt19937 m_random{GetParam() ? 1U : 2U};
    Bytes m_tableBytes = noise(3 << 16);
    unsigned char* m_tables[3] = {&m_tableBytes[0], &m_tableBytes[1 << 16], &m_tableBytes[2 << 16]};
};

INSTANTIATE_TEST_SUITE_P(Loops, RowConversion, testing::Bool(), instructionSetName);

TEST_P(RowConversion, WholeSamplesMatchTheReference) {
    checkAllPairs(kWholeTypes);
}

TEST_P(RowConversion, PackedSamplesMatchTheReference) {
    checkAllPairs(kPackedTypes);
}

TEST_P(RowConversion, StreamedRowsMatchTheReferenceAtEveryAlignment) {
    const StreamingEverything streaming;
    const Bytes rgb = noise(3 * 70);
    const std::vector<uint16_t> words = fromBytes<uint16_t>(noise(2 * 70));
    for (size_t lead = 0; lead < 16; ++lead) {
        SCOPED_TRACE(lead);
        const TestBuffer pixels(kRgb | bits(24), 70, 1, rgb);
        TestBuffer swapped(kBgr | bits(24), 70, 1, unwritten(lead + rgb.size()));
        swapped.m_pData += lead;
        ASSERT_TRUE(convert(pixels, swapped));
        Bytes expected = unwritten(lead);
        for (size_t i = 0; i < rgb.size(); ++i)
            expected.push_back(rgb[i / 3 * 3 + 2 - i % 3]);
        EXPECT_EQ(swapped.bytes, expected);

        const TestBuffer grey(kMono | bits(16), 70, 1, toBytes(words));
        TestBuffer floats(kMono | kFloat | kSigned | bits(32), 70, 1, unwritten(lead + 4 * words.size()));
        floats.m_pData += lead;
        ASSERT_TRUE(convert(grey, floats));
        expected = unwritten(lead);
        appendBytes(expected, toBytes(std::vector<float>(words.begin(), words.end())));
        EXPECT_EQ(floats.bytes, expected);
    }
}

/// One row of `pixels` pixels, converted into `count` samples of T.
template <class T>
std::vector<T> convertedRow(uint32_t fromType, const Bytes& bytes, uint32_t pixels, uint32_t toType, size_t count) {
    const TestBuffer from(fromType, pixels, 1, bytes);
    TestBuffer to(toType, pixels, 1, unwritten(count * sizeof(T)));
    EXPECT_TRUE(convert(from, to));
    return fromBytes<T>(to.bytes);
}

using testing::ElementsAre;

TEST(RowValues, PackedColoursWorkedByHand) {
    const Bytes twelve = {0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    EXPECT_THAT(convertedRow<uint16_t>(kRgb | bits(36), twelve, 2, kBgr | bits(48), 6),
                ElementsAre(0x123, 0xDEF, 0xABC, 0xABC, 0x789, 0x456));
    EXPECT_THAT(convertedRow<float>(kRgb | bits(36), twelve, 2, kRgb | kAlpha | kFloat | bits(128), 8),
                ElementsAre(2748, 3567, 291, -1, 1110, 1929, 2748, -1));
    EXPECT_THAT(convertedRow<uint8_t>(kRgb | kPlanar | bits(12), {0x12, 0x34, 0x56}, 2, kRgb | bits(24), 6),
                ElementsAre(1, 3, 5, 2, 4, 6));

    // Thirteen bits: one of every pixel belongs to no component.
    EXPECT_THAT(convertedRow<uint8_t>(kRgb | bits(13), {0xB3, 0xC7, 0x55, 0xF0}, 2, kRgb | bits(24), 6),
                ElementsAre(11, 3, 12, 14, 10, 11));
    // In planes of two bytes, the four pixels then begin at bits 0, 4, 8 and 13.
    EXPECT_THAT(convertedRow<uint8_t>(kRgb | kPlanar | bits(13), {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80}, 4,
                                      kRgb | bits(24), 12),
                ElementsAre(1, 5, 9, 2, 6, 10, 3, 7, 11, 8, 1, 9));
}

TEST(RowValues, FloatsTruncateAndSaturateAtTheEdgesOfEachRange) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Bytes floats =
        toBytes<float>({-1.9F, 255.9F, 2147483520.F, 2147483648.F, 4294967296.F, -kInfinity, kInfinity, NAN});
    const uint32_t from = kMono | kFloat | bits(32);
    EXPECT_THAT(convertedRow<uint8_t>(from, floats, 8, kMono | bits(8), 8),
                ElementsAre(0, 255, 255, 255, 255, 0, 255, 0));
    EXPECT_THAT(convertedRow<int32_t>(from, floats, 8, kMono | kSigned | bits(32), 8),
                ElementsAre(-1, 255, 2147483520, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, 0));
    EXPECT_THAT(convertedRow<uint32_t>(from, floats, 8, kMono | bits(32), 8),
                ElementsAre(0, 255, 2147483520, 2147483648, UINT32_MAX, 0, UINT32_MAX, 0));
}

TEST(RowValues, ColourShiftCountsWrapAtTheWidthOfTheShift) {
    TestBuffer from(kRgb | bits(48, 48), 1, 1, toBytes<uint16_t>({0x1234, 0xFFFF, 7}));
    from.m_shiftToRealBits = true;
    TestBuffer to(kRgb | bits(48, 16), 1, 1, unwritten(6));
    ASSERT_TRUE(convert(from, to));
    EXPECT_EQ(to.bytes, from.bytes);
}

TEST(RowValues, SingleComponentLayoutsTakeEachOthersRawSamples) {
    EXPECT_THAT(convertedRow<uint16_t>(QX_BUFFER_BAYER_GB | bits(8), {1, 200}, 2, kMono | bits(16), 2),
                ElementsAre(1, 200));
    EXPECT_THAT(convertedRow<uint16_t>(kMono | bits(8), {1, 200}, 2, QX_BUFFER_YUV422 | bits(16), 2),
                ElementsAre(1, 200));
    EXPECT_THAT(convertedRow<uint8_t>(kMono | kAlpha | bits(1), {0x80}, 2, kMono | kAlpha | bits(16), 4),
                ElementsAre(1, 255, 0, 255));
}

TEST(RowValues, NegativeSampleHasNoTableEntry) {
    Bytes table = {9, 8, 7};
    unsigned char* tables[] = {table.data()};
    TestBuffer from(kMono | kSigned | bits(8), 2, 1, {2, 0});
    from.m_pLut = tables;
    TestBuffer to(kMono | bits(8), 2, 1, unwritten(2));
    ASSERT_TRUE(convert(from, to));
    EXPECT_THAT(to.bytes, ElementsAre(7, 9));

    from.bytes[1] = 0xFF;
    EXPECT_FALSE(convert(from, to));
}

} // namespace
} // namespace QxTest
