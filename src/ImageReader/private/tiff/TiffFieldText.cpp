/*
 * Turns the value of one TIFF field into text. getFieldValueStr drops the tags it does not show,
 * then asks hasCustomValue whether libtiff keeps the value in its custom list, since that decides
 * which output arguments TIFFGetField expects. FieldRenderer makes the matching call, and join and
 * elementText turn what it yields into text, an empty string standing for failure throughout. The
 * arrays fetched belong to libtiff; none is kept or freed here.
 */
#include "ImageReader/private/tiff/TiffFieldText.h"

#include "QxByteOrder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// TIFFGetField is variadic and each field has a calling convention of its own: most of this file is
// about choosing the right one.

namespace Qorvane {
namespace {

// Six digits hide the noise of a float widened to double: 0.1f gives "0.1", and 1234567 gives
// "1.23457e+06". At that precision 32 characters hold any double; to_chars adds no terminator,
// hence the end pointer.
std::string floatText(double value) {
    constexpr int kSignificantDigits = 6;
    char text[32];
    const auto written = std::to_chars(text, std::end(text), value, std::chars_format::general, kSignificantDigits);
    return {text, written.ptr};
}

// to_string promotes the 8-bit types to int, so a byte 65 gives "65" and not "A". Any size but
// these four gives an empty string, at which join drops the whole value.
template <class Int8, class Int16, class Int32, class Int64>
std::string integerText(const void* element, size_t size) {
    switch (size) {
    case 1:
        return std::to_string(loadUnaligned<Int8>(element));
    case 2:
        return std::to_string(loadUnaligned<Int16>(element));
    case 4:
        return std::to_string(loadUnaligned<Int32>(element));
    case 8:
        return std::to_string(loadUnaligned<Int64>(element));
    default:
        return {};
    }
}

/// `size` is the bytes in which libtiff keeps the element, which need not be those of the file.
std::string elementText(TIFFDataType type, const void* element, size_t size) {
    switch (type) {
    // Shown as a character: 0x41 gives "A". A zero byte gives a string of length one, which join
    // does not take for a failure.
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
        return size == 1 ? std::string(1, loadUnaligned<char>(element)) : std::string();
    case TIFF_BYTE:
    case TIFF_SHORT:
    case TIFF_LONG:
    case TIFF_IFD:
    case TIFF_LONG8:
    case TIFF_IFD8:
        // The field type settles the signedness and `size` the width: the bytes FF FF give 65535
        // here and -1 in the signed case below.
        return integerText<uint8_t, uint16_t, uint32_t, uint64_t>(element, size);
    case TIFF_SSHORT:
    case TIFF_SLONG:
    case TIFF_SLONG8:
        return integerText<int8_t, int16_t, int32_t, int64_t>(element, size);
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT:
    case TIFF_DOUBLE:
        if (size == sizeof(float))
            return floatText(loadUnaligned<float>(element));
        return size == sizeof(double) ? floatText(loadUnaligned<double>(element)) : std::string();
    default:
        return {};
    }
}

/// Fetches and renders the value of one field.
class FieldRenderer {
public:
    FieldRenderer(TIFF* tiff, const TIFFField* field, size_t maxLength)
        : m_tiff(tiff), m_field(field), m_tag(TIFFFieldTag(field)), m_type(TIFFFieldDataType(field)),
          m_maxLength(maxLength) {}

    // The order of the tests matters. Where a count is passed, TIFFGetField writes through two
    // pointers whatever the type, so that comes first; a text may have a variable count too and
    // would be taken for an array if tested later.
    std::string renderCustom() const {
        const auto size = static_cast<size_t>(TIFFFieldSetGetSize(m_field));
        if (TIFFFieldPassCount(m_field))
            return renderCounted(size, UINT32_MAX);
        if (m_type == TIFF_ASCII)
            return renderText();
        // libtiff hands DotRange out as two 16-bit values, not as an array.
        if (m_tag == TIFFTAG_DOTRANGE && std::strcmp(TIFFFieldName(m_field), "DotRange") == 0)
            return renderPair();
        const int readCount = TIFFFieldReadCount(m_field);
        // Negative write counts mark a variable number, so -1 becomes 1 and only the first element
        // is shown; 4 stays 4.
        const int storedCount = std::max(TIFFFieldWriteCount(m_field), 1);
        if (readCount < 0 || storedCount > 1)
            return renderArray(size, storedCount);
        return readCount == 0 ? std::string() : renderSingle(size);
    }

    /// For the fields that libtiff and its codecs keep in members of their own.
    std::string renderBuiltIn() const {
        switch (m_tag) {
        // TIFFGetField may store up to three pointers for these, which no helper here provides
        // for.
        case TIFFTAG_COLORMAP:
        case TIFFTAG_TRANSFERFUNCTION:
            return {};
        case TIFFTAG_PAGENUMBER:
        case TIFFTAG_HALFTONEHINTS:
        case TIFFTAG_YCBCRSUBSAMPLING:
            return renderPair();
        case TIFFTAG_REFERENCEBLACKWHITE:
            return renderArray(sizeof(float), 6);
        case TIFFTAG_STRIPOFFSETS:
        case TIFFTAG_TILEOFFSETS:
            return renderPerBlock(m_tag == TIFFTAG_TILEOFFSETS, TIFFGetStrileOffset);
        case TIFFTAG_STRIPBYTECOUNTS:
        case TIFFTAG_TILEBYTECOUNTS:
            return renderPerBlock(m_tag == TIFFTAG_TILEBYTECOUNTS, TIFFGetStrileByteCount);
        default:
            break;
        }
        // Tested before the passed count, the reverse of renderCustom: libtiff returns a built-in
        // text through one pointer even if its definition passes a count, as that of InkNames
        // does.
        if (m_type == TIFF_ASCII)
            return renderText();
        // Built-in rationals are handed out as float, though TIFFDataWidth gives 8 for them; with
        // 8, elementText would load a double from a half-filled slot.
        const size_t size = m_type == TIFF_RATIONAL ? sizeof(float) : TIFFDataWidth(m_type);
        return TIFFFieldPassCount(m_field) ? renderCounted(size, 1) : renderSingle(size);
    }

private:
    template <class ElementAt>
    std::string join(uint32_t count, ElementAt elementAt) const {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) {
            const std::string element = elementAt(i);
            if (element.empty())
                return {};
            text += i == 0 ? element : '|' + element;
            // Elements are not cut: with a limit of 5, the values 100, 200 and 300 give "100|200".
            // Stopping here also spares the rest of a long array.
            if (text.size() >= m_maxLength)
                break;
        }
        return text;
    }

    std::string joinElements(const void* elements, size_t size, uint32_t count) const {
        const auto* bytes = static_cast<const unsigned char*>(elements);
        return join(count, [&](uint32_t i) { return elementText(m_type, bytes + i * size, size); });
    }

    std::string renderSingle(size_t size) const {
        // Eight bytes hold the widest single value. libtiff writes at the start of the slot and
        // elementText loads `size` bytes from there, so byte order does not matter.
        uint64_t slot = 0;
        return TIFFGetField(m_tiff, m_tag, &slot) ? elementText(m_type, &slot, size) : std::string();
    }

    std::string renderPair() const {
        uint16_t pair[2] = {};
        if (!TIFFGetField(m_tiff, m_tag, &pair[0], &pair[1]))
            return {};
        return join(2, [&](uint32_t i) { return std::to_string(pair[i]); });
    }

    std::string renderText() const {
        const char* text = nullptr;
        return TIFFGetField(m_tiff, m_tag, &text) && text ? text : "";
    }

    std::string renderArray(size_t size, uint32_t count) const {
        const void* elements = nullptr;
        return TIFFGetField(m_tiff, m_tag, &elements) && elements ? joinElements(elements, size, count) : "";
    }

    template <class Count>
    uint32_t fetchCounted(const void*& elements) const {
        // `Count` must have exactly the width that libtiff writes: a narrower one would be
        // overrun, a wider one only partly written.
        Count count = 0;
        return TIFFGetField(m_tiff, m_tag, &count, &elements) ? count : 0;
    }

    std::string renderCounted(size_t size, uint32_t mostElements) const {
        const void* elements = nullptr;
        const uint32_t count = TIFFFieldReadCount(m_field) == TIFF_VARIABLE2 ? fetchCounted<uint32_t>(elements)
                                                                             : fetchCounted<uint16_t>(elements);
        if (count == 0 || !elements)
            return {};
        if (m_type != TIFF_ASCII)
            return joinElements(elements, size, std::min(count, mostElements));
        // The count may include a terminator or the text may lack one, so the text ends at
        // whichever comes first.
        const auto* text = static_cast<const char*>(elements);
        return {text, strnlen(text, count)};
    }

    /// libtiff answers the strip and the tile variant of these fields alike; a file has only one.
    std::string renderPerBlock(bool isTileVariant, uint64_t (*getValue)(TIFF*, uint32_t)) const {
        const void* values = nullptr;
        if (isTileVariant != (TIFFIsTiled(m_tiff) != 0) || !TIFFGetField(m_tiff, m_tag, &values) || !values)
            return {};
        const uint32_t count = isTileVariant ? TIFFNumberOfTiles(m_tiff) : TIFFNumberOfStrips(m_tiff);
        return join(count, [&](uint32_t i) { return std::to_string(getValue(m_tiff, i)); });
    }

    TIFF* m_tiff;
    const TIFFField* m_field;
    uint32_t m_tag;
    TIFFDataType m_type;
    size_t m_maxLength;
};

} // namespace

std::string getFieldValueStr(TIFF* tiff, const TIFFField* field, unsigned long maxLength) {
    const uint32_t tag = TIFFFieldTag(field);
    const bool isCodecSetting = tag > UINT16_MAX;
    if (tag == TIFFTAG_OSUBFILETYPE || tag == TIFFTAG_SUBIFD || isCodecSetting ||
        TIFFFieldDataType(field) == TIFF_NOTYPE)
        return {};

    const FieldRenderer renderer(tiff, field, maxLength);
    if (hasCustomValue(tiff, tag))
        return renderer.renderCustom();
    // An anonymous field is one that libtiff made up for an unknown tag. It has no member to read,
    // so outside the custom list there is no value.
    return TIFFFieldIsAnonymous(field) ? std::string() : renderer.renderBuiltIn();
}

bool hasCustomValue(TIFF* tiff, uint32_t tag) {
    const int count = TIFFGetTagListCount(tiff);
    for (int i = 0; i < count; ++i) {
        if (TIFFGetTagListEntry(tiff, i) == tag)
            return true;
    }
    return false;
}

} // namespace Qorvane
