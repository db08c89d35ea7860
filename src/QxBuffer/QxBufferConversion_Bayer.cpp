#include "QxBuffer/QxBufferConversion_Bayer.h"

#include "QxBuffer/QxSamplePair.h"

#include <algorithm>
#include <cstring>

namespace Qorvane {
namespace {

constexpr std::size_t kRunPixels = QxColourWriter::kRunPixels;

/// The parities of the column and the row of a mosaic's red sites.
struct RedSite {
    unsigned m_column;
    unsigned m_row;
};

RedSite redSiteOf(QxTypeSet type) {
    if (type.has(QX_BUFFER_BAYER_RG))
        return {0, 0};
    if (type.has(QX_BUFFER_BAYER_GB))
        return {0, 1};
    if (type.has(QX_BUFFER_BAYER_GR))
        return {1, 0};
    return {1, 1};
}

/// The neighbours of index `i` among `count`, mirrored at either end. A lone row or column has to
/// stand in for its own neighbours.
std::uint64_t indexBefore(std::uint64_t i, std::uint64_t count) {
    return i > 0 ? i - 1 : std::min<std::uint64_t>(1, count - 1);
}

std::uint64_t indexAfter(std::uint64_t i, std::uint64_t count) {
    if (i + 1 < count)
        return i + 1;
    return i > 0 ? i - 1 : 0;
}

/// Three samples side by side.
template <typename Word>
struct Triple {
    Word m_left;
    Word m_centre;
    Word m_right;
};

/// The samples of a line around the first or the second pixel of a pair. The line begins with the left
/// neighbour of its first pixel.
template <typename T, bool Second>
Triple<typename SamplePair<T>::Word> around(const Byte* line, std::size_t pair) {
    const auto [before, first] = SamplePair<T>::load(line, pair);
    const auto [second, after] = SamplePair<T>::load(line, pair + 1);
    if constexpr (Second)
        return {first, second, after};
    else
        return {before, first, second};
}

/// A row holds green and its own colour; the other colour lies in the rows above and below.
template <typename Word>
struct SiteColours {
    Word m_own;
    Word m_green;
    Word m_other;
};

template <bool IsGreen, typename Word>
SiteColours<Word> interpolateSite(Triple<Word> above, Triple<Word> line, Triple<Word> below) {
    const Word beside = line.m_left + line.m_right;
    const Word stacked = above.m_centre + below.m_centre;
    if constexpr (IsGreen) {
        return {static_cast<Word>(beside >> 1), line.m_centre, static_cast<Word>(stacked >> 1)};
    } else {
        const Word cross = beside + stacked;
        const Word diagonal = above.m_left + above.m_right + below.m_left + below.m_right;
        return {line.m_centre, static_cast<Word>(cross >> 2), static_cast<Word>(diagonal >> 2)};
    }
}

/// Interpolates pairs of pixels from three lines that have one more sample at either end.
template <typename T, bool GreenFirst>
void interpolate(const Byte* __restrict above, const Byte* __restrict line, const Byte* __restrict below,
                 std::size_t pairs, Byte* __restrict own, Byte* __restrict green, Byte* __restrict other) {
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto first = interpolateSite<GreenFirst>(around<T, false>(above, i), around<T, false>(line, i),
                                                       around<T, false>(below, i));
        const auto second = interpolateSite<!GreenFirst>(around<T, true>(above, i), around<T, true>(line, i),
                                                         around<T, true>(below, i));
        SamplePair<T>{first.m_own, second.m_own}.store(own, i);
        SamplePair<T>{first.m_green, second.m_green}.store(green, i);
        SamplePair<T>{first.m_other, second.m_other}.store(other, i);
    }
}

void narrowToBytes(const Byte* __restrict in, Byte* __restrict out, std::size_t count, unsigned shift) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto shifted = static_cast<std::uint16_t>(loadSample<std::uint16_t>(in, i) >> shift);
        out[i] = static_cast<Byte>(std::min<std::uint16_t>(shifted, 255));
    }
}

/// Works out the colours of a region, a run at a time, in samples as wide as the mosaic's.
template <typename T>
class Demosaicer {
public:
    Demosaicer(const QxBufferInfo& source, const QxBufferInfo& region)
        : m_source(source), m_samples(QxBufferGeometry(source).base(0)), m_region(region),
          m_redSite(redSiteOf(QxTypeSet(source))) {
        if (source.m_isBigEndian != region.m_isBigEndian)
            m_reverseBytes = sampleLoops<T, T>().m_reverseBytes;
    }

    /// `count` pixels from pixel (x, y) of the region.
    void convertRun(std::uint64_t x, std::uint64_t y, std::size_t count, ColourPlanes out) {
        loadLine(x, indexBefore(y, m_region.m_height), count, m_above);
        loadLine(x, y, count, m_line);
        loadLine(x, indexAfter(y, m_region.m_height), count, m_below);

        const bool isRedRow = (m_region.m_offsetY + y) % 2 == m_redSite.m_row;
        const bool isRedColumn = (m_region.m_offsetX + x) % 2 == m_redSite.m_column;
        Byte* own = isRedRow ? out.m_red : out.m_blue;
        Byte* other = isRedRow ? out.m_blue : out.m_red;
        const auto loop =
            isRedRow != isRedColumn ? fastest<&interpolate<T, true>>() : fastest<&interpolate<T, false>>();
        loop(m_above, m_line, m_below, count / 2, own, out.m_green, other);

        // A last pixel without a partner gets a made-up one, for which the destination has no room.
        if (count % 2 != 0) {
            const std::size_t last = (count - 1) * sizeof(T);
            Byte pair[3][2 * sizeof(T)];
            loop(m_above + last, m_line + last, m_below + last, 1, pair[0], pair[1], pair[2]);
            std::memcpy(own + last, pair[0], sizeof(T));
            std::memcpy(out.m_green + last, pair[1], sizeof(T));
            std::memcpy(other + last, pair[2], sizeof(T));
        }
    }

private:
    /// A run, its two neighbours, and a zero for the neighbour of a made-up partner.
    static constexpr std::size_t kLineBytes = (kRunPixels + 3) * sizeof(T);

    /// Copying a run with its neighbours spares the inner loop every test of a border.
    void loadLine(std::uint64_t x, std::uint64_t y, std::size_t count, Byte* line) const {
        const std::uint64_t first = (m_region.m_offsetY + y) * m_source.m_width + m_region.m_offsetX;
        loadSamples(first + indexBefore(x, m_region.m_width), 1, line);
        loadSamples(first + x, count, line + sizeof(T));
        loadSamples(first + indexAfter(x + count - 1, m_region.m_width), 1, line + (count + 1) * sizeof(T));
        storeSample(line, count + 2, T{0});
    }

    void loadSamples(std::uint64_t index, std::size_t count, Byte* out) const {
        const Byte* in = m_samples + index * sizeof(T);
        if (m_reverseBytes != nullptr)
            m_reverseBytes(in, out, count);
        else
            std::memcpy(out, in, count * sizeof(T));
    }

    const QxBufferInfo& m_source;
    const Byte* m_samples; ///< In the one block or the first plane.
    const QxBufferInfo& m_region;
    RedSite m_redSite;
    SampleLoop m_reverseBytes = nullptr;
    Byte m_above[kLineBytes];
    Byte m_line[kLineBytes];
    Byte m_below[kLineBytes];
};

/// The shift that leaves the eight highest significant bits of a 16-bit mosaic.
unsigned narrowingShift(QxTypeSet type) {
    return std::clamp(type.realBits(), 8U, 24U) - 8;
}

template <typename T>
void convertNarrowedRun(Demosaicer<T>& demosaicer, std::uint64_t x, std::uint64_t y, std::size_t count, unsigned shift,
                        ColourPlanes out) {
    alignas(64) Byte wide[3][kRunPixels * sizeof(T)];
    demosaicer.convertRun(x, y, count, {wide[0], wide[1], wide[2]});
    const auto narrow = fastest<&narrowToBytes>();
    narrow(wide[0], out.m_red, count, shift);
    narrow(wide[1], out.m_green, count, shift);
    narrow(wide[2], out.m_blue, count, shift);
}

} // namespace

template <typename Sample>
bool demosaic(const QxBufferInfo& source, const QxBufferInfo& destination, ColourLayout layout) {
    const bool narrows = sizeof(Sample) > 1 && layout != ColourLayout::PlanarRgb;
    const unsigned shift = narrowingShift(QxTypeSet(source));
    const std::uint64_t width = destination.m_width;
    Demosaicer<Sample> demosaicer(source, destination);
    QxColourWriter writer(destination, layout, sizeof(Sample));
    for (std::uint64_t y = 0; y < destination.m_height; ++y) {
        for (std::uint64_t x = 0; x < width; x += kRunPixels) {
            const std::size_t count = std::min(kRunPixels, width - x);
            if (narrows)
                convertNarrowedRun(demosaicer, x, y, count, shift, writer.planesFor(x, y));
            else
                demosaicer.convertRun(x, y, count, writer.planesFor(x, y));
            writer.finishRun(x, y, count);
        }
    }
    return true;
}

template bool demosaic<std::uint8_t>(const QxBufferInfo&, const QxBufferInfo&, ColourLayout);
template bool demosaic<std::uint16_t>(const QxBufferInfo&, const QxBufferInfo&, ColourLayout);

} // namespace Qorvane
