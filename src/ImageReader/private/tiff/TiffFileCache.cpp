#include "ImageReader/private/tiff/TiffFileCache.h"

#include "QxCheckedMath.h"
#include "QxFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Qorvane {
namespace {

/// A small directory with its values, mostly. Reading further costs more copying than it saves calls.
constexpr size_t kFirstReadAhead = 1024;

/// Holding a read of this size saves nothing.
constexpr size_t kDirectReadBytes = 4096;

/// A longer run of small reads is not sped up by reading further ahead.
constexpr size_t kMostReadAhead = size_t{256} << 10;

/// A read that begins further than this past the bytes held, such as that of the next tile of a
/// column, begins a run afresh; the padding between a directory's values is read through.
constexpr size_t kMostGap = 1024;

} // namespace

uint64_t TiffFileCache::getFileSize(uint64_t wanted) {
    if (!m_fileSize || !m_isSizeCurrent || *m_fileSize < wanted) {
        m_fileSize = getStreamSize(m_file).value_or(0);
        m_isSizeCurrent = true;
    }
    return *m_fileSize;
}

size_t TiffFileCache::read(uint64_t offset, void* buffer, size_t size) {
    return readSpanning(offset, buffer, size, kMostGap);
}

size_t TiffFileCache::readAcrossGaps(uint64_t offset, void* buffer, size_t size) {
    return readSpanning(offset, buffer, size, kMostReadAhead);
}

size_t TiffFileCache::readSpanning(uint64_t offset, void* buffer, size_t size, size_t mostGap) {
    if (size == 0)
        return 0;
    if (offset >= m_heldOffset && offset - m_heldOffset <= m_heldBytes &&
        size <= m_heldBytes - (offset - m_heldOffset)) {
        std::memcpy(buffer, m_held.get() + (offset - m_heldOffset), size);
        return size;
    }
    // From this size on a read goes to the caller's buffer, where `readAt` also places the kernel's copy well.
    if (size >= kDirectReadBytes)
        return readStraight(offset, buffer, size);
    const size_t count = std::min(size, readAhead(offset, size, mostGap));
    std::memcpy(buffer, m_held.get(), count);
    return count;
}

size_t TiffFileCache::readStraight(uint64_t offset, void* buffer, size_t size) {
    return noteRead(offset, size, readAt(m_file, offset, buffer, size));
}

/// Holds the bytes from `offset` on, at least `size` of them where the file has them. The run of
/// reads ahead goes on when `offset` lies at most `mostGap` bytes past the bytes held.
size_t TiffFileCache::readAhead(uint64_t offset, size_t size, size_t mostGap) {
    // A read that begins within the bytes held, or just past them, continues a run: what was read
    // ahead was used. One that begins further on starts afresh, so that the blocks of a region,
    // which lie apart, are read without the blocks between them. A walk along a chain of
    // directories reads little of each, and continues its run up to a full read-ahead past them.
    const bool isRun = m_heldBytes != 0 && offset >= m_heldOffset &&
                       offset - m_heldOffset <= uint64_t{m_heldBytes} + uint64_t{mostGap};
    m_readAheadBytes = isRun ? std::min(2 * m_readAheadBytes, kMostReadAhead) : kFirstReadAhead;
    const size_t wanted = std::max(size, m_readAheadBytes);
    if (m_capacity < wanted) {
        m_held.reset();
        m_held = std::make_unique_for_overwrite<unsigned char[]>(wanted);
        m_capacity = wanted;
    }
    m_heldBytes = 0;
    m_heldOffset = offset;
    m_heldBytes = noteRead(offset, wanted, readAt(m_file, offset, m_held.get(), wanted));
    return m_heldBytes;
}

size_t TiffFileCache::noteRead(uint64_t offset, size_t wanted, size_t count) {
    // The file has become shorter since its size was asked.
    if (count < wanted && m_fileSize && offset + count < *m_fileSize)
        m_fileSize.reset();
    return count;
}

TIFF* TiffFileCache::openTiff(const char* name, const char* mode, TIFFOpenOptions* options) {
    m_position = 0;
    return TIFFClientOpenExt(name, mode, this, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc,
                             options);
}

tmsize_t TiffFileCache::readProc(thandle_t cache, void* buffer, tmsize_t size) {
    auto& self = *static_cast<TiffFileCache*>(cache);
    if (size < 0)
        return -1;
    const size_t count = self.read(self.m_position, buffer, static_cast<size_t>(size));
    self.m_position += count;
    return static_cast<tmsize_t>(count);
}

toff_t TiffFileCache::seekProc(thandle_t cache, toff_t offset, int whence) {
    auto& self = *static_cast<TiffFileCache*>(cache);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = self.m_position;
    else if (whence == SEEK_END)
        base = self.getFileSize();
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    const std::optional<uint64_t> position = checkedSum({base, offset});
    if (!position || *position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return static_cast<toff_t>(-1);
    self.m_position = *position;
    return *position;
}

toff_t TiffFileCache::sizeProc(thandle_t cache) {
    // Asked afresh once a request: libtiff takes the length of a strip without a byte count from it.
    return static_cast<TiffFileCache*>(cache)->getFileSize();
}

} // namespace Qorvane
