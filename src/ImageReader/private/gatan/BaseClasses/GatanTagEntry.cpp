/*
 * Prints and clears one entry of a group and reads the two fields that begin it. The kind has to
 * be read before the label, and both before the body, because readRecord creates the group or data
 * tag at the position where the label ends.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanTagEntry.h"

namespace Qorvane {

bool GatanTagEntry::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    QX_TRACE_SCOPE(trace, getGatanLogger(), "GatanTagEntry.PrintInFile");
    if (!file.is_open())
        return false;

    const std::string label = m_labelLength > 0 ? "\t\"" + m_label + '"' : "";
    const auto printWithBody = [&](const char* kind, const GatanElement* body, const char* missingBody) {
        printLine(file, prefix, kind, label);
        if (body)
            return body->PrintInFile(file, prefix + '\t', withValues);
        // The false answer also ends the printing of the group that holds this entry.
        printLine(file, prefix, missingBody);
        return false;
    };
    if (m_entryType == kGroupEntry)
        return printWithBody("Group", m_tagGroup.get(), "( m_tagGroup == null )");
    if (m_entryType == kDataEntry)
        return printWithBody("TagType", m_tagType.get(), "( m_tagType == null )");
    printLine(file, prefix, "Unknown", label);
    return false;
}

bool GatanTagEntry::FreeClass() {
    m_entryType = 0;
    m_labelLength = 0;
    m_label.clear();
    m_tagGroup.reset();
    m_tagType.reset();
    return true;
}

bool GatanTagEntry::readKind(GatanStream& stream) {
    if (ReadOneByte(stream, m_entryType) && (m_entryType == kGroupEntry || m_entryType == kDataEntry))
        return true;
    LOG4CPLUS_ERROR(getGatanLogger(),
                    "Error when we read the entry type. The offset of the TagEntry is " << getOffset());
    return false;
}

bool GatanTagEntry::readLabel(GatanStream& stream) {
    if (!ReadOneInt16BigEndian(stream, m_labelLength))
        return false;
    // A length of 0 or below means that no label bytes follow, which is valid and leaves the label
    // empty.
    if (m_labelLength <= 0)
        return true;
    if (!stream.holds(m_labelLength) || !resizeGuarded("readElement", m_label, m_labelLength))
        return false;
    const bool isRead = stream.read(m_label.data(), m_label.size());
    // Six bytes that spell Data, a zero and one more character become "Data", so comparisons with
    // a plain label work. The stored length stays 6.
    m_label.resize(std::char_traits<char>::length(m_label.c_str()));
    return isRead;
}

} // namespace Qorvane
