/*
 * Finds out how many sections the extended header has and parses one of them on request. A request
 * checks the index, reads the section's bytes at their place after the main header, brings them to
 * little-endian order and hands them to the flavour's layout table.
 */
#include "ImageReader/private/mrc/QxMrcExtendedMetaInfo.h"

#include "QxFile.h"

#include <tuple>

namespace Qorvane {
namespace {

using namespace MrcLayout;

constexpr uint32_t kExtendedHeader2000Size = QxMrcExtendedMetaInfo::kNumSections2000 * kSection2000Size;

} // namespace

// The size is declared before the count in the class and so is set first, which the division
// relies on. After validExtHeader it leaves no remainder.
QxMrcExtendedMetaInfo::QxMrcExtendedMetaInfo(const QxMrcMainMetaInfo& header, FILE* file)
    : extendedHeaderSize(header.mrc2014 ? header.getInteger("next") : int32_t{kExtendedHeader2000Size}),
      sectionCount(header.mrc2014 ? extendedHeaderSize / kSection2014Size : kNumSections2000), m_file(file),
      m_endiannessReversed(header.endiannessReversed) {}

bool QxMrcExtendedMetaInfo::validExtHeader(const QxMrcMainMetaInfo& header) {
    const int next = header.getInteger("next");
    // Zero passes and gives a file without sections.
    if (header.mrc2014)
        return next >= 0 && next % kSection2014Size == 0;
    return static_cast<uint32_t>(next) >= kExtendedHeader2000Size;
}

QxMrcFieldMap<QxMrcSectionValue> QxMrcExtendedMetaInfo::sectionMaps2000(uint32_t z) const {
    // Bytes from there on are not sections. The check also keeps a default-constructed object,
    // whose count is 0, from reading its null stream.
    if (z >= sectionCount)
        return {};
    return setExtendedHeader(readSection<m_extendedHeaderSection>(z));
}

QxMrcFieldMap<QxMrcSection2014Value> QxMrcExtendedMetaInfo::sectionMaps2014(uint32_t z) const {
    if (z >= sectionCount)
        return {};
    return fillExtendedHeader2014Map(readSection<m_extendedHeader2014Section>(z));
}

QxMrcFieldMap<QxMrcSectionValue> QxMrcExtendedMetaInfo::setExtendedHeader(const m_extendedHeaderSection& section) {
    return parse<QxMrcSectionValue>(kSection2000, section);
}

QxMrcFieldMap<QxMrcSection2014Value>
QxMrcExtendedMetaInfo::fillExtendedHeader2014Map(const m_extendedHeader2014Section& section) {
    return parse<QxMrcSection2014Value>(kSection2014, section);
}

template <class Section>
Section QxMrcExtendedMetaInfo::readSection(uint32_t z) const {
    // The zeros stand for what a short read does not fill, which is why the result of readAt can
    // be ignored.
    Section section{};
    std::ignore = readAt(m_file, kMainHeaderSize + z * section.size(), section.data(), section.size());
    // Like the main header, it is reversed word by word, whatever the widths of its fields.
    if (m_endiannessReversed)
        QxMrcMainMetaInfo::reverseEndianness(section.data(), sizeof section);
    return section;
}

} // namespace Qorvane
