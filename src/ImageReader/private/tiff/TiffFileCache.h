#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace Qorvane {

/// Reads a stream's file for libtiff and for the reader, without mapping it: the mapping of a file
/// that is cut meanwhile would kill the process when it is touched. Short reads, such as those of a
/// directory and its values, are served from a run of bytes read ahead, so that a directory costs
/// one system call; reads that follow each other closely grow that run, and so do the reads of a
/// walk along a chain of directories, so that it costs few calls. Reads large enough for the
/// kernel's copy to matter go straight to the caller's buffer, through `readAt`.
///
/// The bytes held are those that the file had when they were read. The reader drops them with
/// `forget` whenever it begins to look at a directory, so that nothing held for one request serves
/// the next: a file that changes or is cut meanwhile is read as it is then. Bytes beyond the end of
/// the file are never held; a read there comes back short, as from the file. The size of the file
/// is asked again by the first look at it in a request, the reader's checks or libtiff's, which
/// asks with every directory it reads, so that both see the file as it is then.
class TiffFileCache {
public:
    explicit TiffFileCache(FILE* file) : m_file(file) {}

    /// The size of the file; 0 when there is no telling. It is asked once a request, and asked again
    /// when it is less than `wanted`, since the file may have grown, or after a read found the file
    /// shorter.
    uint64_t getFileSize(uint64_t wanted = 0);

    /// Reads `size` bytes at `offset`; fewer at the end of the file or after an error.
    [[nodiscard]] size_t read(uint64_t offset, void* buffer, size_t size);

    /// The same, but straight from the file however few the bytes, and holding none of them: for a
    /// read that is not followed by others nearby, which reading ahead would only slow down.
    [[nodiscard]] size_t readStraight(uint64_t offset, void* buffer, size_t size);

    /// Drops the bytes held, and has the size asked again: a new request begins.
    void forget() {
        m_heldBytes = 0;
        m_isSizeCurrent = false;
    }

    /// Reads as `read` does, as one of a run of small reads that move forward with gaps between them,
    /// such as the walk along a chain of directories: the bytes read ahead for the run span the gaps,
    /// so that it costs few calls. `read` reads ahead only while the reads follow each other closely.
    [[nodiscard]] size_t readAcrossGaps(uint64_t offset, void* buffer, size_t size);

    /// Opens a libtiff handle that reads the file through this cache, which must outlive it.
    [[nodiscard]] TIFF* openTiff(const char* name, const char* mode, TIFFOpenOptions* options);

private:
    /// Reads as `read` does; a read at most `mostGap` bytes past the bytes held continues their run.
    size_t readSpanning(uint64_t offset, void* buffer, size_t size, size_t mostGap);

    size_t readAhead(uint64_t offset, size_t size, size_t mostGap);

    /// Takes note of what a read of `wanted` bytes at `offset` yielded.
    size_t noteRead(uint64_t offset, size_t wanted, size_t count);

    static tmsize_t readProc(thandle_t cache, void* buffer, tmsize_t size);
    static tmsize_t writeProc(thandle_t, void*, tmsize_t) { return 0; }
    static toff_t seekProc(thandle_t cache, toff_t offset, int whence);
    static int closeProc(thandle_t) { return 0; }
    static toff_t sizeProc(thandle_t cache);
    static int mapProc(thandle_t, void**, toff_t*) { return 0; }
    static void unmapProc(thandle_t, void*, toff_t) {}

    FILE* m_file;
    std::optional<uint64_t> m_fileSize;
    bool m_isSizeCurrent = false;

    /// Where libtiff reads next.
    uint64_t m_position = 0;

    std::unique_ptr<unsigned char[]> m_held;
    size_t m_capacity = 0;
    uint64_t m_heldOffset = 0;
    size_t m_heldBytes = 0;
    size_t m_readAheadBytes = 0;
};

} // namespace Qorvane
