#pragma once

#include <Qorvane/QxBufferInfo.h>
#include <Qorvane/QxDataFormat.h>
#include <Qorvane/QxDimension.h>

#include <cstdint>
#include <span>
#include <string>

// The tables of the DM formats. An "encoded type" says how one value is stored in a tag; a
// "DataType" says what the pixels of an image mean.

namespace Qorvane {

enum GatanEncodedType : uint64_t {
    QX_GATAN_SHORT = 2,
    QX_GATAN_LONG = 3,
    QX_GATAN_USHORT = 4,
    QX_GATAN_ULONG = 5,
    QX_GATAN_FLOAT = 6,
    QX_GATAN_DOUBLE = 7,
    QX_GATAN_BOOL = 8,
    QX_GATAN_CHAR = 9,
    QX_GATAN_OCTET = 10,
    QX_GATAN_INT64 = 11,
    QX_GATAN_UINT64 = 12,
    QX_GATAN_STRUCTURE = 15,
    QX_GATAN_STRING = 18,
    QX_GATAN_ARRAY = 20,
};

/// The words that describe a value, unchecked as the file gives them. The first is the encoded type:
///
///     simple value   type
///     structure      15, name length, field count, then name length and type of each field
///     string         18, count of 16-bit units
///     array          20, the words of one element, element count
using GatanDefinition = std::span<const uint64_t>;

constexpr bool isSimpleType(uint64_t encodedType) {
    return encodedType >= QX_GATAN_SHORT && encodedType <= QX_GATAN_UINT64;
}

/// Calls `visitor` with a zero of the C++ type that holds a simple type. Other types call nothing.
template <class Visitor>
void visitSimpleType(uint64_t encodedType, Visitor&& visitor) {
    switch (encodedType) {
    case QX_GATAN_SHORT:
        return visitor(int16_t{});
    case QX_GATAN_LONG:
        return visitor(int32_t{});
    case QX_GATAN_USHORT:
        return visitor(uint16_t{});
    case QX_GATAN_ULONG:
        return visitor(uint32_t{});
    case QX_GATAN_FLOAT:
        return visitor(float{});
    case QX_GATAN_DOUBLE:
        return visitor(double{});
    case QX_GATAN_BOOL:
        return visitor(bool{});
    case QX_GATAN_CHAR:
        return visitor(int8_t{});
    case QX_GATAN_OCTET:
        return visitor(uint8_t{});
    case QX_GATAN_INT64:
        return visitor(int64_t{});
    case QX_GATAN_UINT64:
        return visitor(uint64_t{});
    default:
        return;
    }
}

std::string GetEncodedTypeNameGatan(uint64_t encodedType);

/// The bytes of one value of a simple type; 0 for every other type.
uint32_t getSizeDataFromEncodedType(uint64_t encodedType);

/// The encoding with the same bytes as a simple type. Bool has none: any byte but 0 stands for 1.
QxDataFormat::QxEncodingType getEncodingFromEncodedType(uint64_t encodedType);

/// The integer type of the same width and the given sign. Other types are answered unchanged.
uint64_t getEncodedTypeWithSign(uint64_t encodedType, bool isSigned);

/// The stored format of a DataType; `QX_ENCODING_NONE` and `QX_PIXEL_UNDEFINED` when it is unknown.
QxDataFormat::QxEncodingType getDataTypeFromGatanDataType(int64_t dataType);
QxDataFormat::QxPixelType getColorTypeFromGatanDataType(int64_t dataType);

/// The units that a calibration's text names, in any case; `QX_UNIT_NONE` when it is unknown.
QxDimension::QxDimensionUnits getUnitTypeForCurDir(const std::string& units);

/// Sets the type set of `info` for pixels that the image stores as `stored` and the buffer holds as
/// `held`. A pixel too wide for a type set gets 255 bits, which the converter refuses. False, with
/// nothing written, for `QX_PIXEL_RESERVED_26`.
[[nodiscard]] bool updateBufferFromGatanType(QxBufferInfo& info, QxDataFormat::QxEncodingType stored,
                                             QxDataFormat::QxEncodingType held, QxDataFormat::QxPixelType pixelType);

} // namespace Qorvane
