#pragma once

#include <Qorvane/QxExport.h>

namespace Qorvane {

/// What one pixel is made of: its components, and how each of them is encoded.
class QX_API QxDataFormat {
public:
    /// The components of a pixel, in memory order. No module produces or accepts a reserved type.
    enum QxPixelType : int {
        QX_PIXEL_BINARY = 0, ///< Black and white.
        QX_PIXEL_MONO = 1,
        QX_PIXEL_MONO_ALPHA = 2,
        QX_PIXEL_RGB = 3,
        QX_PIXEL_RGBA = 4,
        QX_PIXEL_BGR = 5,
        QX_PIXEL_BGRA = 6,
        QX_PIXEL_BAYER_RG = 7, ///< A Bayer mosaic, named by the first two colours of its first row.
        QX_PIXEL_BAYER_GR = 8,
        QX_PIXEL_BAYER_GB = 9,
        QX_PIXEL_BAYER_BG = 10,
        QX_PIXEL_RESERVED_11 = 11,
        QX_PIXEL_YUV411 = 12, ///< Counts no components: four pixels share six bytes.
        QX_PIXEL_YUV422 = 13,
        QX_PIXEL_YUV444 = 14,
        QX_PIXEL_YCBCR = 15,
        QX_PIXEL_RESERVED_16 = 16,
        QX_PIXEL_CMYK = 17,
        QX_PIXEL_RESERVED_18 = 18,
        QX_PIXEL_CIELAB = 19,
        QX_PIXEL_RESERVED_20 = 20,
        QX_PIXEL_RESERVED_21 = 21,
        QX_PIXEL_RESERVED_22 = 22,
        QX_PIXEL_LUV = 23,
        QX_PIXEL_RESERVED_24 = 24,
        QX_PIXEL_RESERVED_25 = 25,
        QX_PIXEL_RESERVED_26 = 26,
        QX_PIXEL_UNDEFINED = 27, ///< Counts no components: see the image's channel axis.
    };

    /// The low byte is the size of one component (of each half of a complex one); bit 0x100 marks
    /// an unsigned integer, 0x200 floating point and 0x1000 a complex value.
    enum QxEncodingType : int {
        QX_ENCODING_NONE = 0,
        QX_ENCODING_INT8 = 0x1,
        QX_ENCODING_INT16 = 0x2,
        QX_ENCODING_INT32 = 0x4,
        QX_ENCODING_INT64 = 0x8,
        QX_ENCODING_UINT8 = 0x101,
        QX_ENCODING_UINT16 = 0x102,
        QX_ENCODING_UINT32 = 0x104,
        QX_ENCODING_UINT64 = 0x108,
        QX_ENCODING_FLOAT32 = 0x204,
        QX_ENCODING_FLOAT64 = 0x208,
        QX_ENCODING_COMPLEX_INT32 = 0x1004,
        QX_ENCODING_COMPLEX_FLOAT32 = 0x1204,
        QX_ENCODING_COMPLEX_FLOAT64 = 0x1208,
    };

    /// Stores both values unchecked.
    QxDataFormat(QxPixelType pixelType, QxEncodingType encodingType);
    QxDataFormat(const QxDataFormat&) = default;
    QxDataFormat& operator=(const QxDataFormat&) = default;
    virtual ~QxDataFormat();

    virtual QxPixelType getPixelType() const;
    virtual bool isBinary() const;

    /// True for the binary, monochrome and Bayer types.
    virtual bool isGray() const;

    /// True for everything that is not grey, `QX_PIXEL_UNDEFINED` included.
    virtual bool isColor() const;
    virtual bool hasAlpha() const;
    virtual QxEncodingType getEncodingType() const;

    /// The components of one pixel; 0 for a type that has no fixed whole number of them.
    virtual unsigned long getNumComponents() const;

    /// The bits of one whole pixel, not of one component: 24 for RGB of `QX_ENCODING_UINT8`.
    virtual unsigned long getNumBitsPerSample() const;

private:
    QxPixelType m_pixelType;
    QxEncodingType m_encodingType;
};

} // namespace Qorvane
