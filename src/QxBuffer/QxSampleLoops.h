#pragma once

// Loops that treat every sample of a run alike. A run is contiguous and may be unaligned; input and
// output never overlap.

#include "QxBuffer/QxInstructionSet.h"
#include "QxBuffer/QxTypeSet.h"
#include "QxByteOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Qorvane {

/// Sample `index` of a run.
template <typename T>
T loadSample(const Byte* run, std::size_t index) {
    return loadUnaligned<T>(run + index * sizeof(T));
}

template <typename T>
void storeSample(Byte* run, std::size_t index, T value) {
    storeUnaligned<T>(run + index * sizeof(T), value);
}

/// The unsigned integer type of `Size` bytes.
template <std::size_t Size>
using UnsignedOfSize = std::conditional_t<
    Size == 1, std::uint8_t,
    std::conditional_t<Size == 2, std::uint16_t, std::conditional_t<Size == 4, std::uint32_t, std::uint64_t>>>;

/// Calls `function` with a value of the unsigned integer type of `size` bytes.
template <typename Function>
auto withUnsignedOfSize(std::size_t size, Function function) {
    switch (size) {
    case 1:
        return function(std::uint8_t{});
    case 2:
        return function(std::uint16_t{});
    case 4:
        return function(std::uint32_t{});
    default:
        return function(std::uint64_t{});
    }
}

/// The width in which a sample is shifted: small integers are widened to 32 bits first.
constexpr unsigned shiftWidth(std::size_t sampleSize) {
    return sampleSize == 8 ? 64 : 32;
}

/// An integer shifted right by `count` modulo its shiftWidth(), keeping its sign. Floating-point
/// samples are never shifted.
template <typename T>
T shiftRight(T sample, std::uint8_t count) {
    if constexpr (std::is_floating_point_v<T>)
        return sample;
    else
        return static_cast<T>(sample >> (count % shiftWidth(sizeof(T))));
}

/// `value` truncated toward zero and held within the range of D; 0 for NaN.
template <typename D, typename F>
D saturated(F value) {
    using Limits = std::numeric_limits<D>;
    constexpr F kLowest = Limits::min();
    if constexpr (Limits::digits <= std::numeric_limits<F>::digits) {
        const F number = std::isnan(value) ? F{0} : value;
        return static_cast<D>(std::min(std::max(number, kLowest), F{Limits::max()}));
    } else {
        // F cannot hold the largest D, but it holds the power of two that follows.
        constexpr F kBeyond = F{D{1} << (Limits::digits - 1)} * 2;
        const F inRange = value >= kLowest && value < kBeyond ? value : F{0};
        const D truncated = static_cast<D>(inRange);
        const D raised = value < kLowest ? Limits::min() : truncated;
        return value >= kBeyond ? Limits::max() : raised;
    }
}

template <typename S, typename D>
void castSamples(const Byte* __restrict in, Byte* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (std::is_floating_point_v<S> && std::is_integral_v<D>)
            storeSample(out, i, saturated<D>(loadSample<S>(in, i)));
        else
            storeSample(out, i, static_cast<D>(loadSample<S>(in, i)));
    }
}

/// Asks for the input that a streaming loop will read some way ahead of `at`: with streaming
/// stores in flight, the processor's own prefetching leaves such loops waiting for their input
/// (measured on an x86-64 server). The loop is often given one run of a longer row, so the address
/// may lie beyond its input, or beyond any memory: a prefetch never faults.
inline void fetchAhead(const Byte* at) {
    constexpr std::uintptr_t kAhead = 8192;
    // An address computed as a number, since a pointer may not be taken beyond its array.
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(at) + kAhead;
    __builtin_prefetch(reinterpret_cast<const void*>(ahead), 0, 0); // NOLINT(performance-no-int-to-ptr)
}

/// castSamples() that writes its output with streaming stores, sixty-four bytes at a time, once the
/// output is aligned to sixteen. The caller fences the stores before the output is read.
template <typename S, typename D>
void streamCastSamples(const Byte* __restrict in, Byte* __restrict out, std::size_t count) {
#if defined(__x86_64__)
    constexpr std::size_t kVector = 16;
    constexpr std::size_t kBlock = 4 * kVector / sizeof(D);
    std::size_t lead = 0;
    while (lead < kVector && reinterpret_cast<std::uintptr_t>(out + lead * sizeof(D)) % kVector != 0)
        ++lead;
    // If no sample begins on a vector's boundary, all are cast as castSamples() casts them.
    std::size_t done = std::min(lead < kVector ? lead : count, count);
    castSamples<S, D>(in, out, done);
    for (; count - done >= kBlock; done += kBlock) {
        fetchAhead(in + done * sizeof(S));
        alignas(kVector) Byte block[4 * kVector];
        castSamples<S, D>(in + done * sizeof(S), block, kBlock);
        auto* to = reinterpret_cast<__m128i*>(out + done * sizeof(D));
        for (std::size_t i = 0; i < 4; ++i)
            _mm_stream_si128(to + i, _mm_load_si128(reinterpret_cast<const __m128i*>(block) + i));
    }
    castSamples<S, D>(in + done * sizeof(S), out + done * sizeof(D), count - done);
#else
    castSamples<S, D>(in, out, count);
#endif
}

template <typename T>
void reverseSampleBytes(const Byte* __restrict in, Byte* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        storeSample(out, i, byteSwapped(loadSample<T>(in, i)));
}

/// Complements the samples if asked to, then shifts them right.
template <typename T>
void adjustSamples(const Byte* __restrict in, Byte* __restrict out, std::size_t count, bool invert,
                   std::uint8_t shift) {
    const T flip = static_cast<T>(invert ? -1 : 0);
    for (std::size_t i = 0; i < count; ++i)
        storeSample(out, i, shiftRight(static_cast<T>(loadSample<T>(in, i) ^ flip), shift));
}

/// Writes each sample's entry of `table`. False at the first negative sample, which has none.
template <typename T>
bool lookUpSamples(const Byte* in, Byte* out, std::size_t count, const Byte* table) {
    for (std::size_t i = 0; i < count; ++i) {
        const T index = loadSample<T>(in, i);
        if constexpr (std::is_signed_v<T>) {
            if (index < 0)
                return false;
        }
        out[i] = table[index];
    }
    return true;
}

using SampleLoop = void (*)(const Byte* in, Byte* out, std::size_t count);

/// The loop that converts S into D; null when the bits stay as they are. Pairs of integers that
/// give the same bits share one loop.
template <typename S, typename D>
SampleLoop castLoop() {
    constexpr bool kIntegers = std::is_integral_v<S> && std::is_integral_v<D>;
    if constexpr (std::is_same_v<S, D> || (kIntegers && sizeof(S) == sizeof(D)))
        return nullptr;
    else if constexpr (kIntegers && sizeof(S) > sizeof(D))
        return fastest<&castSamples<std::make_unsigned_t<S>, std::make_unsigned_t<D>>>();
    else if constexpr (kIntegers)
        return fastest<&castSamples<S, std::make_unsigned_t<D>>>();
    else
        return fastest<&castSamples<S, D>>();
}

/// castLoop() with streaming stores, for a destination wider than the source; null for any other.
template <typename S, typename D>
SampleLoop streamingCastLoop() {
    if constexpr (sizeof(D) <= sizeof(S))
        return nullptr;
    else if constexpr (std::is_integral_v<S> && std::is_integral_v<D>)
        return fastest<&streamCastSamples<S, std::make_unsigned_t<D>>>();
    else
        return fastest<&streamCastSamples<S, D>>();
}

/// The bytes of one sample of any type.
using SampleBytes = std::array<Byte, sizeof(std::uint64_t)>;

template <typename T>
SampleBytes bytesOf(T sample) {
    SampleBytes bytes{};
    storeSample(bytes.data(), 0, sample);
    return bytes;
}

/// All that a conversion knows of its two sample types. Everything built on this works on bytes,
/// and is compiled once instead of once for every pair of types.
struct SampleLoops {
    std::size_t m_sourceSize = 0;
    std::size_t m_destinationSize = 0;
    SampleBytes m_allOnes{};              ///< -1 as a destination sample.
    SampleLoop m_cast = nullptr;          ///< Null when the bits stay as they are.
    SampleLoop m_streamingCast = nullptr; ///< m_cast with streaming stores, if it has a version that has them.
    SampleLoop m_reverseBytes = nullptr;  ///< Null for a source of single bytes.

    // For integer sources only.
    SampleBytes m_sourceAllOnes{};         ///< -1 as a source sample, then converted.
    SampleLoop m_castTableBytes = nullptr; ///< Null for a destination of single bytes.
    decltype(&adjustSamples<Byte>) m_adjust = nullptr;
    decltype(&lookUpSamples<Byte>) m_lookUp = nullptr;
};

template <typename S, typename D>
SampleLoops sampleLoops() {
    SampleLoops loops;
    loops.m_sourceSize = sizeof(S);
    loops.m_destinationSize = sizeof(D);
    loops.m_allOnes = bytesOf(static_cast<D>(-1));
    loops.m_cast = castLoop<S, D>();
    loops.m_streamingCast = streamingCastLoop<S, D>();
    if constexpr (sizeof(S) > 1)
        loops.m_reverseBytes = fastest<&reverseSampleBytes<UnsignedOfSize<sizeof(S)>>>();
    if constexpr (std::is_integral_v<S>) {
        loops.m_sourceAllOnes = bytesOf(static_cast<D>(static_cast<S>(-1)));
        loops.m_castTableBytes = castLoop<Byte, D>();
        loops.m_adjust = fastest<&adjustSamples<S>>();
        loops.m_lookUp = &lookUpSamples<S>;
    }
    return loops;
}

} // namespace Qorvane
