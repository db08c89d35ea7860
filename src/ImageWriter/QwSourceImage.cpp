/*
 * Checks that a host image delivers exactly one gapless plane of the expected size, then makes its
 * pixels readable, in place where possible and otherwise through a buffer that the caller
 * supplies.
 */
#include "ImageWriter/QwSourceImage.h"

#include "QxBuffer/QxHostPixels.h"
#include "QxCheckedMath.h"
#include "QxImageSupport.h"

namespace Qorvane {

QwSourceImage::QwSourceImage(QxImage& image, unsigned long width, unsigned long height)
    : m_image(&image), m_width(width), m_height(height), m_format(getDeliveredDataFormat(image)),
      m_size(image.getReadBufferSize()) {}

std::optional<QwSourceImage> QwSourceImage::of(QxImage& image, unsigned long width, unsigned long height) {
    const unsigned long pixelBits = image.getDataFormat().getNumBitsPerSample();
    const QwSourceImage source(image, width, height);
    // A 640 by 480 image of 24-bit pixels must deliver 640 * 480 * 3 = 921600 bytes.
    if (source.format().getNumBitsPerSample() != pixelBits ||
        checkedProduct({width, height, pixelBits / 8}) != source.size())
        return std::nullopt;
    return source;
}

QxError QwSourceImage::fetch(const std::function<unsigned char*()>& getBuffer) {
    m_pixels = peekHostPixels(*m_image);
    if (m_pixels)
        return QX_ERROR_NONE;
    unsigned char* const buffer = getBuffer();
    // Set before the read, so only the returned error tells whether the pixels are valid.
    m_pixels = buffer;
    return m_image->readData(buffer);
}

} // namespace Qorvane
