/*
 * Turns uncompressed samples from a stream into images, and samples in memory into big-endian
 * output. Both readers compare the bytes that the shape calls for with what the stream has left
 * before they create an image. readRawImage reads straight into the pixels and corrects each piece
 * in place, while readPackedImage goes through a row buffer, because its samples may cross byte
 * boundaries. Each picks its conversion once, from the sample type.
 */
#include "Codecs/jas/JasRawSamples.h"

#include "Codecs/jas/JasColour.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace Qorvane::Jas {
namespace {

/// Samples are read in pieces that stay in the cache until they are put in order.
constexpr size_t kSamplesPerRead = size_t{64} * 1024;

/// Gives each of `count` three-byte samples a fourth, zero byte at its high end, in place.
void widenTriplets(unsigned char* samples, size_t count, std::endian order) {
    // Goes from the last sample to the first, because sample i moves from byte 3i up to byte 4i
    // and a forward pass would overwrite triplets not yet read. The buffer needs room for 4 bytes
    // a sample. The local copy is needed because the first few samples overlap their own targets.
    for (size_t i = count; i-- > 0;) {
        std::array<unsigned char, 4> wide{};
        std::copy_n(samples + 3 * i, 3, wide.begin() + (order == std::endian::big ? 1 : 0));
        std::copy(wide.begin(), wide.end(), samples + 4 * i);
    }
}

/// Puts samples in the machine's byte order, and zeros or the sign in the bits above the precision.
template <class T>
void normalise(unsigned char* samples, size_t count, unsigned precision, std::endian order) {
    using Bits = std::make_unsigned_t<T>;
    const unsigned spareBits = 8 * sizeof(T) - precision;
    // Samples that fill their type and already have the right order need no work.
    if (spareBits == 0 && (sizeof(T) == 1 || order == std::endian::native))
        return;
    const auto mask = static_cast<Bits>(static_cast<Bits>(-1) >> spareBits);
    // Flipping the sign bit and then subtracting it extends the sign. At precision 12 the bit is
    // 0x800: 0xFFF becomes 0x7FF and then -1, while 0x005 becomes 0x805 and then 5 again. For
    // unsigned types the bit is 0 and the value passes unchanged.
    const auto signBit = static_cast<Bits>(std::is_signed_v<T> ? mask / 2 + 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const Bits value = loadUnaligned<Bits>(samples + i * sizeof(T), order) & mask;
        storeUnaligned(samples + i * sizeof(T), static_cast<Bits>((value ^ signBit) - signBit));
    }
}

template <class T>
void unpackRow(const unsigned char* packed, unsigned precision, unsigned char* samples, size_t count) {
    // Holds the bits read but not yet used, fewer than 8 between samples, so a precision of 32
    // needs at most 39 at once. At precision 12 the bytes AB CD EF give 0xABC, leave 0xD, and then
    // give 0xDEF.
    uint64_t bits = 0;
    unsigned numBits = 0;
    for (size_t i = 0; i < count; ++i) {
        for (; numBits < precision; numBits += 8)
            bits = bits << 8 | *packed++;
        numBits -= precision;
        storeUnaligned(samples + i * sizeof(T), static_cast<T>(bits >> numBits));
        bits &= (uint64_t{1} << numBits) - 1;
    }
}

template <class Bits>
void writeBigEndian(jas_stream_t& stream, std::span<const unsigned char> samples, unsigned precision) {
    const auto mask = static_cast<Bits>((1U << precision) - 1);
    // The samples are converted in a buffer so that the caller's stay as they are. Its size is
    // even, so no 16-bit sample is split between two pieces.
    std::array<unsigned char, 16384> piece;
    while (!samples.empty()) {
        const size_t size = std::min(samples.size(), piece.size());
        for (size_t i = 0; i < size / sizeof(Bits); ++i) {
            const Bits value = loadUnaligned<Bits>(&samples[i * sizeof(Bits)]) & mask;
            storeUnaligned(&piece[i * sizeof(Bits)], value, std::endian::big);
        }
        stream.write(piece.data(), size);
        samples = samples.subspan(size);
    }
}

} // namespace

JasImagePtr readRawImage(jas_stream_t& stream, const jas_image_cmptparm_t& shape, size_t count, std::endian order) {
    // The stream and the memory may differ: a 20-bit sample takes 3 bytes in the stream but 4 in
    // the image.
    const size_t storedBytes = divideRoundingUp(shape.precision, 8);
    if (saturatedProduct({shape.sampleCount(), count, storedBytes}) > stream.remaining())
        return nullptr;
    JasImagePtr image = createColourImage(shape, count);
    if (!image)
        return nullptr;

    const JasSampleType type = shape.sampleType();
    const auto putInOrder = type.visit([](auto t) { return &normalise<decltype(t)>; });
    const uint64_t total = shape.sampleCount() * count;
    for (uint64_t done = 0; done < total; done += kSamplesPerRead) {
        const size_t numSamples = std::min(total - done, kSamplesPerRead);
        // Each piece is read to where its finished samples belong. Triplets fill only the first
        // three quarters of that space, which leaves room to widen them.
        unsigned char* const samples = image->pixels() + done * type.bytes;
        if (!stream.read(samples, numSamples * storedBytes))
            return nullptr;
        // Widening comes first, since putInOrder expects samples of the full size in memory.
        if (storedBytes == 3)
            widenTriplets(samples, numSamples, order);
        putInOrder(samples, numSamples, shape.precision, order);
    }
    return image;
}

JasImagePtr readPackedImage(jas_stream_t& stream, const jas_image_cmptparm_t& shape, size_t alignment) {
    const uint64_t rowBytes = getPaddedRowBytes(shape.width, shape.precision, alignment);
    if (saturatedProduct({rowBytes, shape.height}) > stream.remaining())
        return nullptr;
    JasImagePtr image = createColourImage(shape, 1);
    if (!image)
        return nullptr;

    const auto unpack = shape.sampleType().visit([](auto t) { return &unpackRow<decltype(t)>; });
    std::vector<unsigned char> packed(rowBytes);
    for (size_t y = 0; y < shape.height; ++y) {
        if (!stream.read(packed.data(), packed.size()))
            return nullptr;
        // At this precision the packed bytes are already the samples, and only the padding is left
        // out.
        if (shape.precision == 8)
            std::copy_n(packed.begin(), shape.width, image->row(y));
        else
            unpack(packed.data(), shape.precision, image->row(y), shape.width);
    }
    return image;
}

uint64_t getPaddedRowBytes(uint32_t width, uint32_t bitsPerPixel, size_t alignment) {
    // Rounds up in units of the alignment: 3 pixels of 24 bits make 72 bits, which take 3 units of
    // 32 bits, or 12 bytes, at an alignment of 4.
    return divideRoundingUp(uint64_t{width} * bitsPerPixel, 8 * alignment) * alignment;
}

void writeRawSamples(jas_stream_t& stream, const jas_image_cmptparm_t& shape, std::span<const unsigned char> samples) {
    // Samples of 8 bits have neither spare bits nor a byte order, so they go out as they are.
    if (shape.precision == 8)
        stream.write(samples);
    else if (shape.precision < 8)
        writeBigEndian<uint8_t>(stream, samples, shape.precision);
    else
        writeBigEndian<uint16_t>(stream, samples, shape.precision);
}

} // namespace Qorvane::Jas
