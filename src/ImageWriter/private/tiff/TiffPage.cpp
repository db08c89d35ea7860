#include "ImageWriter/private/tiff/TiffPage.h"

#include "ImageReader/private/tiff/TiffLayout.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "QxEncoding.h"

#include <algorithm>
#include <vector>

namespace Qorvane {
namespace {

template <class T>
void setUnlessSet(TIFF* tiff, uint32_t tag, T value) {
    T present{};
    if (TIFFGetField(tiff, tag, &present) != 1)
        TIFFSetField(tiff, tag, value);
}

uint16_t getPhotometric(const QxDataFormat& format) {
    switch (format.getPixelType()) {
    case QxDataFormat::QX_PIXEL_CMYK:
        return PHOTOMETRIC_SEPARATED;
    case QxDataFormat::QX_PIXEL_YCBCR:
        return PHOTOMETRIC_YCBCR;
    case QxDataFormat::QX_PIXEL_CIELAB:
        return PHOTOMETRIC_CIELAB;
    default:
        return format.getNumComponents() < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    }
}

uint16_t getSampleFormat(QxDataFormat::QxEncodingType encoding) {
    if (isComplexEncoding(encoding))
        return isFloatEncoding(encoding) ? SAMPLEFORMAT_COMPLEXIEEEFP : SAMPLEFORMAT_COMPLEXINT;
    if (isFloatEncoding(encoding))
        return SAMPLEFORMAT_IEEEFP;
    return isUnsignedEncoding(encoding) ? SAMPLEFORMAT_UINT : SAMPLEFORMAT_INT;
}

unsigned countColourSamples(uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_MASK:
    case PHOTOMETRIC_LOGL:
        return 1;
    case PHOTOMETRIC_SEPARATED:
        return 4;
    default:
        return 3;
    }
}

/// Declares the samples beyond those of the page's colour space.
void setExtraSamples(TIFF* tiff, const TiffLayout& layout, const QxDataFormat& format) {
    const unsigned numColours = countColourSamples(layout.photometric);
    if (layout.samplesPerPixel <= numColours)
        return;
    std::vector<uint16_t> kinds(layout.samplesPerPixel - numColours, EXTRASAMPLE_UNSPECIFIED);
    // Colours come from the reader multiplied by their alpha and grey does not, so with these labels
    // a page is read back as it was written.
    if (format.hasAlpha())
        kinds.back() = format.isGray() ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(kinds.size()), kinds.data());
}

/// A YCbCr page is subsampled unless it says otherwise. Only the JPEG codec can do that to pixels.
void setChromaSampling(TIFF* tiff, const TiffLayout& layout, const QxDataFormat& format) {
    if (layout.isJpegYCbCr() && format.getPixelType() != QxDataFormat::QX_PIXEL_YCBCR)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    else if (layout.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
}

void setFields(TIFF* tiff, const TiffPage& page) {
    const unsigned long numComponents = page.format.getNumComponents();
    const unsigned long pixelBits = page.format.getNumBitsPerSample();
    const auto rowBytes = static_cast<uint32_t>(pixelBits * page.width / 8);

    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    // libtiff takes the request as a number of rows: a strip has as many as a row has bytes.
    setUnlessSet<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, rowBytes));
    setUnlessSet<uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    setUnlessSet<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, numComponents);
    setUnlessSet<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, pixelBits / numComponents);
    setUnlessSet<uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    setUnlessSet<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, getPhotometric(page.format));
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page.number), static_cast<uint16_t>(page.number + 1));

    const uint16_t sampleFormat = getSampleFormat(page.format.getEncodingType());
    if (sampleFormat != SAMPLEFORMAT_UINT)
        setUnlessSet(tiff, TIFFTAG_SAMPLEFORMAT, sampleFormat);

    const TiffLayout layout(tiff);
    setExtraSamples(tiff, layout, page.format);
    setChromaSampling(tiff, layout, page.format);
}

/// Most encoders refuse pixels that do not suit them. These would write a page that nobody can read
/// back: JBIG takes any samples for single bits, which ours never are, and WebP takes a plane for pixels.
bool suitsCompression(const TiffLayout& layout) {
    const bool isWebpPlanes = layout.compression == COMPRESSION_WEBP && layout.hasSeparatePlanes;
    return layout.compression != COMPRESSION_JBIG && !isWebpPlanes && !layout.isMisdecoded();
}

/// One sample of each pixel, the first of them at `samples`.
void gatherPlane(const unsigned char* samples, const TiffLayout& layout, std::vector<unsigned char>& plane) {
    const size_t sampleBytes = layout.bitsPerSample / 8;
    for (size_t offset = 0; offset < plane.size(); offset += sampleBytes)
        std::copy_n(samples + offset * layout.samplesPerPixel, sampleBytes, &plane[offset]);
}

bool writeStrip(TIFF* tiff, uint32_t strip, unsigned char* samples, size_t size) {
    // For a compression that it has no encoder for, libtiff writes nothing and reports success.
    return TIFFWriteEncodedStrip(tiff, strip, samples, static_cast<tmsize_t>(size)) >= 0 &&
           TIFFGetStrileByteCount(tiff, strip) > 0;
}

bool writeStrips(TIFF* tiff, const unsigned char* pixels) {
    const TiffLayout layout(tiff);
    const uint16_t numPlanes = layout.hasSeparatePlanes ? layout.samplesPerPixel : 1;
    // The pixels may be the host's. libtiff changes a strip that it is given only to swap its bytes,
    // which our files never need, or to reverse its bits.
    const bool needsCopy = getFieldOr<uint16_t>(tiff, TIFFTAG_FILLORDER) != FILLORDER_MSB2LSB;
    std::vector<unsigned char> copy;

    uint32_t strip = 0;
    for (uint16_t plane = 0; plane < numPlanes; ++plane) {
        for (size_t top = 0; top < layout.height; top += layout.blockHeight) {
            const size_t size = std::min<size_t>(layout.blockHeight, layout.height - top) * layout.rowBytes();
            const unsigned char* rows = pixels + top * layout.rowBytes() * numPlanes;
            if (numPlanes > 1) {
                copy.resize(size);
                gatherPlane(rows + plane * layout.bitsPerSample / 8, layout, copy);
            } else if (needsCopy) {
                copy.assign(rows, rows + size);
            }
            unsigned char* samples = copy.empty() ? const_cast<unsigned char*>(rows) : copy.data();
            if (!writeStrip(tiff, strip++, samples, size))
                return false;
        }
    }
    return true;
}

} // namespace

bool canLabelTruly(const QxDataFormat& format) {
    return format.getPixelType() != QxDataFormat::QX_PIXEL_LUV;
}

bool writeTiffPage(TIFF* tiff, const TiffPage& page) {
    setFields(tiff, page);
    if (!suitsCompression(TiffLayout(tiff))) {
        LOG4CPLUS_ERROR(getTiffLogger(), "The compression does not suit the pixels of the page");
        return false;
    }
    return writeStrips(tiff, page.pixels) && TIFFWriteDirectory(tiff) == 1 && TIFFFlush(tiff) == 1;
}

} // namespace Qorvane
