#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanElement.h"
#include "ImageReader/private/gatan/BaseClasses/GatanOneData.h"

#include <optional>
#include <vector>

namespace Qorvane {

/// The value of a data tag. Its offset is that of the value's first byte. An array that was skipped
/// keeps its description, from which the pixels are read later.
class GatanTagData : public GatanElement {
public:
    using GatanElement::GatanElement;

    /// False: a value cannot be read without its definition.
    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override;
    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;
    bool FreeClass() override;

    /// Reads the value, or skips it without `readData`. Either way the stream must hold all of it.
    [[nodiscard]] virtual bool readElement(GatanStream& stream, bool bigEndian, bool readData,
                                           GatanDefinition definition);

    /// Each clears its outputs, then answers as `GatanOneData` does. False for a skipped value.
    virtual bool getValue(int64_t& value, uint64_t index) const;
    virtual bool getValue(double& value, uint64_t index) const;
    virtual bool getValue(std::string& text, uint64_t index) const;
    virtual bool getValue(double& first, double& second, uint64_t index) const;

    uint64_t getEncodedType() const { return m_encodedType; }

    /// Of an array: its length, and the definition of one element, whole or word by word (0 beyond it).
    uint64_t getNbElements() const { return m_nbElements; }
    GatanDefinition getSubEncodedTypes() const { return m_subEncodedTypes; }
    uint64_t getNumOfSubType() const { return m_subEncodedTypes.size(); }
    uint64_t getSubEncodedType(uint64_t index) const;

private:
    bool readString(GatanStream& stream, bool bigEndian, uint64_t nbUnits);
    bool describeArray(GatanDefinition definition);
    bool readArray(GatanStream& stream, bool bigEndian);
    bool skipArray(GatanStream& stream) const;
    bool isEmptyArray() const;

    /// Whether there is a slot to ask; logs when there is none.
    bool checkSlot() const;

    uint64_t m_encodedType = 0;
    uint64_t m_nbElements = 0;
    std::vector<uint64_t> m_subEncodedTypes;
    std::optional<GatanOneData> m_oneData; // Absent for a skipped value, but empty for a skipped array.
};

} // namespace Qorvane
