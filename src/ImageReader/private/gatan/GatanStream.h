#pragma once

#include <Qorvane/QxString.h>

#include "QxFile.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Qorvane {

/// The input of the DM readers: a file, or a piece of one that is held in memory. It knows how many
/// bytes are left, so nothing is read or skipped beyond its end, and it has no failed state: an
/// operation that answers false leaves the position alone and does not affect the next one.
class GatanStream {
public:
    /// Closed.
    GatanStream() = default;

    /// Open on borrowed bytes, which stood at `offset` in their file.
    GatanStream(std::span<const unsigned char> bytes, uint64_t offset);

    GatanStream(const GatanStream&) = delete;
    GatanStream& operator=(const GatanStream&) = delete;

    /// Opens the file at its start.
    [[nodiscard]] bool open(const QxString& path);
    void close();
    bool isOpen() const { return m_isOpen; }

    int64_t getPosition() const { return static_cast<int64_t>(m_position); }

    /// By the size that the file had when it was opened; 0 while closed.
    uint64_t getBytesLeft() const { return m_size - m_position; }

    /// Whether `count` items of `itemSize` bytes lie between the position and the end.
    [[nodiscard]] bool holds(uint64_t count, uint64_t itemSize = 1) const;

    /// Moves to an offset from the start. The next read asks the file again.
    [[nodiscard]] bool seek(uint64_t offset);

    /// Moves forward over `count` items of `itemSize` bytes.
    [[nodiscard]] bool skip(uint64_t count, uint64_t itemSize = 1);

    /// Reads all `size` bytes or fails. Small reads are served from a block that is read ahead.
    [[nodiscard]] bool read(void* buffer, size_t size);

    /// The same straight from the file, for bytes whose neighbours are not wanted.
    [[nodiscard]] bool readUnbuffered(void* buffer, size_t size);

    /// Counts a group as being read for the length of a scope, to bound the readers' recursion.
    class NestingScope {
    public:
        explicit NestingScope(GatanStream& stream) : m_stream(stream) { ++m_stream.m_openGroups; }
        ~NestingScope() { --m_stream.m_openGroups; }
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;

        /// 0 for the outermost group.
        unsigned getLevel() const { return m_stream.m_openGroups - 1; }

    private:
        GatanStream& m_stream;
    };

private:
    bool isInWindow(size_t size) const;
    void fillWindow();

    QxFileHandle m_file;
    bool m_isOpen = false;
    uint64_t m_size = 0;
    uint64_t m_position = 0; // Never beyond m_size.

    std::vector<unsigned char> m_readAhead;
    std::span<const unsigned char> m_window; // The bytes at hand: part of m_readAhead, or borrowed.
    uint64_t m_windowOffset = 0;

    unsigned m_openGroups = 0;
};

} // namespace Qorvane
