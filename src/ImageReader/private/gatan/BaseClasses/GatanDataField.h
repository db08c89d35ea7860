#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanElement.h"
#include "ImageReader/private/gatan/BaseClasses/GatanOneData.h"

namespace Qorvane {

/// One field of a structure: the bytes of its name, usually none, and a simple value.
class GatanDataField : public GatanElement {
public:
    using GatanElement::GatanElement;

    /// False: a field cannot be read without its definition.
    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override;
    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;
    bool FreeClass() override;

    /// Reads name and value, whatever `readData` says.
    [[nodiscard]] virtual bool readElement(GatanStream& stream, bool bigEndian, bool readData, uint64_t nameLength,
                                           uint64_t encodedType);
    [[nodiscard]] static bool skipElement(GatanStream& stream, uint64_t nameLength, uint64_t encodedType);

    virtual bool getValue(std::string& text) const;
    virtual bool getValue(int64_t& value) const;
    virtual bool getValue(double& value) const;

private:
    bool hasText() const;

    std::string m_name;
    uint64_t m_encodedType = 0;
    GatanOneData m_value;
};

} // namespace Qorvane
