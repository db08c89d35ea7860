/*
 * Opens, checks and closes TIFF handles, and describes the directory that is current in them. The
 * functions test their arguments, ask the `TiffInput` that belongs to the handle, and turn its
 * answer into a `QxError`. What the colour map, size and info functions report depends on the
 * directory that `QpTiffSelectSubImage` chose last. A caller asks for the size of the colour map
 * before fetching it, since the arrays are its own.
 */
#include "ImageReader/private/tiff/TiffFct.h"

#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLayout.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxFile.h"
#include "QxFileHelper.h"

#include <algorithm>

namespace Qorvane {
namespace {

/// The first word of classic TIFF and BigTIFF files of both byte orders, as hosts of both see it.
constexpr uint32_t kHeaderWords[] = {0x002A4949, 0x002B4949, 0x2A004D4D, 0x2B004D4D,
                                     0x49492A00, 0x49492B00, 0x4D4D002A, 0x4D4D002B};

// An index of n bits can name 2^n colours, so 8 bits give 256. Beyond 30 bits the number would not
// fit into an `int`, and the image counts as having no colour map.
int countColours(const TiffLayout& layout) {
    constexpr unsigned kMostIndexBits = 30;
    const bool hasColormap = layout.photometric == PHOTOMETRIC_PALETTE && layout.bitsPerSample <= kMostIndexBits;
    return hasColormap ? 1 << layout.bitsPerSample : 0;
}

// A palette image may lack its table; the caller's array is then filled with zeros rather than
// left unset. Values keep the 16-bit range in which they are stored.
void copyColourTable(const uint16_t* table, int size, int* values) {
    if (table)
        std::copy_n(table, size, values);
    else
        std::fill_n(values, size, 0);
}

// Three interleaved samples count as one channel even when the colour type is undefined, while
// five of undefined type count as 5. Separate planes are counted one by one, so planar RGB gives
// 3.
uint32_t countChannels(const TiffLayout& layout, QxDataFormat::QxPixelType colorType) {
    if (layout.samplesPerPixel == 0)
        return 1;
    const bool isOnePixel = layout.samplesPerPixel == 3 || colorType != QxDataFormat::QX_PIXEL_UNDEFINED;
    return isOnePixel && !layout.hasSeparatePlanes ? 1 : layout.samplesPerPixel;
}

} // namespace

QxError QpTiffIsValid(FILE* file) {
    uint32_t word = 0;
    // This moves the stream on by four bytes, so it has to be set back to the header before
    // `QpTiffOpen` gets it.
    if (std::fread(&word, 1, sizeof word, file) != sizeof word)
        return QX_ERROR_INVALID_FILE;
    // The word is compared as the host loads it: the bytes 49 49 2A 00 become 0x002A4949 on a
    // little-endian host and 0x49492A00 on a big-endian one. Both are in the table, so no swap is
    // needed.
    return std::ranges::count(kHeaderWords, word) != 0 ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QpTiffIsValid(const QxString& path) {
    if (QxFileHelper::getExtension(path).lower() == "stk")
        return QX_ERROR_NOT_SUPPORTED;
    if (QxFileHelper::getFileSize(path) < sizeof(uint32_t))
        return QX_ERROR_INVALID_FILE;
    const QxFileHandle file(QxFileHelper::open(path, "r"));
    return file ? QpTiffIsValid(file.get()) : QX_ERROR_IO;
}

QxError QpTiffOpen(FILE* file, TIFF** tiff) {
    QX_TRACE_SCOPE_WITH(trace, getTiffLogger(), __func__, "FilePtr:  " << file);
    if (!tiff)
        return QX_ERROR_INVALID_ARGUMENT;
    if (file)
        *tiff = TiffInput::open(file);
    // Without a stream this tests the value that the caller left in `*tiff`, which must therefore
    // be initialised.
    return *tiff ? QX_ERROR_NONE : QX_ERROR_IO;
}

QxError QpTiffClose(TIFF* tiff) {
    QX_TRACE_SCOPE_WITH(trace, getTiffLogger(), __func__, "Path:  " << (tiff ? TIFFFileName(tiff) : "null"));
    if (!tiff)
        return QX_ERROR_INVALID_ARGUMENT;
    TIFFFlush(tiff);
    TiffInput::close(tiff);
    return QX_ERROR_NONE;
}

QxError QpTiffSelectSubImage(TIFF* tiff, int index) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    // The order matters: `of` is reached only with a handle, and `selectDirectory` only with an
    // index that is not negative.
    const bool isSelected = tiff && index >= 0 && TiffInput::of(tiff).selectDirectory(index);
    return isSelected ? QX_ERROR_NONE : QX_ERROR_INVALID_ARGUMENT;
}

QxError QpTiffGetNumSubImages(TIFF* tiff, int* count) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff || !count)
        return QX_ERROR_INVALID_ARGUMENT;
    const auto numDirectories = TiffInput::of(tiff).getNumDirectories();
    if (!numDirectories)
        return QX_ERROR_INVALID_FILE;
    *count = static_cast<int>(*numDirectories);
    return QX_ERROR_NONE;
}

QxError QpTiffGetColormapSize(TIFF* tiff, int* size) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff || !size)
        return QX_ERROR_INVALID_ARGUMENT;
    *size = countColours(TiffInput::of(tiff).getLayout());
    return QX_ERROR_NONE;
}

QxError QpTiffGetColormap(TIFF* tiff, int* red, int* green, int* blue) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff || !red || !green || !blue)
        return QX_ERROR_INVALID_ARGUMENT;
    const TiffLayout& layout = TiffInput::of(tiff).getLayout();
    if (layout.photometric != PHOTOMETRIC_PALETTE)
        return QX_ERROR_INVALID_ARGUMENT;

    // libtiff hands out pointers to its own tables, which belong to the current directory and are
    // not to be freed. They stay null when the tag is missing.
    const uint16_t* tables[3] = {};
    TIFFGetField(tiff, TIFFTAG_COLORMAP, &tables[0], &tables[1], &tables[2]);
    // The same count as `QpTiffGetColormapSize` reports, so arrays of that size are filled
    // exactly.
    const int size = countColours(layout);
    copyColourTable(tables[0], size, red);
    copyColourTable(tables[1], size, green);
    copyColourTable(tables[2], size, blue);
    return QX_ERROR_NONE;
}

QxError QpTiffGetPreferredSize(TIFF* tiff, int* width, int* height) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff || !width || !height)
        return QX_ERROR_INVALID_ARGUMENT;
    // Limiting the height also matters for the cast: a block height of 4294967295 would turn into
    // -1, whereas an image of 600 rows now answers 600.
    const TiffLayout& layout = TiffInput::of(tiff).getLayout();
    *width = static_cast<int>(layout.blockWidth);
    *height = static_cast<int>(std::min(layout.blockHeight, layout.height));
    return QX_ERROR_NONE;
}

QxError QpTiffGetInfoSubImages(TIFF* tiff, TiffInfoTab& info) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff)
        return QX_ERROR_INVALID_ARGUMENT;
    const TiffLayout& layout = TiffInput::of(tiff).getLayout();
    info.width = layout.width;
    info.height = layout.height;
    info.dataType = getDataTypeForCurDir(tiff);
    info.colorType = getColorTypeForCurDir(tiff);
    // Needs the colour type, which must be set before this.
    info.channels = countChannels(layout, info.colorType);
    info.resolutionUnit = getFieldOr<uint16_t>(tiff, TIFFTAG_RESOLUTIONUNIT);
    info.xResolution = getFieldOr<float>(tiff, TIFFTAG_XRESOLUTION);
    info.yResolution = getFieldOr<float>(tiff, TIFFTAG_YRESOLUTION);
    return QX_ERROR_NONE;
}

} // namespace Qorvane
