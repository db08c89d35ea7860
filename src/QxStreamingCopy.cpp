#include "QxStreamingCopy.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qorvane {
namespace {

/// From this size on, streaming stores pay: a destination written through the cache no longer stays
/// there beside the page cache that a read copies it from, so that each of its lines is read from
/// memory before it is written. The last-level cache is shared by all cores, and the crossing lies
/// near a quarter of its size: reads copied out of a staging buffer into 4 to 6 MiB took up to 1.35
/// times as long with streaming stores as with plain ones, into 7 and 8 MiB 0.75 to 1.1 times, and
/// into 12 MiB and more 0.65 to 0.85 times. Into a smaller destination plain stores also leave the
/// bytes in the cache, where the host reads them next.
constexpr std::uint64_t kLargeDestination = std::uint64_t{8} << 20;

std::atomic<std::uint64_t> s_threshold{0};

} // namespace

std::uint64_t streamingThreshold() {
    const std::uint64_t chosen = s_threshold.load(std::memory_order_relaxed);
    return chosen != 0 ? chosen : kLargeDestination;
}

void setStreamingThreshold(std::uint64_t bytes) {
    s_threshold.store(bytes, std::memory_order_relaxed);
}

void copyStreaming(void* destination, const void* source, size_t size) noexcept {
    copyStreamingUnfenced(destination, source, size);
    fenceStreamingStores();
}

void copyStreamingUnfenced(void* destination, const void* source, size_t size) noexcept {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
#if defined(__SSE2__)
    // Streaming stores want a destination aligned to their width; the source may lie anywhere.
    const size_t head = std::min<size_t>((16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15, size);
    std::memcpy(to, from, head);
    to += head;
    from += head;
    size -= head;
    const size_t body = size & ~size_t{63};
    for (size_t i = 0; i < body; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
    }
    to += body;
    from += body;
    size -= body;
#endif
    std::memcpy(to, from, size);
}

void fenceStreamingStores() noexcept {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace Qorvane
