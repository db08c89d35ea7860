#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagData.h"
#include "ImageReader/private/gatan/GatanIo.h"

#include <memory>
#include <vector>

namespace Qorvane {

/// A data tag: the delimiter "%%%%", the count of definition words, the words, and the value.
class GatanTagType : public GatanElement {
public:
    using GatanElement::GatanElement;

    bool FreeClass() override;

    /// The value as `GatanTagData` gives it; false, with the outputs untouched, when there is none.
    /// The 32-bit forms give the low bits or the nearest float, and write only on success.
    virtual bool getValue(int32_t& value, uint64_t index) const;
    virtual bool getValue(uint32_t& value, uint64_t index) const;
    virtual bool getValue(int64_t& value, uint64_t index) const;
    virtual bool getValue(float& value, uint64_t index) const;
    virtual bool getValue(double& value, uint64_t index) const;
    virtual bool getValue(std::string& text, uint64_t index) const;
    virtual bool getValue(double& first, double& second, uint64_t index) const;

    /// Null until the definition has been read.
    const GatanTagData* getTagData() const { return m_tagDataPtr.get(); }

protected:
    /// Reads the record from its delimiter on. `className` is for the log.
    [[nodiscard]] bool readRecord(GatanStream& stream, GatanWordSize wordSize, const char* className, bool bigEndian,
                                  bool readData);

    /// Dumps the kind of value and the value into an open file.
    bool printRecord(std::ofstream& file, const std::string& prefix, bool withValues) const;

private:
    bool readDefinition(GatanStream& stream, GatanWordSize wordSize);

    template <class Wide, class Narrow>
    bool getNarrowed(Narrow& value, uint64_t index) const;

    std::vector<uint64_t> m_info; // The definition words.
    std::unique_ptr<GatanTagData> m_tagDataPtr;
};

} // namespace Qorvane
