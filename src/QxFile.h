#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace Qorvane {

struct QxFileCloser {
    void operator()(FILE* file) const;
};

/// Owns a stream. A writer that must know whether closing worked releases and closes it itself.
using QxFileHandle = std::unique_ptr<FILE, QxFileCloser>;

/// The size of the file behind the stream's descriptor; nothing when it has none.
[[nodiscard]] std::optional<uint64_t> getStreamSize(FILE* file);

/// Whether the kernel copies bytes at `offset` of a file slowly to `destination`. On some machines its
/// copy from the page cache runs three to four times slower when the destination lies 1 to 31 bytes
/// past the file offset, modulo a page. That is the common case: allocators put large blocks 16 bytes
/// into a page, and many files put their samples at offset 8.
[[nodiscard]] bool isSlowPlacement(const void* destination, uint64_t offset);

/// The most bytes by which moving a destination further takes it past the slow placements.
inline constexpr size_t kSlowPlacementBytes = 32;

/// `destination`, or the nearest place after it, less than kSlowPlacementBytes on, that is not
/// placed slowly for bytes at `offset`.
[[nodiscard]] unsigned char* skipSlowPlacement(unsigned char* destination, uint64_t offset);

/// Reads `size` bytes at `offset` through the stream's descriptor, leaving the stream's buffer and
/// position alone. Answers the bytes read, which are fewer at the end of the file or after an error.
/// A read of a few KiB or more that is placed slowly goes through a staging buffer of the thread's
/// own, at the speed of a well-placed read.
[[nodiscard]] size_t readAt(FILE* file, uint64_t offset, void* buffer, size_t size);

} // namespace Qorvane
