// Detection and the header: a 32-bit version, the data size as a word of that version, and a 32-bit
// byte order, all big-endian. The root group follows at once.

#include "ImageReader/private/gatan/BaseClasses/GatanImage.h"

#include "QxFile.h"
#include "QxFileHelper.h"

namespace Qorvane {
namespace {

/// Writers differ in how much of the header and of the zeros that end a file their data size counts.
constexpr bool isUsualOverhead(uint64_t overhead, uint64_t largest) {
    // An overhead of 12 is the version, a 4-byte data size and the byte order. In a file of 1000
    // bytes, a data size of 980 leaves 20, which is usual if the largest is at least 20, while 985
    // leaves 15, which is not a multiple of 4. The answer decides just on a warning in
    // detectOnStream, never on a refusal.
    return overhead >= 12 && overhead <= largest && overhead % 4 == 0;
}

/// Opens the file with `open`, which answers whether it could, after checking that it may be read.
template <class Open>
bool openForReading(const QxFunctionLogger& trace, const QxString& path, const Open& open) {
    if (!QxFileHelper::isAccessible(path, QxFileHelper::QX_ACCESS_READ)) {
        LOG4CPLUS_ERROR(trace, "Impossible to access to the file:\n\t" << path.toStdString());
        return false;
    }
    if (!open()) {
        LOG4CPLUS_ERROR(trace, "Impossible to open the file:\n\t" << path.toStdString());
        return false;
    }
    return true;
}

bool openForReading(const QxFunctionLogger& trace, const QxString& path, GatanStream& stream) {
    return openForReading(trace, path, [&] { return stream.open(path); });
}

// Taking 64 bits lets the 32-bit byte order and the single flag bytes widen unchanged, so a stored
// -1 stays -1 and is refused.
constexpr bool isFlag(int64_t value) {
    return value == 0 || value == 1;
}

/// A tag group or a data tag.
constexpr bool isEntryKind(uint8_t kind) {
    return kind == 20 || kind == 21;
}

} // namespace

std::optional<GatanImage::Probe> GatanImage::readProbe(const QxFunctionLogger& trace, const QxString& path) {
    Probe probe;
    const auto open = [&] {
        const QxFileHandle file(QxFileHelper::open(path, "rbe"));
        // The size is asked of a file that did open; a failed open and an unknown size then give
        // the same empty answer.
        const std::optional<uint64_t> size = file ? getStreamSize(file.get()) : std::nullopt;
        if (size) {
            probe.fileSize = *size;
            // A short file fills less than the buffer, so the count goes along with the bytes and
            // detectOnProbe looks no further than that.
            probe.count = readAt(file.get(), 0, probe.bytes.data(), probe.bytes.size());
        }
        return size.has_value();
    };
    return openForReading(trace, path, open) ? std::optional(probe) : std::nullopt;
}

bool GatanImage::detectOnPath(const Version& expected, const QxFunctionLogger& trace, const QxString& path) {
    const std::optional<Probe> probe = readProbe(trace, path);
    return probe && detectOnProbe(expected, trace, *probe);
}

bool GatanImage::detectOnProbe(const Version& expected, const QxFunctionLogger& trace, const Probe& probe) {
    // The stream covers the probe's bytes alone, but the data size is checked against the size of
    // the whole file, which the probe carries separately.
    GatanStream stream({probe.bytes.data(), probe.count}, 0);
    int version = 0;
    uint64_t dataSize = 0;
    if (!expected.detect(stream, probe.fileSize, version, dataSize))
        return false;

    // Other formats can begin with the same two numbers, such as a big-endian MRC stack 3 pixels wide.
    int32_t ordering = -1;
    uint8_t sorted = 2;
    uint8_t open = 2;
    // The operands run from left to right, so the reads follow the order in the file. With 4-byte
    // words the byte order is at offset 8, the two flags at 12 and 13, the number of entries at 14
    // and the first kind at 18.
    if (!ReadOneInt32BigEndian(stream, ordering) || !isFlag(ordering) || !ReadOneByte(stream, sorted) ||
        !ReadOneByte(stream, open) || !isFlag(sorted) || !isFlag(open)) {
        LOG4CPLUS_DEBUG(trace, "No byte order and root flags of 0 or 1.");
        return false;
    }
    // A file without entries has no "ImageList", so it cannot be opened either.
    uint64_t nbEntries = 0;
    uint8_t kind = 0;
    if (!readWord(stream, expected.wordSize, nbEntries) || nbEntries == 0 || !ReadOneByte(stream, kind) ||
        !isEntryKind(kind)) {
        LOG4CPLUS_DEBUG(trace, "No first entry in the root group.");
        return false;
    }
    return true;
}

// Expects the stream at the first byte and leaves it at the byte order, where the callers read on.
// The outputs are set before they are checked, so they mean nothing after a false answer.
bool GatanImage::detectOnStream(const Version& expected, const QxFunctionLogger& trace, GatanStream& stream,
                                uint64_t fileSize, int& version, uint64_t& dataSize) {
    if (!stream.isOpen())
        return false;

    int32_t storedVersion = 0;
    if (!ReadOneInt32BigEndian(stream, storedVersion)) {
        LOG4CPLUS_ERROR(trace, "Impossible to read the version.");
        return false;
    }
    version = storedVersion;
    if (version != expected.number) {
        LOG4CPLUS_DEBUG(trace, "Invalid version <" << version << ">.");
        return false;
    }

    uint64_t storedSize = 0;
    if (!readWord(stream, expected.wordSize, storedSize)) {
        LOG4CPLUS_ERROR(trace, expected.unreadableDataSize);
        return false;
    }
    dataSize = storedSize;
    // This must come before the subtraction below, which is unsigned: a data size of 100 in a file
    // of 90 bytes would wrap to a huge overhead.
    if (dataSize > fileSize) {
        LOG4CPLUS_ERROR(trace, "Invalid data size <" << wordToText(dataSize, expected.wordSize)
                                                     << "> with a file size of <" << fileSize << ">.");
        return false;
    }
    if (!isUsualOverhead(fileSize - dataSize, expected.largestOverhead))
        LOG4CPLUS_WARN(trace, "Data size <" << dataSize << "> with a file size of <" << fileSize << ">.");
    return true;
}

bool GatanImage::readHeaderAs(const Version& version, const QxFunctionLogger& trace) {
    if (!m_fileImage.isOpen()) {
        LOG4CPLUS_ERROR(trace, "The image don't opened.");
        return false;
    }

    int32_t number = 0;
    // The stream may stand anywhere by now, so the header is read again from the start.
    if (!m_fileImage.seek(0) || !ReadOneInt32BigEndian(m_fileImage, number) || (number != 3 && number != 4)) {
        LOG4CPLUS_ERROR(trace, "Impossible to read the version.");
        return false;
    }
    // Members are filled as each field is read, so a failure further down leaves the earlier ones
    // changed.
    m_version = number;

    uint64_t dataSize = 0;
    if (!readWord(m_fileImage, version.wordSize, dataSize)) {
        LOG4CPLUS_ERROR(trace, "Impossible to read the data size.");
        return false;
    }
    m_size = dataSize;

    if (!readByteOrdering(trace, m_fileImage))
        return false;
    // The root group starts right behind the byte order, at 12 with 4-byte words and at 16 with
    // 8-byte words. allocateRootGroupAs hands this offset to the group, so the header has to be
    // read first.
    m_rootOffset = m_fileImage.getPosition();
    return true;
}

// The flag itself is big-endian whatever it says; it tells how the values in the tags are stored.
// Being 0 or 1, it fits the narrower member.
bool GatanImage::readByteOrdering(const QxFunctionLogger& trace, GatanStream& stream) {
    int32_t ordering = 0;
    if (!ReadOneInt32BigEndian(stream, ordering) || (ordering != 0 && ordering != 1)) {
        LOG4CPLUS_ERROR(trace, "Error when readind the <Byte-ordering>.");
        return false;
    }
    m_byteOrdering = static_cast<uint8_t>(ordering);
    return true;
}

// A root group that exists is kept, so a second call answers true and ignores the current offset.
bool GatanImage::allocateRootGroupAs(const Version& version) {
    if (!m_rootGroup)
        m_rootGroup = version.createRootGroup("allocateRootGroup", m_rootOffset);
    return m_rootGroup != nullptr;
}

bool GatanImage::readWholeFileAs(const Version& version, const QxFunctionLogger& trace, const QxString& path) {
    FreeClass();
    GatanStream stream;
    if (!openForReading(trace, path, stream))
        return false;
    // Nothing has been read yet, so the bytes left are the whole file. Measured after the header,
    // the size would be too small for the check of the data size.
    m_fileSize = stream.getBytesLeft();
    if (!version.detect(stream, m_fileSize, m_version, m_size) || !readByteOrdering(trace, stream))
        return false;

    m_rootGroup = version.createRootGroup("Read", stream.getPosition());
    if (!m_rootGroup) {
        LOG4CPLUS_ERROR(trace, "Impossible to allocate a <TagGroup>.");
        return false;
    }
    // Asks for the data too, so pixels are loaded rather than skipped. After a failure the group
    // stays in place with what it had read.
    return m_rootGroup->readElement(stream, isBigEndian(), true);
}

} // namespace Qorvane
