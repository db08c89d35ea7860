#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagGroup.h"

namespace Qorvane {

/// Every DM4 group but the root begins with its length, which only the dump uses.
class Dm4TagGroup : public GatanTagGroup {
public:
    using GatanTagGroup::GatanTagGroup;

    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override;
    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;

private:
    std::unique_ptr<GatanTagEntry> createEntry(int64_t position) const override;

    uint64_t m_groupLength = 0;
};

} // namespace Qorvane
