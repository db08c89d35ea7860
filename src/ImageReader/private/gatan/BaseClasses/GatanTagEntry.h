#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanTagGroup.h"
#include "ImageReader/private/gatan/BaseClasses/GatanTagType.h"
#include "ImageReader/private/gatan/GatanLog.h"

#include <memory>

namespace Qorvane {

/// The label of the tags that hold pixels, at any depth.
inline constexpr char kGatanPixelLabel[] = "Data";

/// An entry of a group: a byte for its kind, a 16-bit label length, the label, and a group or data tag.
class GatanTagEntry : public GatanElement {
public:
    using GatanElement::GatanElement;

    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;
    bool FreeClass() override;

    bool isGroup() const { return m_entryType == kGroupEntry; }

    /// An entry that was read has one of the two; the other is null.
    GatanTagGroup* getTagGroup() const { return m_tagGroup.get(); }
    GatanTagType* getTagType() const { return m_tagType.get(); }

    /// The label's bytes up to the first zero.
    const std::string& getLabel() const { return m_label; }

protected:
    /// Reads the record, whose body is one of the two classes of its version.
    template <class Group, class Type>
    [[nodiscard]] bool readRecord(GatanStream& stream, bool bigEndian, bool readData) {
        FreeClass();
        if (!stream.isOpen() || !readKind(stream) || !readLabel(stream))
            return false;
        if (isGroup()) {
            m_tagGroup = makeGuarded<Group>("readElement", stream.getPosition(), false);
            return m_tagGroup && m_tagGroup->readElement(stream, bigEndian, readData);
        }
        m_tagType = makeGuarded<Type>("readElement", stream.getPosition());
        return m_tagType && m_tagType->readElement(stream, bigEndian, readData || m_label != kGatanPixelLabel);
    }

private:
    static constexpr uint8_t kGroupEntry = 20;
    static constexpr uint8_t kDataEntry = 21;

    bool readKind(GatanStream& stream);
    bool readLabel(GatanStream& stream);

    uint8_t m_entryType = 0;
    int16_t m_labelLength = 0; // As stored; a negative one means no label.
    std::string m_label;
    std::unique_ptr<GatanTagGroup> m_tagGroup;
    std::unique_ptr<GatanTagType> m_tagType;
};

} // namespace Qorvane
