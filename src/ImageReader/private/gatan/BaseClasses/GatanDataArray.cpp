/*
 * Keeps the elements of an array as raw file bytes and decodes one whenever a caller asks for it.
 * `read` comes first: it records the definition, size, byte order and file offset by which the
 * other methods interpret the bytes. `getElement` runs a small stream over one element's slice,
 * while the text paths load 16-bit units directly through `getUShort`. A failed `read` leaves a
 * count of zero, so the loops over elements then do nothing.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanDataArray.h"

#include "ImageReader/private/gatan/BaseClasses/GatanDataStruct.h"
#include "ImageReader/private/gatan/GatanIo.h"
#include "ImageReader/private/gatan/GatanLog.h"

#include <algorithm>

namespace Qorvane {
namespace {

constexpr uint64_t kLongestDumpedText = 39;
constexpr uint64_t kMostDumpedElements = 10;

// Leaves out the control codes below 32 and from 127 to 159, so one tab or terminating zero makes
// `getPrintableText` refuse the whole array.
constexpr bool isPrintableLatin1(uint16_t unit) {
    return (unit >= 32 && unit <= 126) || (unit >= 160 && unit <= 255);
}

} // namespace

bool GatanDataArray::read(GatanStream& stream, bool bigEndian, GatanDefinition element, uint64_t count) {
    m_nbElements = 0;
    // Stored before the size is worked out, because `holds` looks at this copy. `element` needs at
    // least one word.
    m_elementDefinition.assign(element.begin(), element.end());
    m_elementSize = holds(QX_GATAN_STRUCTURE) ? GatanDataStruct::getStoredSize(element)
                                              : getSizeDataFromEncodedType(element.front());
    m_offset = stream.getPosition();
    m_bigEndian = bigEndian;
    // Tested before the allocation, so that a count the stream cannot supply reserves no memory.
    // Size 0 marks an element that cannot be read.
    if (m_elementSize == 0 || !stream.holds(count, m_elementSize))
        return false;
    if (!resizeGuarded("readElement", m_bytes, count * m_elementSize) || !stream.read(m_bytes.data(), m_bytes.size()))
        return false;
    m_nbElements = count;
    return true;
}

GatanOneData GatanDataArray::getElement(uint64_t index) const {
    // With 8-byte elements, index 3 starts at byte 24 and its stream is given the file offset
    // `m_offset` + 24.
    const uint64_t start = index * m_elementSize;
    GatanStream stream({&m_bytes[start], m_elementSize}, m_offset + start);
    GatanOneData element;
    const bool isRead = holds(QX_GATAN_STRUCTURE) ? element.readStructure(stream, m_bigEndian, m_elementDefinition)
                                                  : element.readElement(stream, m_bigEndian, m_elementDefinition[0]);
    if (!isRead)
        element.freeData();
    return element;
}

bool GatanDataArray::getPrintableText(std::string& text) const {
    if (!holds(QX_GATAN_USHORT))
        return false;
    std::string characters;
    for (uint64_t i = 0; i < m_nbElements; ++i) {
        const uint16_t unit = getUShort(i);
        if (!isPrintableLatin1(unit))
            return false;
        characters += static_cast<char>(unit);
    }
    text = std::move(characters);
    return true;
}

bool GatanDataArray::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    std::string text;
    // A UShort array of 39 units is dumped as text, one of 40 as its count and first ten values.
    if (holds(QX_GATAN_USHORT) && m_nbElements <= kLongestDumpedText) {
        for (uint64_t i = 0; i < m_nbElements; ++i)
            text += static_cast<char>(getUShort(i));
        printLine(file, prefix, '"', text.c_str(), '"');
        return true;
    }

    printLine(file, prefix, "NbValues\t", m_nbElements);
    for (uint64_t i = 0; i < std::min(m_nbElements, kMostDumpedElements); ++i) {
        const GatanOneData element = getElement(i);
        if (holds(QX_GATAN_STRUCTURE)) {
            printLine(file, prefix, "Value ", i + 1);
            if (!element.PrintInFile(file, prefix + '\t', withValues))
                return false;
        } else {
            element.getValue(text, 0);
            printLine(file, prefix, "Value ", i + 1, '\t', text);
        }
    }
    return true;
}

bool GatanDataArray::holds(GatanEncodedType elementType) const {
    return !m_elementDefinition.empty() && m_elementDefinition.front() == elementType;
}

// Steps by two bytes whatever `m_elementSize` is, so callers first check that the elements are
// UShort.
uint16_t GatanDataArray::getUShort(uint64_t index) const {
    return loadUnaligned<uint16_t>(&m_bytes[index * sizeof(uint16_t)], toByteOrder(m_bigEndian));
}

} // namespace Qorvane
