#pragma once

#include <Qorvane/QxBufferInfo.h>
#include <Qorvane/QxDataFormat.h>

#include <tiffio.h>

// Between libtiff's description of a directory and the library's pixel model.

namespace Qorvane {

/// The narrowest encoding that holds the current directory's samples; `QX_ENCODING_NONE` when there
/// is none or the handle is null.
QxDataFormat::QxEncodingType getDataTypeForCurDir(TIFF* tiff);

/// The current directory's pixel type. Three or four separate planes, CMYK apart, are channels of
/// `QX_PIXEL_MONO`. `QX_PIXEL_UNDEFINED` when no type fits or the handle is null.
QxDataFormat::QxPixelType getColorTypeForCurDir(TIFF* tiff);

/// Whether the type is RGB or BGR, with or without alpha.
bool isColourType(QxDataFormat::QxPixelType pixelType);

/// Replaces the type set of `info`. `bits` narrows each component to a packed field; 0 leaves it
/// whole. False, with `info` untouched, for `QX_PIXEL_UNDEFINED`.
[[nodiscard]] bool updateBufferFromTiffType(QxBufferInfo& info, int encoding, QxDataFormat::QxPixelType pixelType,
                                            unsigned int bits);

/// Decodes the strip that begins at `row` into libtiff's 8-bit RGBA words, in stored order whatever
/// the Orientation. Answers 1, or 0 after logging why not.
[[nodiscard]] int QxReadRGBAStrip(TIFF* tiff, unsigned int row, unsigned int* raster);

/// The same for the tile whose top left corner is (`col`, `row`). The rows of a tile that crosses
/// the image's right edge end there, and follow each other without a gap; `raster` has room for
/// the tile's full width all the same.
[[nodiscard]] int QxReadRGBATile(TIFF* tiff, unsigned int col, unsigned int row, unsigned int* raster);

} // namespace Qorvane
