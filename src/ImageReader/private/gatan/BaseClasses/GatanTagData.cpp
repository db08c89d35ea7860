/*
 * Reads or skips the value of one data tag as its definition tells, a list of words that begins
 * with the type code. The definition is checked for length before any word past the first is used,
 * and then the type selects the reader. Values land in an optional slot, while an array's element
 * type and length are kept beside it even when its data is skipped. The getters clear their
 * outputs, make sure that there is a slot and pass the question on to it.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanTagData.h"

#include "ImageReader/private/gatan/BaseClasses/GatanDataArray.h"
#include "ImageReader/private/gatan/BaseClasses/GatanDataStruct.h"
#include "ImageReader/private/gatan/GatanIo.h"
#include "ImageReader/private/gatan/GatanLog.h"

#include <algorithm>
#include <climits>

namespace Qorvane {
namespace {

constexpr uint64_t kStringUnitBytes = 2;

/// Whether the type is known and the definition has the words that every value of it needs.
bool checkTypeAndLength(GatanDefinition definition) {
    // The definition must not be empty, which readElement has checked. The lengths required here
    // are what lets the later code index the second and third words without a test.
    const uint64_t type = definition.front();
    if (type == QX_GATAN_STRUCTURE || type == QX_GATAN_ARRAY) {
        if (definition.size() >= 3)
            return true;
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid lenght :  " << definition.size() << "< 3");
    } else if (type == QX_GATAN_STRING) {
        if (definition.size() == 2)
            return true;
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid lenght :  " << definition.size() << "!= 2");
    } else {
        if (isSimpleType(type))
            return true;
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid encoded type :  " << type);
    }
    return false;
}

} // namespace

bool GatanTagData::readElement(GatanStream&, bool, bool) {
    return false;
}

bool GatanTagData::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (!file.is_open())
        return false;
    // A skipped array has a slot, but nothing in it. Any other empty slot is a value that failed to read.
    if (m_oneData && (m_encodedType != QX_GATAN_ARRAY || m_oneData->getEncodedType() != 0))
        return m_oneData->PrintInFile(file, prefix, withValues);
    printLine(file, prefix, "No value");
    return true;
}

bool GatanTagData::FreeClass() {
    m_oneData.reset();
    m_encodedType = 0;
    m_subEncodedTypes.clear();
    return true;
}

bool GatanTagData::readElement(GatanStream& stream, bool bigEndian, bool readData, GatanDefinition definition) {
    // Clearing comes first, so a refused definition leaves no former value behind. The definition
    // must therefore not be a view of this object's own getSubEncodedTypes, which is emptied here.
    FreeClass();
    if (!stream.isOpen() || definition.empty()) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid parameter - lengthDef:  " << definition.size()
                                                                             << "\tEncodedPtr:  " << definition.data());
        return false;
    }
    if (!checkTypeAndLength(definition))
        return false;

    m_encodedType = definition.front();
    // An array gets its slot even when it is skipped, so the getters can tell an empty array from
    // a value that has no slot.
    if (readData || m_encodedType == QX_GATAN_ARRAY)
        m_oneData.emplace();
    switch (m_encodedType) {
    case QX_GATAN_STRUCTURE:
        return readData ? m_oneData->readStructure(stream, bigEndian, definition)
                        : GatanDataStruct::skipElement(stream, definition);
    case QX_GATAN_STRING:
        return readData ? readString(stream, bigEndian, definition[1]) : stream.skip(definition[1], kStringUnitBytes);
    case QX_GATAN_ARRAY:
        if (!describeArray(definition))
            return false;
        // An array of length 0 has no bytes to read or skip. It succeeds with its description kept
        // and its slot empty.
        return isEmptyArray() || (readData ? readArray(stream, bigEndian) : skipArray(stream));
    default:
        return readData ? m_oneData->readElement(stream, bigEndian, m_encodedType)
                        : GatanOneData::skipElement(stream, m_encodedType);
    }
}

bool GatanTagData::readString(GatanStream& stream, bool bigEndian, uint64_t nbUnits) {
    std::wstring characters;
    // The reader takes its count as an int, hence the first limit. The bytes must be in the stream
    // before memory is taken, so a damaged length cannot ask for more than the file could fill.
    // For 3 units, 6 bytes must be left and the buffer gets 4 characters, the last of them a zero.
    if (nbUnits > INT_MAX || !stream.holds(nbUnits, kStringUnitBytes) ||
        !resizeGuarded("readElement", characters, nbUnits + 1))
        return false;
    const auto readCharacters = bigEndian ? ReadOneWCharBigEndian : ReadOneWCharLittleEndian;
    if (nbUnits > 0 && !readCharacters(stream, characters.data(), static_cast<int>(nbUnits)))
        return false;
    return m_oneData->setWChar(std::move(characters));
}

bool GatanTagData::describeArray(GatanDefinition definition) {
    // The words are the array type, the element's definition and the length. A simple element
    // takes one word, so the length is word 2. For a structure in a definition of 8 words, 8 - 2 =
    // 6 words describe the element and the length is word 7.
    const size_t nbSubTypes = definition[1] == QX_GATAN_STRUCTURE ? definition.size() - 2 : 1;
    if (!resizeGuarded("readElement", m_subEncodedTypes, nbSubTypes))
        return false;
    std::copy_n(&definition[1], nbSubTypes, m_subEncodedTypes.begin());
    m_nbElements = definition[1 + nbSubTypes];
    return true;
}

bool GatanTagData::readArray(GatanStream& stream, bool bigEndian) {
    // The array is built aside and moved into the slot once it is complete, so a failed read
    // leaves the slot empty.
    auto array = makeGuarded<GatanDataArray>("readElement");
    return array && array->read(stream, bigEndian, m_subEncodedTypes, m_nbElements) &&
           m_oneData->setTabData(std::move(array));
}

bool GatanTagData::skipArray(GatanStream& stream) const {
    // An element that is neither a structure nor a simple type, such as a nested array, makes the
    // skip fail.
    const uint64_t elementType = getSubEncodedType(0);
    if (elementType == QX_GATAN_STRUCTURE)
        return GatanDataStruct::skipNbElements(stream, m_subEncodedTypes, m_nbElements);
    return GatanOneData::skipNbElements(stream, elementType, m_nbElements);
}

bool GatanTagData::getValue(int64_t& value, uint64_t index) const {
    value = 0;
    return checkSlot() && m_oneData->getValue(value, index);
}

bool GatanTagData::getValue(double& value, uint64_t index) const {
    value = 0;
    return checkSlot() && m_oneData->getValue(value, index);
}

bool GatanTagData::getValue(std::string& text, uint64_t index) const {
    text.clear();
    // An empty array counts as an empty text and succeeds, whereas the number getters pass the
    // question to the slot.
    return checkSlot() && (isEmptyArray() || m_oneData->getValue(text, index));
}

bool GatanTagData::getValue(double& first, double& second, uint64_t index) const {
    first = 0;
    second = 0;
    return checkSlot() && m_oneData->getValue(first, second, index);
}

uint64_t GatanTagData::getSubEncodedType(uint64_t index) const {
    return index < m_subEncodedTypes.size() ? m_subEncodedTypes[index] : 0;
}

bool GatanTagData::isEmptyArray() const {
    return m_encodedType == QX_GATAN_ARRAY && m_nbElements == 0;
}

bool GatanTagData::checkSlot() const {
    if (!m_oneData)
        LOG4CPLUS_ERROR(getGatanLogger(), "Pointer to the data is null.");
    return m_oneData.has_value();
}

} // namespace Qorvane
