#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanOneData.h"
#include "ImageReader/private/gatan/GatanUtil.h"

#include <vector>

namespace Qorvane {

/// The elements of an array. They stay as the file stores them and are decoded when asked for, so
/// an array takes no more memory than it takes in the file.
class GatanDataArray {
public:
    /// Reads `count` elements, each a simple value or a structure as `element` defines it.
    [[nodiscard]] bool read(GatanStream& stream, bool bigEndian, GatanDefinition element, uint64_t count);

    uint64_t getNbElements() const { return m_nbElements; }

    /// `index` is below the number of elements.
    GatanOneData getElement(uint64_t index) const;

    /// The elements as text. False, with `text` unchanged, unless all are UShort and printable Latin-1.
    bool getPrintableText(std::string& text) const;

    /// Dumps a short array of UShort as text, and of any other the count and the first few elements.
    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const;

private:
    bool holds(GatanEncodedType elementType) const;
    uint16_t getUShort(uint64_t index) const;

    std::vector<uint64_t> m_elementDefinition;
    std::vector<unsigned char> m_bytes;
    uint64_t m_nbElements = 0;
    uint64_t m_elementSize = 0;
    uint64_t m_offset = 0;
    bool m_bigEndian = false;
};

} // namespace Qorvane
