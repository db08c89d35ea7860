/*
 * Reads and dumps a version 4 group, and makes its entries.
 */
#include "ImageReader/private/gatan/Dm4Classes/Dm4TagGroup.h"

#include "ImageReader/private/gatan/Dm4Classes/Dm4TagEntry.h"

namespace Qorvane {

bool Dm4TagGroup::readElement(GatanStream& stream, bool bigEndian, bool readData) {
    if (!stream.isOpen())
        return false;
    FreeClass();
    // The root has no length field. Reading one there would swallow eight bytes of the flags and
    // count that `readRecord` expects next.
    if (!isRoot() && !ReadOneUInt64BigEndian(stream, m_groupLength))
        return false;
    return readRecord(stream, QX_GATAN_DM4_WORD, bigEndian, readData);
}

bool Dm4TagGroup::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (!file.is_open())
        return false;
    // A length of 255 prints as "255 - 0xff". `std::hex` sticks to a stream, so `std::dec` must
    // follow it or later numbers would be hexadecimal too.
    if (!isRoot())
        printLine(file, prefix, "New info\t", m_groupLength, " - 0x", std::hex, m_groupLength, std::dec);
    return GatanTagGroup::PrintInFile(file, prefix, withValues);
}

std::unique_ptr<GatanTagEntry> Dm4TagGroup::createEntry(int64_t position) const {
    return makeGuarded<Dm4TagEntry>("readElement", position);
}

} // namespace Qorvane
