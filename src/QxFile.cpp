#include "QxFile.h"

#include "QxCheckedMath.h"
#include "QxFileHelper.h"
#include "QxStreamingCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace Qorvane {

void QxFileCloser::operator()(FILE* file) const {
    QxFileHelper::close(file);
}

std::optional<uint64_t> getStreamSize(FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

namespace {

// Reads what it can of `size` bytes at `offset`, as one read would, but goes on after a signal or a
// short read that is not the end of the file.
size_t readAll(int descriptor, uint64_t offset, unsigned char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t count = pread(descriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count > 0)
            done += static_cast<size_t>(count);
        else if (count == 0 || errno != EINTR)
            break;
    }
    return done;
}

constexpr uintptr_t kPageBytes = 4096;

// Below this a read is too short for its placement to matter.
constexpr size_t kStagedReadMinimum = size_t{4} << 10;

// Pieces small enough to stay in the second-level cache between the read and the copy.
constexpr size_t kStagingBytes = size_t{256} << 10;

// A slowly placed read goes through a staging buffer half a page from the file offset, where both
// the kernel's copy and the copy out are fast. A read as large as streamingThreshold() streams its
// copy out past the cache, so that the destination is not read before it is written; a shorter one
// copies through the cache, where its reader may want it next.
size_t readStaged(int descriptor, uint64_t offset, unsigned char* bytes, size_t size) {
    thread_local const std::unique_ptr<unsigned char[]> block(
        new (std::nothrow) unsigned char[kStagingBytes + kPageBytes]);
    if (!block)
        return readAll(descriptor, offset, bytes, size);
    const uintptr_t base = reinterpret_cast<uintptr_t>(block.get());
    const uintptr_t shift = (static_cast<uintptr_t>(offset) + kPageBytes / 2 - base) % kPageBytes;
    unsigned char* const staging = block.get() + shift;
    const bool streams = size >= streamingThreshold();
    size_t done = 0;
    while (done < size) {
        const size_t wanted = std::min(kStagingBytes, size - done);
        const size_t count = readAll(descriptor, offset + done, staging, wanted);
        if (streams)
            copyStreaming(bytes + done, staging, count);
        else
            std::memcpy(bytes + done, staging, count);
        done += count;
        if (count != wanted)
            break;
    }
    return done;
}

/// How far the destination lies past the offset, modulo a page.
uintptr_t distanceOf(const void* destination, uint64_t offset) {
    return (reinterpret_cast<uintptr_t>(destination) - static_cast<uintptr_t>(offset)) % kPageBytes;
}

} // namespace

bool isSlowPlacement(const void* destination, uint64_t offset) {
    const uintptr_t distance = distanceOf(destination, offset);
    return distance != 0 && distance < kSlowPlacementBytes;
}

unsigned char* skipSlowPlacement(unsigned char* destination, uint64_t offset) {
    return isSlowPlacement(destination, offset) ? destination + (kSlowPlacementBytes - distanceOf(destination, offset))
                                                : destination;
}

size_t readAt(FILE* file, uint64_t offset, void* buffer, size_t size) {
    if (!fitsWithin(offset, size, std::numeric_limits<off_t>::max()))
        return 0;
    auto* const bytes = static_cast<unsigned char*>(buffer);
    if (size >= kStagedReadMinimum && isSlowPlacement(bytes, offset))
        return readStaged(fileno(file), offset, bytes, size);
    return readAll(fileno(file), offset, bytes, size);
}

} // namespace Qorvane
