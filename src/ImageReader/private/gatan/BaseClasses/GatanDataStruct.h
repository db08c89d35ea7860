#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanDataField.h"

#include <vector>

namespace Qorvane {

/// A structure: a fixed list of simple values, such as the halves of a complex number.
class GatanDataStruct : public GatanElement {
public:
    struct FieldDefinition {
        uint64_t nameLength;
        uint64_t encodedType;
    };

    using GatanElement::GatanElement;

    /// False: a structure cannot be read without its definition.
    bool readElement(GatanStream& stream, bool bigEndian, bool readData) override;
    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;
    bool FreeClass() override;

    [[nodiscard]] virtual bool readElement(GatanStream& stream, bool bigEndian, bool readData,
                                           GatanDefinition definition);
    [[nodiscard]] static bool skipElement(GatanStream& stream, GatanDefinition definition);

    /// Skips any number of structures in one step.
    [[nodiscard]] static bool skipNbElements(GatanStream& stream, GatanDefinition definition, uint64_t count);

    /// The fields that a definition lists; none, and a log record, when it is not a structure's.
    static std::vector<FieldDefinition> getFieldDefinitions(GatanDefinition definition);

    /// The bytes of one structure in the file; 0 when the definition describes none that can be read.
    static uint64_t getStoredSize(GatanDefinition definition);

    /// Field `index` as a number; 0 and false when there is no such field.
    bool getValue(int64_t& value, uint64_t index) const;
    bool getValue(double& value, uint64_t index) const;

    /// The texts of all fields, joined by "|".
    bool getValue(std::string& text) const;

    /// As the definition declares it; fewer are held after a failed read.
    uint64_t getNumOfFields() const { return m_nbFields; }

    /// Empty: a definition has a word for the length of a name, but the file stores none.
    const std::string& getName() const { return m_name; }

private:
    const GatanDataField* getField(uint64_t index) const;

    template <class Number>
    bool getNumber(Number& value, uint64_t index) const;

    std::string m_name;
    uint64_t m_nbFields = 0;
    std::vector<std::unique_ptr<GatanDataField>> m_fields;
};

} // namespace Qorvane
