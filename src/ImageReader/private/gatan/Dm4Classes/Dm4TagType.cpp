#include "ImageReader/private/gatan/Dm4Classes/Dm4TagType.h"

#include <tuple>

namespace Qorvane {

bool Dm4TagType::readElement(GatanStream& stream, bool bigEndian, bool readData) {
    FreeClass();
    if (!stream.isOpen())
        return false;
    // A file that ends inside the length has no room for the rest either, which is reported there.
    std::ignore = ReadOneUInt64BigEndian(stream, m_tagLength);
    return readRecord(stream, QX_GATAN_DM4_WORD, "Dm4TagType", bigEndian, readData);
}

bool Dm4TagType::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (!file.is_open())
        return false;
    printLine(file, prefix, "New dm4 header\t", m_tagLength);
    return printRecord(file, prefix, withValues);
}

bool Dm4TagType::FreeClass() {
    m_tagLength = 0;
    return GatanTagType::FreeClass();
}

} // namespace Qorvane
