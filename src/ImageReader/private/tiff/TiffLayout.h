#pragma once

#include <tiffio.h>

#include <cstdint>

namespace Qorvane {

/// A single-valued field of the current directory, whose value libtiff keeps as a `T`: the file's
/// value, else libtiff's default, else `fallback`.
template <class T>
T getFieldOr(TIFF* tiff, uint32_t tag, T fallback = {}) {
    TIFFGetFieldDefaulted(tiff, tag, &fallback);
    return fallback;
}

/// How the current directory of a handle stores its pixels.
struct TiffLayout {
    explicit TiffLayout(TIFF* tiff);

    /// The samples that one pixel has in each plane.
    uint32_t samplesPerPlane() const { return hasSeparatePlanes ? 1 : samplesPerPixel; }

    /// The bytes of one row of a block in one plane; every row starts on a byte.
    uint64_t rowBytes() const;

    /// Whether the samples are bit fields and not whole numbers of 1, 2, 4 or 8 bytes.
    bool isPacked() const;

    /// Whether libtiff can be told to decode YCbCr into RGB by itself.
    bool isJpegYCbCr() const;

    /// Whether libtiff 4.5 decodes wrong values without a word, as it does for PixarLog pixels of
    /// fewer than three samples.
    bool isMisdecoded() const;

    uint32_t width;
    uint32_t height;
    uint16_t bitsPerSample;
    uint16_t samplesPerPixel;
    uint16_t photometric;
    uint16_t compression;
    bool hasSeparatePlanes;
    bool isTiled;

    /// The size of a tile, or of a strip: the image's width and at most its height.
    uint32_t blockWidth;
    uint32_t blockHeight;
};

/// Whether a strip or tile is uncompressed and has fewer than `size` bytes. Asked for that many,
/// libtiff would read on into whatever follows it.
bool isPlainBlockShort(TIFF* tiff, const TiffLayout& layout, uint32_t block, uint64_t size);

/// If the directory `isJpegYCbCr`, has libtiff decode it into RGB for as long as it is current.
void decodeJpegToRgb(TIFF* tiff, const TiffLayout& layout);

} // namespace Qorvane
