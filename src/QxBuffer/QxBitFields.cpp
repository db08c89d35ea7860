#include "QxBuffer/QxBitFields.h"

#include "QxBuffer/QxSampleLoops.h"

#include <bit>
#include <cstring>

namespace Qorvane {
namespace {

/// The most bits that eight bytes hold wherever in the first of them they start.
constexpr unsigned kWidestInWord = 57;

/// Reads only the bytes that hold the field.
std::uint64_t readField(const Byte* data, std::uint64_t firstBit, unsigned width) {
    std::uint64_t value = 0;
    for (std::uint64_t bit = firstBit, end = firstBit + width; bit < end;) {
        const std::uint64_t available = 8 - bit % 8;
        const std::uint64_t taken = std::min(available, end - bit);
        const unsigned bits = data[bit / 8] >> (available - taken) & ((1U << taken) - 1);
        value = value << taken | bits;
        bit += taken;
    }
    return value;
}

/// Unpacks `PerWord` fields from each word that it reads, as long as whole words lie before `endBit`.
/// Answers how many fields that was.
template <typename T, unsigned PerWord>
std::size_t unpackWords(BitFields fields, std::uint64_t endBit, std::uint64_t flip, Byte* out) {
    std::size_t done = 0;
    for (std::uint64_t bit = fields.m_firstBit; bit + 64 <= endBit; bit += std::uint64_t{PerWord} * fields.m_stride) {
        std::uint64_t word = loadUnaligned<std::uint64_t>(fields.m_data + bit / 8, std::endian::big) << bit % 8;
        for (unsigned i = 0; i < PerWord; ++i) {
            storeSample(out, done++, static_cast<T>(word >> (64 - fields.m_width) ^ flip));
            if constexpr (PerWord > 1)
                word <<= fields.m_stride;
        }
    }
    return done;
}

template <typename T>
void unpack(BitFields fields, std::size_t count, bool invert, Byte* out) {
    const auto [data, firstBit, width, stride] = fields;
    const std::uint64_t flip = invert ? (std::uint64_t{1} << width) - 1 : 0;
    const std::uint64_t endBit = firstBit + (count - 1) * stride + width;

    std::size_t i = 0;
    if (3 * stride + width <= kWidestInWord)
        i = unpackWords<T, 4>(fields, endBit, flip, out);
    else if (width <= kWidestInWord)
        i = unpackWords<T, 1>(fields, endBit, flip, out);
    for (; i < count; ++i)
        storeSample(out, i, static_cast<T>(readField(data, firstBit + i * stride, width) ^ flip));
}

/// For every byte, its eight bits as eight bytes.
constexpr auto kSpreadBits = [] {
    std::array<std::array<Byte, 8>, 256> table{};
    for (unsigned value = 0; value < table.size(); ++value) {
        for (unsigned place = 0; place < 8; ++place)
            table[value][place] = value >> (7 - place) & 1;
    }
    return table;
}();

/// Bilevel images are large, so they go a byte at a time.
void unpackBilevel(BitFields bits, std::size_t count, bool invert, Byte* out) {
    const unsigned flip = invert ? 0xFF : 0;
    const Byte* in = bits.m_data + bits.m_firstBit / 8;
    if (const std::size_t place = bits.m_firstBit % 8; place != 0) {
        const std::size_t leading = std::min(8 - place, count);
        out = std::copy_n(&kSpreadBits[*in++ ^ flip][place], leading, out);
        count -= leading;
    }
    for (; count >= 8; count -= 8, out += 8)
        std::memcpy(out, kSpreadBits[*in++ ^ flip].data(), 8);
    if (count != 0)
        std::memcpy(out, kSpreadBits[*in ^ flip].data(), count);
}

} // namespace

void unpackFields(const BitFields& fields, std::size_t count, bool invert, std::size_t sampleSize, Byte* out) {
    if (fields.m_stride == 1 && sampleSize == 1)
        unpackBilevel(fields, count, invert, out);
    else
        withUnsignedOfSize(sampleSize, [&]<typename T>(T) { unpack<T>(fields, count, invert, out); });
}

} // namespace Qorvane
