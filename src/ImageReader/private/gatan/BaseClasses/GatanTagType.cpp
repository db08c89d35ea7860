/*
 * Reads, dumps and answers queries on a data tag. `readRecord` checks the delimiter, fills
 * `m_info` through `readDefinition`, then hands those words to a new `GatanTagData`, which reads
 * the value they describe. The getters pass on to that object and fail while it is null. The
 * stream must stand on the delimiter, since the version classes read whatever comes before it.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanTagType.h"

#include "ImageReader/private/gatan/GatanLog.h"

#include <algorithm>

namespace Qorvane {
namespace {

// Stops at the first byte that is not '%', so after a failure the stream is left somewhere inside
// the delimiter.
bool readDelimiter(GatanStream& stream) {
    constexpr int kDelimiterBytes = 4;
    for (int i = 0; i < kDelimiterBytes; ++i) {
        uint8_t byte = 0;
        if (!ReadOneByte(stream, byte) || byte != '%')
            return false;
    }
    return true;
}

/// What a dump calls the value. It goes by the number of words alone.
std::string describeDefinition(GatanDefinition definition) {
    // An empty definition, as `FreeClass` leaves it, falls to the default case, so no word is
    // indexed that is not there.
    switch (definition.size()) {
    case 1:
        return "Simple value\t" + GetEncodedTypeNameGatan(definition[0]);
    case 2:
        return "String";
    case 3:
        return "Array\t" + GetEncodedTypeNameGatan(definition[1]);
    default:
        return "Structure";
    }
}

} // namespace

bool GatanTagType::FreeClass() {
    m_info.clear();
    m_tagDataPtr.reset();
    return true;
}

// The wide value goes into a local first, so a failed read leaves the caller's variable alone. A
// stored 4294967301, which is 2^32 + 5, comes out as 5 in 32 bits, and -1 read as `uint32_t` gives
// 4294967295.
template <class Wide, class Narrow>
bool GatanTagType::getNarrowed(Narrow& value, uint64_t index) const {
    Wide wide = 0;
    if (!getValue(wide, index))
        return false;
    value = static_cast<Narrow>(wide);
    return true;
}

bool GatanTagType::getValue(int32_t& value, uint64_t index) const {
    return getNarrowed<int64_t>(value, index);
}

bool GatanTagType::getValue(uint32_t& value, uint64_t index) const {
    return getNarrowed<int64_t>(value, index);
}

bool GatanTagType::getValue(int64_t& value, uint64_t index) const {
    return m_tagDataPtr && m_tagDataPtr->getValue(value, index);
}

bool GatanTagType::getValue(float& value, uint64_t index) const {
    return getNarrowed<double>(value, index);
}

bool GatanTagType::getValue(double& value, uint64_t index) const {
    return m_tagDataPtr && m_tagDataPtr->getValue(value, index);
}

bool GatanTagType::getValue(std::string& text, uint64_t index) const {
    return m_tagDataPtr && m_tagDataPtr->getValue(text, index);
}

bool GatanTagType::getValue(double& first, double& second, uint64_t index) const {
    return m_tagDataPtr && m_tagDataPtr->getValue(first, second, index);
}

bool GatanTagType::readRecord(GatanStream& stream, GatanWordSize wordSize, const char* className, bool bigEndian,
                              bool readData) {
    if (!readDelimiter(stream)) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Error when we read the header of a tag type. The offset of the "
                                              << className << " is " << getOffset());
        return false;
    }
    if (!readDefinition(stream, wordSize))
        return false;
    // Made only once the definition is complete, and kept even if reading the value then fails.
    m_tagDataPtr = std::make_unique<GatanTagData>(stream.getPosition());
    return m_tagDataPtr->readElement(stream, bigEndian, readData, m_info);
}

bool GatanTagType::readDefinition(GatanStream& stream, GatanWordSize wordSize) {
    uint64_t nbInfo = 0;
    // The count comes from the file, so it is checked against what the stream holds before
    // `resize` allocates by it. A count of 0 is refused because the value would have no type.
    if (!readWord(stream, wordSize, nbInfo) || nbInfo == 0 || !stream.holds(nbInfo, wordSize)) {
        LOG4CPLUS_ERROR(getGatanLogger(), "Error when we read the length of the encode definition ("
                                              << wordToText(nbInfo, wordSize) << ".");
        return false;
    }
    m_info.resize(nbInfo);
    return std::all_of(m_info.begin(), m_info.end(), [&](uint64_t& word) { return readWord(stream, wordSize, word); });
}

bool GatanTagType::printRecord(std::ofstream& file, const std::string& prefix, bool withValues) const {
    printLine(file, prefix, describeDefinition(m_info));
    if (m_tagDataPtr)
        return m_tagDataPtr->PrintInFile(file, prefix, withValues);
    // A tag whose definition could not be read still gets its line in the dump, but the result
    // tells the caller that the value is absent.
    printLine(file, prefix, "( m_tagDataPtr == 0 )");
    return false;
}

} // namespace Qorvane
