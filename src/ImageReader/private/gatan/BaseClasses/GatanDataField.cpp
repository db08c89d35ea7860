/*
 * Reads, skips and prints one field of a structure, stored as the bytes of a name followed by a
 * value. Neither the name's length nor the value's type is read from the stream; the caller passes
 * both. The type that `readElement` keeps then decides whether the getters and the dump give an
 * answer.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanDataField.h"

#include "ImageReader/private/gatan/GatanLog.h"

namespace Qorvane {

bool GatanDataField::readElement(GatanStream&, bool, bool) {
    return false;
}

bool GatanDataField::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (!file.is_open() || !hasText())
        return false;
    // A name made of "ab", a zero and "cd" is dumped as "ab". Without a zero, `find` gives `npos`
    // and the whole name is kept.
    const std::string untilZero = m_name.substr(0, m_name.find('\0'));
    const std::string name = m_name.empty() ? "----" : '"' + untilZero + '"';
    std::string text;
    if (withValues)
        getValue(text);
    printLine(file, prefix, "Field\t", name, '\t', GetEncodedTypeNameGatan(m_encodedType), '\t', text);
    return true;
}

bool GatanDataField::FreeClass() {
    m_name.clear();
    m_encodedType = 0;
    return true;
}

bool GatanDataField::readElement(GatanStream& stream, bool bigEndian, bool, uint64_t nameLength, uint64_t encodedType) {
    FreeClass();
    // Tested before the name is resized, so a length beyond the stream's end costs no memory.
    if (!stream.holds(nameLength))
        return false;
    m_encodedType = encodedType;
    return resizeGuarded("readElement", m_name, nameLength) && stream.read(m_name.data(), nameLength) &&
           m_value.readElement(stream, bigEndian, encodedType);
}

// Must pass over the same bytes as `readElement` consumes, or the next field would start at the
// wrong place.
bool GatanDataField::skipElement(GatanStream& stream, uint64_t nameLength, uint64_t encodedType) {
    return stream.skip(nameLength) && GatanOneData::skipElement(stream, encodedType);
}

bool GatanDataField::getValue(std::string& text) const {
    return hasText() && m_value.getValue(text, 0);
}

bool GatanDataField::getValue(int64_t& value) const {
    return isSimpleType(m_encodedType) && m_value.getValue(value, 0);
}

bool GatanDataField::getValue(double& value) const {
    return isSimpleType(m_encodedType) && m_value.getValue(value, 0);
}

// A string has text but no number, which is why the numeric getters test `isSimpleType` alone.
bool GatanDataField::hasText() const {
    return isSimpleType(m_encodedType) || m_encodedType == QX_GATAN_STRING;
}

} // namespace Qorvane
