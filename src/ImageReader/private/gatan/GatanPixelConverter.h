#pragma once

#include <Qorvane/QxBufferConversion.h>
#include <Qorvane/QxDataFormat.h>

#include "ImageReader/private/gatan/BaseClasses/GatanTagData.h"
#include "ImageReader/private/gatan/GatanFct.h"

#include <bit>
#include <vector>

namespace Qorvane {

/// Turns elements of a "Data" array into pixels of a requested format, a batch at a time.
///
/// The DataType says what the pixels are, the array's definition how they are stored. As a rule the
/// two agree, and the elements go to `ConvertBuffer` as they are. Where they do not (colours packed
/// in an integer, Bool bytes, an element type of another width) the elements are first decoded into
/// samples that `ConvertBuffer` understands. A complex pixel counts as two grey samples.
class GatanPixelConverter {
public:
    GatanPixelConverter(const QxDataFormat& stored, const QxDataFormat& requested);

    /// The first step; `QX_GATAN_BAD_LAYOUT` or `QX_GATAN_REFUSED` when no such pixels can be delivered.
    [[nodiscard]] GatanResult describeDestination();

    /// The second step; false when the elements are not numbers, or not pairs in a complex image.
    [[nodiscard]] bool describeSource(const GatanTagData& array, std::endian order);

    size_t getElementBytes() const { return m_elementBytes; }
    size_t getDeliveredPixelBytes() const;

    /// Whether the stored bytes already are the requested pixels.
    bool isIdentity() const;

    /// The most pixels of one call of `convert`.
    size_t getBatchPixels() const;

    [[nodiscard]] bool convert(unsigned char* elements, size_t count, unsigned char* pixels);

private:
    /// One number inside an element.
    struct Sample {
        size_t offset;
        uint64_t encodedType;
    };

    bool locateSamples(const GatanTagData& array);
    uint64_t withSignOfImage(uint64_t encodedType) const;
    bool isStoredAsDeclared() const;
    QxDataFormat::QxEncodingType chooseDecodedEncoding() const;
    void decode(const unsigned char* elements, size_t count);

    bool isColour() const { return m_stored.isColor(); }

    QxDataFormat m_stored;
    QxDataFormat m_requested;
    size_t m_samplesPerPixel;

    std::vector<Sample> m_samples;
    size_t m_elementBytes = 0;
    std::endian m_order = std::endian::native;

    bool m_needsDecoding = false;
    QxDataFormat::QxEncodingType m_heldEncoding = QxDataFormat::QX_ENCODING_NONE; // What `m_source` holds.
    std::vector<unsigned char> m_decoded;

    QxBufferInfo m_source;
    QxBufferInfo m_destination;
    QxBufferConversion m_conversion;
};

} // namespace Qorvane
