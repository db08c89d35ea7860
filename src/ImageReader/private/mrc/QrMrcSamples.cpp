#include "ImageReader/private/mrc/QrMrcSamples.h"

#include "QxBuffer/QxInstructionSet.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"
#include "QxFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <sys/uio.h>

namespace Qorvane {
namespace {

/// A region is read in pieces of at most this size, each converted while it is still in the cache.
constexpr size_t kPieceBytes = size_t{512} * 1024;

/// Rows up to this far apart are read together: copying the gap costs less than another system call.
constexpr size_t kLargestGapBytes = size_t{8} * 1024;

/// The low 16 bits of the number's integer part; 0 for NaN and beyond 32 signed bits.
uint16_t wrapToUInt16(float sample) {
    constexpr float kLimit = 0x1p31F;
    const bool fits = sample >= -kLimit && sample < kLimit;
    return static_cast<uint16_t>(static_cast<int32_t>(fits ? sample : 0.0F));
}

template <class Read, class Stored>
Read convertSample(Stored sample) {
    if constexpr (std::is_integral_v<Stored>) {
        constexpr int kOffset = -int{std::numeric_limits<Stored>::min()}; // Makes the lowest sample 0.
        return static_cast<Read>(sample + kOffset);
    } else if constexpr (std::is_integral_v<Read>) {
        return wrapToUInt16(sample);
    } else {
        return sample + 0.0F; // Makes a negative zero positive.
    }
}

template <class Stored, class Read, std::endian Order>
void convertSamples(const unsigned char* source, unsigned char* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto sample = loadUnaligned<Stored>(source + i * sizeof(Stored), Order);
        storeUnaligned(destination + i * sizeof(Read), convertSample<Read>(sample));
    }
}

/// The part of a region that one read fetches: some of its rows, or a stretch of a very long one.
struct Piece {
    size_t x, y, width, height;
};

/// The bytes of the file from the piece's first sample to its last.
template <class Stored>
size_t spanOf(const Piece& piece, const QrMrcStoredRegion& region) {
    return (piece.height - 1) * region.rowStride + piece.width * sizeof(Stored);
}

template <class Stored>
Piece largestPiece(const QrMrcStoredRegion& region) {
    const bool rowsAreClose = region.rowStride - region.width * sizeof(Stored) <= kLargestGapBytes;
    const size_t rows = rowsAreClose ? std::clamp<size_t>(kPieceBytes / region.rowStride, 1, region.height) : 1;
    return {0, 0, std::min(region.width, kPieceBytes / sizeof(Stored)), rows};
}

/// Reads one piece and puts it, converted, at its place in the buffer.
template <class Stored, class Read>
[[nodiscard]] bool readArea(const QrMrcStoredRegion& region, const Piece& piece, unsigned char* staging,
                            unsigned char* buffer) {
    const uint64_t position = region.position + piece.y * region.rowStride + piece.x * sizeof(Stored);
    const size_t span = spanOf<Stored>(piece, region);
    if (readAt(region.file, position, staging, span) != span)
        return false;

    const auto convert = region.byteOrder == std::endian::big
                             ? fastest<convertSamples<Stored, Read, std::endian::big>>()
                             : fastest<convertSamples<Stored, Read, std::endian::little>>();
    // The rows go in the buffer's order: memory is much slower to write backwards.
    const size_t top = region.isUpsideDown ? region.height - piece.y - piece.height : piece.y;
    for (size_t row = 0; row < piece.height; ++row) {
        const size_t storedRow = region.isUpsideDown ? piece.height - 1 - row : row;
        unsigned char* const destination = buffer + ((top + row) * region.width + piece.x) * sizeof(Read);
        convert(staging + storedRow * region.rowStride, destination, piece.width);
    }
    return true;
}

/// Converts the region's first `rows` rows, piece by piece.
template <class Stored, class Read>
[[nodiscard]] bool convertBuffer(const QrMrcStoredRegion& region, size_t rows, unsigned char* buffer) {
    const Piece largest = largestPiece<Stored>(region);
    const auto staging = std::make_unique_for_overwrite<unsigned char[]>(spanOf<Stored>(largest, region));
    for (size_t y = 0; y < rows; y += largest.height) {
        for (size_t x = 0; x < region.width; x += largest.width) {
            const Piece piece{x, y, std::min(largest.width, region.width - x), std::min(largest.height, rows - y)};
            if (!readArea<Stored, Read>(region, piece, staging.get(), buffer))
                return false;
        }
    }
    return true;
}

/// Goes over samples that are already at their places, such as the floats that only lose a negative zero.
using QrMrcFinish = void (*)(unsigned char* samples, size_t count);

void makeZerosPositive(unsigned char* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char* const place = samples + i * sizeof(float);
        storeUnaligned(place, convertSample<float>(loadUnaligned<float>(place)));
    }
}

/// Reads `count` rows that follow each other in the file to their places.
[[nodiscard]] bool readRows(FILE* file, uint64_t position, const iovec* places, size_t count) {
    const size_t rowBytes = places[0].iov_len;
    for (size_t done = 0; done < count;) {
        const ssize_t bytes = preadv(fileno(file), places + done, static_cast<int>(count - done),
                                     static_cast<off_t>(position + done * rowBytes));
        // The call may stop short for harmless reasons. Without a whole row, insist on that one.
        if (bytes >= static_cast<ssize_t>(rowBytes))
            done += static_cast<size_t>(bytes) / rowBytes;
        else if (readAt(file, position + done * rowBytes, places[done].iov_base, rowBytes) == rowBytes)
            ++done;
        else
            return false;
    }
    return true;
}

/// Reads the first `rows` rows of a region without gaps straight to their places, byte for byte, and
/// lets `finish`, when given, go over each piece while it is still in the cache.
[[nodiscard]] bool readRowsInPlace(const QrMrcStoredRegion& region, size_t rows, unsigned char* buffer,
                                   QrMrcFinish finish, size_t sampleBytes) {
    const size_t rowBytes = region.rowStride;
    const size_t samplesPerRow = rowBytes / sampleBytes;
    if (rows == 0)
        return true;
    if (!region.isUpsideDown) {
        // Without a pass to make, one call is the fastest; with one, pieces that stay in the cache.
        const size_t pieceRows = finish ? std::clamp<size_t>(kPieceBytes / rowBytes, 1, rows) : rows;
        for (size_t y = 0; y < rows; y += pieceRows) {
            const size_t count = std::min(pieceRows, rows - y);
            unsigned char* const piece = buffer + y * rowBytes;
            if (readAt(region.file, region.position + y * rowBytes, piece, count * rowBytes) != count * rowBytes)
                return false;
            if (finish)
                finish(piece, count * samplesPerRow);
        }
        return true;
    }

    std::array<iovec, 256> places{};
    const size_t batchRows = finish ? std::clamp<size_t>(kPieceBytes / rowBytes, 1, places.size()) : places.size();
    for (size_t first = 0; first < rows; first += batchRows) {
        const size_t count = std::min(batchRows, rows - first);
        for (size_t i = 0; i < count; ++i)
            places[i] = {buffer + (region.height - 1 - first - i) * rowBytes, rowBytes};
        if (!readRows(region.file, region.position + first * rowBytes, places.data(), count))
            return false;
        for (size_t i = 0; finish && i < count; ++i)
            finish(static_cast<unsigned char*>(places[i].iov_base), samplesPerRow);
    }
    return true;
}

/// How many of the region's rows the file holds in full.
size_t countWholeRows(const QrMrcStoredRegion& region, size_t rowBytes) {
    const uint64_t fileSize = getStreamSize(region.file).value_or(0);
    if (!fitsWithin(region.position, rowBytes, fileSize))
        return 0;
    return std::min(region.height, (fileSize - region.position - rowBytes) / region.rowStride + 1);
}

template <class Stored, class Read>
QxError readRegion(const QrMrcStoredRegion& region, unsigned char* buffer) {
    // Samples that keep their bytes, or nearly, are read straight to their places.
    constexpr bool kKeepsBytes = std::is_same_v<Stored, Read> && std::is_unsigned_v<Stored>;
    constexpr bool kKeepsPlaces = kKeepsBytes || (std::is_same_v<Stored, float> && std::is_same_v<Read, float>);
    const size_t rowBytes = region.width * sizeof(Stored);
    const bool isInPlace = kKeepsPlaces && region.byteOrder == std::endian::native && rowBytes == region.rowStride;

    const size_t rows = countWholeRows(region, rowBytes);
    const QrMrcFinish finish = kKeepsBytes ? nullptr : fastest<makeZerosPositive>();
    const bool delivered = isInPlace ? readRowsInPlace(region, rows, buffer, finish, sizeof(Stored))
                                     : convertBuffer<Stored, Read>(region, rows, buffer);
    return delivered && rows == region.height ? QX_ERROR_NONE : QX_ERROR_IO;
}

struct Conversion {
    QxDataFormat::QxEncodingType stored;
    QxDataFormat::QxEncodingType read;
    QrMrcRegionReader reader;
};

constexpr Conversion kConversions[] = {
    {QxDataFormat::QX_ENCODING_INT8, QxDataFormat::QX_ENCODING_UINT8, readRegion<int8_t, uint8_t>},
    {QxDataFormat::QX_ENCODING_INT8, QxDataFormat::QX_ENCODING_UINT16, readRegion<int8_t, uint16_t>},
    {QxDataFormat::QX_ENCODING_INT8, QxDataFormat::QX_ENCODING_FLOAT32, readRegion<int8_t, float>},
    {QxDataFormat::QX_ENCODING_INT16, QxDataFormat::QX_ENCODING_UINT16, readRegion<int16_t, uint16_t>},
    {QxDataFormat::QX_ENCODING_INT16, QxDataFormat::QX_ENCODING_FLOAT32, readRegion<int16_t, float>},
    {QxDataFormat::QX_ENCODING_UINT16, QxDataFormat::QX_ENCODING_UINT16, readRegion<uint16_t, uint16_t>},
    {QxDataFormat::QX_ENCODING_UINT16, QxDataFormat::QX_ENCODING_FLOAT32, readRegion<uint16_t, float>},
    {QxDataFormat::QX_ENCODING_FLOAT32, QxDataFormat::QX_ENCODING_UINT16, readRegion<float, uint16_t>},
    {QxDataFormat::QX_ENCODING_FLOAT32, QxDataFormat::QX_ENCODING_FLOAT32, readRegion<float, float>},
};

} // namespace

QrMrcRegionReader findMrcRegionReader(QxDataFormat::QxEncodingType stored, QxDataFormat::QxEncodingType read) {
    for (const Conversion& conversion : kConversions) {
        if (conversion.stored == stored && conversion.read == read)
            return conversion.reader;
    }
    return nullptr;
}

} // namespace Qorvane
