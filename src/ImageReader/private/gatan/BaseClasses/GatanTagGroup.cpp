/*
 * Reads, owns, searches and prints the entries of one tag group. readRecord reads the flags and
 * the number of entries, then creates and reads the entries one after the other; an entry that is
 * itself a group comes back to this code one level deeper. The finders look at direct entries
 * alone and return pointers that the group still owns, so these end with FreeClass or with the
 * group.
 */
#include "ImageReader/private/gatan/BaseClasses/GatanTagGroup.h"

#include "ImageReader/private/gatan/BaseClasses/GatanTagEntry.h"
#include "ImageReader/private/gatan/GatanLog.h"

namespace Qorvane {
namespace {

/// An entry's kind and label length.
constexpr uint64_t kLeastEntryBytes = 3;

} // namespace

GatanTagGroup::GatanTagGroup(int64_t position, bool isRoot) : GatanElement(position), m_isRoot(isRoot) {}

GatanTagGroup::GatanTagGroup(bool isRoot) : GatanTagGroup(0, isRoot) {}

// Defaulted here, where GatanTagEntry is complete, because destroying the entries needs its
// definition.
GatanTagGroup::~GatanTagGroup() = default;

bool GatanTagGroup::PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const {
    if (!file.is_open())
        return false;
    printLine(file, prefix, "Nb tags\t", m_nbTags);
    // The two differ after a read that broke off: if the third of 5 entries fails, 3 are in the
    // list. The number is printed, but no entries.
    if (m_nbTags != m_tagEntries.size())
        return false;
    for (size_t i = 0; i < m_tagEntries.size(); ++i) {
        if (!m_tagEntries[i])
            printLine(file, prefix, "Tag", i + 1, "\tEmpty");
        else if (!m_tagEntries[i]->PrintInFile(file, prefix, withValues))
            return false;
    }
    return true;
}

bool GatanTagGroup::FreeClass() {
    m_tagEntries.clear();
    m_nbTags = 0;
    return true;
}

// Takes the first match in file order, of either kind, so a later entry with the same label is
// reached by index alone.
GatanTagEntry* GatanTagGroup::findTagEntry(const std::string& label) const {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanTagGroup.findTagEntry", "Name  " << label);
    for (const auto& entry : m_tagEntries) {
        if (entry && entry->getLabel() == label)
            return entry.get();
    }
    LOG4CPLUS_ERROR(trace, "No <" << label << "> TagEntry.");
    return nullptr;
}

GatanTagGroup* GatanTagGroup::findTagGroup(const std::string& label) const {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanTagGroup.findTagGroup", "Name  " << label);
    for (const auto& entry : m_tagEntries) {
        // A data tag with the same label is passed over, so it cannot hide a group further on.
        if (entry && entry->isGroup() && entry->getLabel() == label)
            return entry->getTagGroup();
    }
    LOG4CPLUS_ERROR(trace, "No <" << label << "> Group.");
    return nullptr;
}

GatanTagType* GatanTagGroup::findTagType(const std::string& label) const {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanTagGroup.findTagType", "Name  " << label);
    for (const auto& entry : m_tagEntries) {
        if (entry && !entry->isGroup() && entry->getLabel() == label)
            return entry->getTagType();
    }
    LOG4CPLUS_ERROR(trace, "No <" << label << "> TagType.");
    return nullptr;
}

GatanTagEntry* GatanTagGroup::getTagEntry(uint64_t index) const {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanTagGroup.getTagEntry", "Num  " << index);
    if (index < m_tagEntries.size())
        return m_tagEntries[index].get();
    LOG4CPLUS_ERROR(trace, "Invalid index <" << index << "> (size" << m_tagEntries.size() << ".");
    return nullptr;
}

// This is the number stored in the file, which exceeds the entries held after a partial read.
uint64_t GatanTagGroup::getNbTag() const {
    QX_TRACE_SCOPE_WITH(trace, getGatanLogger(), "GatanTagGroup.getNbTag", "Num  " << m_nbTags);
    return m_nbTags;
}

bool GatanTagGroup::readRecord(GatanStream& stream, GatanWordSize wordSize, bool bigEndian, bool readData) {
    // The scope lasts until the return, so groups read inside this one count as deeper. The limit
    // keeps a damaged file from exhausting the call stack through this recursion.
    const GatanStream::NestingScope nesting(stream);
    if (nesting.getLevel() > kMaxNesting) {
        LOG4CPLUS_ERROR(getGatanLogger(),
                        "Groups are nested too deeply. The offset of the TagGroup is " << getOffset());
        return false;
    }
    // The check on the remaining bytes bounds the loop below: a claim of 1000 entries needs at
    // least 3000 bytes.
    if (!ReadOneByte(stream, m_sorted) || !ReadOneByte(stream, m_open) || !readWord(stream, wordSize, m_nbTags) ||
        !stream.holds(m_nbTags, kLeastEntryBytes)) {
        LOG4CPLUS_ERROR(getGatanLogger(),
                        "The file ends inside a group. The offset of the TagGroup is " << getOffset());
        return false;
    }
    // No room is reserved: every level of a damaged file could claim all the bytes that are left.
    for (uint64_t i = 0; i < m_nbTags; ++i) {
        // The entry joins the list before it is read, so one that fails stays there with what it
        // had read. The reference remains valid meanwhile, as nested groups add to their own
        // lists.
        const auto& entry = m_tagEntries.emplace_back(createEntry(stream.getPosition()));
        if (!entry || !entry->readElement(stream, bigEndian, readData))
            return false;
    }
    return true;
}

} // namespace Qorvane
