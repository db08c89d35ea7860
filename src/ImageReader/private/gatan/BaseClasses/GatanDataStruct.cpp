/*
 * Turns a structure's definition, a list of 64-bit words, into fields, and reads, skips, measures
 * or prints them. Reading, skipping and measuring go through `getFieldDefinitions`, which
 * validates the words and returns an empty list when they are unusable; its callers treat that as
 * failure. `readElement` makes one `GatanDataField` per listed field, in file order, and the
 * getters and the dump work on those. `m_nbFields` is the declared count and `m_fields` what was
 * reached, so the two can differ after a failed read.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanDataStruct.h"

#include "ImageReader/private/gatan/GatanLog.h"
#include "QxCheckedMath.h"

#include <algorithm>

namespace Qorvane {
namespace {

// Word 0 is the type, word 2 the field count, and from word 3 on follow pairs of name length and
// type. Two unnamed fields of types a and b make the seven words {15, 0, 2, 0, a, 0, b}.
constexpr size_t kFieldCountWord = 2;
constexpr size_t kFirstFieldWord = 3;
constexpr size_t kWordsPerField = 2;

bool checkDefinition(GatanDefinition definition) {
    // Has to come first, since the later tests index words 0 and 2.
    if (definition.size() < kFirstFieldWord) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid length :  " << definition.size() << " <= 2.");
        return false;
    }
    if (definition[0] != QX_GATAN_STRUCTURE) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid encoded type (" << definition[0] << " != 15).");
        return false;
    }
    const uint64_t nbFields = definition[kFieldCountWord];
    if (nbFields == 0) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid number of element (" << nbFields << " == 0).");
        return false;
    }
    // Dividing the words present avoids the overflow that multiplying a huge declared count could
    // cause. Seven words give (7 - 3) / 2 = 2 fields, and surplus words are accepted. The result
    // also bounds the vector that `getFieldDefinitions` allocates.
    const size_t nbDefined = (definition.size() - kFirstFieldWord) / kWordsPerField;
    if (nbFields > nbDefined) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Invalid number of element (" << nbFields << " > " << nbDefined << ").");
        return false;
    }
    return true;
}

} // namespace

bool GatanDataStruct::readElement(GatanStream&, bool, bool) {
    return false;
}

bool GatanDataStruct::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (!file.is_open())
        return false;
    // Without values nothing is written, and that counts as success.
    if (!withValues)
        return true;
    if (!m_name.empty())
        printLine(file, prefix, "Name\t\"", m_name, '"');
    printLine(file, prefix, "Nb fields\t", m_nbFields);
    for (uint64_t i = 0; i < m_nbFields; ++i) {
        if (!getField(i) || !getField(i)->PrintInFile(file, prefix + '\t', true))
            return false;
    }
    return true;
}

bool GatanDataStruct::FreeClass() {
    m_nbFields = 0;
    m_fields.clear();
    return true;
}

bool GatanDataStruct::readElement(GatanStream& stream, bool bigEndian, bool readData, GatanDefinition definition) {
    FreeClass();
    if (!stream.isOpen())
        return false;
    const std::vector<FieldDefinition> fields = getFieldDefinitions(definition);
    m_nbFields = fields.size();
    for (const FieldDefinition& field : fields) {
        // The field is added before it is read, so one that fails stays behind as the last entry.
        // Its offset is taken while the stream still stands at its first byte.
        const auto& held = m_fields.emplace_back(std::make_unique<GatanDataField>(stream.getPosition()));
        if (!held->readElement(stream, bigEndian, readData, field.nameLength, field.encodedType))
            return false;
    }
    return !fields.empty();
}

bool GatanDataStruct::skipElement(GatanStream& stream, GatanDefinition definition) {
    if (!stream.isOpen())
        return false;
    const std::vector<FieldDefinition> fields = getFieldDefinitions(definition);
    // `all_of` is true for an empty list, hence the separate test for a rejected definition.
    return !fields.empty() && std::all_of(fields.begin(), fields.end(), [&](const FieldDefinition& field) {
        return GatanDataField::skipElement(stream, field.nameLength, field.encodedType);
    });
}

bool GatanDataStruct::skipNbElements(GatanStream& stream, GatanDefinition definition, uint64_t count) {
    if (!stream.isOpen())
        return false;
    // Two unnamed 4-byte fields give a size of 8, so 1000 structures are skipped as 8000 bytes
    // without visiting them.
    const uint64_t size = getStoredSize(definition);
    return size != 0 && stream.skip(count, size);
}

std::vector<GatanDataStruct::FieldDefinition> GatanDataStruct::getFieldDefinitions(GatanDefinition definition) {
    if (!checkDefinition(definition))
        return {};
    std::vector<FieldDefinition> fields(definition[kFieldCountWord]);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Field 1 comes from words 5 and 6.
        const size_t word = kFirstFieldWord + i * kWordsPerField;
        fields[i] = {definition[word], definition[word + 1]};
    }
    return fields;
}

uint64_t GatanDataStruct::getStoredSize(GatanDefinition definition) {
    uint64_t size = 0;
    for (const FieldDefinition& field : getFieldDefinitions(definition)) {
        // A sum that overflows, or a field that is not a simple value, makes the whole size 0,
        // which callers take as unreadable.
        const auto sum = checkedSum({size, field.nameLength, getSizeDataFromEncodedType(field.encodedType)});
        if (!sum || !isSimpleType(field.encodedType))
            return 0;
        size = *sum;
    }
    return size;
}

template <class Number>
bool GatanDataStruct::getNumber(Number& value, uint64_t index) const {
    if (const GatanDataField* field = getField(index))
        return field->getValue(value);
    value = 0;
    return false;
}

bool GatanDataStruct::getValue(int64_t& value, uint64_t index) const {
    return getNumber(value, index);
}

bool GatanDataStruct::getValue(double& value, uint64_t index) const {
    return getNumber(value, index);
}

// Field texts "1" and "2" give "1|2". After a failure `text` holds the fields joined before the
// one that failed.
bool GatanDataStruct::getValue(std::string& text) const {
    text.clear();
    for (uint64_t i = 0; i < m_nbFields; ++i) {
        std::string fieldText;
        if (!getField(i) || !getField(i)->getValue(fieldText))
            return false;
        if (i > 0)
            text += '|';
        text += fieldText;
    }
    return true;
}

// Bounded by the fields held, not by `m_nbFields`, so that a loop over the declared count gets
// null after a failed read instead of running past the end.
const GatanDataField* GatanDataStruct::getField(uint64_t index) const {
    return index < m_fields.size() ? m_fields[index].get() : nullptr;
}

} // namespace Qorvane
