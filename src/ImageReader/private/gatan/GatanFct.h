#pragma once

#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxString.h>

// The functions through which the reader module reaches a DM file. The layer owns the open files:
// the files and groups that it hands out are borrowed until `QpGatanClose`. Different files may be
// used on different threads, each by one thread at a time.

namespace Qorvane {

class GatanImage;
class GatanTagGroup;

/// The layer's own result codes.
enum GatanResult : int {
    QX_GATAN_SUCCESS = 0,
    QX_GATAN_REFUSED = 1,       ///< A null or refused argument, a missing entry, or unreadable pixels.
    QX_GATAN_NO_IMAGE_DATA = 4, ///< The selected sub-image has no group "ImageData".
    QX_GATAN_FILE_ERROR = 5,    ///< The file is already open, or cannot be opened, parsed or closed.
    QX_GATAN_BAD_LAYOUT = 6,    ///< The pixel type cannot be described to the converter.
};

/// The places in the `info` array of `QpGatanGetInfoSubImages`.
enum GatanInfoIndex : int {
    QX_GATAN_INFO_SIZES = 0,      ///< Width, height and depth.
    QX_GATAN_INFO_UNITS = 3,      ///< A `QxDimensionUnits` for each of X, Y and Z.
    QX_GATAN_INFO_ENCODING = 6,   ///< A `QxEncodingType`.
    QX_GATAN_INFO_PIXEL_TYPE = 7, ///< A `QxPixelType`.
    QX_GATAN_INFO_LENGTH = 8,
};

inline constexpr int kGatanNumAxes = 3;

/// Writes 3, 4, or 0 for any other file, unless `version` is null. Always succeeds.
GatanResult QpIsDmImage(const QxString& path, int* version);

/// Opens the file, or writes null. A path can be open only once at a time in the process.
[[nodiscard]] GatanResult QpGatanOpen(const QxString& path, GatanImage** file);

/// Closes and destroys the open file that has this file's path, if there is one.
GatanResult QpGatanClose(GatanImage* file);

/// Reads header and tree, without the pixels. The file stays open when that fails.
[[nodiscard]] GatanResult QpGatanReadTree(GatanImage* file);

[[nodiscard]] GatanResult QpGatanGetNumSubImages(GatanImage* file, int* count);

/// Selects the sub-image that the next functions work on. One whose sizes are not all from 1 to
/// `INT_MAX` is refused.
[[nodiscard]] GatanResult QpGatanSelectSubImage(GatanImage* file, int index);

/// Fills `info` as `GatanInfoIndex` says, and `scales` with the units per pixel along X, Y and Z.
/// An axis without calibration has no units and the scale 1.
[[nodiscard]] GatanResult QpGatanGetInfoSubImages(GatanImage* file, int* info, double* scales);

/// The width along X, and 0 along Y and Z.
[[nodiscard]] GatanResult QpGatanGetPreferredSize(GatanImage* file, int* x, int* y, int* z);

/// Reads a box, with inclusive bounds, into `buffer`: slice after slice, row after row, unpadded.
/// A complex image is delivered only as complex floating point, and no other image is. After a
/// failure part of the buffer may be written.
[[nodiscard]] GatanResult QpGatanReadArea(GatanImage* file, int x0, int x1, int y0, int y1, int z0, int z1,
                                          QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType pixelType,
                                          void* buffer);

/// The number of entries of the root group.
[[nodiscard]] GatanResult QpGatanGetNbFields(GatanImage* file, int* count);

/// Describes an entry of `group`, or of the root group when that is null. A data tag writes `name`
/// and `value`, a group `name` and the two child outputs, so clear them all beforehand. Texts are
/// cut to fit with their terminator. An entry labelled "Data" has neither value nor children.
[[nodiscard]] GatanResult QpGatanGetField(GatanImage* file, GatanTagGroup* group, int index, char* name, int nameLength,
                                          char* value, int valueLength, int* nbChildren, GatanTagGroup** children);

/// The first entry with that label in `group`, or in the root group, which must itself be a group.
[[nodiscard]] GatanResult QpGatanGetFieldByName(GatanImage* file, GatanTagGroup* group, const char* name,
                                                GatanTagGroup** found);

/// DM images have no colour map: the size is 0, and the request for the colours is refused.
[[nodiscard]] GatanResult QpGatanGetColormapSize(GatanImage* file, int* size);
[[nodiscard]] GatanResult QpGatanGetColormap(GatanImage* file, int* red, int* green, int* blue);

} // namespace Qorvane
