/*
 * Holds one decoded value in a variant, beside the type code that says how to treat it. Readers
 * and setters change the two together, and the getters choose their route by the code before they
 * look into the variant. Structures answer through their own class. An element of an array comes
 * out as a slot of its own, which is then asked again with index 0.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanOneData.h"

#include "ImageReader/private/gatan/BaseClasses/GatanDataArray.h"
#include "ImageReader/private/gatan/BaseClasses/GatanDataStruct.h"
#include "ImageReader/private/gatan/GatanIo.h"
#include "ImageReader/private/gatan/GatanLog.h"

namespace Qorvane {

// The special members are defaulted here, where the structure and array classes are complete,
// because destroying what the slot owns needs their definitions.
GatanOneData::GatanOneData() = default;
GatanOneData::GatanOneData(GatanOneData&& other) noexcept = default;
GatanOneData& GatanOneData::operator=(GatanOneData&& other) noexcept = default;
GatanOneData::~GatanOneData() = default;

bool GatanOneData::readElement(GatanStream& stream, bool bigEndian, uint64_t encodedType) {
    // Stays false when the type is not a simple one. The slot changes after a successful read
    // alone, so a failed one keeps the former value and its type.
    bool isRead = false;
    visitSimpleType(encodedType, [&](auto value) {
        isRead = readOneValue(stream, value, toByteOrder(bigEndian));
        if (isRead) {
            m_value.emplace<decltype(value)>(value);
            m_encodedType = encodedType;
        }
    });
    return isRead;
}

bool GatanOneData::skipElement(GatanStream& stream, uint64_t encodedType) {
    return skipNbElements(stream, encodedType, 1);
}

bool GatanOneData::skipNbElements(GatanStream& stream, uint64_t encodedType, uint64_t count) {
    // The type is tested first, so a size is asked for simple types alone. Count and size go to
    // the stream apart: 1000 values of 2 bytes are passed as 1000 and 2.
    return isSimpleType(encodedType) && stream.skip(count, getSizeDataFromEncodedType(encodedType));
}

bool GatanOneData::readStructure(GatanStream& stream, bool bigEndian, GatanDefinition definition) {
    // The structure enters the slot before it is read, which is why a partial one survives. If it
    // could not be allocated, the slot has the structure type with a null pointer, hence the test
    // below.
    setDataStruct(makeGuarded<GatanDataStruct>("readElement", stream.getPosition()));
    return getDataStruct() && getDataStruct()->readElement(stream, bigEndian, true, definition);
}

bool GatanOneData::setWChar(std::wstring characters) {
    // The length is counted up to the first zero: the four characters A, B, zero, C shrink to two.
    characters.resize(std::char_traits<wchar_t>::length(characters.c_str()));
    m_value = std::move(characters);
    m_encodedType = QX_GATAN_STRING;
    return true;
}

bool GatanOneData::setDataStruct(std::unique_ptr<GatanDataStruct> structure) {
    m_value = std::move(structure);
    m_encodedType = QX_GATAN_STRUCTURE;
    return true;
}

bool GatanOneData::setTabData(std::unique_ptr<GatanDataArray> elements) {
    m_value = std::move(elements);
    m_encodedType = QX_GATAN_ARRAY;
    return true;
}

bool GatanOneData::freeData() {
    m_value = std::monostate();
    m_encodedType = 0;
    return true;
}

GatanDataStruct* GatanOneData::getDataStruct() const {
    const auto* structure = std::get_if<std::unique_ptr<GatanDataStruct>>(&m_value);
    return structure ? structure->get() : nullptr;
}

const GatanDataArray* GatanOneData::getArray() const {
    const auto* array = std::get_if<std::unique_ptr<GatanDataArray>>(&m_value);
    return array ? array->get() : nullptr;
}

// The element is returned by value, so callers keep it in a local while they ask it. The type is
// tested before the pointer to tell a wrong type from a missing array in the log.
std::optional<GatanOneData> GatanOneData::getArrayElement(uint64_t index) const {
    const GatanDataArray* array = getArray();
    if (m_encodedType != QX_GATAN_ARRAY) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid encoded type.");
    } else if (!array) {
        LOG4CPLUS_WARN(getGatanLogger(), "Pointer to the array is null.");
    } else if (index >= array->getNbElements()) {
        LOG4CPLUS_ERROR(getGatanLogger(),
                        "Index of the data is invalid (" << index << "/" << array->getNbElements() << ").");
    } else {
        return array->getElement(index);
    }
    return std::nullopt;
}

template <class Number>
bool GatanOneData::getNumber(Number& value, uint64_t index) const {
    if (isSimpleType(m_encodedType))
        return getOneDataValue(m_value, value);
    if (m_encodedType == QX_GATAN_STRUCTURE)
        return getDataStruct() && getDataStruct()->getValue(value, index);
    if (const auto* characters = std::get_if<std::wstring>(&m_value)) {
        if (index >= characters->size())
            return false;
        // Text is stored in 16-bit units, and the cast keeps the number within 0 to 65535 whatever
        // the sign and width of wchar_t.
        value = static_cast<uint16_t>((*characters)[index]);
        return true;
    }
    const std::optional<GatanOneData> element = getArrayElement(index);
    return element && element->getValue(value, 0);
}

bool GatanOneData::getValue(int64_t& value, uint64_t index) const {
    return getNumber(value, index);
}

bool GatanOneData::getValue(double& value, uint64_t index) const {
    return getNumber(value, index);
}

// A structure is treated here like a simple value: the variant as a whole gives both halves and
// the index is ignored. A string ends in getArrayElement, which refuses it.
bool GatanOneData::getValue(double& first, double& second, uint64_t index) const {
    if (isSimpleType(m_encodedType) || m_encodedType == QX_GATAN_STRUCTURE)
        return getOneDataValue(m_value, first, second);
    const std::optional<GatanOneData> element = getArrayElement(index);
    return element && element->getValue(first, second, 0);
}

bool GatanOneData::getValue(std::string& text, uint64_t index) const {
    if (isSimpleType(m_encodedType) || m_encodedType == QX_GATAN_STRING)
        return getOneDataValue(m_value, text);
    if (m_encodedType == QX_GATAN_STRUCTURE)
        return getDataStruct() && getDataStruct()->getValue(text);
    const std::optional<GatanOneData> element = getArrayElement(index);
    if (!element)
        return false;
    // The element was fetched first, so an empty array has already failed and the array pointer is
    // not null. For the UShort values 72 and 105, index 0 gives "Hi" and index 1 the text of 105
    // alone.
    if (index == 0 && getArray()->getPrintableText(text))
        return true;
    return element->getValue(text, 0);
}

// An empty slot answers false. A simple value without withValues prints nothing and still answers
// true.
bool GatanOneData::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (m_encodedType == 0)
        return false;
    if (const GatanDataArray* array = getArray(); array && array->getNbElements() > 0)
        return array->PrintInFile(file, prefix, withValues);

    std::string text;
    if (const GatanDataStruct* structure = getDataStruct())
        structure->PrintInFile(file, prefix, withValues);
    else if (!getOneDataValue(m_value, text))
        printLine(file, prefix, "Empty");
    else if (withValues)
        printLine(file, prefix, "Value\t", text);
    return true;
}

} // namespace Qorvane
