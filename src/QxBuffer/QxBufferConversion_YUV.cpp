/*
 * Converts a region of packed YUV to greyscale or colour. convertYuv() fixes the group layout at
 * compile time and convertRegion() steps through the rows, whose pixels walkPixels() splits into
 * whole groups and single pixels at the cut edges. Whole groups compute their chroma, single
 * pixels look it up in tables, and the static assertions keep both ways equal. The tables are
 * shared, so QxBufferConversion::InitialiseLutsConv() has to run before a colour conversion. The
 * destination's size and offsets choose the region.
 */
#include "QxBuffer/QxBufferConversion_YUV.h"

#include "QxBuffer/QxSamplePair.h"

#include <Qorvane/QxBufferConversion.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace Qorvane {
namespace {

// What one step of U or V adds to red and blue, or takes from green, in ten-thousandths.
constexpr int kRedPerV = 14022;
constexpr int kBluePerU = 17710;
constexpr int kGreenPerU = 3457;
constexpr int kGreenPerV = 7144;

/// The definition of a chroma term. The division truncates toward zero.
constexpr std::int16_t chromaTerm(int factor, int chroma) {
    // A chroma of 128 is neutral and gives 0. For V = 0, red gets -128 * 14022 / 10000 = -179.48,
    // which becomes -179.
    return static_cast<std::int16_t>((chroma - 128) * factor / 10000);
}

/// chromaTerm() in the 16-bit operations that vector units have: they can neither divide nor look
/// up a table.
template <int Factor>
constexpr std::int16_t vectorChromaTerm(std::uint16_t chroma) {
    // The 16384 here and the 4 in the offset multiply to 65536, which the shift by 16 takes out
    // again. The 1 rounds the scale up. The largest scale, 29017 for blue, still fits a signed
    // 16-bit value.
    constexpr std::int16_t kScale = Factor * 16384 / 10000 + 1;
    const auto offset = static_cast<std::int16_t>(4 * (chroma - 128));
    const auto floored = static_cast<std::int16_t>(offset * kScale >> 16);
    // The shift rounds down, while chromaTerm() truncates toward zero, so negative results are one
    // too low. For V = 0, -512 * 22974 >> 16 is -180, and the 1 makes it -179.
    return static_cast<std::int16_t>(floored + (offset < 0 ? 1 : 0));
}

// Tries each of the 256 chroma values during compilation. A new factor that the 16-bit arithmetic
// cannot reproduce then stops the build instead of showing as a seam beside the cut groups.
template <int Factor>
constexpr bool vectorTermIsExact() {
    for (int chroma = 0; chroma < 256; ++chroma) {
        if (vectorChromaTerm<Factor>(static_cast<std::uint16_t>(chroma)) != chromaTerm(Factor, chroma))
            return false;
    }
    return true;
}

static_assert(vectorTermIsExact<kRedPerV>() && vectorTermIsExact<kBluePerU>());
static_assert(vectorTermIsExact<kGreenPerU>() && vectorTermIsExact<kGreenPerV>());

// The same terms as tables, for the pixels of a group that the region cuts through.
std::array<std::int16_t, 256> p_lutConvRV;
std::array<std::int16_t, 256> p_lutConvBU;
std::array<std::int16_t, 256> p_lutConvGU;
std::array<std::int16_t, 256> p_lutConvGV;
// Becomes true only after all four tables are filled. Until then they may still hold zeros, which
// would turn the single pixels grey.
std::atomic<bool> p_bLutIsInit{false};
std::mutex s_lutMutex;

/// What U and V add to the Y of each pixel of their group.
struct Chroma {
    // The terms are signed: a chroma below 128 lowers red or blue and raises green.
    std::int16_t m_red;
    std::int16_t m_green;
    std::int16_t m_blue;
};

Chroma lookedUpChroma(Byte u, Byte v) {
    // Green loses both terms. Negating their sum here lets the callers add in each channel alike.
    const auto green = static_cast<std::int16_t>(-(p_lutConvGU[u] + p_lutConvGV[v]));
    return {p_lutConvRV[v], green, p_lutConvBU[u]};
}

// Follows the same steps as lookedUpChroma() without the tables, so a change to one has to be made
// in the other.
Chroma computedChroma(std::uint16_t u, std::uint16_t v) {
    const auto green = static_cast<std::int16_t>(-(vectorChromaTerm<kGreenPerU>(u) + vectorChromaTerm<kGreenPerV>(v)));
    return {vectorChromaTerm<kRedPerV>(v), green, vectorChromaTerm<kBluePerU>(u)};
}

std::uint16_t clampedSum(std::uint16_t luma, std::int16_t term) {
    // The sum lies between -226 and 479, both reached in blue, so 16 signed bits hold it before it
    // is clamped.
    const auto sum = static_cast<std::int16_t>(luma + term);
    return static_cast<std::uint16_t>(std::min<std::int16_t>(std::max<std::int16_t>(sum, 0), 255));
}

/// The bytes of a group: U, the first half of the Ys, V, the other half.
template <YuvSampling Sampling>
struct Group {
    static constexpr std::size_t kPixels = pixelsPerGroup(Sampling);
    static constexpr std::size_t kBytes = bytesPerGroup(Sampling);
    static constexpr std::size_t kU = 0;
    // Four pixels are stored as U Y Y V Y Y, with V at 3. Two are U Y V Y and one is U Y V, both
    // with V at 2.
    static constexpr std::size_t kV = 1 + (kPixels + 1) / 2;

    // The Ys behind V move up by one place: four pixels have theirs at 1, 2, 4 and 5.
    static constexpr std::size_t lumaAt(std::size_t pixel) { return pixel + 1 < kV ? pixel + 1 : pixel + 2; }

    using Bytes = std::array<std::uint16_t, kBytes>;

    static Bytes load(const Byte* groups, std::size_t index) {
        Bytes bytes;
        // The three bytes of a one-pixel group do not split into pairs, so they are read singly.
        if constexpr (kBytes % 2 != 0) {
            for (std::size_t i = 0; i < kBytes; ++i)
                bytes[i] = groups[index * kBytes + i];
        } else {
            for (std::size_t i = 0; i < kBytes; i += 2) {
                // The position counts pairs, not bytes: with six bytes to a group, group 2 starts
                // at pair 6, which is byte 12.
                const auto pair = SamplePair<Byte>::load(groups, index * (kBytes / 2) + i / 2);
                bytes[i] = pair.m_first;
                bytes[i + 1] = pair.m_second;
            }
        }
        return bytes;
    }

    /// Writes the group's Ys, each with `term` added, into their place in a plane.
    static void store(const Bytes& bytes, std::int16_t term, Byte* plane, std::size_t index) {
        if constexpr (kPixels == 1) {
            plane[index] = static_cast<Byte>(clampedSum(bytes[lumaAt(0)], term));
        } else {
            for (std::size_t i = 0; i < kPixels; i += 2) {
                const SamplePair<Byte> pair{clampedSum(bytes[lumaAt(i)], term), clampedSum(bytes[lumaAt(i + 1)], term)};
                // Counted in pairs again: with four pixels to a group, group 3 starts at pair 6,
                // which is pixel 12.
                pair.store(plane, index * (kPixels / 2) + i / 2);
            }
        }
    }
};

// The source and the three planes must not overlap, as __restrict promises. The chroma is worked
// out once per group and added to each of its Ys.
template <typename G>
void groupsToColour(const Byte* __restrict in, std::size_t groups, Byte* __restrict red, Byte* __restrict green,
                    Byte* __restrict blue) {
    for (std::size_t i = 0; i < groups; ++i) {
        const typename G::Bytes bytes = G::load(in, i);
        const Chroma chroma = computedChroma(bytes[G::kU], bytes[G::kV]);
        G::store(bytes, chroma.m_red, red, i);
        G::store(bytes, chroma.m_green, green, i);
        G::store(bytes, chroma.m_blue, blue, i);
    }
}

template <typename G>
void groupsToLuma(const Byte* __restrict in, std::size_t groups, Byte* __restrict out) {
    // A term of 0 passes each Y through clampedSum() unchanged.
    for (std::size_t i = 0; i < groups; ++i)
        G::store(G::load(in, i), 0, out, i);
}

/// Walks `count` pixels of a source row from column `x`: the rest of the group they start in pixel
/// by pixel, then whole groups, then the pixels left over. Both actions are told how many pixels
/// came before.
template <typename G, typename OnPixel, typename OnGroups>
void walkPixels(const Byte* row, std::uint64_t x, std::size_t count, OnPixel onPixel, OnGroups onGroups) {
    // With four pixels to a group, x = 2 and count = 9 give two single pixels, one whole group and
    // three single pixels.
    for (std::size_t done = 0; done < count;) {
        const Byte* group = row + (x + done) / G::kPixels * G::kBytes;
        const std::size_t pixel = (x + done) % G::kPixels;
        // Zero in the middle of a group, and also when fewer pixels remain than a group has.
        // Either way the walk advances by one pixel.
        const std::size_t groups = pixel == 0 ? (count - done) / G::kPixels : 0;
        if (groups > 0) {
            onGroups(group, groups, done);
            done += groups * G::kPixels;
        } else {
            onPixel(group, group[G::lumaAt(pixel)], done);
            ++done;
        }
    }
}

// Takes only the Ys, so it does not depend on the tables.
template <typename G>
void convertLumaRun(const Byte* row, std::uint64_t x, std::size_t count, Byte* out) {
    walkPixels<G>(
        row, x, count, [out](const Byte*, Byte luma, std::size_t at) { out[at] = luma; },
        [out](const Byte* in, std::size_t groups, std::size_t at) {
            fastest<&groupsToLuma<G>>()(in, groups, out + at);
        });
}

// Both actions write from `at` on, so single pixels and groups join up without gaps in the output
// planes.
template <typename G>
void convertColourRun(const Byte* row, std::uint64_t x, std::size_t count, ColourPlanes out) {
    walkPixels<G>(
        row, x, count,
        [out](const Byte* group, Byte luma, std::size_t at) {
            const Chroma chroma = lookedUpChroma(group[G::kU], group[G::kV]);
            out.m_red[at] = clampedSum(luma, chroma.m_red);
            out.m_green[at] = clampedSum(luma, chroma.m_green);
            out.m_blue[at] = clampedSum(luma, chroma.m_blue);
        },
        [out](const Byte* in, std::size_t groups, std::size_t at) {
            fastest<&groupsToColour<G>>()(in, groups, out.m_red + at, out.m_green + at, out.m_blue + at);
        });
}

template <typename G>
void convertRegion(const QxBufferInfo& source, const QxBufferInfo& destination, ColourLayout layout) {
    // A 4:1:1 row of 640 pixels takes 640 * 6 / 4 = 960 bytes. Dividing first would lose the half
    // byte per pixel.
    const std::uint64_t sourceRowBytes = source.m_width * G::kBytes / G::kPixels;
    const std::uint64_t width = destination.m_width;
    const Byte* samples = QxBufferGeometry(source).base(0);
    QxColourWriter writer(destination, layout);
    for (std::uint64_t y = 0; y < destination.m_height; ++y) {
        const Byte* row = samples + (destination.m_offsetY + y) * sourceRowBytes;
        // Grey needs no separate planes, so the whole row is written in one run.
        if (layout == ColourLayout::Mono) {
            convertLumaRun<G>(row, destination.m_offsetX, width, writer.row(y));
            continue;
        }
        // Colour goes in runs of at most kRunPixels, the last one often shorter. Each run gets its
        // planes, is filled, and is then finished, in that order.
        for (std::uint64_t x = 0; x < width; x += QxColourWriter::kRunPixels) {
            const std::size_t count = std::min(QxColourWriter::kRunPixels, width - x);
            convertColourRun<G>(row, destination.m_offsetX + x, count, writer.planesFor(x, y));
            writer.finishRun(x, y, count);
        }
    }
}

} // namespace

// Whichever thread comes first fills the tables. Later calls return after one atomic load.
void QxBufferConversion::InitialiseLutsConv() {
    if (p_bLutIsInit.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(s_lutMutex);
    // Another thread may have filled the tables while this one waited. The mutex already orders
    // the two, so a relaxed load is enough.
    if (p_bLutIsInit.load(std::memory_order_relaxed))
        return;
    for (int chroma = 0; chroma < 256; ++chroma) {
        p_lutConvRV[chroma] = chromaTerm(kRedPerV, chroma);
        p_lutConvBU[chroma] = chromaTerm(kBluePerU, chroma);
        p_lutConvGU[chroma] = chromaTerm(kGreenPerU, chroma);
        p_lutConvGV[chroma] = chromaTerm(kGreenPerV, chroma);
    }
    // Must stay last: this release pairs with the acquire above, so a thread that reads true also
    // sees the finished tables.
    p_bLutIsInit.store(true, std::memory_order_release);
}

// The order of the tests decides when a type answers to more than one layout.
std::optional<YuvSampling> yuvSamplingOf(QxTypeSet type) {
    if (type.has(QX_BUFFER_YUV411))
        return YuvSampling::Yuv411;
    if (type.has(QX_BUFFER_YUV422))
        return YuvSampling::Yuv422;
    if (type.has(QX_BUFFER_YUV444))
        return YuvSampling::Yuv444;
    return std::nullopt;
}

// Checks nothing itself, so the region must already lie within the source and fit the destination.
bool convertYuv(const QxBufferInfo& source, YuvSampling sampling, const QxBufferInfo& destination,
                ColourLayout layout) {
    switch (sampling) {
    case YuvSampling::Yuv411:
        convertRegion<Group<YuvSampling::Yuv411>>(source, destination, layout);
        break;
    case YuvSampling::Yuv422:
        convertRegion<Group<YuvSampling::Yuv422>>(source, destination, layout);
        break;
    case YuvSampling::Yuv444:
        convertRegion<Group<YuvSampling::Yuv444>>(source, destination, layout);
        break;
    }
    return true;
}

} // namespace Qorvane
