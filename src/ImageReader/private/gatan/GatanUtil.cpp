/*
 * Translates the type numbers and unit texts of DM files into the library's encodings, pixel types
 * and units. These lookups search constant tables, with a separate row that answers for keys a
 * table lacks, so they give a result for any input. Apart from them, updateBufferFromGatanType
 * packs the stored and the held format of a pixel into the one word that describes a buffer.
 * Nothing here keeps state, so the functions can be called in any order.
 */
#include "ImageReader/private/gatan/GatanUtil.h"

#include "QxBuffer/QxTypeSet.h"
#include "QxEncoding.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace Qorvane {
namespace {

using enum QxDataFormat::QxEncodingType;
using enum QxDataFormat::QxPixelType;
using enum QxDimension::QxDimensionUnits;

struct EncodedTypeRow {
    uint64_t key;
    const char* name;
    QxDataFormat::QxEncodingType encoding;
};

constexpr EncodedTypeRow kUnknownEncodedType = {0, "Unkwon", QX_ENCODING_NONE};
// Bool, structure, string and array are known by name but have no encoding, so the encoding alone
// does not tell them from an unknown type.
constexpr EncodedTypeRow kEncodedTypes[] = {
    {QX_GATAN_SHORT, "Short", QX_ENCODING_INT16},    {QX_GATAN_LONG, "Long", QX_ENCODING_INT32},
    {QX_GATAN_USHORT, "UShort", QX_ENCODING_UINT16}, {QX_GATAN_ULONG, "ULong", QX_ENCODING_UINT32},
    {QX_GATAN_FLOAT, "Float", QX_ENCODING_FLOAT32},  {QX_GATAN_DOUBLE, "Double", QX_ENCODING_FLOAT64},
    {QX_GATAN_BOOL, "Bool", QX_ENCODING_NONE},       {QX_GATAN_CHAR, "Char", QX_ENCODING_INT8},
    {QX_GATAN_OCTET, "octet", QX_ENCODING_UINT8},    {QX_GATAN_INT64, "Int64", QX_ENCODING_INT64},
    {QX_GATAN_UINT64, "UInt64", QX_ENCODING_UINT64}, {QX_GATAN_STRUCTURE, "Structure", QX_ENCODING_NONE},
    {QX_GATAN_STRING, "String", QX_ENCODING_NONE},   {QX_GATAN_ARRAY, "Array", QX_ENCODING_NONE},
};

struct DataTypeRow {
    int64_t key;
    QxDataFormat::QxEncodingType encoding;
    QxDataFormat::QxPixelType pixelType;
};

constexpr DataTypeRow kUnknownDataType = {0, QX_ENCODING_NONE, QX_PIXEL_UNDEFINED};
// Different numbers may share a format, such as 3 and 5 or 8 and 23, so the table cannot be read
// backwards. Numbers in the gaps, such as 4, get the unknown row.
constexpr DataTypeRow kDataTypes[] = {
    {1, QX_ENCODING_INT16, QX_PIXEL_MONO},
    {2, QX_ENCODING_FLOAT32, QX_PIXEL_MONO},
    {3, QX_ENCODING_COMPLEX_FLOAT32, QX_PIXEL_MONO},
    {5, QX_ENCODING_COMPLEX_FLOAT32, QX_PIXEL_MONO},
    {6, QX_ENCODING_UINT8, QX_PIXEL_MONO},
    {7, QX_ENCODING_INT32, QX_PIXEL_MONO},
    {8, QX_ENCODING_UINT8, QX_PIXEL_RGB},
    {9, QX_ENCODING_INT8, QX_PIXEL_MONO},
    {10, QX_ENCODING_UINT16, QX_PIXEL_MONO},
    {11, QX_ENCODING_UINT32, QX_PIXEL_MONO},
    {12, QX_ENCODING_FLOAT64, QX_PIXEL_MONO},
    {13, QX_ENCODING_COMPLEX_FLOAT64, QX_PIXEL_MONO},
    {14, QX_ENCODING_UINT8, QX_PIXEL_BINARY},
    {23, QX_ENCODING_UINT8, QX_PIXEL_RGB},
};

struct UnitRow {
    std::string_view key;
    QxDimension::QxDimensionUnits units;
};

constexpr UnitRow kUnknownUnit = {"", QX_UNIT_NONE};
// Keys have to be in lower case, because the text is lowered before the search and then compared
// as a whole.
constexpr UnitRow kUnits[] = {
    {"inch", QX_UNIT_INCH},
    {"nm", QX_UNIT_NANOMETER},
    {"nanometer", QX_UNIT_NANOMETER},
    {"\xB5m", QX_UNIT_MICROMETER}, // The micro sign of Latin-1.
    {"um", QX_UNIT_MICROMETER},
    {"micrometer", QX_UNIT_MICROMETER},
    {"mm", QX_UNIT_MILLIMETER},
    {"millimeter", QX_UNIT_MILLIMETER},
    {"cm", QX_UNIT_CENTIMETER},
    {"centimeter", QX_UNIT_CENTIMETER},
    {"m", QX_UNIT_METER},
    {"meter", QX_UNIT_METER},
    {"hm", QX_UNIT_HECTOMETER},
    {"hectometer", QX_UNIT_HECTOMETER},
    {"km", QX_UNIT_KILOMETER},
    {"kilometer", QX_UNIT_KILOMETER},
    {"ms", QX_UNIT_MILLISECOND},
    {"s", QX_UNIT_SECOND},
    {"minute", QX_UNIT_MINUTE},
    {"h", QX_UNIT_HOUR},
};

// The type of `key` is taken from the row and not deduced from the argument, which lets a
// std::string be looked up among string_view keys. The first match wins, and the row is returned
// by value.
template <class Row, size_t Size>
Row findRow(const Row (&table)[Size], decltype(Row::key) key, const Row& otherwise) {
    const Row* row = std::find_if(table, table + Size, [&](const Row& candidate) { return candidate.key == key; });
    return row == table + Size ? otherwise : *row;
}

uint32_t getPixelBits(QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType pixelType) {
    const unsigned long components = pixelType == QX_PIXEL_RGBA ? 4 : pixelType == QX_PIXEL_RGB ? 3 : 1;
    // A 64-bit float in RGB needs 8 * 8 * 3 = 192 bits. In RGBA it would need 256, which does not
    // fit the eight bits of a count and is cut to the limit.
    return std::min<uint32_t>(getScalarBytes(encoding) * 8 * components, QX_BUFFER_USED_BITS);
}

uint32_t getLayoutBits(QxDataFormat::QxPixelType pixelType) {
    const bool isGreyOrRgb = pixelType >= QX_PIXEL_BINARY && pixelType <= QX_PIXEL_RGBA;
    return isGreyOrRgb ? QxBufferInfo::fromPixelType({pixelType, QX_ENCODING_NONE}) : 0;
}

} // namespace

std::string GetEncodedTypeNameGatan(uint64_t encodedType) {
    return findRow(kEncodedTypes, encodedType, kUnknownEncodedType).name;
}

uint32_t getSizeDataFromEncodedType(uint64_t encodedType) {
    uint32_t size = 0;
    visitSimpleType(encodedType, [&](auto value) { size = sizeof value; });
    return size;
}

QxDataFormat::QxEncodingType getEncodingFromEncodedType(uint64_t encodedType) {
    return findRow(kEncodedTypes, encodedType, kUnknownEncodedType).encoding;
}

uint64_t getEncodedTypeWithSign(uint64_t encodedType, bool isSigned) {
    switch (encodedType) {
    case QX_GATAN_CHAR:
    case QX_GATAN_OCTET:
        return isSigned ? QX_GATAN_CHAR : QX_GATAN_OCTET;
    case QX_GATAN_SHORT:
    case QX_GATAN_USHORT:
        return isSigned ? QX_GATAN_SHORT : QX_GATAN_USHORT;
    case QX_GATAN_LONG:
    case QX_GATAN_ULONG:
        return isSigned ? QX_GATAN_LONG : QX_GATAN_ULONG;
    case QX_GATAN_INT64:
    case QX_GATAN_UINT64:
        return isSigned ? QX_GATAN_INT64 : QX_GATAN_UINT64;
    default:
        return encodedType;
    }
}

QxDataFormat::QxEncodingType getDataTypeFromGatanDataType(int64_t dataType) {
    return findRow(kDataTypes, dataType, kUnknownDataType).encoding;
}

QxDataFormat::QxPixelType getColorTypeFromGatanDataType(int64_t dataType) {
    return findRow(kDataTypes, dataType, kUnknownDataType).pixelType;
}

QxDimension::QxDimensionUnits getUnitTypeForCurDir(const std::string& units) {
    std::string lowered = units;
    // Without the cast to unsigned char, a byte such as 0xB5 could reach tolower as a negative
    // number, for which its behaviour is undefined.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return findRow(kUnits, lowered, kUnknownUnit).units;
}

bool updateBufferFromGatanType(QxBufferInfo& info, QxDataFormat::QxEncodingType stored,
                               QxDataFormat::QxEncodingType held, QxDataFormat::QxPixelType pixelType) {
    if (pixelType == QX_PIXEL_RESERVED_26)
        return false;
    const uint32_t realBits = getPixelBits(stored, pixelType);
    const uint32_t usedBits = getPixelBits(held, pixelType);
    // The used bits fill the low byte and the real bits the one above. Grey UINT16 held as FLOAT32
    // gives 16 << 8 | 32 = 0x1020, next to the kind and layout bits. The kind follows the held
    // encoding, since that is what the buffer contains.
    info.m_bufferType = getSampleKindBits(held) | getLayoutBits(pixelType) | realBits << 8 | usedBits;
    return true;
}

} // namespace Qorvane
