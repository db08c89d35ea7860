#pragma once

#include <Qorvane/QxImage.h>

#include <functional>
#include <optional>

namespace Qorvane {

/// An image that a writer was handed, found to deliver one whole plane.
class QwSourceImage {
public:
    /// Nothing unless a read of `image` gives exactly `width` by `height` pixels that are as large as
    /// its stored ones. The image is borrowed.
    [[nodiscard]] static std::optional<QwSourceImage> of(QxImage& image, unsigned long width, unsigned long height);

    unsigned long width() const { return m_width; }
    unsigned long height() const { return m_height; }

    /// The format of the pixels, which may differ from the stored one, in its sign for instance.
    const QxDataFormat& format() const { return m_format; }

    /// The bytes of all pixels.
    unsigned long size() const { return m_size; }

    /// Makes `pixels` valid, or answers the error of the image's `readData`. A host's pixels are used
    /// where they lie if they can be; only otherwise is `getBuffer` asked for `size` zeros to read into.
    [[nodiscard]] QxError fetch(const std::function<unsigned char*()>& getBuffer);

    /// Rows without gaps. They belong to the host or to the buffer.
    const unsigned char* pixels() const { return m_pixels; }

private:
    QwSourceImage(QxImage& image, unsigned long width, unsigned long height);

    QxImage* m_image;
    unsigned long m_width;
    unsigned long m_height;
    QxDataFormat m_format;
    unsigned long m_size;
    const unsigned char* m_pixels = nullptr;
};

} // namespace Qorvane
