/*
 * Settles how stored samples become the requested format without decoding a pixel. `planRead` runs
 * a `Planner` once: it turns away encodings that cannot be handled, then picks a route by the
 * requested and the stored pixel type. The route sets its flags in the shared plan and describes
 * both ends to the converter by way of `updateBufferFromTiffType`. Flags may be set before a route
 * fails, so the plan counts only when the answer is `QX_ERROR_NONE`.
 */
#include "ImageReader/private/tiff/TiffReadPlan.h"

#include "ImageReader/private/tiff/TiffUtil.h"
#include "QxEncoding.h"

#include <bit>

namespace Qorvane {
namespace {

using enum QxDataFormat::QxEncodingType;
using enum QxDataFormat::QxPixelType;

// Lets through real samples of 1, 2, 4 or 8 bytes. A size of 0 has no bit set and is refused as
// well.
bool isRealEncoding(QxDataFormat::QxEncodingType encoding) {
    const unsigned long bytes = getScalarBytes(encoding);
    return !isComplexEncoding(encoding) && std::has_single_bit(bytes) && bytes <= sizeof(uint64_t);
}

// The tag has two values, which `getFieldOr` cannot fetch with its single pointer. libtiff's
// default is 2 by 2, so a file without the tag counts as subsampled.
bool isSubsampled(TIFF* tiff) {
    uint16_t across = 1;
    uint16_t down = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    return across != 1 || down != 1;
}

// Keeps references to the layout, the requested format and the plan, so it must not outlive the
// call that made it.
class Planner {
public:
    Planner(TIFF* tiff, const TiffLayout& layout, const QxDataFormat& stored, const QxDataFormat& requested,
            TiffReadPlan& plan)
        : m_tiff(tiff), m_layout(layout), m_colorType(stored.getPixelType()), m_dataType(stored.getEncodingType()),
          m_requested(requested), m_plan(plan) {}

    QxError run() {
        if (m_colorType == QX_PIXEL_UNDEFINED || !isRealEncoding(m_dataType) ||
            !isRealEncoding(m_requested.getEncodingType()) || m_layout.isMisdecoded())
            return QX_ERROR_UNSUPPORTED_LAYOUT;
        if (m_requested.getNumBitsPerSample() > QX_BUFFER_USED_BITS)
            return QX_ERROR_CONVERSION;
        // Colours come first because they can be made from grey, inks and other colour spaces
        // alike. A grey request needs grey samples, and what remains can only be handed over in
        // its own pixel type.
        if (isColourType(m_requested.getPixelType()))
            return planColours();
        if (m_colorType == QX_PIXEL_BINARY || m_colorType == QX_PIXEL_MONO || m_colorType == QX_PIXEL_MONO_ALPHA)
            return planGrey();
        return m_requested.getPixelType() == m_colorType ? planRawSamples() : QX_ERROR_CONVERSION;
    }

private:
    QxError planColours() {
        if (prefersRgbaInterface())
            return planRgba();
        switch (m_colorType) {
        case QX_PIXEL_RGB:
        case QX_PIXEL_RGBA:
            return describe(m_dataType, m_colorType, m_requested.getPixelType());
        case QX_PIXEL_CMYK:
            return planInks();
        // JPEG data is described as RGB because libtiff can convert it while decoding. That holds
        // only if `decodeJpegToRgb` was called for the directory. The others have to go through
        // the RGBA interface.
        case QX_PIXEL_YCBCR:
        case QX_PIXEL_CIELAB:
        case QX_PIXEL_LUV:
            // Taken as they are, these samples would be false colours.
            if (m_layout.isJpegYCbCr())
                return describe(m_dataType, QX_PIXEL_RGB, m_requested.getPixelType());
            return isRgbaDecodable() ? planRgba() : QX_ERROR_UNSUPPORTED_LAYOUT;
        default:
            // Separate RGB planes arrive here because `getColorTypeForCurDir` reports them as
            // `QX_PIXEL_MONO`. Real grey is spread over the colours by the converter.
            return hasRgbPlanes() ? planRgbPlanes() : planGrey();
        }
    }

    QxError planRgba() {
        m_plan.usesRgbaInterface = true;
        // The interface delivers four whole bytes per pixel whatever the file's depth, hence 0
        // bits and not the layout's.
        const bool isDescribed = setType(m_plan.sourceType, QX_ENCODING_UINT8, QX_PIXEL_RGBA, 0) &&
                                 setDestinationType(m_requested.getPixelType());
        return isDescribed ? QX_ERROR_NONE : QX_ERROR_UNSUPPORTED_LAYOUT;
    }

    QxError planRgbPlanes() {
        const QxError error = describe(m_dataType, QX_PIXEL_RGB, m_requested.getPixelType());
        // `describe` writes `sourceType` afresh, so the plane flag can only be added after it.
        // Three planes are enough even if the file has a fourth.
        m_plan.numPlanes = 3;
        m_plan.sourceType |= QX_BUFFER_SEPARATE_PLANE;
        return error;
    }

    QxError planInks() {
        // The depth is tested and not the encoding: 12-bit inks are held in 16-bit samples too,
        // but are refused here.
        if (m_layout.bitsPerSample != 8 && m_layout.bitsPerSample != 16)
            return QX_ERROR_BIT_DEPTH;
        if (isFloatEncoding(m_dataType))
            return QX_ERROR_UNSUPPORTED_LAYOUT;
        m_plan.convertsInks = true;
        const auto encoding = m_layout.bitsPerSample == 8 ? QX_ENCODING_UINT8 : QX_ENCODING_UINT16;
        // The inks are turned into RGB before the converter runs, so its source is three colours
        // although four inks are stored.
        return gatherPlanes() ? describe(encoding, QX_PIXEL_RGB, m_requested.getPixelType())
                              : QX_ERROR_UNSUPPORTED_LAYOUT;
    }

    QxError planGrey() {
        const auto requestedType = m_requested.getPixelType();
        if (!isColourType(requestedType) && !m_requested.isGray())
            return QX_ERROR_UNSUPPORTED_LAYOUT;
        // Grey and alpha belong to one pixel, so separate planes have to be put together first.
        // Plain grey takes one plane at a time instead, the one of the requested channel.
        if (m_colorType == QX_PIXEL_MONO_ALPHA) {
            // The converter would make packed pixels opaque.
            if (!gatherPlanes() || (m_layout.isPacked() && m_requested.hasAlpha()))
                return QX_ERROR_UNSUPPORTED_LAYOUT;
        } else {
            m_plan.followsChannel = m_layout.hasSeparatePlanes;
            // A subsampled plane has fewer samples than the image has pixels, and in interleaved
            // data the chroma is shared between pixels.
            if (m_layout.samplesPerPixel > 1 && hasSubsampledChroma())
                return QX_ERROR_UNSUPPORTED_LAYOUT;
        }
        m_plan.isInverted = m_layout.photometric == PHOTOMETRIC_MINISWHITE;
        // `updateBufferFromTiffType` counts a binary pixel as 1 bit whatever its encoding. Asked
        // for as mono, a `QX_ENCODING_UINT8` request gets its 8 bits.
        return describe(m_dataType, m_colorType, requestedType == QX_PIXEL_BINARY ? QX_PIXEL_MONO : requestedType);
    }

    QxError planRawSamples() {
        if (m_layout.isJpegYCbCr() || hasSubsampledChroma() || !gatherPlanes())
            return QX_ERROR_UNSUPPORTED_LAYOUT;
        // Every sample passes as a grey pixel of its own: a CMYK row of 100 pixels is 400 grey
        // ones to the converter.
        m_plan.samplesPerColumn = m_layout.samplesPerPixel;
        return describe(m_dataType, QX_PIXEL_MONO, QX_PIXEL_MONO);
    }

    /// Has separate planes, if there are any, put together into pixels. Bit fields cannot be.
    bool gatherPlanes() {
        if (!m_layout.hasSeparatePlanes)
            return true;
        // These are set even where the answer is false; the callers then return an error.
        m_plan.numPlanes = m_layout.samplesPerPixel;
        m_plan.interleavesPlanes = true;
        return !m_layout.isPacked();
    }

    QxError describe(QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType from,
                     QxDataFormat::QxPixelType to) {
        // The converter reads any bit field as an unsigned integer: half floats and 12-bit signed
        // samples are not.
        const bool isNarrowed = m_layout.bitsPerSample != 8 * getScalarBytes(encoding);
        // Unsigned 12-bit samples held in 16 bits pass, and their real depth goes into the source
        // type. Binary pixels pass even if signed, since a single bit has no room for a sign to be
        // lost.
        if (isNarrowed && (isFloatEncoding(encoding) || (!isUnsignedEncoding(encoding) && from != QX_PIXEL_BINARY)))
            return QX_ERROR_UNSUPPORTED_LAYOUT;
        const bool isDescribed =
            setType(m_plan.sourceType, encoding, from, m_layout.bitsPerSample) && setDestinationType(to);
        return isDescribed ? QX_ERROR_NONE : QX_ERROR_UNSUPPORTED_LAYOUT;
    }

    bool setDestinationType(QxDataFormat::QxPixelType pixelType) {
        // With 0 bits the destination gets the full width of the requested encoding, so it is
        // never packed.
        return setType(m_plan.destinationType, m_requested.getEncodingType(), pixelType, 0);
    }

    static bool setType(uint32_t& type, QxDataFormat::QxEncodingType encoding, QxDataFormat::QxPixelType pixelType,
                        unsigned bits) {
        QxBufferInfo info;
        // `type` is written only on success.
        if (!updateBufferFromTiffType(info, encoding, pixelType, bits))
            return false;
        type = info.m_bufferType;
        return true;
    }

    bool hasRgbPlanes() const {
        return m_layout.hasSeparatePlanes && m_layout.photometric == PHOTOMETRIC_RGB && m_layout.samplesPerPixel >= 3;
    }

    bool hasSubsampledChroma() const { return m_layout.photometric == PHOTOMETRIC_YCBCR && isSubsampled(m_tiff); }

    bool isRgbaDecodable() const {
        if (isFloatEncoding(m_dataType) || getScalarBytes(m_dataType) > 2)
            return false;
        const uint16_t bits = m_layout.bitsPerSample;
        // Each case names the depths and sample counts for which the RGBA interface is relied on.
        // 16-bit RGB is refused, for instance, while 16-bit grey is not.
        switch (m_layout.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            return std::has_single_bit(bits);
        case PHOTOMETRIC_RGB:
            return bits == 8 && (!m_layout.hasSeparatePlanes || m_layout.samplesPerPixel == 3);
        case PHOTOMETRIC_PALETTE:
            return std::has_single_bit(bits) && bits <= 8;
        case PHOTOMETRIC_SEPARATED:
        case PHOTOMETRIC_CIELAB:
            return bits == 8;
        case PHOTOMETRIC_YCBCR:
            return bits == 8 && m_layout.samplesPerPixel == 3;
        default:
            return true;
        }
    }

    /// The RGBA interface is several times slower than plain samples, and knows only unsigned bytes.
    /// It is used where it yields something that they do not.
    bool prefersRgbaInterface() const {
        const auto encoding = m_requested.getEncodingType();
        // The interface yields 8-bit values, so it is considered only if the request does not
        // narrow the stored samples: `QX_ENCODING_UINT8` asked for as `QX_ENCODING_UINT16`
        // qualifies, the reverse does not.
        const bool holdsStoredValues = encoding == m_dataType || isFloatEncoding(encoding) ||
                                       getScalarBytes(encoding) > getScalarBytes(m_dataType);
        if (!holdsStoredValues || !isRgbaDecodable())
            return false;
        if (m_colorType == QX_PIXEL_BINARY || m_layout.photometric == PHOTOMETRIC_PALETTE)
            return true;
        if (m_colorType == QX_PIXEL_MONO_ALPHA || !isUnsignedEncoding(m_dataType))
            return false;
        if (m_colorType == QX_PIXEL_RGBA)
            return hasUnassociatedAlpha();

        // Beside 8-bit colours opaque is 255, where the converter would set all bits of a wider sample.
        const bool hasColours = m_colorType != QX_PIXEL_MONO || hasRgbPlanes();
        // 8-bit RGB asked for as 16-bit RGBA takes the interface. Asked for as 8-bit RGBA it does
        // not, because there 255 is all bits anyway.
        return hasColours && m_requested.hasAlpha() && getScalarBytes(encoding) > 1;
    }

    /// The RGBA interface multiplies the colours of such pixels by their alpha.
    bool hasUnassociatedAlpha() const {
        uint16_t count = 0;
        const uint16_t* kinds = nullptr;
        // Without the tag `count` stays 0 and `kinds` is not looked at. The array belongs to
        // libtiff and must not be freed.
        TIFFGetField(m_tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds);
        return count > 0 && kinds[0] == EXTRASAMPLE_UNASSALPHA;
    }

    TIFF* m_tiff;
    const TiffLayout& m_layout;
    QxDataFormat::QxPixelType m_colorType;
    QxDataFormat::QxEncodingType m_dataType;
    const QxDataFormat& m_requested;
    TiffReadPlan& m_plan;
};

} // namespace

bool TiffReadPlan::isVerbatim(const TiffLayout& layout) const {
    // Interleaving and the separate-plane flag need no test of their own, since both come with
    // more than one plane.
    return sourceType == destinationType && !usesRgbaInterface && numPlanes == 1 && !convertsInks && !isInverted &&
           !layout.isPacked();
}

// The routes write only what differs from the defaults, so `plan` has to arrive freshly
// constructed. One used before would keep its old flags.
QxError planRead(TIFF* tiff, const TiffLayout& layout, const QxDataFormat& stored, const QxDataFormat& requested,
                 TiffReadPlan& plan) {
    return Planner(tiff, layout, stored, requested, plan).run();
}

} // namespace Qorvane
