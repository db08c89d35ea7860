/*
 * Reads a version 3 entry by giving the shared record routine the two classes, group and data tag,
 * that its content can take.
 */
#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagEntry.h"
#include "ImageReader/private/gatan/Dm3Classes/Dm3TagGroup.h"
#include "ImageReader/private/gatan/Dm3Classes/Dm3TagType.h"

namespace Qorvane {

class Dm3TagEntry : public GatanTagEntry {
public:
    using GatanTagEntry::GatanTagEntry;

    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override {
        return readRecord<Dm3TagGroup, Dm3TagType>(stream, bigEndian, readData);
    }
};

} // namespace Qorvane
