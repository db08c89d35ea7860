#pragma once

#include <Qorvane/QxString.h>

#include "ImageReader/private/gatan/BaseClasses/GatanTagEntry.h"
#include "ImageReader/private/gatan/GatanIo.h"
#include "ImageReader/private/gatan/GatanLog.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace Qorvane {

/// One DM file: its header (version, data size, byte order), its tag tree and its stream.
///
/// Use it in the order `openImage`, `readHeader`, `readTree`, `setCurSubImage`, from one thread at a
/// time. Each entry of the root's group "ImageList" is a sub-image, whose group "ImageData" holds
/// "Dimensions", "DataType" and the pixel array "Data".
class GatanImage {
public:
    explicit GatanImage(const QxString& path);
    GatanImage(const GatanImage&) = delete;
    GatanImage& operator=(const GatanImage&) = delete;
    virtual ~GatanImage();

    /// The first bytes of a file, as many as detection looks at (fewer in a shorter file), and its size.
    struct Probe {
        std::array<unsigned char, 16 + 2 + 8 + 1> bytes{}; ///< A DM4 header, the root's flags and count, a kind.
        size_t count = 0;
        uint64_t fileSize = 0;
    };

    /// Opens the file once and reads its probe; nothing, after an ERROR, when it cannot be opened.
    static std::optional<Probe> readProbe(const QxFunctionLogger& trace, const QxString& path);

    [[nodiscard]] virtual bool readHeader() = 0;

    /// Dumps header and tree, for debugging, over a file that must already exist.
    virtual bool PrintInFile(const std::string& path, bool writeData) const;

    /// Makes an empty root group unless there is one, and answers whether there is one now.
    [[nodiscard]] virtual bool allocateRootGroup() = 0;

    /// Frees the tree. Answers true.
    virtual bool FreeClass();

    [[nodiscard]] bool openImage();

    /// Closes the stream and forgets header and tree, but not the selection. Answers true.
    bool closeImage();

    /// Reads the tree without the pixel arrays, and counts the sub-images.
    [[nodiscard]] bool readTree();

    /// Counts the sub-images; false when there are none.
    bool extractNbSubImages();

    /// Selects a sub-image and reads its sizes and DataType. Missing lengths are 1, a missing
    /// DataType is 0, and lengths beyond the third are only logged.
    [[nodiscard]] bool setCurSubImage(uint64_t index);

    /// The group "ImageData" of the selected sub-image, or null.
    GatanTagGroup* getCurDataImageGroup() const;

    /// Whether all three sizes are positive and fit an `int`.
    bool hasUsableSizeCurSubImage() const;

    /// The low 32 bits of the sizes, and the DataType. Both answer true.
    bool getSizeCurSubImage(int& x, int& y, int& z) const;
    bool getDataTypeCurSubImage(int64_t& dataType) const;

    /// 0 until the header is read.
    int getVersion() const { return m_version; }
    uint64_t getSize() const { return m_size; }

    /// 0 when the values are big-endian, 1 when they are little-endian.
    uint8_t getByteOrdering() const { return m_byteOrdering; }
    bool isBigEndian() const { return m_byteOrdering == 0; }

    QxString getPath() const { return m_path; }
    GatanStream& getFileImage() { return m_fileImage; }

    /// The root group and its lookups; null or 0 while there is none.
    GatanTagGroup* getRootGroup() const { return m_rootGroup.get(); }
    uint64_t numTagInRootGroup() const;
    GatanTagEntry* findTagEntry(const std::string& label) const;
    GatanTagGroup* findTagGroup(const std::string& label) const;
    GatanTagType* findTagType(const std::string& label) const;

protected:
    // What the two versions share. Each logs on the trace scope of the operation that calls it.

    /// What tells the two versions apart.
    struct Version {
        int number;
        GatanWordSize wordSize;
        uint64_t largestOverhead; ///< The most bytes that a sound file has beyond its data size.
        const char* unreadableDataSize;
        bool (*detect)(GatanStream& stream, uint64_t fileSize, int& version, uint64_t& dataSize);
        std::unique_ptr<GatanTagGroup> (*createRootGroup)(const GatanCallSite& site, int64_t position);
    };

    template <class Group>
    static std::unique_ptr<GatanTagGroup> createRoot(const GatanCallSite& site, int64_t position) {
        return makeGuarded<Group>(site, position, true);
    }

    static bool detectOnPath(const Version& expected, const QxFunctionLogger& trace, const QxString& path);

    /// Whether the probe begins a file of that version that the reader can open: the stream
    /// detection, then a byte order of 0 or 1, root flags of 0 or 1, and a first entry of a known kind.
    static bool detectOnProbe(const Version& expected, const QxFunctionLogger& trace, const Probe& probe);
    static bool detectOnStream(const Version& expected, const QxFunctionLogger& trace, GatanStream& stream,
                               uint64_t fileSize, int& version, uint64_t& dataSize);
    bool readHeaderAs(const Version& version, const QxFunctionLogger& trace);
    bool allocateRootGroupAs(const Version& version);
    bool readWholeFileAs(const Version& version, const QxFunctionLogger& trace, const QxString& path);

private:
    bool readByteOrdering(const QxFunctionLogger& trace, GatanStream& stream);
    bool readSizes(const QxFunctionLogger& trace, const GatanTagGroup& dimensions);

    QxString m_path;
    int m_version = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_size = 0;
    uint8_t m_byteOrdering = 0;
    GatanStream m_fileImage;
    int64_t m_rootOffset = 0;
    std::unique_ptr<GatanTagGroup> m_rootGroup;

    uint64_t m_nbSubImages = 0;
    uint64_t m_curSubImage = 0;
    int64_t m_sizeX = 0;
    int64_t m_sizeY = 0;
    int64_t m_sizeZ = 0;
    int64_t m_dataType = 0;
};

} // namespace Qorvane
