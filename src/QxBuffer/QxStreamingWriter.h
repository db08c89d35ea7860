#pragma once

// Writes the output of a conversion loop into its destination, a run at a time: as it is produced,
// or, for a destination larger than the cache, produced in a staging buffer that stays in the
// first-level cache and then streamed out past the cache, so that the destination is never read
// before it is written. The choice is made once, for the whole conversion.

#include "QxStreamingCopy.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Qorvane {

/// The fewest bytes that a conversion must write for them to be streamed.
std::uint64_t streamingThreshold();

/// Replaces streamingThreshold(), for every thread; 0 restores the one that suits the processor.
/// For tests, which reach the streaming path with small buffers.
void setStreamingThreshold(std::uint64_t bytes);

/// While it lasts, tells the conversions that its thread runs that they write parts of one
/// destination of `destinationBytes`, as a reader does that converts the host's buffer batch by
/// batch, so that long runs into a destination beyond the cache stream even when each conversion
/// writes little.
class QxStreamingScope {
public:
    explicit QxStreamingScope(std::uint64_t destinationBytes);
    ~QxStreamingScope();
    QxStreamingScope(const QxStreamingScope&) = delete;
    QxStreamingScope& operator=(const QxStreamingScope&) = delete;

    /// The destination's size that the innermost scope of this thread names; 0 outside any.
    static std::uint64_t destinationBytes();

private:
    std::uint64_t m_outer;
};

/// One conversion's writes. A writer belongs to one thread; the destination is complete once the
/// writer is destroyed or finish() has returned, and not before.
///
/// A loop that writes `n` samples of `size` bytes from `destination` on writes them as
///     writer.writeRuns(destination, n, size, [&](std::size_t first, std::size_t count, unsigned char* out) {
///         ...the samples first to first + count - 1, at out...
///     });
/// and bytes that need no converting as writer.copy(destination, source, bytes).
class QxStreamingWriter {
public:
    static constexpr std::size_t kStagingBytes = 4096;

    /// `bytesWritten` is what the conversion writes into its destination.
    explicit QxStreamingWriter(std::uint64_t bytesWritten) : m_streams(bytesWritten >= streamingThreshold()) {}

    QxStreamingWriter(const QxStreamingWriter&) = delete;
    QxStreamingWriter& operator=(const QxStreamingWriter&) = delete;

    ~QxStreamingWriter() { finish(); }

    bool streams() const { return m_streams; }

    /// Copies bytes of any number. The two ranges do not overlap.
    void copy(unsigned char* destination, const unsigned char* source, std::size_t bytes) {
        if (!m_streams) {
            std::memcpy(destination, source, bytes);
            return;
        }
        copyStreamingUnfenced(destination, source, bytes);
        m_hasStreamed = true;
    }

    /// Has `produce(first, count, out)` write samples `first` to `first + count - 1` of `samples`,
    /// each `sampleBytes` bytes, at `out`: all at once at `destination`, or, when streaming, in
    /// runs that fit the staging buffer and, once the destination reaches a cache line, begin on
    /// one. `out` may lie anywhere; the runs do not overlap the destination's other bytes.
    template <typename Produce>
    void writeRuns(unsigned char* destination, std::size_t samples, std::size_t sampleBytes, Produce produce) {
        if (!m_streams || sampleBytes > kStagingBytes) {
            produce(std::size_t{0}, samples, destination);
            return;
        }
        // Runs of whole cache lines, where the staging buffer holds one.
        constexpr std::size_t kLine = 64;
        const std::size_t lines = kStagingBytes / (kLine * sampleBytes);
        const std::size_t perRun = lines > 0 ? lines * kLine : kStagingBytes / sampleBytes;
        std::size_t first = std::min(samplesToLine(destination, sampleBytes), samples);
        if (first > 0)
            writeRun(destination, 0, first, sampleBytes, produce);
        for (; first < samples; first += perRun)
            writeRun(destination, first, std::min(perRun, samples - first), sampleBytes, produce);
    }

    /// Tells the writer that a loop of the caller's own wrote with streaming stores, so that
    /// finish() fences them too.
    void markStreamed() { m_hasStreamed = true; }

    /// Makes every byte written so far visible to later loads, and to any thread handed the buffer.
    void finish() {
        if (m_hasStreamed)
            fenceStreamingStores();
        m_hasStreamed = false;
    }

private:
    /// How many samples bring `destination` to the start of a cache line; 0 when none do.
    static std::size_t samplesToLine(const unsigned char* destination, std::size_t sampleBytes) {
        const auto address = reinterpret_cast<std::uintptr_t>(destination);
        for (std::size_t count = 0; count < 64; ++count) {
            if ((address + count * sampleBytes) % 64 == 0)
                return count;
        }
        return 0;
    }

    void put(unsigned char* destination, std::size_t bytes) {
        copyStreamingUnfenced(destination, m_staging, bytes);
        m_hasStreamed = true;
    }

    template <typename Produce>
    void writeRun(unsigned char* destination, std::size_t first, std::size_t count, std::size_t sampleBytes,
                  Produce& produce) {
        produce(first, count, m_staging);
        put(destination + first * sampleBytes, count * sampleBytes);
    }

    bool m_streams;
    bool m_hasStreamed = false;
    alignas(64) unsigned char m_staging[kStagingBytes];
};

} // namespace Qorvane
