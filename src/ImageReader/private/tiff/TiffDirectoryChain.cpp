/*
 * Walks a TIFF file's chain of directories from link to link and collects where each one begins,
 * without handing a directory to libtiff. The public function settles the byte order and the
 * number widths of classic TIFF or BigTIFF. From there each directory's entry count tells where
 * its link to the next one lies, and a link of 0 ends the walk.
 */
#include "ImageReader/private/tiff/TiffDirectoryChain.h"

#include "ImageReader/private/tiff/TiffLog.h"
#include "QxByteOrder.h"

#include <limits>
#include <unordered_set>

namespace Qorvane {
namespace {

// `T` is the number's width in the file; the result is widened so that both variants share one
// walk.
template <class T>
std::optional<uint64_t> readNumber(TiffFileCache& file, uint64_t position, std::endian order) {
    unsigned char bytes[sizeof(T)];
    if (file.readAcrossGaps(position, bytes, sizeof bytes) != sizeof bytes)
        return std::nullopt;
    return loadUnaligned<T>(bytes, order);
}

/// A directory is a count, that many entries, and the offset of the next directory.
template <class Count, class Offset>
std::optional<uint64_t> readLink(TiffFileCache& file, uint64_t directory, std::endian order) {
    // An entry is a tag and a type of 16 bits each, then a count and a value as wide as an offset:
    // 12 bytes in classic TIFF, 20 in BigTIFF. A classic directory at 8 with 3 entries thus has
    // its link at 8 + 2 + 36 = 46.
    constexpr uint64_t kEntryBytes = 2 * sizeof(uint16_t) + 2 * sizeof(Offset);
    const auto numEntries = readNumber<Count>(file, directory, order);
    // BigTIFF stores the count in 64 bits, so without this limit a damaged one could overflow the
    // product below.
    if (!numEntries || *numEntries > std::numeric_limits<uint16_t>::max())
        return std::nullopt;
    return readNumber<Offset>(file, directory + sizeof(Count) + *numEntries * kEntryBytes, order);
}

template <class Count, class Offset>
std::optional<std::vector<uint64_t>> followChain(TiffFileCache& file, std::endian order) {
    // In both variants the header ends with the first offset, which is half of it.
    uint64_t directory = readNumber<Offset>(file, sizeof(Offset), order).value_or(0);

    std::vector<uint64_t> offsets;
    std::unordered_set<uint64_t> visited;
    while (directory != 0 && offsets.size() < std::numeric_limits<int>::max()) {
        // The last directory accepted holds the link back: if the third points to the first, three
        // offsets are stored and the log names directory 2.
        if (!visited.insert(directory).second) {
            LOG4CPLUS_ERROR(getTiffLogger(), "Directory " << offsets.size() - 1 << " links back to an earlier one");
            return std::nullopt;
        }
        const auto next = readLink<Count, Offset>(file, directory, order);
        if (!next) {
            LOG4CPLUS_ERROR(getTiffLogger(), "Directory " << offsets.size() << " is cut off");
            break;
        }
        // Added only once its link has been read, which keeps a directory that is cut off out of
        // the list.
        offsets.push_back(directory);
        directory = *next;
    }
    return offsets;
}

} // namespace

std::optional<std::vector<uint64_t>> readDirectoryOffsets(TiffFileCache& file, bool isBigTiff, bool isBigEndian) {
    const std::endian order = isBigEndian ? std::endian::big : std::endian::little;
    return isBigTiff ? followChain<uint64_t, uint64_t>(file, order) : followChain<uint16_t, uint32_t>(file, order);
}

} // namespace Qorvane
