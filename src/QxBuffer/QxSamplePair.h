#pragma once

#include "QxBuffer/QxSampleLoops.h"

#include <bit>

namespace Qorvane {

/// Two neighbouring samples of type T, moved as one word of twice their width. A loop that has to
/// calculate in that width anyway then vectorises with masks and shifts, and without any shuffle.
template <typename T>
struct SamplePair {
    using Word = UnsignedOfSize<2 * sizeof(T)>;

    Word m_first;
    Word m_second;

    /// Samples `2 * index` and the next.
    static SamplePair load(const Byte* run, std::size_t index) {
        const Word word = loadSample<Word>(run, index);
        return {static_cast<Word>(word >> kFirstShift & kMask), static_cast<Word>(word >> kSecondShift & kMask)};
    }

    /// Both values must fit in a T.
    void store(Byte* run, std::size_t index) const {
        storeSample(run, index, static_cast<Word>(m_first << kFirstShift | m_second << kSecondShift));
    }

private:
    static constexpr unsigned kBits = 8 * sizeof(T);
    static constexpr Word kMask = (Word{1} << kBits) - 1;
    static constexpr unsigned kFirstShift = std::endian::native == std::endian::little ? 0 : kBits;
    static constexpr unsigned kSecondShift = kBits - kFirstShift;
};

} // namespace Qorvane
