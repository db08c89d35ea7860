#include "ImageReader/private/mrc/QrMrcSamples.h"

#include "QxBuffer/QxInstructionSet.h"
#include "QxByteOrder.h"
#include "QxCheckedMath.h"
#include "QxFile.h"
#include "QxStreamingCopy.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <sys/uio.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qorvane {
namespace {

/// A region is read in pieces of at most this size, each into a staging buffer, from which it is
/// converted to the host's buffer while it is still in the cache. Only the rows of a piece that
/// arrived whole, and that the file still held once they had, reach the host's buffer. A row of
/// 65,535 floats, the most that a header in the machine's byte order gives, fits in one; a longer row
/// is read in stretches. The file's size is asked after each piece: in pieces of 256 KiB that cost 2
/// to 6 percent of a staged read of 1 to 4 MiB, and in pieces of this size, read in half as many
/// calls, nothing that stood out from the spread between runs.
constexpr size_t kPieceBytes = size_t{512} * 1024;

/// Floats read straight into the host's buffer are made +0.0 where they are -0.0 a piece of this
/// size at a time, while it is still in the cache.
constexpr size_t kDirectPieceBytes = size_t{256} * 1024;

/// Rows up to this far apart are read together: copying the gap costs less than another system call.
constexpr size_t kLargestGapBytes = size_t{8} * 1024;

constexpr uintptr_t kPageBytes = 4096;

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
void convertSamples(unsigned char* source, unsigned char* destination, size_t count) {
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

/// Holds one piece at a time, placed for each so that both copies run at full speed: the kernel's
/// copy is several times slower to a destination just past the file offset, modulo a page, and the
/// copy out slower to a destination just past the staging, modulo a page, where its loads seem to
/// wait for its stores.
class Staging {
public:
    /// The staging of the calling thread, which its reads share: allocated by its first read and
    /// kept, so that no read pays for mapping and faulting in its pages. Null when it cannot be had.
    static const Staging* ofThisThread() {
        thread_local const Staging staging;
        return staging.m_block ? &staging : nullptr;
    }

    /// Where the bytes from `position` on go, when their first row goes to `destination`: half a page
    /// before the destination, modulo a page, so that the loads of the copy out are as aligned as its
    /// stores; or a quarter of a page before it where that would lie just past the position.
    unsigned char* placeFor(uint64_t position, const unsigned char* destination) const {
        const auto base = reinterpret_cast<uintptr_t>(m_block.get());
        const uintptr_t distance =
            (reinterpret_cast<uintptr_t>(destination) - static_cast<uintptr_t>(position)) % kPageBytes;
        const auto placeAt = [&](uintptr_t before) {
            return m_block.get() + (static_cast<uintptr_t>(position) + distance + before - base) % kPageBytes;
        };
        unsigned char* const place = placeAt(kPageBytes / 2);
        return isSlowPlacement(place, position) ? placeAt(kPageBytes * 3 / 4) : place;
    }

private:
    Staging() : m_block(new (std::nothrow) unsigned char[kPieceBytes + kPageBytes]) {}

    std::unique_ptr<unsigned char[]> m_block;
};

/// Writes `count` samples of the staging, converted, to the host's buffer; the staging may be changed.
using QrMrcSampleWriter = void (*)(unsigned char* stored, unsigned char* destination, size_t count);

#if defined(__SSE2__)
/// Writes 16-byte blocks to an aligned destination past the cache, adding 0.0 to each float first
/// when `ZerosPositive`. The stores want a fence afterwards.
template <bool ZerosPositive>
void streamBlocks(const unsigned char* from, unsigned char* to, size_t blocks) {
    const auto copy = [&](size_t i) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
        if constexpr (ZerosPositive)
            block = _mm_castps_si128(_mm_add_ps(_mm_castsi128_ps(block), _mm_setzero_ps()));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16 * i), block);
    };
    size_t i = 0;
    for (; i + 4 <= blocks; i += 4) { // A line of the cache at a time.
        copy(i);
        copy(i + 1);
        copy(i + 2);
        copy(i + 3);
    }
    for (; i < blocks; ++i)
        copy(i);
}
#endif

void makeZerosPositive(unsigned char* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char* const place = samples + i * sizeof(float);
        storeUnaligned(place, convertSample<float>(loadUnaligned<float>(place)));
    }
}

/// Copies samples that keep their bytes from the staging to the buffer. (Floats that lose their
/// negative zeros are converted in one pass, which measured faster than a pass and a copy.)
template <size_t SampleBytes>
void copySamples(unsigned char* stored, unsigned char* destination, size_t count) {
    std::memcpy(destination, stored, count * SampleBytes);
}

/// Writes `rows` rows of `rowBytes`, at least 16, that follow each other in the staging to the buffer,
/// where they follow each other too, in the reverse order when `isReversed`. The rows go out as one
/// run of streaming stores: a line of the buffer written both by those and by plain stores, as where
/// two rows meet, costs much more.
using QrMrcRunWriter = void (*)(unsigned char* stored, size_t rowBytes, size_t rows, bool isReversed,
                                unsigned char* destination);

#if defined(__SSE2__)
template <bool ZerosPositive>
void streamRun(unsigned char* stored, size_t rowBytes, size_t rows, bool isReversed, unsigned char* destination) {
    const auto source = [&](size_t row) { return stored + (isReversed ? rows - 1 - row : row) * rowBytes; };
    const size_t bytes = rows * rowBytes;
    const size_t head = std::min(bytes, (16 - reinterpret_cast<uintptr_t>(destination) % 16) % 16);
    const bool isInStep = head % sizeof(float) == 0; // Each block of the buffer then holds whole floats.
    if (ZerosPositive)
        fastest<makeZerosPositive>()(stored, isInStep ? 0 : bytes / sizeof(float));
    const auto stream = [&](const unsigned char* from, unsigned char* to, size_t blocks) {
        if (ZerosPositive && isInStep)
            streamBlocks<true>(from, to, blocks);
        else
            streamBlocks<false>(from, to, blocks);
    };
    const auto copyPlainly = [&](const unsigned char* from, unsigned char* to, size_t size) {
        std::memcpy(to, from, size);
        if (ZerosPositive && isInStep)
            fastest<makeZerosPositive>()(to, size / sizeof(float));
    };

    copyPlainly(source(0), destination, head);
    size_t done = head;
    for (size_t row = 0; row < rows; ++row) {
        const size_t rowEnd = (row + 1) * rowBytes;
        const size_t blocks = (rowEnd - done) / 16;
        stream(source(row) + (done - row * rowBytes), destination + done, blocks);
        done += 16 * blocks;
        if (done == rowEnd || row + 1 == rows)
            continue;
        // The block where this row meets the next.
        alignas(16) unsigned char block[16];
        const size_t rest = rowEnd - done;
        std::memcpy(block, source(row) + (done - row * rowBytes), rest);
        std::memcpy(block + rest, source(row + 1), 16 - rest);
        stream(block, destination + done, 1);
        done += 16;
    }
    copyPlainly(source(rows - 1) + (done - (rows - 1) * rowBytes), destination + done, bytes - done);
}
#endif

template <class Stored, class Read>
QrMrcSampleWriter chooseWriter(std::endian order) {
    if (order == std::endian::native) {
        if constexpr (std::is_same_v<Stored, Read> && std::is_unsigned_v<Stored>)
            return copySamples<sizeof(Read)>;
    }
    return order == std::endian::big ? fastest<convertSamples<Stored, Read, std::endian::big>>()
                                     : fastest<convertSamples<Stored, Read, std::endian::little>>();
}

/// The run writer for samples that keep their bytes or only lose their negative zeros, when they go
/// past the cache; null for the others.
template <class Stored, class Read>
QrMrcRunWriter chooseRunWriter(std::endian order, bool streams) {
#if defined(__SSE2__)
    if (order == std::endian::native && streams) {
        if constexpr (std::is_same_v<Stored, Read> && std::is_unsigned_v<Stored>)
            return streamRun<false>;
        if constexpr (std::is_same_v<Stored, float> && std::is_same_v<Read, float>)
            return streamRun<true>;
    }
#endif
    return nullptr;
}

/// How many of the `arrived` bytes read from `position` on the file still holds. A cut during a read
/// can hand over zeros, counted as read, for bytes that it removed; the kernel lowers the file's size
/// before it clears them, so the bytes within the size asked afterwards are the file's. None when the
/// size cannot be had.
size_t stillHeld(FILE* file, uint64_t position, size_t arrived) {
    const uint64_t size = getStreamSize(file).value_or(0);
    return size > position ? static_cast<size_t>(std::min<uint64_t>(arrived, size - position)) : 0;
}

/// Reads one piece and puts the rows of it that arrived whole, and that the file still held once they
/// had arrived, converted, at their places in the buffer. False when the file ended before the piece
/// did: it may have shrunk since it was measured, or while the piece was read.
template <class Stored, class Read>
[[nodiscard]] bool readArea(const QrMrcStoredRegion& region, const Piece& piece, const Staging& staging,
                            QrMrcSampleWriter write, QrMrcRunWriter writeRun, unsigned char* buffer) {
    const uint64_t position = region.position + piece.y * region.rowStride + piece.x * sizeof(Stored);
    const size_t span = spanOf<Stored>(piece, region);
    const auto place = [&](size_t row) {
        const size_t bufferRow = region.isUpsideDown ? region.height - 1 - piece.y - row : piece.y + row;
        return buffer + (bufferRow * region.width + piece.x) * sizeof(Read);
    };
    unsigned char* const stored = staging.placeFor(position, place(0));
    // Asked after a short read too: a cut can hand over zeros before the point where it ends the read.
    const size_t held = stillHeld(region.file, position, readAt(region.file, position, stored, span));
    const size_t rowBytes = piece.width * sizeof(Stored);
    const size_t rows = held == span ? piece.height : held < rowBytes ? 0 : (held - rowBytes) / region.rowStride + 1;

    // Rows without gaps, in the file and in the buffer, go out in one run.
    const bool isOneRun = rowBytes == region.rowStride && piece.width == region.width;
    if (isOneRun && writeRun && rowBytes >= 16 && rows > 0) {
        writeRun(stored, rowBytes, rows, region.isUpsideDown, place(region.isUpsideDown ? rows - 1 : 0));
    } else if (isOneRun && !region.isUpsideDown) {
        write(stored, place(0), rows * piece.width);
    } else {
        // The rows go in the buffer's order: memory is much slower to write backwards.
        for (size_t i = 0; i < rows; ++i) {
            const size_t row = region.isUpsideDown ? rows - 1 - i : i;
            write(stored + row * region.rowStride, place(row), piece.width);
        }
    }
    fenceStreamingStores();
    return rows == piece.height;
}

/// Converts the region's first `rows` rows, piece by piece, through the staging.
template <class Stored, class Read>
[[nodiscard]] bool convertBuffer(const QrMrcStoredRegion& region, size_t rows, const Staging& staging,
                                 unsigned char* buffer) {
    const Piece largest = largestPiece<Stored>(region);
    const bool streams = rows * region.width * sizeof(Read) >= streamingThreshold();
    const QrMrcSampleWriter write = chooseWriter<Stored, Read>(region.byteOrder);
    const QrMrcRunWriter writeRun = chooseRunWriter<Stored, Read>(region.byteOrder, streams);
    for (size_t y = 0; y < rows; y += largest.height) {
        for (size_t x = 0; x < region.width; x += largest.width) {
            const Piece piece{x, y, std::min(largest.width, region.width - x), std::min(largest.height, rows - y)};
            if (!readArea<Stored, Read>(region, piece, staging, write, writeRun, buffer))
                return false;
        }
    }
    return true;
}

/// Whether the stored samples are what the host reads, but for the negative zeros of floats.
template <class Stored, class Read>
constexpr bool kKeepsBytes = std::is_same_v<Stored, Read> &&
                             (std::is_unsigned_v<Stored> || std::is_same_v<Stored, float>);

/// Whether the region's first `rows` rows are best read straight into the buffer: they keep their
/// bytes, follow each other in the file and in the buffer, and the kernel's copy is placed fast for
/// each. Into a destination that streams, a read that has to go over the buffer again for the zeros
/// of floats, or that scatters the rows backwards, is slower than streaming them out of the staging.
template <class Stored, class Read>
bool canReadDirectly(const QrMrcStoredRegion& region, size_t rows, const unsigned char* buffer) {
    const size_t rowBytes = region.width * sizeof(Stored);
    if (!kKeepsBytes<Stored, Read> || region.byteOrder != std::endian::native || region.rowStride != rowBytes)
        return false;
    const bool isOnePlainRead = !region.isUpsideDown && !std::is_same_v<Stored, float>;
    if (!isOnePlainRead && rows * rowBytes >= streamingThreshold())
        return false;
    if (!region.isUpsideDown)
        return !isSlowPlacement(buffer, region.position);
    // The file's row y goes to the buffer's row height - 1 - y: from one row to the next the distance
    // of the two, modulo a page, moves by two rows, so it repeats after a page's worth of rows at most.
    const size_t period = kPageBytes / std::gcd(2 * rowBytes % kPageBytes, size_t{kPageBytes});
    for (size_t y = 0; y < std::min(rows, period); ++y) {
        if (isSlowPlacement(buffer + (region.height - 1 - y) * rowBytes, region.position + y * rowBytes))
            return false;
    }
    return true;
}

/// Reads `rows` rows of `rowBytes` that follow each other in the file from `position`, the first to
/// `first` and each next one to the place a row before the previous, as one read would: answers the
/// bytes read, which are fewer at the end of the file or after an error.
size_t readRowsBackwards(FILE* file, uint64_t position, size_t rowBytes, size_t rows, unsigned char* first) {
    const size_t size = rows * rowBytes; // At most the host's buffer.
    if (!fitsWithin(position, size, std::numeric_limits<off_t>::max()))
        return 0;
    std::array<iovec, IOV_MAX> parts;
    size_t done = 0;
    while (done < size) {
        const size_t row = done / rowBytes;
        const size_t count = std::min(parts.size(), rows - row);
        for (size_t i = 0; i < count; ++i)
            parts[i] = {first - (row + i) * rowBytes, rowBytes};
        // A row that arrived in part goes on where it stopped.
        const size_t arrivedOfRow = done % rowBytes;
        parts[0] = {first - row * rowBytes + arrivedOfRow, rowBytes - arrivedOfRow};
        const ssize_t read =
            preadv(fileno(file), parts.data(), static_cast<int>(count), static_cast<off_t>(position + done));
        if (read > 0)
            done += static_cast<size_t>(read);
        else if (read == 0 || errno != EINTR)
            break;
    }
    return done;
}

/// Reads the region's first `rows` rows straight into the buffer, and makes the negative zeros of
/// floats positive there a piece at a time, while the piece is still in the cache. False when the
/// file ended first: a file cut during the read leaves the row that the read had reached holding
/// its first bytes.
template <class Stored>
[[nodiscard]] bool readDirectly(const QrMrcStoredRegion& region, size_t rows, unsigned char* buffer) {
    constexpr bool kZerosPositive = std::is_same_v<Stored, float>;
    const size_t rowBytes = region.width * sizeof(Stored);
    const size_t rowsPerRead = kZerosPositive ? std::max<size_t>(1, kDirectPieceBytes / rowBytes) : rows;
    for (size_t y = 0; y < rows; y += rowsPerRead) {
        const size_t count = std::min(rowsPerRead, rows - y);
        const uint64_t position = region.position + y * rowBytes;
        const size_t wanted = count * rowBytes;
        if (!region.isUpsideDown) {
            unsigned char* const place = buffer + y * rowBytes;
            const size_t arrived = readAt(region.file, position, place, wanted);
            if (kZerosPositive)
                fastest<makeZerosPositive>()(place, arrived / sizeof(float));
            if (arrived != wanted)
                return false;
            continue;
        }
        unsigned char* const first = buffer + (region.height - 1 - y) * rowBytes;
        const size_t arrived = readRowsBackwards(region.file, position, rowBytes, count, first);
        if (kZerosPositive) {
            // The rows that arrived whole lie together in the buffer, the last of them first.
            const size_t wholeRows = arrived / rowBytes;
            if (wholeRows > 0)
                fastest<makeZerosPositive>()(first - (wholeRows - 1) * rowBytes, wholeRows * rowBytes / sizeof(float));
            if (wholeRows < count)
                fastest<makeZerosPositive>()(first - wholeRows * rowBytes, arrived % rowBytes / sizeof(float));
        }
        if (arrived != wanted)
            return false;
    }
    return true;
}

/// How many of the region's rows the file held in full when the read began.
size_t countWholeRows(const QrMrcStoredRegion& region, size_t rowBytes) {
    if (!fitsWithin(region.position, rowBytes, region.fileSize))
        return 0;
    return std::min(region.height, (region.fileSize - region.position - rowBytes) / region.rowStride + 1);
}

template <class Stored, class Read>
QxError readRegion(const QrMrcStoredRegion& region, unsigned char* buffer) {
    const size_t rows = countWholeRows(region, region.width * sizeof(Stored));
    if (canReadDirectly<Stored, Read>(region, rows, buffer)) {
        if (!readDirectly<Stored>(region, rows, buffer) || rows < region.height)
            return QX_ERROR_IO;
        // Asked once, when the rows are in the buffer; the staging asks before each piece reaches it.
        const size_t span = spanOf<Stored>({0, 0, region.width, region.height}, region);
        return stillHeld(region.file, region.position, span) == span ? QX_ERROR_NONE : QX_ERROR_IO;
    }
    const Staging* const staging = Staging::ofThisThread();
    if (!staging)
        return QX_ERROR_NO_BUFFER;
    if (!convertBuffer<Stored, Read>(region, rows, *staging, buffer) || rows < region.height)
        return QX_ERROR_IO;
    return QX_ERROR_NONE;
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
