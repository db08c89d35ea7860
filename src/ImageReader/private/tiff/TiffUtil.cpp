/*
 * Translates the tags of the current directory into encodings and pixel types, packs such a pair
 * into the converter's bit set, and reads single strips or tiles as RGBA. Both block readers check
 * the position and then share `readRgbaBlock`, which leaves the block to libtiff or decodes it
 * whole by itself. A refused block is reported as a libtiff warning on its handle and answered
 * with 0. `getColorTypeForCurDir` needs a handle from `TiffInput::open`, because it uses the
 * layout kept in the companion.
 */
#include "ImageReader/private/tiff/TiffUtil.h"

#include "ImageReader/private/tiff/TiffBuffer.h"
#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLayout.h"
#include "QxBuffer/QxTypeSet.h"
#include "QxEncoding.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace Qorvane {
namespace {

using enum QxDataFormat::QxEncodingType;
using enum QxDataFormat::QxPixelType;

// The choices have to be in ascending order, as the first that fits wins: 12 bits skip the 8-bit
// type and get the 16-bit one. More bits than the last one holds give `QX_ENCODING_NONE`.
QxDataFormat::QxEncodingType narrowestFor(unsigned bits, std::initializer_list<QxDataFormat::QxEncodingType> choices) {
    for (const auto encoding : choices) {
        if (bits <= 8 * getScalarBytes(encoding))
            return encoding;
    }
    return QX_ENCODING_NONE;
}

QxDataFormat::QxPixelType getThreeSampleType(const TiffLayout& layout) {
    // Each separate plane counts as a grey image. The read plan finds the colours again by the
    // photometric tag.
    if (layout.hasSeparatePlanes)
        return QX_PIXEL_MONO;
    switch (layout.photometric) {
    case PHOTOMETRIC_RGB:
        return QX_PIXEL_RGB;
    case PHOTOMETRIC_YCBCR:
        return QX_PIXEL_YCBCR;
    case PHOTOMETRIC_CIELAB:
        return QX_PIXEL_CIELAB;
    case PHOTOMETRIC_LOGLUV:
        return QX_PIXEL_LUV;
    default:
        return QX_PIXEL_UNDEFINED;
    }
}

QxDataFormat::QxPixelType getFourSampleType(TIFF* tiff, const TiffLayout& layout) {
    // Inks are tested before the planes, so CMYK stays CMYK even in separate planes, which the
    // read plan then gathers. A file without the ink set tag counts as CMYK, libtiff's default.
    if (layout.photometric == PHOTOMETRIC_SEPARATED)
        return getFieldOr<uint16_t>(tiff, TIFFTAG_INKSET) == INKSET_CMYK ? QX_PIXEL_CMYK : QX_PIXEL_UNDEFINED;
    if (layout.hasSeparatePlanes)
        return QX_PIXEL_MONO;
    return layout.photometric == PHOTOMETRIC_RGB ? QX_PIXEL_RGBA : QX_PIXEL_UNDEFINED;
}

// What a pixel type adds to the buffer type: its layout flags, and the number of samples that
// multiplies the bits.
struct PixelShape {
    uint32_t layoutBits;
    uint32_t numSamples;
};

PixelShape getPixelShape(QxDataFormat::QxPixelType pixelType) {
    switch (pixelType) {
    case QX_PIXEL_BINARY:
    case QX_PIXEL_MONO:
    case QX_PIXEL_YCBCR:
        return {QX_BUFFER_MONO, 1};
    case QX_PIXEL_MONO_ALPHA:
        return {QX_BUFFER_MONO | QX_BUFFER_WITH_ALPHA, 2};
    case QX_PIXEL_CMYK:
        return {QX_BUFFER_MONO, 4};
    case QX_PIXEL_RGB:
    case QX_PIXEL_CIELAB:
    case QX_PIXEL_LUV:
        return {QX_BUFFER_RGB, 3};
    case QX_PIXEL_RGBA:
        return {QX_BUFFER_RGB | QX_BUFFER_WITH_ALPHA, 4};
    case QX_PIXEL_BGR:
        return {QX_BUFFER_BGR, 3};
    case QX_PIXEL_BGRA:
        return {QX_BUFFER_BGR | QX_BUFFER_WITH_ALPHA, 4};
    default:
        return {0, 1};
    }
}

int refuseBlock(TIFF* tiff, const char* reason) {
    // The reason may hold percent signs, so it is passed as an argument and not as the format.
    TIFFWarningExt(TIFFClientdata(tiff), TIFFFileName(tiff), "%s", reason);
    return 0;
}

bool isMultipleOf(uint32_t value, uint32_t step) {
    // A step of 0, as from a damaged tag, is refused before it can reach the division.
    return step != 0 && value % step == 0;
}

/// `TIFFRGBAImageGet` of libtiff 4.5 loses its place in an edge tile that is subsampled or has a sample
/// beside its palette indices, and leaves out the last bytes of some subsampled strips.
bool needsWholeBlock(const TIFFRGBAImage& image) {
    const bool hasIndexAndMore = image.photometric == PHOTOMETRIC_PALETTE && image.samplesperpixel > 1;
    return image.isContig && (image.photometric == PHOTOMETRIC_YCBCR || hasIndexAndMore);
}

/// Takes its place for those: works out the colours of all the block's columns, then keeps `width`.
int readWholeBlock(TIFFRGBAImage& image, uint32_t* raster, uint32_t width, uint32_t height) {
    TIFF* tiff = image.tif;
    const TiffLayout layout(tiff);
    // A tile is stored whole even where it sticks out of the image, but the last strip may have
    // fewer rows, so its size is worked out for `height` rows. libtiff answers 0 if it cannot work
    // out a size.
    const tmsize_t size = layout.isTiled ? TIFFTileSize(tiff) : TIFFVStripSize(tiff, height);
    const uint32_t block = layout.isTiled ? TIFFComputeTile(tiff, image.col_offset, image.row_offset, 0, 0)
                                          : TIFFComputeStrip(tiff, image.row_offset, 0);
    if (size == 0 || isPlainBlockShort(tiff, layout, block, size))
        return refuseBlock(tiff, "The strip or tile is too short for its pixels.");

    const TiffBuffer samples = allocateZeroed(size);
    const auto decode = layout.isTiled ? TIFFReadEncodedTile : TIFFReadEncodedStrip;
    // A block that decodes only in part counts as a failure.
    if (decode(tiff, block, samples.get(), size) != size)
        return 0;
    // This writes full rows of `blockWidth` pixels, so the raster needs room for them even if
    // fewer columns are kept.
    image.put.contig(&image, raster, 0, 0, layout.blockWidth, height, 0, 0, samples.get());
    // Closes the gaps between the rows. With 10 of 16 columns kept, row 1 moves from pixel 16 to
    // 10 and row 2 from 32 to 20. Source and target can overlap, hence `memmove`, and going
    // upwards keeps rows from being overwritten before they have moved.
    for (size_t y = 1; y < height && width != layout.blockWidth; ++y)
        std::memmove(raster + y * width, raster + y * layout.blockWidth, width * sizeof *raster);
    return 1;
}

int readRgbaBlock(TIFF* tiff, uint32_t col, uint32_t row, uint32_t blockWidth, uint32_t blockHeight, uint32_t* raster) {
    constexpr int kStopOnError = 1; // Otherwise an unreadable block is a success of arbitrary colours.
    char message[1024] = {};
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, kStopOnError, message))
        return refuseBlock(tiff, message);
    // From here on the image owns memory of libtiff's, which has to be released on every way out.
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> owner(&image, TIFFRGBAImageEnd);

    // Any other request would make libtiff turn this block, and not the image.
    image.req_orientation = image.orientation;
    image.col_offset = static_cast<int>(col);
    image.row_offset = static_cast<int>(row);
    // Blocks at the edge are cut to the image: at column 64 of an image 100 wide, a 64-wide tile
    // gives 36 columns. The raster's rows are then 36 pixels apart, not 64.
    const uint32_t width = std::min(blockWidth, image.width - col);
    const uint32_t height = std::min(blockHeight, image.height - row);
    return needsWholeBlock(image) ? readWholeBlock(image, raster, width, height)
                                  : TIFFRGBAImageGet(&image, raster, width, height);
}

} // namespace

QxDataFormat::QxEncodingType getDataTypeForCurDir(TIFF* tiff) {
    if (!tiff)
        return QX_ENCODING_NONE;
    const unsigned bits = getFieldOr<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE);
    // The sample format is not part of `TiffLayout`, so the tags are read directly, which works on
    // any libtiff handle.
    switch (getFieldOr<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT)) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_VOID:
        return narrowestFor(bits, {QX_ENCODING_UINT8, QX_ENCODING_UINT16, QX_ENCODING_UINT32, QX_ENCODING_UINT64});
    case SAMPLEFORMAT_INT:
        return narrowestFor(bits, {QX_ENCODING_INT8, QX_ENCODING_INT16, QX_ENCODING_INT32, QX_ENCODING_INT64});
    case SAMPLEFORMAT_IEEEFP:
        // Half floats are put under `QX_ENCODING_FLOAT32` as well; the read plan tells them apart
        // by their depth and refuses them.
        return narrowestFor(bits, {QX_ENCODING_FLOAT32, QX_ENCODING_FLOAT64});
    case SAMPLEFORMAT_COMPLEXINT:
        return bits <= 64 ? QX_ENCODING_COMPLEX_INT32 : QX_ENCODING_NONE;
    case SAMPLEFORMAT_COMPLEXIEEEFP: // The bits count both parts: 64 are two 32-bit floats.
        // Rounding up keeps an odd number of bits from getting a type that is too narrow.
        return narrowestFor((bits + 1) / 2, {QX_ENCODING_COMPLEX_FLOAT32, QX_ENCODING_COMPLEX_FLOAT64});
    default:
        return QX_ENCODING_NONE;
    }
}

QxDataFormat::QxPixelType getColorTypeForCurDir(TIFF* tiff) {
    if (!tiff)
        return QX_PIXEL_UNDEFINED;
    // Uses the layout that the companion keeps, so repeated calls do not read the tags again while
    // the directory stays current.
    const TiffLayout& layout = TiffInput::of(tiff).getLayout();
    switch (layout.samplesPerPixel) {
    case 0:
    case 1:
        return layout.bitsPerSample == 1 ? QX_PIXEL_BINARY : QX_PIXEL_MONO;
    // Two samples count as grey with alpha, whatever the file says about the second one.
    case 2:
        return QX_PIXEL_MONO_ALPHA;
    case 3:
        return getThreeSampleType(layout);
    case 4:
        return getFourSampleType(tiff, layout);
    default:
        return QX_PIXEL_UNDEFINED;
    }
}

bool isColourType(QxDataFormat::QxPixelType pixelType) {
    return pixelType == QX_PIXEL_RGB || pixelType == QX_PIXEL_RGBA || pixelType == QX_PIXEL_BGR ||
           pixelType == QX_PIXEL_BGRA;
}

bool updateBufferFromTiffType(QxBufferInfo& info, int encoding, QxDataFormat::QxPixelType pixelType,
                              unsigned int bits) {
    if (pixelType == QX_PIXEL_UNDEFINED)
        return false;
    const auto encodingType = static_cast<QxDataFormat::QxEncodingType>(encoding);
    auto sampleBits = static_cast<uint32_t>(8 * getScalarBytes(encodingType));
    // 0 bits stand for the full width of the encoding. Otherwise the smaller number counts, so 12
    // bits in a 16-bit encoding stay 12.
    if (bits != 0)
        sampleBits = std::min(sampleBits, bits);

    // A count that the set cannot hold becomes all ones, which every conversion refuses.
    const PixelShape shape = getPixelShape(pixelType);
    // The count covers the whole pixel: RGB with 12-bit samples has 36 bits. It is entered twice,
    // in the lowest bits and again 8 bits higher.
    const uint32_t pixelBits =
        pixelType == QX_PIXEL_BINARY ? 1 : std::min<uint32_t>(sampleBits * shape.numSamples, QX_BUFFER_USED_BITS);
    info.m_bufferType = pixelBits | pixelBits << 8 | shape.layoutBits | getSampleKindBits(encodingType);
    return true;
}

int QxReadRGBAStrip(TIFF* tiff, unsigned int row, unsigned int* raster) {
    if (TIFFIsTiled(tiff))
        return refuseBlock(tiff, "Can't use TIFFReadRGBAStrip() with tiled file.");
    // The tag is used as it is, not cut to the image's height. If it is missing, libtiff's default
    // is so large that only row 0 is a multiple, and `readRgbaBlock` does the cutting.
    const auto rowsPerStrip = getFieldOr<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP);
    if (!isMultipleOf(row, rowsPerStrip))
        return refuseBlock(tiff, "Row passed to TIFFReadRGBAStrip() must be first in a strip.");
    return readRgbaBlock(tiff, 0, row, getFieldOr<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH), rowsPerStrip, raster);
}

int QxReadRGBATile(TIFF* tiff, unsigned int col, unsigned int row, unsigned int* raster) {
    if (!TIFFIsTiled(tiff))
        return refuseBlock(tiff, "Can't use TIFFReadRGBATile() with stripped file.");
    // Built from the tags and not taken from a companion, so this too works on a plain libtiff
    // handle.
    const TiffLayout layout(tiff);
    if (!isMultipleOf(col, layout.blockWidth) || !isMultipleOf(row, layout.blockHeight))
        return refuseBlock(tiff, "Row/col passed to TIFFReadRGBATile() must be topleft corner of a tile.");
    // The raster should hold a full tile even at the image's edge, because `readWholeBlock` fills
    // all columns before it closes the rows up.
    return readRgbaBlock(tiff, col, row, layout.blockWidth, layout.blockHeight, raster);
}

} // namespace Qorvane
