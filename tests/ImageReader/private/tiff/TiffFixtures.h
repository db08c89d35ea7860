#pragma once

#include "support/Fixtures.h"

#include <tiffio.h>

#include <functional>
#include <map>

// TIFF files put together byte by byte, so that they owe nothing to the code under test.

namespace QxTest {

/// The value of a field: integers, or the bit patterns of other numbers. A rational is two of them.
struct TiffValue {
    TiffValue() = default;
    TiffValue(TIFFDataType type, std::vector<uint64_t> numbers) : type(type), numbers(std::move(numbers)) {}

    TIFFDataType type = TIFF_NOTYPE;
    std::vector<uint64_t> numbers;
};

TiffValue tiffText(std::string_view text);
TiffValue tiffDoubles(const std::vector<double>& values);

using TiffFields = std::map<uint16_t, TiffValue>;

/// The bit pattern of a sample, of which the page keeps as many low bits as it has.
using TiffPattern = std::function<uint64_t(uint32_t x, uint32_t y, uint32_t sample)>;

/// Different for every sample, in all its bits.
uint64_t scrambled(uint32_t x, uint32_t y, uint32_t sample);

/// Changes slowly, so that it survives lossy compression.
uint64_t gradient(uint32_t x, uint32_t y, uint32_t sample);

struct TiffPageSpec {
    uint32_t width = 37;
    uint32_t height = 21;
    uint16_t bits = 8;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool isPlanar = false;
    uint32_t rowsPerStrip = 8;
    uint32_t tileSide = 0; ///< 0 for strips.
    TiffPattern pattern = scrambled;
    TiffFields fields = {}; ///< Added, or replacing the usual ones. A value without type removes one.
    TiffFields exif = {};

    uint64_t sampleAt(uint32_t x, uint32_t y, uint32_t sample) const;
};

struct TiffVariant {
    std::endian order = std::endian::little;
    bool isBig = false;
};

/// An uncompressed file. Each directory is followed by its values and then by its pixels.
Bytes tiffFile(const std::vector<TiffPageSpec>& pages, TiffVariant variant = {});

/// An uncompressed tiled file whose tiles in the given columns of tiles say that they begin at
/// offset 0, so that libtiff decodes them from the file's first bytes.
Bytes tiffFileWithTilesAtZero(TiffPageSpec page, const std::vector<uint32_t>& tileColumns, TiffVariant variant = {});

/// A one-page file as libtiff compresses it, without the page's `fields` and `exif`. For YCbCr the
/// pattern gives RGB, which only the JPEG codec converts.
Bytes compressedTiffFile(const TiffPageSpec& page, uint16_t compression);

/// A colour map for `bits` bits: index i is (i, 255 - i, 7 i) in the high bytes.
TiffValue tiffColorMap(unsigned bits);

std::vector<SampleFile> tiffSamples();

} // namespace QxTest
