#include "ImageReader/private/gatan/GatanRegionReader.h"

#include "ImageReader/private/gatan/BaseClasses/GatanImage.h"
#include "ImageReader/private/gatan/GatanPixelConverter.h"
#include "QxBuffer/QxStreamingWriter.h"
#include "QxCheckedMath.h"
#include "QxFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Qorvane {
namespace {

/// Runs that begin closer together than this are cheaper to read with the gaps than one by one.
constexpr uint64_t kLargestBufferedPitch = 2048;

/// The alignment of a batch, and the bytes that its storage has to spare for it.
constexpr uintptr_t kBatchAlignment = 64;
constexpr size_t kBatchSpareBytes = 2 * kBatchAlignment;

/// An aligned place in `storage` for bytes that stand at `offset` in the file, where the kernel
/// copies them fast.
unsigned char* placeForRead(std::vector<unsigned char>& storage, uint64_t offset) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage.data());
    unsigned char* place = storage.data() + (((start + kBatchAlignment - 1) & ~(kBatchAlignment - 1)) - start);
    if (isSlowPlacement(place, offset))
        place += kBatchAlignment;
    return place;
}

struct ImageSize {
    int width = 0;
    int height = 0;
    int depth = 0;
};

/// Hands out the stored elements of a box in the order of delivery. A box consists of runs, which
/// are contiguous in the file: its rows, its slices when it has the full width, or all of it.
class BoxSource {
public:
    /// The stream stands at the first element of the image.
    BoxSource(GatanStream& stream, const ImageSize& image, const GatanBox& box, size_t elementBytes)
        : m_stream(stream), m_arrayOffset(stream.getPosition()), m_rowPitch(image.width * elementBytes),
          m_slicePitch(image.height * m_rowPitch),
          m_boxOffset(box.z.first * m_slicePitch + box.y.first * m_rowPitch + box.x.first * elementBytes),
          m_runBytes(box.x.getCount() * elementBytes), m_runsPerSlice(box.y.getCount()) {
        if (m_runBytes == m_rowPitch)
            m_runBytes *= std::exchange(m_runsPerSlice, 1);
        if (m_runBytes == m_slicePitch)
            m_runBytes *= box.z.getCount();
    }

    /// Reads the next `size` bytes of the box.
    [[nodiscard]] bool read(unsigned char* buffer, uint64_t size) {
        while (size > 0) {
            if (m_bytesLeftInRun == 0 && !startNextRun())
                return false;
            const uint64_t piece = std::min(size, m_bytesLeftInRun);
            if (!(hasCloseRuns() ? m_stream.read(buffer, piece) : m_stream.readUnbuffered(buffer, piece)))
                return false;
            buffer += piece;
            size -= piece;
            m_bytesLeftInRun -= piece;
        }
        return true;
    }

    /// The file offset of the next byte that `read` delivers.
    uint64_t getNextOffset() const {
        return m_bytesLeftInRun > 0 ? static_cast<uint64_t>(m_stream.getPosition()) : getRunStart(m_nextRun);
    }

private:
    bool hasCloseRuns() const { return (m_runsPerSlice > 1 ? m_rowPitch : m_slicePitch) <= kLargestBufferedPitch; }

    uint64_t getRunStart(uint64_t run) const {
        const uint64_t slice = run / m_runsPerSlice;
        const uint64_t row = run % m_runsPerSlice;
        return m_arrayOffset + m_boxOffset + slice * m_slicePitch + row * m_rowPitch;
    }

    bool startNextRun() {
        const uint64_t start = getRunStart(m_nextRun);
        ++m_nextRun;
        m_bytesLeftInRun = m_runBytes;
        return m_stream.skip(start - m_stream.getPosition());
    }

    GatanStream& m_stream;
    uint64_t m_arrayOffset;
    uint64_t m_rowPitch;
    uint64_t m_slicePitch;
    uint64_t m_boxOffset;
    uint64_t m_runBytes;
    uint64_t m_runsPerSlice;
    uint64_t m_nextRun = 0;
    uint64_t m_bytesLeftInRun = 0;
};

QxDataFormat getStoredFormat(const GatanImage& file) {
    int64_t dataType = 0;
    file.getDataTypeCurSubImage(dataType);
    return {getColorTypeFromGatanDataType(dataType), getDataTypeFromGatanDataType(dataType)};
}

/// The array "Data" of the selected sub-image; null when there is none or it is short of pixels.
/// Reading the tree has shown that the file holds the whole array, so no offset in it overflows.
const GatanTagData* findPixelArray(const GatanImage& file, const ImageSize& image) {
    const GatanTagGroup* imageData = file.getCurDataImageGroup();
    const GatanTagType* tag = imageData ? imageData->findTagType(kGatanPixelLabel) : nullptr;
    const GatanTagData* array = tag ? tag->getTagData() : nullptr;
    if (!array || array->getEncodedType() != QX_GATAN_ARRAY)
        return nullptr;
    const uint64_t nbPixels = saturatedProduct(
        {static_cast<uint64_t>(image.width), static_cast<uint64_t>(image.height), static_cast<uint64_t>(image.depth)});
    return array->getNbElements() >= nbPixels ? array : nullptr;
}

bool deliverPixels(BoxSource& source, GatanPixelConverter& converter, uint64_t nbPixels, unsigned char* buffer) {
    const size_t elementBytes = converter.getElementBytes();
    if (converter.isIdentity())
        return source.read(buffer, nbPixels * elementBytes);

    const size_t batchPixels = std::min<uint64_t>(nbPixels, converter.getBatchPixels());
    const size_t pixelBytes = converter.getDeliveredPixelBytes();
    std::vector<unsigned char> batches(batchPixels * elementBytes + kBatchSpareBytes);
    // The host's buffer may lie beyond the cache, though each batch is small.
    const QxStreamingScope streaming(nbPixels * pixelBytes);
    for (uint64_t done = 0; done < nbPixels; done += batchPixels) {
        const size_t count = std::min<uint64_t>(batchPixels, nbPixels - done);
        unsigned char* const batch = placeForRead(batches, source.getNextOffset());
        if (!source.read(batch, count * elementBytes) || !converter.convert(batch, count, buffer + done * pixelBytes))
            return false;
    }
    return true;
}

} // namespace

GatanResult readGatanRegion(GatanImage& file, const GatanBox& box, const QxDataFormat& requested,
                            unsigned char* buffer) {
    ImageSize image;
    file.getSizeCurSubImage(image.width, image.height, image.depth);
    if (!box.x.isInside(image.width) || !box.y.isInside(image.height))
        return QX_GATAN_REFUSED;

    GatanPixelConverter converter(getStoredFormat(file), requested);
    if (const GatanResult result = converter.describeDestination(); result != QX_GATAN_SUCCESS)
        return result;
    const GatanTagData* array = findPixelArray(file, image);
    if (!array || !converter.describeSource(*array, toByteOrder(file.isBigEndian())))
        return QX_GATAN_REFUSED;
    if (box.z.isEmpty())
        return QX_GATAN_SUCCESS;

    GatanStream& stream = file.getFileImage();
    if (!box.z.isInside(image.depth) || !stream.seek(array->getOffset()))
        return QX_GATAN_REFUSED;
    BoxSource source(stream, image, box, converter.getElementBytes());
    const uint64_t nbPixels = box.x.getCount() * box.y.getCount() * box.z.getCount();
    return deliverPixels(source, converter, nbPixels, buffer) ? QX_GATAN_SUCCESS : QX_GATAN_REFUSED;
}

} // namespace Qorvane
