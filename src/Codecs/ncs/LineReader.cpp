/*
 * Turns decoded strips into finished lines, one row of an area at a time. readNext fetches the
 * strip with the next row from the cache, and composeLine then points each band either straight
 * into that strip or at a buffer holding repeated, converted or shifted values. Band pointers thus
 * change with each row, and setArea only moves the position without decoding.
 */
#include "Codecs/ncs/LineReader.h"

#include "Codecs/openjpeg/Sycc.h"
#include "QxByteOrder.h"

#include <algorithm>

namespace NCS {

LineReader::LineReader(const PixelLayout& layout)
    : m_layout(layout), m_cache(layout), m_area(layout.pixels()), m_nextRow(m_area.y0),
      m_bands(layout.channels().size()), m_buffers(m_bands.size()) {}

void LineReader::setArea(const Area& pixels) {
    m_area = pixels;
    m_nextRow = pixels.y0;
}

bool LineReader::readNext() {
    // Asks for everything from the next row to the bottom of the area, though only the first of
    // these rows is used now; the cache thereby learns what will be wanted next.
    const Strip* const strip = m_cache.fetch({m_area.x0, m_nextRow, m_area.x1, m_area.y1});
    if (!strip)
        return false;
    composeLine(*strip, {m_area.x0, m_nextRow, m_area.x1, m_nextRow + 1});
    if (++m_nextRow == m_area.y1)
        m_nextRow = m_area.y0;
    return true;
}

void LineReader::composeLine(const Strip& strip, const Area& line) {
    const std::vector<Channel>& channels = m_layout.channels();
    size_t index = 0;
    if (m_layout.decoder().colourSpace() == Qorvane::Jpeg2000::ColourSpace::Sycc) {
        // All three colours are loaded before any is stored, because the conversion needs them
        // together. The index then stands at 3, so the loop below handles only the remaining
        // channels, such as opacity.
        for (size_t colour = 0; colour < std::size(m_values); ++colour)
            loadValues(strip, colour, line, m_values[colour]);
        convertSyccToRgb(m_values[0], m_values[1], m_values[2], channels.front().type);
        for (; index < std::size(m_values); ++index)
            storeValues(index, m_values[index]);
    }
    for (; index < channels.size(); ++index) {
        // Cells that need neither repeating nor shifting are used in place, which saves a copy.
        if (m_layout.isFullSize(channels[index]) && m_layout.shiftOf(channels[index]) == 0) {
            m_bands[index] = strip.cellAt(index, line.x0, line.y0);
        } else {
            loadValues(strip, index, line, m_values[0]);
            storeValues(index, m_values[0]);
        }
    }
}

/// The value that each pixel of the line shows of a channel.
void LineReader::loadValues(const Strip& strip, size_t channel, const Area& line, std::vector<int32_t>& values) const {
    const Area samples = m_layout.samplesShown(m_layout.channels()[channel], line);
    const uint32_t repeats = m_layout.pixelsPerSample(m_layout.channels()[channel]);
    values.resize(line.width());
    withCellType(m_layout.cell(), [&]<class Cell>(Cell) {
        const uint8_t* cell = strip.cellAt(channel, samples.x0, samples.y0);
        // The first sample may show fewer pixels than the others when the line starts inside it.
        // With 2 pixels per sample and a line from x = 5, sample 2 covers pixels 4 and 5, so (2 +
        // 1) * 2 - 5 = 1 pixel is left.
        uint32_t pixelsLeft = (samples.x0 + 1) * repeats - line.x0;
        for (int32_t& value : values) {
            value = +Qorvane::loadUnaligned<Cell>(cell);
            if (--pixelsLeft == 0) {
                cell += sizeof(Cell);
                pixelsLeft = repeats;
            }
        }
    });
}

/// Makes the values, moved up to the range of the widest channel, the cells of a band.
void LineReader::storeValues(size_t channel, std::vector<int32_t>& values) {
    const auto shift = static_cast<int>(m_layout.shiftOf(m_layout.channels()[channel]));
    // With unsigned channels of 8 and 12 bits the shift of the narrower one is 4, so 255 becomes
    // 4080.
    for (int32_t& value : values)
        value <<= shift;
    std::vector<uint8_t>& cells = m_buffers[channel];
    cells.resize(values.size() * m_layout.cell().bytes());
    storeCells(values, m_layout.cell(), cells.data());
    // Set after the resize, which may have moved the buffer.
    m_bands[channel] = cells.data();
}

} // namespace NCS
