/*
 * Gives bounds-checked access by position to compressed data, either in memory or spliced together
 * from several pieces. `read` and `load` check the range against the source's size, and the
 * `readInside` overrides rely on that.
 */
#include "Codecs/openjpeg/ByteSource.h"

#include "QxCheckedMath.h"

#include <algorithm>
#include <cstring>

namespace Qorvane::Jpeg2000 {

bool ByteSource::read(uint64_t offset, std::span<uint8_t> buffer) const noexcept {
    return fitsWithin(offset, buffer.size(), size()) && (buffer.empty() || readInside(offset, buffer));
}

std::optional<Bytes> ByteSource::load(const Extent& extent) const {
    if (!fitsWithin(extent.offset, extent.size, size()))
        return std::nullopt;
    Bytes bytes(extent.size);
    if (!read(extent.offset, bytes))
        return std::nullopt;
    return bytes;
}

bool MemorySource::readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept {
    std::memcpy(buffer.data(), m_bytes.data() + offset, buffer.size());
    return true;
}

void SplicedSource::append(Bytes bytes) {
    // Takes the size before the bytes are moved away.
    const Extent extent{0, bytes.size()};
    m_pieces.push_back({extent, std::move(bytes)});
    m_size += extent.size;
}

void SplicedSource::append(const Extent& extentOfOriginal) {
    m_pieces.push_back({extentOfOriginal, {}});
    m_size += extentOfOriginal.size;
}

bool SplicedSource::readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept {
    // Needs no check for the last piece, since `read` has made sure that the pieces hold enough.
    // With pieces of 100 and 50 bytes, 20 bytes from offset 90 are 10 from the end of the first
    // and 10 from the start of the second.
    for (auto piece = m_pieces.begin(); !buffer.empty(); ++piece) {
        // Also skips pieces of size 0, so an empty one of its own is not taken for a part of the
        // original.
        if (offset >= piece->extent.size) {
            offset -= piece->extent.size;
            continue;
        }
        const MemorySource ownBytes(piece->bytes);
        const ByteSource& source = piece->bytes.empty() ? *m_original : ownBytes;
        const size_t count = std::min(buffer.size(), piece->extent.size - offset);
        if (!source.read(piece->extent.offset + offset, buffer.first(count)))
            return false;
        buffer = buffer.subspan(count);
        offset = 0;
    }
    return true;
}

} // namespace Qorvane::Jpeg2000
