/*
 * Opens a JPEG 2000 file, picks a rectangle of it and copies that out row by row. After `Open`,
 * line reads deliver the whole image unless `SetView` narrows it; each read has the line reader
 * fetch a row and then copies its bands into the caller's memory. Requests are checked before a
 * row is fetched, so a refused one uses none up. Running out of memory while opening or reading is
 * turned into an error code or a failed read.
 */
#include "Codecs/ncs/View.h"

#include "Codecs/ncs/ImageFile.h"
#include "Codecs/ncs/LineReader.h"

#include <array>
#include <cstring>
#include <new>

namespace NCS {
namespace {

bool areAllBands(uint32_t count, const uint32_t* bands, const NCSFileInfo& info) {
    if (count != info.bandCount)
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        if (bands[index] != index)
            return false;
    }
    return true;
}

// Both ends are inclusive: 10 to 19 needs an output size of 10. As `last` is below the image size,
// adding 1 cannot wrap.
bool isFullResolutionRange(uint32_t first, uint32_t last, uint32_t outputSize, uint32_t imageSize) {
    return first <= last && last < imageSize && outputSize == last - first + 1;
}

} // namespace

CView::CView() = default;
CView::~CView() = default;

void CView::SetGeodataUsage(NCSGeodataUsage) {}

CError CView::Open(const CString& path, bool isProgressive, bool isForWriting) {
    Close(true);
    if (isProgressive || isForWriting)
        return NCS_INVALID_PARAMETER;
    try {
        NCSError error = NCS_SUCCESS;
        if (std::unique_ptr<ImageFile> file = ImageFile::open(path, error)) {
            // Made before the file is stored: if this throws, both members are still null. Moving
            // the pointer leaves the file where it is, so what the reader borrows stays valid.
            m_lines = std::make_unique<LineReader>(file->layout());
            m_file = std::move(file);
        }
        return error;
    } catch (const std::bad_alloc&) {
        return NCS_OUT_OF_MEMORY;
    }
}

CError CView::Close(bool) {
    // The reader borrows from the file, so it goes first.
    m_lines.reset();
    m_file.reset();
    return NCS_SUCCESS;
}

const NCSFileInfo* CView::GetFileInfo() const {
    return m_file ? &m_file->info() : nullptr;
}

CError CView::SetView(uint32_t bandCount, const uint32_t* bands, uint32_t firstColumn, uint32_t firstRow,
                      uint32_t lastColumn, uint32_t lastRow, uint32_t outputWidth, uint32_t outputHeight, double,
                      double, double, double) {
    if (!m_file || !areAllBands(bandCount, bands, m_file->info()) ||
        !isFullResolutionRange(firstColumn, lastColumn, outputWidth, m_file->info().width) ||
        !isFullResolutionRange(firstRow, lastRow, outputHeight, m_file->info().height))
        return NCS_INVALID_PARAMETER;
    // Callers count from the image's corner, the layout from its grid's origin. With pixels that
    // start at 5, columns 10 to 19 become the area from 15 up to, but not including, 25.
    const uint32_t x0 = m_file->layout().pixels().x0 + firstColumn;
    const uint32_t y0 = m_file->layout().pixels().y0 + firstRow;
    m_lines->setArea({x0, y0, x0 + outputWidth, y0 + outputHeight});
    return NCS_SUCCESS;
}

bool CView::readLine() {
    try {
        return m_lines->readNext();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <size_t kBands>
NCSReadStatus CView::readInterleaved(uint8_t* pixels) {
    // `readLine` stands last because it moves on to the next row.
    if (!m_file || m_file->layout().cell().bytes() != 1 || m_file->info().bandCount < kBands || !readLine())
        return NCS_READ_FAILED;
    std::array<const uint8_t*, kBands> bands;
    for (size_t band = 0; band < kBands; ++band)
        bands[band] = m_lines->band(band);
    const size_t width = m_lines->width();
    for (size_t x = 0; x < width; ++x) {
        // With three bands, band 1 of pixel 2 lands in byte 2 * 3 + 1 = 7.
        for (size_t band = 0; band < kBands; ++band)
            pixels[x * kBands + band] = bands[band][x];
    }
    return NCS_READ_OK;
}

NCSReadStatus CView::ReadLineRGB(uint8_t* pixels) {
    return readInterleaved<3>(pixels);
}

NCSReadStatus CView::ReadLineRGBA(uint32_t* pixels) {
    // The bytes lie in band order in memory, so the value of each 32-bit pixel depends on the
    // machine's byte order.
    return readInterleaved<4>(reinterpret_cast<uint8_t*>(pixels));
}

NCSReadStatus CView::ReadLineBIL(NCSCellType cellType, uint16_t bandCount, void** planes, const uint32_t* steps,
                                 NCSCellType outputType) {
    const bool suitsFile = m_file && cellType == m_file->info().cellType && bandCount == m_file->info().bandCount;
    if (!suitsFile || steps || outputType != NCS_CELL_UNSPECIFIED || !readLine())
        return NCS_READ_FAILED;
    // Each plane must have room for this many bytes.
    const size_t planeBytes = size_t{m_lines->width()} * m_file->layout().cell().bytes();
    for (size_t band = 0; band < bandCount; ++band)
        std::memcpy(planes[band], m_lines->band(band), planeBytes);
    return NCS_READ_OK;
}

} // namespace NCS
