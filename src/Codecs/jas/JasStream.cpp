/*
 * Wraps stdio files in streams whose positions count from where the wrapping began. An input is
 * measured once, by wrap, and its reads and seeks are then held to that size, with m_position
 * following the bytes consumed. Writes leave the position alone; their first failure stays in
 * m_hasWriteFailed until flush or close reports it.
 */
#include "Codecs/jas/JasStream.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Qorvane {
namespace {

/// Measured by seeking, because a host's stream may have no descriptor.
std::optional<uint64_t> countRemainingBytes(FILE* file) {
    const off_t start = ftello(file);
    if (start < 0 || fseeko(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const off_t end = ftello(file);
    // Seeks back before it looks at the end, so that the file returns to its place even when the
    // end could not be told.
    if (fseeko(file, start, SEEK_SET) != 0 || end < 0)
        return std::nullopt;
    // A file that already stands beyond its end has 0 bytes left, not a negative number turned
    // into a huge one.
    return std::max(end, start) - start;
}

JasStreamPtr wrap(FILE* file, QxFileHandle ownedFile, const char* mode) {
    if (!file)
        return nullptr;
    // Output gets size 0 without any seeking, so a pipe will do.
    const std::optional<uint64_t> size = mode[0] == 'r' ? countRemainingBytes(file) : 0;
    return JasStreamPtr(size ? new jas_stream_t(file, std::move(ownedFile), *size) : nullptr);
}

} // namespace

jas_stream_t::jas_stream_t(FILE* file, QxFileHandle ownedFile, uint64_t size)
    : m_file(file), m_ownedFile(std::move(ownedFile)), m_size(size) {}

bool jas_stream_t::seek(uint64_t position) {
    if (position > m_size)
        return false;
    // Moves by a distance because position 0 need not be the start of the file.
    const off_t distance = static_cast<off_t>(position) - static_cast<off_t>(m_position);
    if (distance != 0 && fseeko(m_file, distance, SEEK_CUR) != 0)
        return false;
    m_position = position;
    return true;
}

int jas_stream_t::get() {
    const int byte = remaining() != 0 ? std::getc(m_file) : EOF;
    if (byte != EOF)
        ++m_position;
    return byte;
}

size_t jas_stream_t::readSome(void* buffer, size_t size) {
    size = std::min<uint64_t>(size, remaining());
    const size_t count = size != 0 ? std::fread(buffer, 1, size, m_file) : 0;
    m_position += count;
    return count;
}

size_t jas_stream_t::peek(void* buffer, size_t size) {
    const uint64_t start = m_position;
    const size_t count = readSome(buffer, size);
    // If the way back fails, the bytes count as not seen and the answer is 0.
    return seek(start) ? count : 0;
}

void jas_stream_t::write(const void* bytes, size_t size) {
    // After a failure nothing more is written, so the output has no gap followed by later data.
    if (!m_hasWriteFailed && size != 0)
        m_hasWriteFailed = std::fwrite(bytes, 1, size, m_file) != size;
}

bool jas_stream_t::flush() {
    m_hasWriteFailed |= std::fflush(m_file) != 0;
    return !m_hasWriteFailed;
}

bool jas_stream_t::close() {
    // Releasing the handle first keeps it from closing the file a second time.
    if (m_ownedFile)
        m_hasWriteFailed |= std::fclose(m_ownedFile.release()) != 0;
    return !m_hasWriteFailed;
}

void jas_free(jas_stream_t* stream) {
    delete stream;
}

JasStreamPtr jas_stream_fopen(const char* path, const char* mode) {
    FILE* const file = path ? std::fopen(path, mode) : nullptr;
    return wrap(file, QxFileHandle(file), mode);
}

JasStreamPtr jas_stream_freopen(FILE* file, const char* mode) {
    return wrap(file, nullptr, mode);
}

bool jas_stream_flush(jas_stream_t* stream) {
    return stream->flush();
}

bool jas_stream_close(JasStreamPtr stream) {
    return stream->close();
}

} // namespace Qorvane
