#include "QxStreamingCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qorvane {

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
