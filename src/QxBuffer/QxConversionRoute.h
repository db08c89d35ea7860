#pragma once

// Which way a pair of buffers takes, and what the rows of that way need. None of it depends on the
// sample types.

#include "QxBuffer/QxColourWriter.h"
#include "QxBuffer/QxRowConverter.h"

#include <cstdint>

namespace Qorvane {

struct ConversionRoute {
    enum class Kind {
        Refused,
        Converter,      ///< YUV or Bayer, through `m_converter`.
        Rows,           ///< RGB and BGR, and all floating-point sources.
        SingleComponent ///< Monochrome integers.
    };

    Kind m_kind = Kind::Refused;
    ColourConverter m_converter = nullptr;
};

/// The route for two buffers that both have data. It refuses, and logs why, not only layouts that
/// have no route but every pair that its route could not convert correctly or within its memory.
ConversionRoute chooseRoute(const QxBufferInfo& source, const QxBufferInfo& destination);

/// Whether the pair's region is named by the destination's origin, as for YUV and demosaiced
/// sources, and not by the source's.
bool destinationNamesRegion(const QxBufferInfo& source, const QxBufferInfo& destination);

/// The rows of Kind::Rows. A destination whose origin row is at or beyond its height does not limit
/// them: its user is placing rows in memory that is higher than the descriptor says. (Planes that
/// share one block cannot be so placed: chooseRoute() refuses them.)
RowRange rowRouteRows(const QxBufferInfo& source, const QxBufferInfo& destination);

/// The rows of Kind::SingleComponent: those that both buffers hold.
RowRange commonRows(const QxBufferInfo& source, const QxBufferInfo& destination);

/// Colour keeps or exchanges red and blue as the layouts ask; grey feeds every colour. Alpha feeds
/// alpha.
ComponentMap componentMap(const QxBufferInfo& source, const QxBufferInfo& destination);

/// How Kind::SingleComponent treats the samples. Bit fields are only ever inverted, and their alpha
/// is not read.
RowRecipe singleComponentRecipe(const QxBufferInfo& source, const QxBufferInfo& destination);

/// By how many bits integer samples are shifted right: the significant bits that the source's pixel
/// has more than the destination's, if the source asks for it.
std::uint8_t computeShift(const QxBufferInfo* source, const QxBufferInfo* destination);

} // namespace Qorvane
