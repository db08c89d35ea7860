/*
 * Describes an image buffer and manages its memory. The type bits come from a pixel format, and
 * together with size, borders, alignment and planes they determine how many bytes AllocateData()
 * requests. m_needFreeData records whether the descriptor owns its memory, and FreeData() releases
 * nothing without it. m_nbPlanes decides whether m_pData points to the samples or to an array of
 * plane addresses, so it must not change between allocating and freeing.
 */
#include <Qorvane/QxBufferInfo.h>

#include "QxBuffer/QxBufferConversion_YUV.h"
#include "QxBuffer/QxBufferGeometry.h"
#include "QxBuffer/QxBufferLogging.h"
#include "QxCheckedMath.h"
#include "QxEncoding.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace Qorvane {
namespace {

/// A traced member function. Its logger is looked up once, when this is built.
class TracedFunction {
public:
    // Only the pointer to the name is kept, so the name must outlive this object. The string
    // literals used below do.
    explicit TracedFunction(const char* name) : m_name(name), m_logger(getChildLogger(getQxBufferLogger(), name)) {}

    // The caller has to keep the result in a named local: a temporary would be destroyed at the
    // end of its statement, not of the function.
    [[nodiscard]] QxFunctionLogger enter(int line) const { return {m_logger, m_name, {}, kBufferInfoFile, line}; }

private:
    const char* m_name;
    log4cplus::Logger m_logger;
};

std::uint32_t typeSetOf(const QxDataFormat& format) {
    std::uint32_t type = QxBufferInfo::fromPixelType(format);
    // The width is entered in two neighbouring bytes: 12 bits give 0x0C0C. A width above
    // QX_BUFFER_USED_BITS is not entered at all.
    if (const unsigned long bits = format.getNumBitsPerSample(); bits <= QX_BUFFER_USED_BITS)
        type |= static_cast<std::uint32_t>(bits << 8 | bits);
    if (!isUnsignedEncoding(format.getEncodingType()))
        type |= QX_BUFFER_SIGNED;
    if (isFloatEncoding(format.getEncodingType()))
        type |= QX_BUFFER_FLOAT;
    return type;
}

/// The bytes set aside for one row with its side borders.
std::uint64_t allottedRowBytes(const QxBufferInfo& buffer) {
    const QxTypeSet type(buffer);
    const std::uint64_t pixels = std::uint64_t{buffer.m_addLeft} + buffer.m_width + buffer.m_addRight;
    // Each pixel is rounded up to whole bytes, so one of 12 bits is allotted 2.
    std::uint64_t bytes = (type.usedBits() + 7) / 8 * pixels;
    if (buffer.m_nbPlanes == 0 && type.isRgbOrBgr())
        bytes *= 3;
    if (const auto sampling = yuvSamplingOf(type)) {
        // A group that is only partly used still takes all its bytes: five pixels of 4:1:1 need
        // two groups, or 12 bytes.
        const std::uint64_t groups = divideRoundingUp(pixels, pixelsPerGroup(*sampling));
        bytes = std::max(bytes, groups * bytesPerGroup(*sampling));
    }
    return buffer.m_align == 4 ? (bytes + 3) / 4 * 4 : bytes;
}

// Leaves the elements uninitialised and throws when memory runs out, which AllocateData() catches.
template <typename T>
T* allocateTraced(std::size_t count) {
    T* block = new T[count];
    traceAllocation(block, "AllocateData", kBufferInfoFile, __LINE__);
    return block;
}

// T must be the type the block was allocated with, so an array of planes has to be passed as
// Byte**.
template <typename T>
void releaseTraced(T* block) {
    delete[] block;
    traceAllocation(nullptr, "FreeData", kBufferInfoFile, __LINE__);
}

/// The descriptor owns each piece from the moment it exists, so that FreeData() can clean up after
/// a failure halfway.
void allocateBlocks(QxBufferInfo& buffer) {
    buffer.m_pData = nullptr;
    buffer.m_needFreeData = true;
    if (buffer.m_nbPlanes == 0) {
        buffer.m_pData = allocateTraced<Byte>(buffer.m_dataSize);
        return;
    }
    Byte** planes = allocateTraced<Byte*>(buffer.m_nbPlanes);
    // If a later plane cannot be allocated, FreeData() finds null in the remaining entries and
    // skips them.
    std::fill_n(planes, buffer.m_nbPlanes, nullptr);
    buffer.m_pData = reinterpret_cast<Byte*>(planes);
    // m_dataSize is the size of one plane here, not of all together.
    for (unsigned i = 0; i < buffer.m_nbPlanes; ++i)
        planes[i] = allocateTraced<Byte>(buffer.m_dataSize);
}

} // namespace

QxBufferInfo::QxBufferInfo() = default;

QxBufferInfo::QxBufferInfo(const QxDataFormat& format) : m_bufferType(typeSetOf(format)) {}

QxBufferInfo::~QxBufferInfo() {
    FreeData();
}

// Gives only the colour layout; typeSetOf() adds width, sign and floating point. Binary counts as
// mono, an undefined type as RGB, and an unlisted one gives 0.
std::uint32_t QxBufferInfo::fromPixelType(const QxDataFormat& format) {
    switch (format.getPixelType()) {
    case QxDataFormat::QX_PIXEL_BINARY:
    case QxDataFormat::QX_PIXEL_MONO:
        return QX_BUFFER_MONO;
    case QxDataFormat::QX_PIXEL_MONO_ALPHA:
        return QX_BUFFER_MONO | QX_BUFFER_WITH_ALPHA;
    case QxDataFormat::QX_PIXEL_RGB:
    case QxDataFormat::QX_PIXEL_UNDEFINED:
        return QX_BUFFER_RGB;
    case QxDataFormat::QX_PIXEL_RGBA:
        return QX_BUFFER_RGB | QX_BUFFER_WITH_ALPHA;
    case QxDataFormat::QX_PIXEL_BGR:
        return QX_BUFFER_BGR;
    case QxDataFormat::QX_PIXEL_BGRA:
        return QX_BUFFER_BGR | QX_BUFFER_WITH_ALPHA;
    case QxDataFormat::QX_PIXEL_BAYER_RG:
        return QX_BUFFER_BAYER_RG;
    case QxDataFormat::QX_PIXEL_BAYER_GR:
        return QX_BUFFER_BAYER_GR;
    case QxDataFormat::QX_PIXEL_BAYER_GB:
        return QX_BUFFER_BAYER_GB;
    case QxDataFormat::QX_PIXEL_BAYER_BG:
        return QX_BUFFER_BAYER_BG;
    case QxDataFormat::QX_PIXEL_YUV411:
        return QX_BUFFER_YUV411;
    case QxDataFormat::QX_PIXEL_YUV422:
        return QX_BUFFER_YUV422;
    case QxDataFormat::QX_PIXEL_YUV444:
        return QX_BUFFER_YUV444;
    default:
        return 0;
    }
}

// The bytes for the block, or for each separate plane, borders included. The result is 0 when the
// size is zero, overflows or exceeds 32 bits: 65536 x 65536 pixels of one byte are just one byte
// too many.
std::uint32_t QxBufferInfo::ComputeSizeData() const {
    static const TracedFunction s_traced("QxBufferInfo.ComputeSizeData");
    const QxFunctionLogger scope = s_traced.enter(__LINE__);
    const std::uint64_t rows = std::uint64_t{m_addTop} + m_height + m_addBottom;
    const auto allotted = checkedProduct({allottedRowBytes(*this), rows});
    // Alignments other than 4, and packed samples, can pad a row beyond what it is allotted.
    const auto addressed = QxBufferGeometry(*this).bytesFor(rows);
    if (!allotted || !addressed)
        return 0;
    // Two rows of five one-byte pixels with an alignment of 8 are allotted 10 bytes but addressed
    // over 16, so 16 is the size.
    const std::uint64_t size = std::max(*allotted, *addressed);
    return size <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(size) : 0;
}

bool QxBufferInfo::AllocateData() {
    static const TracedFunction s_traced("QxBufferInfo.AllocateData");
    const QxFunctionLogger scope = s_traced.enter(__LINE__);
    // Comes first because the old block would be unreachable once m_pData is overwritten. A call
    // that fails has therefore already given up the old data.
    FreeData();
    m_dataSize = ComputeSizeData();
    if (m_dataSize == 0)
        return false;
    try {
        allocateBlocks(*this);
        return true;
    } catch (const std::exception& error) {
        writeError(error.what(), "AllocateData", kBufferInfoFile, __LINE__);
    } catch (...) {
        writeError("Undefined error.", "AllocateData", kBufferInfoFile, __LINE__);
    }
    FreeData();
    // FreeData() returns early when not even the first block was obtained, which leaves the flag
    // set by allocateBlocks().
    m_needFreeData = false;
    return false;
}

// Can be called repeatedly: without a block, or with memory the descriptor does not own, it
// changes nothing and still returns true.
bool QxBufferInfo::FreeData() {
    static const TracedFunction s_traced("QxBufferInfo.FreeData");
    const QxFunctionLogger scope = s_traced.enter(__LINE__);
    if (m_pData == nullptr || !m_needFreeData)
        return true;
    if (m_nbPlanes == 0) {
        releaseTraced(m_pData);
    } else {
        Byte** planes = planeArray(*this);
        // The planes go before the array, which holds their addresses.
        for (unsigned i = 0; i < m_nbPlanes; ++i) {
            if (planes[i] != nullptr)
                releaseTraced(std::exchange(planes[i], nullptr));
        }
        releaseTraced(planes);
    }
    m_pData = nullptr;
    m_needFreeData = false;
    return true;
}

// Counts from the start of the component's plane or block, not from m_pData in general. With
// getOffsetAt() it splits one bit position: bit 36 is byte 4, bit 4.
std::uint64_t QxBufferInfo::getOffsetTo(std::uint64_t component, std::uint64_t x, std::uint64_t y) const {
    return QxBufferGeometry(*this).bitPosition(component, x, y) / 8;
}

std::uint64_t QxBufferInfo::getOffsetAt(std::uint64_t component, std::uint64_t x, std::uint64_t y) const {
    return QxBufferGeometry(*this).bitPosition(component, x, y) % 8;
}

} // namespace Qorvane
