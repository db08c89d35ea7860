// The function layer's listing of a directory's fields.

#include "ImageReader/private/tiff/TiffFct.h"
#include "ImageReader/private/tiff/TiffFieldText.h"
#include "ImageReader/private/tiff/TiffInput.h"
#include "ImageReader/private/tiff/TiffLog.h"

#include <string_view>

namespace Qorvane {
namespace {

// `copy` returns the number of characters it wrote, which is where the terminator goes: "abcdef"
// in 4 bytes becomes "abc". `size` must be at least 1, or `size - 1` wraps around.
void copyCut(std::string_view text, char* buffer, size_t size) {
    buffer[text.copy(buffer, size - 1)] = '\0';
}

// The dots replace the last three characters that fit, and the terminator stays: "abcdefgh" in 6
// bytes is first cut to "abcde" and then becomes "ab...". With 3 bytes or fewer the text is merely
// cut.
void copyWithEllipsis(std::string_view text, char* buffer, size_t size) {
    constexpr std::string_view kEllipsis = "...";
    copyCut(text, buffer, size);
    if (text.size() >= size && size > kEllipsis.size())
        kEllipsis.copy(buffer + size - 1 - kEllipsis.size(), kEllipsis.size());
}

/// libtiff does not tell a field's bit, nor whether it may change: those columns say whether the
/// directory holds it as a custom value, and "?".
void describeField(TIFF* tiff, int index, const TIFFField* field, char* buffer, size_t size) {
    const uint32_t tag = TIFFFieldTag(field);
    // The line ends in a newline, which is lost when the buffer is too short; the terminator is
    // still written.
    std::snprintf(buffer, size, "field[%2d] %5lu, %2d, %2d, %d, %2d, %5s, %5s, %s\n", index,
                  static_cast<unsigned long>(tag), TIFFFieldReadCount(field), TIFFFieldWriteCount(field),
                  TIFFFieldDataType(field), hasCustomValue(tiff, tag) ? FIELD_CUSTOM : 0, "?",
                  TIFFFieldPassCount(field) ? "TRUE" : "FALSE", TIFFFieldName(field));
}

} // namespace

QxError QpTiffGetNbFields(TIFF* tiff, int* count) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff || !count)
        return QX_ERROR_INVALID_ARGUMENT;
    *count = static_cast<int>(TiffInput::of(tiff).getFields().size());
    return QX_ERROR_NONE;
}

QxError QpTiffGetField(TIFF* tiff, int index, char* name, int nameSize, char* value, int valueSize, char* description,
                       int descriptionSize) {
    QX_TRACE_SCOPE_WITH(trace, getTiffLogger(), __func__, "Num:  " << index);
    // Sizes must be positive because the helpers take them as `size_t`, where a negative one would
    // become huge.
    if (!tiff || !name || !value || !description || nameSize <= 0 || valueSize <= 0 || descriptionSize <= 0)
        return QX_ERROR_INVALID_ARGUMENT;
    const auto& fields = TiffInput::of(tiff).getFields();
    // The sign is tested before the cast. An index holds only for the directory whose fields were
    // counted.
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return QX_ERROR_INVALID_ARGUMENT;

    const TIFFField* field = fields[index];
    const std::string text = getFieldValueStr(tiff, field, valueSize);
    copyCut(TIFFFieldName(field), name, nameSize);
    // The value ends at its first null character, so that the dots depend on the visible length
    // alone. Without one, `find` returns `npos` and the whole text is taken.
    copyWithEllipsis(std::string_view(text).substr(0, text.find('\0')), value, valueSize);
    describeField(tiff, index, field, description, descriptionSize);
    return QX_ERROR_NONE;
}

QxError QpTiffSelectExifDir(TIFF* tiff) {
    QX_TRACE_SCOPE(trace, getTiffLogger(), __func__);
    if (!tiff)
        return QX_ERROR_INVALID_ARGUMENT;
    // libtiff writes a 64-bit offset through this pointer, so the type must not be narrower. It
    // stays 0 when the directory lacks the tag.
    uint64_t offset = 0;
    TIFFGetField(tiff, TIFFTAG_EXIFIFD, &offset);
    if (offset == 0)
        return QX_ERROR_NOT_IMPLEMENTED;
    TiffInput::of(tiff).selectExifDirectory(offset);
    return QX_ERROR_NONE;
}

} // namespace Qorvane
