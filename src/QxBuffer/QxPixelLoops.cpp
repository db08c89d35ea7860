#include "QxBuffer/QxPixelLoops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Qorvane {
namespace {

template <typename T, unsigned Step>
void gather(const Byte* __restrict in, Byte* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        storeSample(out, i, loadSample<T>(in, i * Step));
}

template <typename T, unsigned Components>
void interleave(const ComponentPointers<const Byte>& planes, Byte* __restrict out, std::size_t pixels) {
    const ComponentPointers<const Byte> in = planes;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (unsigned c = 0; c < Components; ++c)
            storeSample(out, i * Components + c, loadSample<T>(in[c], i));
    }
}

/// The component of the input that component `c` of the output is.
constexpr std::size_t inputComponent(std::size_t c, bool exchange) {
    return exchange && c % 2 == 0 ? 2 - c : c;
}

// Compilers vectorise pixels of three small samples poorly, so those are shuffled explicitly, as many
// as sixteen bytes hold. This is the compilers' portable notation, not that of an instruction set.
using ByteVector [[gnu::vector_size(16)]] = Byte;

template <std::size_t Size, unsigned In, unsigned Out, bool Exchange>
struct PixelShuffle {
    static constexpr std::size_t kPixels = sizeof(ByteVector) / (Size * std::max(In, Out));

    /// The byte of the input, followed by a vector of alpha, that byte `index` of the output is.
    static constexpr std::size_t from(std::size_t index) {
        const std::size_t pixel = index / Size / Out;
        const std::size_t component = index / Size % Out;
        if (pixel >= kPixels)
            return index;
        if (component >= In)
            return sizeof(ByteVector) + index;
        return (pixel * In + inputComponent(component, Exchange)) * Size + index % Size;
    }

    template <std::size_t... Index>
    static ByteVector apply(ByteVector pixels, ByteVector alpha, std::index_sequence<Index...>) {
        return __builtin_shufflevector(pixels, alpha, from(Index)...);
    }

    /// Answers how many pixels it did. Whole vectors are read and written, so it stops short of the end.
    static std::size_t run(const Byte* in, Byte* out, std::size_t pixels, const SampleBytes& alphaBytes) {
        ByteVector alpha;
        for (std::size_t i = 0; i < sizeof alpha; ++i)
            alpha[i] = alphaBytes[i % Size];

        std::size_t done = 0;
        for (; (pixels - done) * Size * std::min(In, Out) >= sizeof(ByteVector); done += kPixels) {
            ByteVector bytes;
            std::memcpy(&bytes, in + done * In * Size, sizeof bytes);
            bytes = apply(bytes, alpha, std::make_index_sequence<sizeof bytes>{});
            std::memcpy(out + done * Out * Size, &bytes, sizeof bytes);
        }
        return done;
    }
};

template <typename T, unsigned In, unsigned Out, bool Exchange>
void rearrange(const Byte* __restrict in, Byte* __restrict out, std::size_t pixels, const SampleBytes& alphaBytes) {
    std::size_t i = 0;
    if constexpr (In == 3 && sizeof(T) <= 2)
        i = PixelShuffle<sizeof(T), In, Out, Exchange>::run(in, out, pixels, alphaBytes);

    const T alpha = loadSample<T>(alphaBytes.data(), 0);
    for (; i < pixels; ++i) {
        for (unsigned c = 0; c < Out; ++c)
            storeSample(out, i * Out + c, c < In ? loadSample<T>(in, i * In + inputComponent(c, Exchange)) : alpha);
    }
}

#if defined(__x86_64__)

/// Exchanges the first and third of three bytes in sixteen pixels at a time, forty-eight bytes that
/// it writes with streaming stores. Each vector of output takes its bytes from two of input.
struct StreamedByteSwap {
    static constexpr std::size_t kPixels = 16;
    static constexpr std::size_t kBytes = 3 * kPixels;

    /// The byte of the input that byte `index` of the output is.
    static constexpr std::size_t from(std::size_t index) { return index + 2 - 2 * (index % 3); }

    /// Output vector `Out` from input vectors `In` and `In + 1`. A byte that lies in neither is a
    /// placeholder, for completeMiddle() to replace.
    template <std::size_t Out, std::size_t In, std::size_t... Index>
    static ByteVector pick(ByteVector low, ByteVector high, std::index_sequence<Index...>) {
        constexpr std::size_t kFirst = 16 * In;
        return __builtin_shufflevector(
            low, high, (from(16 * Out + Index) - kFirst < 32 ? from(16 * Out + Index) - kFirst : Index)...);
    }

    template <std::size_t... Index>
    static ByteVector completeMiddle(ByteVector kept, ByteVector last, std::index_sequence<Index...>) {
        return __builtin_shufflevector(kept, last, (from(16 + Index) >= 32 ? from(16 + Index) - 16 : Index)...);
    }

    static void swapOne(const Byte* in, Byte* out, std::size_t pixel) {
        out[3 * pixel] = in[3 * pixel + 2];
        out[3 * pixel + 1] = in[3 * pixel + 1];
        out[3 * pixel + 2] = in[3 * pixel];
    }

    static void run(const Byte* __restrict in, Byte* __restrict out, std::size_t pixels, const SampleBytes&) {
        std::size_t done = 0;
        // Streaming stores need a destination aligned to their width, which some pixel begins on.
        for (; done < pixels && reinterpret_cast<std::uintptr_t>(out + 3 * done) % 16 != 0; ++done)
            swapOne(in, out, done);
        constexpr auto kIndices = std::make_index_sequence<sizeof(ByteVector)>{};
        for (; pixels - done >= kPixels; done += kPixels) {
            fetchAhead(in + 3 * done);
            ByteVector bytes[3];
            std::memcpy(bytes, in + 3 * done, kBytes);
            const ByteVector first = pick<0, 0>(bytes[0], bytes[1], kIndices);
            const ByteVector middle = completeMiddle(pick<1, 0>(bytes[0], bytes[1], kIndices), bytes[2], kIndices);
            const ByteVector last = pick<2, 1>(bytes[1], bytes[2], kIndices);
            auto* to = reinterpret_cast<__m128i*>(out + 3 * done);
            _mm_stream_si128(to, reinterpret_cast<__m128i>(first));
            _mm_stream_si128(to + 1, reinterpret_cast<__m128i>(middle));
            _mm_stream_si128(to + 2, reinterpret_cast<__m128i>(last));
        }
        for (; done < pixels; ++done)
            swapOne(in, out, done);
    }
};

#endif

template <typename T, unsigned In, unsigned Out>
RearrangeLoop rearrangeLoopOf(bool exchange) {
    if (exchange)
        return fastest<&rearrange<T, In, Out, true>>();
    if constexpr (In == Out)
        return nullptr;
    else
        return fastest<&rearrange<T, In, Out, false>>();
}

} // namespace

RearrangeLoop streamingRearrangeLoop(std::size_t sampleSize, unsigned inComponents, unsigned outComponents,
                                     bool exchangeRedAndBlue) {
#if defined(__x86_64__)
    // Without AVX2's byte shuffles, the shuffles take longer than the memory that streaming saves.
    const bool isByteSwap = sampleSize == 1 && inComponents == 3 && outComponents == 3 && exchangeRedAndBlue;
    if (isByteSwap && useAvx2())
        return &Avx2Loop<&StreamedByteSwap::run>::run;
#endif
    return nullptr;
}

SampleLoop gatherLoop(std::size_t sampleSize, unsigned step) {
    return withUnsignedOfSize(sampleSize, [step]<typename T>(T) {
        if (step == 2)
            return fastest<&gather<T, 2>>();
        return step == 3 ? fastest<&gather<T, 3>>() : fastest<&gather<T, 4>>();
    });
}

InterleaveLoop interleaveLoop(std::size_t sampleSize, unsigned components) {
    return withUnsignedOfSize(sampleSize, [components]<typename T>(T) {
        if (components == 2)
            return fastest<&interleave<T, 2>>();
        return components == 3 ? fastest<&interleave<T, 3>>() : fastest<&interleave<T, 4>>();
    });
}

RearrangeLoop rearrangeLoop(std::size_t sampleSize, unsigned inComponents, unsigned outComponents,
                            bool exchangeRedAndBlue) {
    return withUnsignedOfSize(sampleSize, [=]<typename T>(T) {
        if (inComponents == 3 && outComponents == 3)
            return rearrangeLoopOf<T, 3, 3>(exchangeRedAndBlue);
        if (inComponents == 3)
            return rearrangeLoopOf<T, 3, 4>(exchangeRedAndBlue);
        if (outComponents == 3)
            return rearrangeLoopOf<T, 4, 3>(exchangeRedAndBlue);
        return rearrangeLoopOf<T, 4, 4>(exchangeRedAndBlue);
    });
}

} // namespace Qorvane
