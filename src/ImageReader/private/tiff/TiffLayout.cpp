/*
 * Takes the tags of the current directory into a snapshot and derives the block size from them.
 * The queries answer from the snapshot, so it has to be built again once another directory is
 * current. `isPlainBlockShort` and `decodeJpegToRgb` need the handle too, with that same directory
 * still current.
 */
#include "ImageReader/private/tiff/TiffLayout.h"

#include "QxCheckedMath.h"

#include <algorithm>
#include <bit>

namespace Qorvane {
namespace {

/// The field is required. Files that lack it anyway follow the fax convention if they are bilevel.
uint16_t getPhotometric(TIFF* tiff, uint16_t bitsPerSample) {
    const uint16_t usual = bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    return getFieldOr(tiff, TIFFTAG_PHOTOMETRIC, usual);
}

} // namespace

// The order of the member declarations matters: `photometric` needs `bitsPerSample`, and the block
// size needs `isTiled`, `width` and `height`. Without a strip height, libtiff answers with the
// largest 32-bit number, which the minimum cuts to the image's height.
TiffLayout::TiffLayout(TIFF* tiff)
    : width(getFieldOr<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH)), height(getFieldOr<uint32_t>(tiff, TIFFTAG_IMAGELENGTH)),
      bitsPerSample(getFieldOr<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE)),
      samplesPerPixel(getFieldOr<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL)),
      photometric(getPhotometric(tiff, bitsPerSample)),
      compression(getFieldOr<uint16_t>(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE)),
      hasSeparatePlanes(getFieldOr<uint16_t>(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE),
      isTiled(TIFFIsTiled(tiff) != 0), blockWidth(isTiled ? getFieldOr<uint32_t>(tiff, TIFFTAG_TILEWIDTH) : width),
      blockHeight(isTiled ? getFieldOr<uint32_t>(tiff, TIFFTAG_TILELENGTH)
                          : std::min(getFieldOr<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP), height)) {}

uint64_t TiffLayout::rowBytes() const {
    // Ten one-bit pixels are 10 bits and take 2 bytes.
    return divideRoundingUp(uint64_t{blockWidth} * samplesPerPlane() * bitsPerSample, 8);
}

bool TiffLayout::isPacked() const {
    return bitsPerSample < 8 || !std::has_single_bit(bitsPerSample);
}

bool TiffLayout::isJpegYCbCr() const {
    return photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && !hasSeparatePlanes;
}

bool TiffLayout::isMisdecoded() const {
    return compression == COMPRESSION_PIXARLOG && samplesPerPlane() < 3;
}

bool isPlainBlockShort(TIFF* tiff, const TiffLayout& layout, uint32_t block, uint64_t size) {
    // The byte count of a compressed block says nothing about its decoded size.
    return layout.compression == COMPRESSION_NONE && TIFFGetStrileByteCount(tiff, block) < size;
}

void decodeJpegToRgb(TIFF* tiff, const TiffLayout& layout) {
    if (layout.isJpegYCbCr())
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

} // namespace Qorvane
