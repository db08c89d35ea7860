#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Qorvane::Jpeg2000 {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

/// A run of bytes in a source.
struct Extent {
    uint64_t offset = 0;
    uint64_t size = 0;

    uint64_t end() const { return offset + size; }
};

/// Compressed data, read by position. Offset 0 is the first byte of the JPEG 2000 data.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual uint64_t size() const noexcept = 0;

    /// Fills `buffer` from `offset`. False when the source ends before, or cannot be read.
    [[nodiscard]] bool read(uint64_t offset, std::span<uint8_t> buffer) const noexcept;

    /// The bytes of `extent`, which is held against the source's size before anything is allocated.
    [[nodiscard]] std::optional<Bytes> load(const Extent& extent) const;

private:
    /// As `read`, for a buffer that is not empty and ends within the source. It runs on several
    /// threads at once only when the caller decodes tiles on several threads.
    virtual bool readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept = 0;
};

/// Borrows bytes in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(ByteSpan bytes) : m_bytes(bytes) {}

    uint64_t size() const noexcept override { return m_bytes.size(); }

private:
    bool readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept override;

    ByteSpan m_bytes;
};

/// A sequence of bytes of its own and of extents of another source, which it borrows.
class SplicedSource final : public ByteSource {
public:
    explicit SplicedSource(const ByteSource& original) : m_original(&original) {}

    void append(Bytes bytes);
    void append(const Extent& extentOfOriginal);

    uint64_t size() const noexcept override { return m_size; }

private:
    struct Piece {
        Extent extent; ///< In `bytes`, or in the original when that is empty.
        Bytes bytes;
    };

    bool readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept override;

    const ByteSource* m_original;
    std::vector<Piece> m_pieces;
    uint64_t m_size = 0;
};

} // namespace Qorvane::Jpeg2000
