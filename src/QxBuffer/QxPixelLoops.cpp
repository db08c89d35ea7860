#include "QxBuffer/QxPixelLoops.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
