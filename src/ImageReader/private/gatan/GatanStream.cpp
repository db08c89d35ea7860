/*
 * Hands out bytes in order from a file or from borrowed memory, by way of a window that holds the
 * bytes at hand. A read that lies in the window is copied from it; a small one that does not
 * refills it from the current position, and a large one goes past it to the file. Skipping moves
 * the position alone, so the window stays of use while it covers what is asked next.
 */
#include "ImageReader/private/gatan/GatanStream.h"

#include "QxCheckedMath.h"
#include "QxFileHelper.h"

#include <algorithm>

namespace Qorvane {
namespace {

constexpr size_t kReadAheadBytes = size_t{16} * 1024;

} // namespace

GatanStream::GatanStream(std::span<const unsigned char> bytes, uint64_t offset)
    : m_isOpen(true), m_size(offset + bytes.size()), m_position(offset), m_window(bytes), m_windowOffset(offset) {}

bool GatanStream::open(const QxString& path) {
    close();
    QxFileHandle file(QxFileHelper::open(path, "rbe"));
    const std::optional<uint64_t> size = file ? getStreamSize(file.get()) : std::nullopt;
    if (!size)
        return false;
    m_readAhead.resize(kReadAheadBytes);
    m_file = std::move(file);
    m_size = *size;
    m_isOpen = true;
    return true;
}

void GatanStream::close() {
    m_file.reset();
    m_isOpen = false;
    m_size = 0;
    m_position = 0;
    m_window = {};
}

bool GatanStream::holds(uint64_t count, uint64_t itemSize) const {
    return m_isOpen && saturatedProduct({count, itemSize}) <= getBytesLeft();
}

bool GatanStream::seek(uint64_t offset) {
    if (!m_file || offset > m_size)
        return false;
    m_position = offset;
    m_window = {};
    return true;
}

bool GatanStream::skip(uint64_t count, uint64_t itemSize) {
    if (!holds(count, itemSize))
        return false;
    m_position += count * itemSize;
    return true;
}

bool GatanStream::read(void* buffer, size_t size) {
    if (!holds(size))
        return false;
    if (!isInWindow(size)) {
        // Borrowed bytes come without a read-ahead block, so its size of 0 sends a miss this way,
        // and readUnbuffered refuses it for want of a file.
        if (size >= m_readAhead.size())
            return readUnbuffered(buffer, size);
        fillWindow();
        // The file can end sooner than it did when it was opened. The position has not moved yet,
        // so the failure leaves it alone.
        if (!isInWindow(size))
            return false;
    }
    std::copy_n(m_window.data() + (m_position - m_windowOffset), size, static_cast<unsigned char*>(buffer));
    m_position += size;
    return true;
}

bool GatanStream::readUnbuffered(void* buffer, size_t size) {
    return m_file && holds(size) && readAt(m_file.get(), m_position, buffer, size) == size && skip(size);
}

bool GatanStream::isInWindow(size_t size) const {
    return m_position >= m_windowOffset && fitsWithin(m_position - m_windowOffset, size, m_window.size());
}

void GatanStream::fillWindow() {
    const size_t wanted = std::min<uint64_t>(m_readAhead.size(), getBytesLeft());
    m_window = {m_readAhead.data(), readAt(m_file.get(), m_position, m_readAhead.data(), wanted)};
    m_windowOffset = m_position;
}

} // namespace Qorvane
