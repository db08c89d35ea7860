#pragma once

#include "Codecs/openjpeg/ByteSource.h"
#include "QxByteOrder.h"

// The big-endian fields of boxes and marker segments.

namespace Qorvane::Jpeg2000 {

/// Reads fields in turn. Beyond the end it answers zeros and stops being intact, so that a parser
/// checks once.
class FieldReader {
public:
    explicit FieldReader(ByteSpan bytes) : m_rest(bytes) {}

    template <class T>
    T next() {
        const ByteSpan field = take(sizeof(T));
        return field.empty() ? T{} : loadUnaligned<T>(field.data(), std::endian::big);
    }

    ByteSpan take(size_t size) {
        if (size > m_rest.size()) {
            m_isIntact = false;
            m_rest = {};
            return {};
        }
        const ByteSpan taken = m_rest.first(size);
        m_rest = m_rest.subspan(size);
        return taken;
    }

    size_t remaining() const { return m_rest.size(); }
    bool isIntact() const { return m_isIntact; }

private:
    ByteSpan m_rest;
    bool m_isIntact = true;
};

/// The field at `offset`; nothing beyond the end of the source.
template <class T>
[[nodiscard]] std::optional<T> readField(const ByteSource& source, uint64_t offset) {
    uint8_t bytes[sizeof(T)];
    if (!source.read(offset, bytes))
        return std::nullopt;
    return loadUnaligned<T>(bytes, std::endian::big);
}

template <class T>
void appendField(Bytes& bytes, T value) {
    for (size_t i = sizeof value; i-- > 0;)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace Qorvane::Jpeg2000
