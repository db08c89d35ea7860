#pragma once

#include "ImageReader/private/gatan/GatanStream.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace Qorvane {

/// The root of everything that is read from a DM file.
///
/// Below its header a DM file is one tree. A group (`GatanTagGroup`) lists labelled entries
/// (`GatanTagEntry`), each of which holds another group or a data tag (`GatanTagType`); a data tag
/// is a definition followed by the value (`GatanTagData`) that it describes. Every element owns
/// those below it, and what it hands out is valid until it is freed or read again.
class GatanElement {
public:
    explicit GatanElement(int64_t position = 0) : m_offset(position) {}
    GatanElement(const GatanElement&) = delete;
    GatanElement& operator=(const GatanElement&) = delete;

    /// Reads the element at the stream's position, in place of what it held. `bigEndian` is the byte
    /// order of the values. Without `readData` the values of tags labelled "Data", the pixels, are
    /// skipped. After a failure the element keeps what it had read so far.
    [[nodiscard]] virtual bool readElement(GatanStream& stream, bool bigEndian, bool readData) = 0;

    /// Dumps the element as lines that begin with `prefix`. False when the file is not open or the
    /// element was not read whole.
    virtual bool PrintInFile(std::ofstream& file, const std::string& prefix, bool withValues) const = 0;

    virtual ~GatanElement() = default;

    /// Releases what the element holds. Answers true.
    virtual bool FreeClass() = 0;

    /// Where the element begins in its file.
    int64_t getOffset() const { return m_offset; }

private:
    int64_t m_offset;
};

/// Writes one line of a dump. It is flushed, since dumps are for when something goes wrong.
template <class... Pieces>
void printLine(std::ofstream& file, const Pieces&... pieces) {
    (file << ... << pieces) << std::endl;
}

} // namespace Qorvane
