/*
 * Reads a version 4 entry through the shared record routine, which gets the DM4 group and data tag
 * classes as its choices.
 */
#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagEntry.h"
#include "ImageReader/private/gatan/Dm4Classes/Dm4TagGroup.h"
#include "ImageReader/private/gatan/Dm4Classes/Dm4TagType.h"

namespace Qorvane {

class Dm4TagEntry : public GatanTagEntry {
public:
    using GatanTagEntry::GatanTagEntry;

    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override {
        return readRecord<Dm4TagGroup, Dm4TagType>(stream, bigEndian, readData);
    }
};

} // namespace Qorvane
