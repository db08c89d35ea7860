/*
 * Maps array elements as the file stores them to pixels in the format the caller asked for. Setup
 * has a fixed order: `describeDestination` fills `m_destination`, then `describeSource` locates
 * the numbers inside an element, decides whether they need decoding and derives `m_source`. After
 * that, each `convert` call takes one batch, decodes it into `m_decoded` if needed, and passes
 * both buffer descriptions to `ConvertBuffer`. The descriptions live on between batches; only
 * their data pointers and dimensions are set anew.
 */
#include "ImageReader/private/gatan/GatanPixelConverter.h"

#include "ImageReader/private/gatan/BaseClasses/GatanDataStruct.h"
#include "ImageReader/private/gatan/GatanIo.h"
#include "QxEncoding.h"

#include <algorithm>

namespace Qorvane {
namespace {

using enum QxDataFormat::QxEncodingType;
using enum QxDataFormat::QxPixelType;

/// Large enough to make the system call cheap, small enough to stay in the cache until it is converted.
constexpr size_t kBatchBytes = size_t{512} * 1024;

/// The encoding of each half of a complex value; any other encoding unchanged.
QxDataFormat::QxEncodingType getSampleEncoding(QxDataFormat::QxEncodingType encoding) {
    if (encoding == QX_ENCODING_COMPLEX_FLOAT32)
        return QX_ENCODING_FLOAT32;
    return encoding == QX_ENCODING_COMPLEX_FLOAT64 ? QX_ENCODING_FLOAT64 : encoding;
}

size_t getUsedBytes(const QxBufferInfo& buffer) {
    return (buffer.m_bufferType & QX_BUFFER_USED_BITS) / 8;
}

/// Evenly spaced values on their way from the file's form into the converter's.
struct SampleRun {
    const unsigned char* from;
    size_t fromStep;
    std::endian order;
    unsigned char* to;
    size_t toStep;
    size_t count;
};

// `Stored` is the type in the file and `Held` the type the converter is given. Separate steps on
// each side let one number be picked out of a larger element and interleaved with others in the
// output.
template <class Stored, class Held>
void decodeNumbers(SampleRun run) {
    for (size_t i = 0; i < run.count; ++i) {
        const auto value = loadOneValue<Stored>(run.from + i * run.fromStep, run.order);
        storeUnaligned(run.to + i * run.toStep, convertOneValue<Held>(value));
    }
}

/// A colour is the number 0x..RRGGBB, whatever stands above it.
template <class Stored>
void decodeColours(SampleRun run) {
    for (size_t i = 0; i < run.count; ++i) {
        // Going through 64 bits makes the shifts below valid for narrow types too. 0x00112233
        // gives the bytes 0x11, 0x22, 0x33.
        const auto colour = convertOneValue<int64_t>(loadOneValue<Stored>(run.from + i * run.fromStep, run.order));
        unsigned char* pixel = run.to + i * run.toStep;
        pixel[0] = static_cast<unsigned char>(colour >> 16);
        pixel[1] = static_cast<unsigned char>(colour >> 8);
        pixel[2] = static_cast<unsigned char>(colour);
    }
}

} // namespace

GatanPixelConverter::GatanPixelConverter(const QxDataFormat& stored, const QxDataFormat& requested)
    : m_stored(stored), m_requested(requested), m_samplesPerPixel(isComplexEncoding(stored.getEncodingType()) ? 2 : 1) {
}

GatanResult GatanPixelConverter::describeDestination() {
    const QxDataFormat::QxEncodingType encoding = m_requested.getEncodingType();
    const QxDataFormat::QxEncodingType sample = getSampleEncoding(encoding);
    if (!updateBufferFromGatanType(m_destination, sample, sample, m_requested.getPixelType()))
        return QX_GATAN_BAD_LAYOUT;

    // The type set has no word for complex pixels, so the converter cannot refuse these itself.
    const bool isComplexGrey = sample != encoding && m_requested.getPixelType() == QX_PIXEL_MONO;
    // Complex and real never mix: a complex image can only be delivered as complex grey, and a
    // real one only in an encoding that is not complex.
    const bool isAnswerable = m_samplesPerPixel == 2 ? isComplexGrey : !isComplexEncoding(encoding);
    return isAnswerable && m_stored.getEncodingType() != QX_ENCODING_NONE ? QX_GATAN_SUCCESS : QX_GATAN_REFUSED;
}

// Samples and element size accumulate in members, so a converter describes one source only.
bool GatanPixelConverter::describeSource(const GatanTagData& array, std::endian order) {
    // `locateSamples` must run first because it computes `m_elementBytes`. An element larger than
    // a batch would make `getBatchPixels` return 0, and a loop over batches would not advance.
    if (!locateSamples(array) || m_elementBytes == 0 || m_elementBytes > kBatchBytes)
        return false;
    m_order = order;

    // The alpha that the converter adds to grey is all ones of the source's width, and only that of
    // a 64-bit source is opaque in every destination.
    m_needsDecoding = isColour() || m_requested.hasAlpha() || !isStoredAsDeclared();
    const QxDataFormat::QxEncodingType stored = getSampleEncoding(m_stored.getEncodingType());
    m_heldEncoding = m_needsDecoding ? chooseDecodedEncoding() : stored;

    // Decoded samples are already in native order, and single bytes have no order, so only raw
    // multi-byte elements can be reversed.
    const bool isReversed = !m_needsDecoding && m_order != std::endian::native && getScalarBytes(stored) > 1;
    // The flag is relative to the destination's, which is why that side is described first: equal
    // flags mean no swap, different flags mean a swap.
    m_source.m_isBigEndian = m_destination.m_isBigEndian != isReversed;
    return updateBufferFromGatanType(m_source, stored, m_heldEncoding, m_stored.getPixelType());
}

bool GatanPixelConverter::locateSamples(const GatanTagData& array) {
    // By default the element is a single unnamed number. A complex image needs a structure of two
    // fields, and anything else fails the count check below.
    std::vector<GatanDataStruct::FieldDefinition> fields = {{0, array.getSubEncodedType(0)}};
    if (m_samplesPerPixel == 2 && array.getSubEncodedType(0) == QX_GATAN_STRUCTURE)
        fields = GatanDataStruct::getFieldDefinitions(array.getSubEncodedTypes());
    if (fields.size() != m_samplesPerPixel)
        return false;

    for (const GatanDataStruct::FieldDefinition& field : fields) {
        if (!isSimpleType(field.encodedType) || field.nameLength > kBatchBytes)
            return false;
        // A field's name takes up space before its value. Two 4-byte numbers with 2-byte names get
        // offsets 2 and 8 in an element of 12 bytes.
        m_samples.push_back({m_elementBytes + field.nameLength, withSignOfImage(field.encodedType)});
        m_elementBytes += field.nameLength + getSizeDataFromEncodedType(field.encodedType);
    }
    return true;
}

/// Files use Char and octet for bytes of either sign, so the DataType decides.
uint64_t GatanPixelConverter::withSignOfImage(uint64_t encodedType) const {
    const QxDataFormat::QxEncodingType encoding = m_stored.getEncodingType();
    const size_t bytes = getSizeDataFromEncodedType(encodedType);
    // Integers of another width than the declared one keep their own sign, except single bytes,
    // which take the sign of the image.
    if (isFloatEncoding(encoding) || (bytes != 1 && bytes != getScalarBytes(encoding)))
        return encodedType;
    return getEncodedTypeWithSign(encodedType, !isUnsignedEncoding(encoding));
}

bool GatanPixelConverter::isStoredAsDeclared() const {
    const QxDataFormat::QxEncodingType declared = getSampleEncoding(m_stored.getEncodingType());
    const auto isDeclaredType = [&](const Sample& sample) {
        return getEncodingFromEncodedType(sample.encodedType) == declared;
    };
    // The size check catches field names lying between the numbers, which the type check alone
    // would miss.
    return m_elementBytes == getComponentBytes(m_stored.getEncodingType()) &&
           std::all_of(m_samples.begin(), m_samples.end(), isDeclaredType);
}

QxDataFormat::QxEncodingType GatanPixelConverter::chooseDecodedEncoding() const {
    const QxDataFormat::QxEncodingType encoding = m_stored.getEncodingType();
    if (isFloatEncoding(encoding))
        return QX_ENCODING_FLOAT64;
    // `front()` relies on `locateSamples` having succeeded, which guarantees at least one sample.
    if (isColour() || (m_samples.front().encodedType == QX_GATAN_BOOL && !m_requested.hasAlpha()))
        return QX_ENCODING_UINT8;
    return isUnsignedEncoding(encoding) ? QX_ENCODING_UINT64 : QX_ENCODING_INT64;
}

size_t GatanPixelConverter::getDeliveredPixelBytes() const {
    return m_samplesPerPixel * getUsedBytes(m_destination);
}

// Meaningful only after both describe steps. When true, the caller can read straight into its own
// buffer and skip `convert`.
bool GatanPixelConverter::isIdentity() const {
    return !m_needsDecoding && m_source.m_bufferType == m_destination.m_bufferType &&
           m_source.m_isBigEndian == m_destination.m_isBigEndian;
}

size_t GatanPixelConverter::getBatchPixels() const {
    // Dividing by the larger of the stored and held sizes keeps both forms within the batch limit.
    // One-byte elements held as 8-byte samples give 524288 / 8 = 65536 pixels.
    return kBatchBytes / std::max(m_elementBytes, m_samplesPerPixel * getUsedBytes(m_source));
}

bool GatanPixelConverter::convert(unsigned char* elements, size_t count, unsigned char* pixels) {
    if (m_needsDecoding)
        decode(elements, count);
    // The pointer is taken after decoding, since `decode` may reallocate `m_decoded`.
    m_source.m_pData = m_needsDecoding ? m_decoded.data() : elements;
    m_destination.m_pData = pixels;

    // Neither side has padding, so a batch is one row, wherever the rows of the image end in it.
    for (QxBufferInfo* side : {&m_source, &m_destination}) {
        side->m_width = static_cast<uint32_t>(count * m_samplesPerPixel);
        side->m_height = 1;
    }
    return m_conversion.ConvertBuffer(&m_source, &m_destination);
}

void GatanPixelConverter::decode(const unsigned char* elements, size_t count) {
    const size_t sampleBytes = getUsedBytes(m_source);
    const size_t pixelBytes = m_samplesPerPixel * sampleBytes;
    m_decoded.resize(count * pixelBytes);

    unsigned char* decoded = m_decoded.data();
    for (const Sample& sample : m_samples) {
        // Each sample type is written in its own pass, one sample further along. For pairs of
        // doubles the first pass fills offsets 0, 16, 32 and the second 8, 24, 40.
        const SampleRun run = {elements + sample.offset, m_elementBytes, m_order, decoded, pixelBytes, count};
        // Colours are tested first because they too are held as UINT8 and would otherwise be read
        // as Bool. The last branch also serves UINT64, since the conversion to int64_t keeps the
        // same 64 bits.
        visitSimpleType(sample.encodedType, [&]<class Stored>(Stored) {
            if (isColour())
                decodeColours<Stored>(run);
            else if (m_heldEncoding == QX_ENCODING_UINT8)
                decodeNumbers<bool, uint8_t>(run);
            else if (m_heldEncoding == QX_ENCODING_FLOAT64)
                decodeNumbers<Stored, double>(run);
            else
                decodeNumbers<Stored, int64_t>(run);
        });
        decoded += sampleBytes;
    }
}

} // namespace Qorvane
