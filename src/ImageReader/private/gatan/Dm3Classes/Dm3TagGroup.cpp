/*
 * Reads a version 3 group and makes its entries. The entry's header includes the group's, so it is
 * included here and not there.
 */
#include "ImageReader/private/gatan/Dm3Classes/Dm3TagGroup.h"

#include "ImageReader/private/gatan/Dm3Classes/Dm3TagEntry.h"

namespace Qorvane {

bool Dm3TagGroup::readElement(GatanStream& stream, bool bigEndian, bool readData) {
    if (!stream.isOpen())
        return false;
    // `readRecord` needs an empty group, so a repeated read starts afresh.
    FreeClass();
    return readRecord(stream, QX_GATAN_DM3_WORD, bigEndian, readData);
}

std::unique_ptr<GatanTagEntry> Dm3TagGroup::createEntry(int64_t position) const {
    return makeGuarded<Dm3TagEntry>("readElement", position);
}

} // namespace Qorvane
