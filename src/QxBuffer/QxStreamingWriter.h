#pragma once

// Decides, once for a whole conversion, whether its destination is written past the cache, so that
// a destination larger than the cache is not read before it is written.

#include "QxStreamingCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Qorvane {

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
/// Bytes that need no converting go through copy(); a loop that streams by itself tells markStreamed().
class QxStreamingWriter {
public:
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
    bool m_streams;
    bool m_hasStreamed = false;
};

} // namespace Qorvane
