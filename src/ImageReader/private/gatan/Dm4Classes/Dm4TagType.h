#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagType.h"

namespace Qorvane {

/// A DM4 data tag begins with its length, which only the dump uses.
class Dm4TagType : public GatanTagType {
public:
    using GatanTagType::GatanTagType;

    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override;
    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;
    bool FreeClass() override;

private:
    uint64_t m_tagLength = 0;
};

} // namespace Qorvane
