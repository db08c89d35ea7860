/*
 * Declares the version 3 group, which supplies the base class with its word size and its kind of
 * entry.
 */
#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagGroup.h"

namespace Qorvane {

class Dm3TagGroup : public GatanTagGroup {
public:
    using GatanTagGroup::GatanTagGroup;

    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override;

private:
    std::unique_ptr<GatanTagEntry> createEntry(int64_t position) const override;
};

} // namespace Qorvane
