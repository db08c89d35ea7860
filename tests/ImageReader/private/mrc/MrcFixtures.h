#pragma once

#include "support/Fixtures.h"

// MRC files built byte by byte, without the reader's layout tables.

namespace QxTest {

enum class MrcFlavour { k2000, k2014 };

struct MrcStack {
    int32_t nx = 5; ///< Not 3 or 4, with which a big-endian file begins like a DM file.
    int32_t ny = 2;
    int32_t nz = 1;
    int32_t mode = 6;
    MrcFlavour flavour = MrcFlavour::k2014;
    std::endian order = std::endian::little;
    int32_t next = 0;   ///< The size of the extended header.
    bool isVyk = false; ///< Marks the extended header as VYK, in the way that the reader sees it.
};

inline constexpr size_t kMrcHeaderSize = 1024;

/// The size of a VYK extended header for a stack of `nz` sections.
constexpr int32_t vykHeaderSize(MrcFlavour flavour, int32_t nz) {
    return flavour == MrcFlavour::k2014 ? 768 * nz : 128 * 1024;
}

/// Overwrites the number at `offset`.
template <class T>
void put(Bytes& bytes, size_t offset, T value, std::endian order = std::endian::little) {
    Qorvane::storeUnaligned(&bytes.at(offset), value, order);
}

void putText(Bytes& bytes, size_t offset, std::string_view text);

/// The main header alone; its other fields are zero.
Bytes mrcHeader(const MrcStack& stack);

/// The main header, an extended header of zeros, and `samples` as they are.
Bytes mrcFile(const MrcStack& stack, const Bytes& samples = {});

std::vector<SampleFile> mrcSamples();

} // namespace QxTest
