#pragma once

#include <cstddef>
#include <cstdint>

namespace Qorvane {

/// The smallest destination, in bytes, that is written past the cache: the rule of every copy and
/// conversion into the host's buffer. A smaller one is written through the cache, where the host
/// finds it when it reads the buffer next.
std::uint64_t streamingThreshold();

/// Replaces streamingThreshold(), for every thread; 0 restores the one that suits the processor.
/// For tests, which reach the streaming paths with small buffers.
void setStreamingThreshold(std::uint64_t bytes);

/// Copies `size` bytes with stores that bypass the cache, so that the destination is not read
/// before it is written. Worth it only for destinations larger than the cache, or that will not be
/// read again soon. The two ranges must not overlap. The stores are fenced before it returns, so the
/// bytes are in place for any later load or for another thread handed the buffer.
void copyStreaming(void* destination, const void* source, size_t size) noexcept;

/// copyStreaming() without the fence, for a loop that streams many pieces: it must call
/// fenceStreamingStores() once it is done, before anything reads the destination or the buffer is
/// handed on. Pieces that end where the next begins keep whole cache lines together until then.
void copyStreamingUnfenced(void* destination, const void* source, size_t size) noexcept;

/// Orders every streaming store made so far before any later load or store.
void fenceStreamingStores() noexcept;

} // namespace Qorvane
