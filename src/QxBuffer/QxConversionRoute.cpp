/*
 * Decides how a pair of buffers is converted, or logs why it cannot be. RouteChooser picks a
 * branch by the source's type, and the branch checks layout, sample size, planes and memory before
 * it answers with a converter or a kind of row conversion. The functions after it work out the
 * rows, the component map and the recipe for the row conversions. The chooser calls some of them
 * too, so that what it checks, such as the shift and the row count, is what those functions give
 * to other callers.
 */
#include "QxBuffer/QxConversionRoute.h"

#include "QxBuffer/QxBufferConversion_Bayer.h"
#include "QxBuffer/QxBufferConversion_YUV.h"
#include "QxBuffer/QxBufferLogging.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Qorvane {
namespace {

using Kind = ConversionRoute::Kind;

/// Indexed by ColourLayout.
using ColourConverters = std::array<ColourConverter, 6>;

struct YuvFamily {
    ColourConverters m_converters;
    ConversionLine m_refusalLine;
    const char* m_refusal;
};

/// Indexed by YuvSampling.
constexpr YuvFamily kYuvFamilies[] = {
    {{ConvertYUV4112RGB, ConvertYUV4112RGBA, ConvertYUV4112BGR, ConvertYUV4112BGRA, ConvertYUV4112RGB_P,
      ConvertYUV4112Mono},
     ConversionLine::Yuv411Destination,
     "ConvertYUV 411: Invalid conversion"},
    {{ConvertYUV4222RGB, ConvertYUV4222RGBA, ConvertYUV4222BGR, ConvertYUV4222BGRA, ConvertYUV4222RGB_P,
      ConvertYUV4222Mono},
     ConversionLine::Yuv422Destination,
     "    ConvertYUV 422: Invalid conversion"},
    {{ConvertYUV4442RGB, ConvertYUV4442RGBA, ConvertYUV4442BGR, ConvertYUV4442BGRA, ConvertYUV4442RGB_P,
      ConvertYUV4442Mono},
     ConversionLine::Yuv444Destination,
     "    ConvertYUV 444: Invalid conversion"},
};

/// A mosaic into monochrome is not demosaiced, so it has no converter.
constexpr ColourConverters kBayerConverters = {ConvertBayer2RGB,  ConvertBayer2RGBA,  ConvertBayer2BGR,
                                               ConvertBayer2BGRA, ConvertBayer2RGB_P, nullptr};

// Planar RGB is tested before interleaved RGB because both have the RGB bit. Planar BGR has no
// layout of its own: it comes out as Bgr or Bgra, which destinationIsLaidOutAs() then refuses for
// being planar.
std::optional<ColourLayout> colourLayoutOf(QxTypeSet type) {
    if (type.has(QX_BUFFER_RGB) && type.isPlanar())
        return ColourLayout::PlanarRgb;
    if (type.has(QX_BUFFER_RGB))
        return type.hasAlpha() ? ColourLayout::Rgba : ColourLayout::Rgb;
    if (type.has(QX_BUFFER_BGR))
        return type.hasAlpha() ? ColourLayout::Bgra : ColourLayout::Bgr;
    if (type.has(QX_BUFFER_MONO))
        return ColourLayout::Mono;
    return std::nullopt;
}

/// Whether separately allocated planes, if there are any, are described as planes and are enough.
bool hasPlanesFor(const QxBufferInfo& buffer, unsigned components) {
    return buffer.m_nbPlanes == 0 || (QxTypeSet(buffer).isPlanar() && buffer.m_nbPlanes >= components);
}

// Holds references to both descriptors, so it must not outlive them; chooseRoute() uses it only as
// a temporary.
class RouteChooser {
public:
    RouteChooser(const QxBufferInfo& source, const QxBufferInfo& destination)
        : m_source(source), m_destination(destination), m_from(source), m_to(destination) {}

    ConversionRoute choose() const {
        // Tested first, because a floating-point source may also have a colour, mosaic or
        // monochrome bit and would otherwise be taken by a branch meant for integers.
        if (m_from.has(QX_BUFFER_FLOAT))
            return floatRoute();
        if (m_from.has(QX_BUFFER_YUV))
            return yuvRoute();
        if (m_from.isRgbOrBgr() && m_to.isRgbOrBgr())
            return rowRoute(Kind::Rows, rowRouteRows(m_source, m_destination));
        if (m_from.has(QX_BUFFER_BAYER))
            return bayerRoute();
        if (m_from.has(QX_BUFFER_MONO))
            return singleComponentRoute();
        return refuse();
    }

private:
    ConversionRoute floatRoute() const {
        // Going to fewer colours is refused. One colour into three passes, and componentMap() then
        // feeds all three from it.
        if (m_from.has(QX_BUFFER_YUV) || m_from.colourCount() > m_to.colourCount())
            return refuse();
        if (m_from.has(QX_BUFFER_BAYER) && m_to.isRgbOrBgr())
            return refuse("Convert: A floating-point mosaic cannot be demosaiced");
        if (m_from.isPacked())
            return refuse("Convert: Unsupported source samples");
        return rowRoute(Kind::Rows, rowRouteRows(m_source, m_destination));
    }

    ConversionRoute yuvRoute() const {
        const auto sampling = yuvSamplingOf(m_from);
        if (!sampling) {
            logRefusal(ConversionLine::YuvSource, "    ConvertYUV: Invalid conversion", &m_source);
            return {};
        }
        const YuvFamily& family = kYuvFamilies[static_cast<std::size_t>(*sampling)];
        const auto layout = colourLayoutOf(m_to);
        if (!layout) {
            logRefusal(family.m_refusalLine, family.m_refusal, nullptr, &m_destination);
            return {};
        }
        // Checked only once the layout is known, because a monochrome destination tolerates an
        // incomplete last group.
        if (!yuvRegionIsComplete(*sampling, *layout))
            return refuse("Convert: The source rows end inside a YUV group");
        return converterRoute(family.m_converters, *layout, 8);
    }

    /// A row that ends inside a group lacks that group's V; and if it also ends inside a byte, there
    /// is no telling where the next row begins.
    bool yuvRegionIsComplete(YuvSampling sampling, ColourLayout layout) const {
        const std::uint64_t pixelsLeftOver = m_source.m_width % pixelsPerGroup(sampling);
        // An empty region needs no pixel of an incomplete group, so it passes whatever the
        // source's width.
        if (pixelsLeftOver == 0 || m_destination.m_width == 0 || m_destination.m_height == 0)
            return true;
        // The left-over pixels must fill whole bytes. With groups of, say, 4 pixels in 6 bytes, a
        // width of 5 leaves 1 pixel, and 1 * 6 % 4 is 2, so it is refused; a width of 6 leaves 2
        // pixels, and 2 * 6 % 4 is 0.
        if (pixelsLeftOver * bytesPerGroup(sampling) % pixelsPerGroup(sampling) != 0)
            return false;
        // Widened to 64 bits before the addition, so that a large origin plus a width cannot wrap
        // round to a small sum and pass.
        const std::uint64_t regionEnd = std::uint64_t{m_destination.m_offsetX} + m_destination.m_width;
        // Monochrome needs no V, so it may reach into the last group. Colour must stop before it:
        // with a width of 6 and 2 pixels left over, the region may end at pixel 4 at the latest.
        return layout == ColourLayout::Mono || regionEnd <= m_source.m_width - pixelsLeftOver;
    }

    ConversionRoute bayerRoute() const {
        const auto layout = colourLayoutOf(m_to);
        if (!layout) {
            logRefusal(ConversionLine::BayerDestination, "    ConvertBayer: Invalid conversion", nullptr,
                       &m_destination);
            return {};
        }
        // Must come before converterRoute(), because the Bayer table has a null converter for
        // monochrome.
        if (layout == ColourLayout::Mono)
            return singleComponentRoute();

        // A mosaic that states no bits at all is taken as bytes.
        const unsigned bits = m_from.usedBits();
        if ((bits != 0 && bits != 8 && bits != 16) || m_from.hasAlpha())
            return refuse("Convert: Unsupported source samples");
        // Only planar output keeps the 16 bits of a mosaic; interleaved output is written as
        // bytes, so its destination must have 8-bit samples.
        const bool writesWords = bits == 16 && layout == ColourLayout::PlanarRgb;
        return converterRoute(kBayerConverters, *layout, writesWords ? 16 : 8);
    }

    ConversionRoute converterRoute(const ColourConverters& converters, ColourLayout layout, unsigned sampleBits) const {
        if (!hasPlanesFor(m_source, m_from.componentCount()))
            return refuse("Convert: The planes do not match the buffer type");
        // The converters write their own sample size whatever the destination claims, so a
        // mismatch has to be stopped here.
        if (!m_to.hasSamplesOf(sampleBits))
            return refuse("Convert: Unsupported destination samples");
        if (!destinationIsLaidOutAs(layout))
            return refuse("Convert: Unsupported destination layout");
        if (m_destination.m_needFreeData && !fitsOwnedBlock(m_destination.ComputeSizeData()))
            return refuse("Convert: The region lies outside the allocated data");
        return {Kind::Converter, converters[static_cast<std::size_t>(layout)]};
    }

    // Interleaved and monochrome rows are written from `m_pData` on, so these layouts accept no
    // separately allocated planes. Planar RGB may have its planes in one block or apart.
    bool destinationIsLaidOutAs(ColourLayout layout) const {
        if (layout == ColourLayout::Mono)
            return !m_to.hasAlpha() && m_destination.m_nbPlanes == 0;
        if (m_to.colourCount() != 3)
            return false;
        if (layout == ColourLayout::PlanarRgb)
            return hasPlanesFor(m_destination, 3);
        return !m_to.isPlanar() && m_destination.m_nbPlanes == 0;
    }

    ConversionRoute singleComponentRoute() const {
        const unsigned shift = m_from.isPacked() ? 0 : computeShift(&m_source, &m_destination);
        // In C++ a shift by the full width of the operand or more is undefined, so it is refused
        // before a loop can apply it. Packed fields count as shift 0, in line with
        // singleComponentRecipe(), which sets no shift for them.
        if (shift >= shiftWidth(m_from.componentBits() / 8))
            return refuse("Convert: The shift is wider than the samples");
        return rowRoute(Kind::SingleComponent, commonRows(m_source, m_destination));
    }

    ConversionRoute rowRoute(Kind kind, RowRange rows) const {
        // All ones in the bit count is how a reader marks a pixel too wide to be described.
        const bool hasFields = m_from.componentBits() > 0 || (kind == Kind::SingleComponent && m_from.usedBits() == 1);
        if (!hasFields || m_from.usedBits() == QX_BUFFER_USED_BITS)
            return refuse("Convert: Unsupported source samples");
        if (m_to.isPacked())
            return refuse("Convert: Unsupported destination samples");
        if (!hasPlanesFor(m_source, m_from.componentCount()) || !hasPlanesFor(m_destination, m_to.componentCount()))
            return refuse("Convert: The planes do not match the buffer type");
        // With no rows nothing is written, so neither this check nor the one on memory applies.
        if (rows.m_count != 0 && runsIntoNextPlane(rows))
            return refuse("Convert: The rows run from one plane into the next");
        if (m_destination.m_needFreeData && rows.m_count != 0) {
            // The block must reach from its first row to the end of the last one written: origin
            // row 10 and 5 rows need room for 15. A size that cannot be computed becomes 0, which
            // fitsOwnedBlock() rejects.
            const std::uint64_t endRow = m_destination.m_offsetY + rows.m_count;
            if (!fitsOwnedBlock(QxBufferGeometry(m_destination).bytesFor(endRow).value_or(0)))
                return refuse("Convert: The region lies outside the allocated data");
        }
        return {kind, nullptr};
    }

    /// Planes that share a block lie `m_height` rows apart, so rows placed at or beyond the height of
    /// one would be those of the next.
    bool runsIntoNextPlane(RowRange rows) const {
        const bool planesShareBlock = m_to.isPlanar() && m_to.componentCount() > 1 && m_destination.m_nbPlanes == 0;
        // This catches rows that rowRouteRows() did not limit: a height of 4, an origin row of 4
        // and 3 source rows give 7, which is more than 4.
        return planesShareBlock && m_destination.m_offsetY + rows.m_count > m_destination.m_height;
    }

    /// The size of borrowed data is its user's business, but that of an allocated block is known.
    /// `bytes` is 0 for a size too large to compute.
    bool fitsOwnedBlock(std::uint64_t bytes) const { return bytes != 0 && bytes <= m_destination.m_dataSize; }

    ConversionRoute refuse(const char* reason = "Convert: Invalid conversion") const {
        logRefusal(ConversionLine::NoRoute, reason, &m_source, &m_destination);
        // An empty route has the kind Refused and no converter.
        return {};
    }

    const QxBufferInfo& m_source;
    const QxBufferInfo& m_destination;
    QxTypeSet m_from;
    QxTypeSet m_to;
};

} // namespace

ConversionRoute chooseRoute(const QxBufferInfo& source, const QxBufferInfo& destination) {
    return RouteChooser(source, destination).choose();
}

// Follows the split made in choose(): a mosaic into monochrome is not demosaiced but goes by rows,
// so there the source's origin counts.
bool destinationNamesRegion(const QxBufferInfo& source, const QxBufferInfo& destination) {
    const QxTypeSet from(source);
    return from.has(QX_BUFFER_YUV) || (from.has(QX_BUFFER_BAYER) && QxTypeSet(destination).isRgbOrBgr());
}

RowRange rowRouteRows(const QxBufferInfo& source, const QxBufferInfo& destination) {
    if (destination.m_offsetY >= destination.m_height)
        return {0, extentFrom(source.m_offsetY, source.m_height)};
    return commonRows(source, destination);
}

RowRange commonRows(const QxBufferInfo& source, const QxBufferInfo& destination) {
    // The range starts at 0 because rows are counted from each buffer's own origin, not from its
    // top.
    return {0, std::min(extentFrom(source.m_offsetY, source.m_height),
                        extentFrom(destination.m_offsetY, destination.m_height))};
}

// Entry i names the source component that feeds component i of the destination. Grey into colour
// gives {0, 0, 0, 1}: red, green and blue all read component 0, and alpha reads component 1, which
// follows the single grey.
ComponentMap componentMap(const QxBufferInfo& source, const QxBufferInfo& destination) {
    const QxTypeSet from(source);
    const QxTypeSet to(destination);
    if (from.colourCount() == 1)
        return to.colourCount() == 1 ? ComponentMap{0, 1, 2, 3} : ComponentMap{0, 0, 0, 1};
    // Nonzero only if both types have the same one of the two order bits; otherwise entries 0 and
    // 2 change places.
    const bool sameOrder = (from.bits() & to.bits() & (QX_BUFFER_RGB | QX_BUFFER_BGR)) != 0;
    return sameOrder ? ComponentMap{0, 1, 2, 3} : ComponentMap{2, 1, 0, 3};
}

RowRecipe singleComponentRecipe(const QxBufferInfo& source, const QxBufferInfo& destination) {
    RowRecipe recipe;
    recipe.m_map = componentMap(source, destination);
    // Two inverted buffers cancel out, so samples are inverted only when exactly one side is.
    recipe.m_invert = source.m_isInverted != destination.m_isInverted;
    if (QxTypeSet(source).isPacked()) {
        // Alpha follows the colours, so the destination's colour count is its index in the map: 3
        // for colour, 1 for grey.
        recipe.m_map[QxTypeSet(destination).colourCount()] = kNoComponent;
        return recipe;
    }
    recipe.m_reverseBytes = source.m_isBigEndian != destination.m_isBigEndian;
    recipe.m_shift = computeShift(&source, &destination);
    recipe.m_tables = source.m_pLut;
    recipe.m_sparesAlpha = true;
    recipe.m_fillsWithSourceOnes = true;
    return recipe;
}

// A source of 12 real bits and a destination of 8 give a shift of 4. If the destination has as
// many bits or more the answer is 0, so samples are never scaled up; testing `from > to` also
// keeps the unsigned subtraction from wrapping.
std::uint8_t computeShift(const QxBufferInfo* source, const QxBufferInfo* destination) {
    const unsigned from = QxTypeSet(*source).realBits();
    const unsigned to = QxTypeSet(*destination).realBits();
    return source->m_shiftToRealBits && from > to ? static_cast<std::uint8_t>(from - to) : 0;
}

} // namespace Qorvane
