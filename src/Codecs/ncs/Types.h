#pragma once

#include "QxTextEncodings.h"

#include <cstdint>
#include <string>

// The values and records of the layer that stands in for the ERDAS SDK: what the ERDAS module needs
// of it, on OpenJPEG. It reads JPEG 2000 only; ECW's compression is proprietary.

enum NCSError : uint32_t {
    NCS_SUCCESS = 0,
    NCS_OUT_OF_MEMORY = 5,
    NCS_INVALID_PARAMETER = 6,
    NCS_FILE_NOT_FOUND = 86,
    NCS_FILE_INVALID = 87,
    NCS_FILE_NO_PERMISSION = 89,
    NCS_FILE_OPEN_ERROR = 90,
};

enum NCSReadStatus { NCS_READ_OK = 0, NCS_READ_FAILED = 1 };

enum NCSCellType : int {
    NCS_CELL_UINT8 = 0,
    NCS_CELL_UINT16 = 1,
    NCS_CELL_UINT32 = 2,
    NCS_CELL_UINT64 = 3,
    NCS_CELL_INT8 = 4,
    NCS_CELL_INT16 = 5,
    NCS_CELL_INT32 = 6,
    NCS_CELL_INT64 = 7,
    NCS_CELL_FLOAT32 = 8,
    NCS_CELL_FLOAT64 = 9,
    NCS_CELL_UNSPECIFIED = 10,
};

enum NCSCellUnit : int { NCS_UNIT_NONE = 0, NCS_UNIT_METRES = 1, NCS_UNIT_DEGREES = 2, NCS_UNIT_FEET = 3 };

enum NCSColourSpace : int {
    NCS_COLOUR_NONE = 0,
    NCS_COLOUR_GREYSCALE = 1,
    NCS_COLOUR_YUV = 2,
    NCS_COLOUR_MULTIBAND = 3,
    NCS_COLOUR_SRGB = 4,
    NCS_COLOUR_YCBCR = 5,
};

/// Which kinds of georeferencing to read, as a set of bits.
enum NCSGeodataUsage : uint32_t { NCS_GEODATA_READER_DEFAULT = 140 };

struct NCSFileBandInfo {
    uint8_t bits = 0; ///< How many low bits of a cell the samples fill.
};

/// Descriptive texts; null for one that the file does not state.
struct NCSFileMetaData {
    const wchar_t* classification = nullptr;
    const wchar_t* acquisitionDate = nullptr;
    const wchar_t* acquisitionSensorName = nullptr;
    const wchar_t* compressionSoftware = nullptr;
    const wchar_t* author = nullptr;
    const wchar_t* copyright = nullptr;
    const wchar_t* company = nullptr;
    const wchar_t* email = nullptr;
    const wchar_t* address = nullptr;
    const wchar_t* telephone = nullptr;
};

/// Describes the pixels as the line reads deliver them, which may not be how the file codes them.
struct NCSFileInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bandCount = 0;
    NCSCellUnit cellUnit = NCS_UNIT_NONE;
    NCSCellType cellType = NCS_CELL_UINT8;
    NCSColourSpace colourSpace = NCS_COLOUR_NONE;
    const NCSFileBandInfo* bands = nullptr;    ///< One for each band.
    const NCSFileMetaData* metaData = nullptr; ///< Null when the file states none of the texts.
};

namespace NCS {

class CError {
public:
    CError(uint32_t number = NCS_SUCCESS) : m_number(number) {}

    uint32_t GetErrorNumber() const { return m_number; }

private:
    uint32_t m_number;
};

/// A path. No locale has a say in it: wide text goes to the system as UTF-8, narrow text as its bytes.
class CString {
public:
    explicit CString(std::wstring_view text) : m_bytes(Qorvane::encodeUtf8(text)) {}
    explicit CString(std::string_view bytes) : m_bytes(bytes) {}

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace NCS
