#pragma once

#include <cstddef>

namespace Qorvane {

/// Copies `size` bytes with stores that bypass the cache, so that the destination is not read
/// before it is written. Worth it only for destinations larger than the cache, or that will not be
/// read again soon. The two ranges must not overlap. The stores are fenced before it returns, so the
/// bytes are in place for any later load or for another thread handed the buffer.
void copyStreaming(void* destination, const void* source, size_t size) noexcept;

} // namespace Qorvane
