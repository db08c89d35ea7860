#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanElement.h"
#include "ImageReader/private/gatan/GatanIo.h"

#include <memory>
#include <vector>

namespace Qorvane {

class GatanTagEntry;
class GatanTagType;

/// A group: two flag bytes, the number of entries, and the entries.
class GatanTagGroup : public GatanElement {
public:
    /// How deep groups may lie below the root. Reading, walking and freeing a tree all recurse.
    static constexpr unsigned kMaxNesting = 256;

    GatanTagGroup(int64_t position, bool isRoot);
    explicit GatanTagGroup(bool isRoot);

    bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const override;
    ~GatanTagGroup() override;
    bool FreeClass() override;

    /// The first of the group's own entries, groups or data tags that has exactly this label; null,
    /// and a log record, when there is none.
    virtual GatanTagEntry* findTagEntry(const std::string& label) const;
    virtual GatanTagGroup* findTagGroup(const std::string& label) const;
    virtual GatanTagType* findTagType(const std::string& label) const;

    /// Null, and a log record, beyond the entries held.
    virtual GatanTagEntry* getTagEntry(uint64_t index) const;

    /// The number of entries that the record declares. After a failed read fewer are held.
    uint64_t getNbTag() const;

protected:
    bool isRoot() const { return m_isRoot; }

    /// Reads the record from its flags on, into a group that is empty.
    [[nodiscard]] bool readRecord(GatanStream& stream, GatanWordSize wordSize, bool bigEndian, bool readData);

private:
    /// An empty entry of the group's version; null when it cannot be made.
    virtual std::unique_ptr<GatanTagEntry> createEntry(int64_t position) const = 0;

    bool m_isRoot;
    uint8_t m_sorted = 0;
    uint8_t m_open = 0;
    uint64_t m_nbTags = 0;
    std::vector<std::unique_ptr<GatanTagEntry>> m_tagEntries; // The last is null if it could not be made.
};

} // namespace Qorvane
