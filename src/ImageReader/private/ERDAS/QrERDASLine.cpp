/*
 * Buffers one line of an NCS view, either as packed 8-bit RGB or RGBA or with each band in a plane
 * of its own. The choice made in `read` also decides how `describe` presents the buffer, so both
 * ask `holdsPixels`. `interleave` turns separate planes into pixels.
 */
#include "ImageReader/private/ERDAS/QrERDASLine.h"

#include "QxCheckedMath.h"
#include "QxEncoding.h"

#include <algorithm>
#include <cstring>

namespace Qorvane {

// There are at least `bandCount` planes, even if the format has fewer components, because
// `ReadLineBIL` writes through one pointer per band.
QrERDASLine::QrERDASLine(const QxDataFormat& format, uint16_t bandCount, uint32_t width)
    : m_format(format), m_width(width), m_sampleBytes(getScalarBytes(format.getEncodingType())),
      m_planes(std::max<size_t>(format.getNumComponents(), bandCount)) {
    // Rounded up to whole words: 3 planes of 5 one-byte samples take 15 bytes, so 4 words. The
    // plane pointers lead into this storage, so resizing it later would leave them dangling.
    m_words.resize(divideRoundingUp(m_planes.size() * m_width * m_sampleBytes, sizeof(uint32_t)));
    for (size_t plane = 0; plane < m_planes.size(); ++plane)
        m_planes[plane] = bytes().data() + plane * m_width * m_sampleBytes;
}

bool QrERDASLine::holdsPixels(QxDataFormat::QxPixelType pixelType) const {
    return m_format.getPixelType() == pixelType && m_sampleBytes == 1;
}

bool QrERDASLine::read(NCS::CView& view) {
    if (holdsPixels(QxDataFormat::QX_PIXEL_RGBA))
        return view.ReadLineRGBA(m_words.data()) == NCS_READ_OK;
    if (holdsPixels(QxDataFormat::QX_PIXEL_RGB))
        return view.ReadLineRGB(bytes().data()) == NCS_READ_OK;
    const NCSFileInfo& info = *view.GetFileInfo();
    // Samples arrive in the file's cell type, whose size must equal `m_sampleBytes`, or a band
    // would overrun its plane.
    return view.ReadLineBIL(info.cellType, info.bandCount, m_planes.data(), nullptr, NCS_CELL_UNSPECIFIED) ==
           NCS_READ_OK;
}

void QrERDASLine::describe(QxBufferInfo& source, uint8_t componentCount) {
    source.m_width = m_width;
    source.m_height = 1;
    source.m_pData = bytes().data();
    if (componentCount > 1 && !holdsPixels(QxDataFormat::QX_PIXEL_RGB) && !holdsPixels(QxDataFormat::QX_PIXEL_RGBA)) {
        source.m_bufferType |= QX_BUFFER_SEPARATE_PLANE;
        source.m_nbPlanes = componentCount;
        // Here the data pointer leads to the array of plane pointers, not to samples, so this
        // object must outlive the use of `source`.
        source.m_pData = reinterpret_cast<unsigned char*>(m_planes.data());
    }
}

void QrERDASLine::interleave(unsigned char* pixels) const {
    // Every plane counts, including those beyond the format's components, so `pixels` needs
    // `m_width` times this many bytes. With 3 planes of 2 bytes, sample 2 of band 1 goes to byte 2
    // + 2 * 6 = 14.
    const size_t pixelBytes = m_planes.size() * m_sampleBytes;
    withSampleWord(m_sampleBytes, [&]<class Word>(Word) {
        for (size_t band = 0; band < m_planes.size(); ++band) {
            const auto* const plane = static_cast<const unsigned char*>(m_planes[band]);
            unsigned char* const first = pixels + band * sizeof(Word);
            for (size_t x = 0, width = m_width; x < width; ++x)
                std::memcpy(first + x * pixelBytes, plane + x * sizeof(Word), sizeof(Word));
        }
    });
}

} // namespace Qorvane
