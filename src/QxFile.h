#pragma once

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

/// Reads `size` bytes at `offset` through the stream's descriptor, leaving the stream's buffer and
/// position alone. Answers the bytes read, which are fewer at the end of the file or after an error.
[[nodiscard]] size_t readAt(FILE* file, uint64_t offset, void* buffer, size_t size);

} // namespace Qorvane
