#pragma once

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxError.h>
#include <Qorvane/QxString.h>

#include <tiffio.h>

#include <cstdint>
#include <cstdio>

// The function layer between the TIFF reader's classes and libtiff.
//
// Every handle here comes from QpTiffOpen. A handle has one current directory, which a caller
// selects before describing or reading it, so only one thread at a time may use it. A null handle
// or output argument answers QX_ERROR_INVALID_ARGUMENT.

namespace Qorvane {

/// The description of a directory.
struct TiffInfoTab {
    uint32_t width;
    uint32_t height;
    uint32_t channels;       ///< 1 when `colorType` stands for all samples of a pixel, else their number.
    uint32_t resolutionUnit; ///< As stored: 1 none, 2 inch, 3 centimetre.
    QxDataFormat::QxEncodingType dataType;
    QxDataFormat::QxPixelType colorType;
    double xResolution; ///< Pixels per unit; 0 when the file has none.
    double yResolution;
};

/// Tests the next four bytes of the stream, which is not null: `QX_ERROR_NOT_SUPPORTED` when they
/// are no TIFF header, `QX_ERROR_INVALID_FILE` when there are fewer.
[[nodiscard]] QxError QpTiffIsValid(FILE* file);

/// The same for a file, or `QX_ERROR_IO` when it cannot be opened. The extension "stk" is not
/// supported: such files keep their planes outside the directories.
[[nodiscard]] QxError QpTiffIsValid(const QxString& path);

/// Opens a handle on the stream's descriptor, which stands at the header. Without a stream `*tiff`
/// keeps its value. `QX_ERROR_IO` when `*tiff` is null afterwards.
[[nodiscard]] QxError QpTiffOpen(FILE* file, TIFF** tiff);

/// Frees the handle and leaves the stream open.
QxError QpTiffClose(TIFF* tiff);

/// `QX_ERROR_INVALID_ARGUMENT` when there is no such directory or libtiff cannot read it.
[[nodiscard]] QxError QpTiffSelectSubImage(TIFF* tiff, int index);

/// `QX_ERROR_INVALID_FILE` when the directories form a loop.
[[nodiscard]] QxError QpTiffGetNumSubImages(TIFF* tiff, int* count);

/// The number of colours of a palette image, else 0.
[[nodiscard]] QxError QpTiffGetColormapSize(TIFF* tiff, int* size);

/// Fills three arrays of that size. `QX_ERROR_INVALID_ARGUMENT` unless it is a palette image.
[[nodiscard]] QxError QpTiffGetColormap(TIFF* tiff, int* red, int* green, int* blue);

/// The size of a tile or strip, no higher than the image.
[[nodiscard]] QxError QpTiffGetPreferredSize(TIFF* tiff, int* width, int* height);

[[nodiscard]] QxError QpTiffGetInfoSubImages(TIFF* tiff, TiffInfoTab& info);

/// Reads the columns `x0` to `x1` of the rows `y0` to `y1` into `buffer`: one plane of pixels for
/// each of the channels `c0` to `c1`, or for `c0` alone if `deliversOnePlane`. Only the strips or
/// tiles that the box touches are decoded. A failure keeps what was delivered before it.
/// - `QX_ERROR_INVALID_ARGUMENT`: the box leaves the image, or a block is too large to be true.
/// - `QX_ERROR_UNSUPPORTED_LAYOUT`, `QX_ERROR_BIT_DEPTH`, `QX_ERROR_CONVERSION`: the stored samples
///   cannot be delivered in this format.
/// - `QX_ERROR_IO`, `QX_ERROR_PARTIAL_READ`: the first block, or a later one, is unreadable.
/// Whole rows of uncompressed strips whose samples are those asked for are read straight into
/// `buffer`: a file cut while such a strip is read can leave some of its rows there, and answers
/// `QX_ERROR_PARTIAL_READ`. Uncompressed tiles are read aside first, so a cut leaves the rows being
/// read untouched.
[[nodiscard]] QxError QpTiffReadArea(TIFF* tiff, int x0, int x1, int y0, int y1, int c0, int c1,
                                     QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType pixelType,
                                     void* buffer);

/// Whether a read yields a single plane, however many channels it covers.
bool deliversOnePlane(QxDataFormat::QxPixelType storedType, QxDataFormat::QxPixelType readType);

/// The number of field definitions that apply to the current directory, with a value or without.
[[nodiscard]] QxError QpTiffGetNbFields(TIFF* tiff, int* count);

/// The name, value and description line of the definition at `index`. The sizes include the
/// terminator. A text that does not fit is cut; a value then ends in "...", if there is room for that.
[[nodiscard]] QxError QpTiffGetField(TIFF* tiff, int index, char* name, int nameSize, char* value, int valueSize,
                                     char* description, int descriptionSize);

/// Makes the current directory's EXIF directory current; `QX_ERROR_NOT_IMPLEMENTED` when it has none.
QxError QpTiffSelectExifDir(TIFF* tiff);

} // namespace Qorvane
