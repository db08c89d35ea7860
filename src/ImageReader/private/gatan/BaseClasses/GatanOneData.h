#pragma once

#include "ImageReader/private/gatan/GatanOneDataUnion.h"
#include "ImageReader/private/gatan/GatanStream.h"
#include "ImageReader/private/gatan/GatanUtil.h"

#include <fstream>
#include <optional>

namespace Qorvane {

/// A slot for one value of any encoded type, which it owns.
class GatanOneData {
public:
    /// Empty, with encoded type 0.
    GatanOneData();
    GatanOneData(GatanOneData&& other) noexcept;
    GatanOneData& operator=(GatanOneData&& other) noexcept;
    virtual ~GatanOneData();

    /// Reads or skips values of a simple type. False for any other type.
    [[nodiscard]] bool readElement(GatanStream& stream, bool bigEndian, uint64_t encodedType);
    [[nodiscard]] static bool skipElement(GatanStream& stream, uint64_t encodedType);
    [[nodiscard]] static bool skipNbElements(GatanStream& stream, uint64_t encodedType, uint64_t count);

    /// Reads a structure, which the slot keeps even when that fails part-way.
    [[nodiscard]] bool readStructure(GatanStream& stream, bool bigEndian, GatanDefinition definition);

    /// Each replaces the value and answers true. A string ends at its first zero character.
    bool setWChar(std::wstring characters);
    bool setDataStruct(std::unique_ptr<GatanDataStruct> structure);
    bool setTabData(std::unique_ptr<GatanDataArray> elements);
    bool freeData();

    uint64_t getEncodedType() const { return m_encodedType; }

    /// Null unless the slot holds a structure.
    GatanDataStruct* getDataStruct() const;

    /// The value as a number. `index` picks an array's element, a structure's field or a string's
    /// character, and is ignored for a simple value.
    bool getValue(int64_t& value, uint64_t index) const;
    bool getValue(double& value, uint64_t index) const;

    /// The value, or element `index` of an array, as the two halves of a complex number.
    bool getValue(double& first, double& second, uint64_t index) const;

    /// The value, or element `index` of an array, as text. DM stores its texts as arrays of UShort,
    /// so index 0 of such an array gives the whole text when every element is printable Latin-1.
    bool getValue(std::string& text, uint64_t index) const;

    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const;

private:
    template <class Number>
    bool getNumber(Number& value, uint64_t index) const;

    const GatanDataArray* getArray() const;

    /// Nothing, and a log record, unless the slot holds an array with such an element.
    std::optional<GatanOneData> getArrayElement(uint64_t index) const;

    GatanOneDataUnion m_value;
    uint64_t m_encodedType = 0;
};

} // namespace Qorvane
