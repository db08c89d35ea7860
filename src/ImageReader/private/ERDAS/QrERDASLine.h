#pragma once

#include <Qorvane/QxBufferInfo.h>

#include "Codecs/ncs/View.h"

#include <span>
#include <vector>

namespace Qorvane {

/// Calls `visit` with a zero of the unsigned type of 1, 2, 4 or 8 bytes.
template <class Visit>
void withSampleWord(size_t sampleBytes, Visit visit) {
    switch (sampleBytes) {
    case 1:
        return visit(uint8_t{});
    case 2:
        return visit(uint16_t{});
    case 4:
        return visit(uint32_t{});
    default:
        return visit(uint64_t{});
    }
}

/// The buffer for one line of a view: a plane for each band, or the pixels of 8-bit RGB and RGBA.
class QrERDASLine {
public:
    /// For `width` pixels of a file with `bandCount` bands that are stored in `format`.
    QrERDASLine(const QxDataFormat& format, uint16_t bandCount, uint32_t width);

    /// Fills the buffer with the view's next line.
    [[nodiscard]] bool read(NCS::CView& view);

    /// The whole buffer.
    std::span<unsigned char> bytes() {
        return {reinterpret_cast<unsigned char*>(m_words.data()), m_planes.size() * m_width * m_sampleBytes};
    }

    /// Makes `source`, which has the type of the line's pixels, the converter's view of the buffer.
    void describe(QxBufferInfo& source, uint8_t componentCount);

    /// Writes the planes to `pixels`, sample by sample in turn.
    void interleave(unsigned char* pixels) const;

private:
    bool holdsPixels(QxDataFormat::QxPixelType pixelType) const;

    QxDataFormat m_format;
    uint32_t m_width;
    size_t m_sampleBytes;
    std::vector<uint32_t> m_words; ///< In words, which is how a line of RGBA is read.
    std::vector<void*> m_planes;
};

} // namespace Qorvane
