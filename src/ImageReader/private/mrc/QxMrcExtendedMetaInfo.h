#pragma once

#include "ImageReader/private/mrc/QxMrcExtendedHeaderLayout.h"
#include "ImageReader/private/mrc/QxMrcMainMetaInfo.h"

namespace Qorvane {

/// The VYK extended header, which holds one section of acquisition metadata for each image.
///
/// A section is read from the file each time it is asked for, so the object costs the same however
/// many sections the main header claims. Bytes that the file does not supply are zero.
class QxMrcExtendedMetaInfo {
public:
    using m_extendedHeaderSection = std::array<unsigned char, MrcLayout::kSection2000Size>;
    using m_extendedHeader2014Section = std::array<unsigned char, MrcLayout::kSection2014Size>;

    /// The 2000 flavour has this many sections, however many images the file holds.
    static constexpr uint32_t kNumSections2000 = 1024;

    /// No extended header.
    QxMrcExtendedMetaInfo() = default;

    /// The extended header of a file that passes `validExtHeader`. The stream is borrowed.
    QxMrcExtendedMetaInfo(const QxMrcMainMetaInfo& header, FILE* file);

    /// Whether the header's "next" is a size that its flavour's extended header can have.
    static bool validExtHeader(const QxMrcMainMetaInfo& header);

    /// The fields of section `z` in a file of that flavour; none from `sectionCount` on.
    QxMrcFieldMap<QxMrcSectionValue> sectionMaps2000(uint32_t z) const;
    QxMrcFieldMap<QxMrcSection2014Value> sectionMaps2014(uint32_t z) const;

    int32_t extendedHeaderSize = 0; ///< In bytes.
    uint32_t sectionCount = 0;

private:
    static QxMrcFieldMap<QxMrcSectionValue> setExtendedHeader(const m_extendedHeaderSection& section);
    static QxMrcFieldMap<QxMrcSection2014Value> fillExtendedHeader2014Map(const m_extendedHeader2014Section& section);

    template <class Section>
    Section readSection(uint32_t z) const;

    FILE* m_file = nullptr;
    bool m_endiannessReversed = false;
};

} // namespace Qorvane
