/*
 * Places converted colours in a destination buffer, run by run. For interleaved layouts
 * planesFor() hands out scratch runs, which finishRun() then weaves into the row; for planar RGB
 * it points straight into the planes, so nothing is left to finish.
 */
#include "QxBuffer/QxColourWriter.h"

#include <algorithm>

namespace Qorvane {
namespace {

constexpr unsigned kAlpha = 3;

std::size_t pixelBytes(ColourLayout layout, std::size_t planeSampleSize) {
    switch (layout) {
    case ColourLayout::Rgb:
    case ColourLayout::Bgr:
        return 3;
    case ColourLayout::Rgba:
    case ColourLayout::Bgra:
        return 4;
    case ColourLayout::PlanarRgb:
    case ColourLayout::Mono:
        break;
    }
    return planeSampleSize;
}

} // namespace

QxColourWriter::QxColourWriter(const QxBufferInfo& destination, ColourLayout layout, std::size_t planeSampleSize)
    : m_destination(destination), m_layout(layout), m_pixelBytes(pixelBytes(layout, planeSampleSize)),
      m_rowBytes(destination.m_width * m_pixelBytes) {
    // Rounds up to a multiple of four: 5 RGB pixels take 15 bytes and get a row of 16.
    if (destination.m_align == 4 && layout != ColourLayout::PlanarRgb)
        m_rowBytes = (m_rowBytes + 3) / 4 * 4;
    if (m_pixelBytes >= 3)
        m_interleave = interleaveLoop(1, static_cast<unsigned>(m_pixelBytes));
    // Filled once for all runs, since planesFor() never hands out the alpha run.
    if (m_pixelBytes == 4)
        std::fill_n(m_runs[kAlpha], std::min<std::size_t>(destination.m_width, kRunPixels), 255);
}

ColourPlanes QxColourWriter::planesFor(std::uint64_t x, std::uint64_t y) {
    if (m_layout == ColourLayout::PlanarRgb) {
        const std::uint64_t offset = y * m_rowBytes + x * m_pixelBytes;
        return {plane(0) + offset, plane(1) + offset, plane(2) + offset};
    }
    // Red goes to the third run and blue to the first, so the same interleaving loop writes blue
    // first.
    if (m_layout == ColourLayout::Bgr || m_layout == ColourLayout::Bgra)
        return {m_runs[2], m_runs[1], m_runs[0]};
    return {m_runs[0], m_runs[1], m_runs[2]};
}

void QxColourWriter::finishRun(std::uint64_t x, std::uint64_t y, std::size_t count) const {
    if (m_interleave != nullptr)
        m_interleave({m_runs[0], m_runs[1], m_runs[2], m_runs[kAlpha]}, row(y) + x * m_pixelBytes, count);
}

Byte* QxColourWriter::plane(unsigned index) const {
    if (m_destination.m_nbPlanes != 0)
        return planeArray(m_destination)[index];
    // Planes in one block follow each other: with rows of 4 bytes and a height of 2, plane 2
    // begins at byte 16.
    return m_destination.m_pData + index * m_rowBytes * m_destination.m_height;
}

} // namespace Qorvane
