#pragma once

// The conversions for a source sample type S and a destination sample type D. The types only choose
// the inner loops (sampleLoops), so these templates are thin and a hundred pairs compile quickly.

#include "QxBuffer/QxBufferLogging.h"
#include "QxBuffer/QxConversionRoute.h"
#include "QxBuffer/QxRowConverter.h"

#include <type_traits>

namespace Qorvane {

/// Whole samples through `map`; integers are shifted by computeShift().
template <typename S, typename D, bool ReverseBytes = false>
void convertRow(const QxBufferInfo* source, QxBufferInfo* destination, RowRange rows, const ComponentMap& map) {
    RowRecipe recipe{.m_map = map, .m_reverseBytes = ReverseBytes};
    if constexpr (std::is_integral_v<S>)
        recipe.m_shift = computeShift(source, destination);
    convertRows(*source, *destination, rows, sampleLoops<S, D>(), recipe);
}

/// convertRow() for a source in the other byte order.
template <typename S, typename D>
void convertRowSwap(const QxBufferInfo* source, QxBufferInfo* destination, RowRange rows, const ComponentMap& map) {
    convertRow<S, D, true>(source, destination, rows, map);
}

/// Colours stored as bit fields, which are never reversed, inverted or shifted.
template <typename S, typename D>
void convertPackedRow(const QxBufferInfo* source, QxBufferInfo* destination, RowRange rows) {
    const RowRecipe recipe{.m_map = componentMap(*source, *destination)};
    convertRows(*source, *destination, rows, sampleLoops<S, D>(), recipe);
}

/// The route for RGB, BGR and floating-point sources.
template <typename S, typename D>
void convertRowRoute(const QxBufferInfo* source, QxBufferInfo* destination) {
    const RowRange rows = rowRouteRows(*source, *destination);
    if (QxTypeSet(*source).isPacked())
        convertPackedRow<S, D>(source, destination, rows);
    else if (source->m_isBigEndian != destination->m_isBigEndian)
        convertRowSwap<S, D>(source, destination, rows, componentMap(*source, *destination));
    else
        convertRow<S, D>(source, destination, rows, componentMap(*source, *destination));
}

/// Integers with one colour value per pixel, of any width from one bit up, into any layout.
template <typename S, typename D>
bool GenericConvertMono(const QxBufferInfo* source, QxBufferInfo* destination) {
    const RowRange rows = commonRows(*source, *destination);
    const RowRecipe recipe = singleComponentRecipe(*source, *destination);
    return convertRows(*source, *destination, rows, sampleLoops<S, D>(), recipe);
}

/// Converts a source of integers by the route that the two layouts select.
template <typename S, typename D>
bool GenericConvert(const QxBufferInfo* source, QxBufferInfo* destination) {
    const ConversionScope scope(ConversionLine::Dispatch);
    const ConversionRoute route = chooseRoute(*source, *destination);
    switch (route.m_kind) {
    case ConversionRoute::Kind::Converter:
        return route.m_converter(source, destination);
    case ConversionRoute::Kind::Rows:
        convertRowRoute<S, D>(source, destination);
        return true;
    case ConversionRoute::Kind::SingleComponent:
        return GenericConvertMono<S, D>(source, destination);
    case ConversionRoute::Kind::Refused:
        break;
    }
    return false;
}

/// Converts a floating-point source, which goes by rows whatever its layout.
template <typename S, typename D>
bool convertFloatingPoint(const QxBufferInfo* source, QxBufferInfo* destination) {
    if (chooseRoute(*source, *destination).m_kind == ConversionRoute::Kind::Refused)
        return false;
    convertRowRoute<S, D>(source, destination);
    return true;
}

/// Calls `function` with a value of the buffer's sample type, which has `Bits` bits. False when
/// there is no such type.
template <unsigned Bits, typename Function>
bool withSampleType(const QxBufferInfo* buffer, Function function) {
    using Unsigned = UnsignedOfSize<Bits / 8>;
    const QxTypeSet type(*buffer);
    if (!type.has(QX_BUFFER_FLOAT))
        return type.has(QX_BUFFER_SIGNED) ? function(std::make_signed_t<Unsigned>{}) : function(Unsigned{});
    if constexpr (Bits >= 32) {
        return function(std::conditional_t<Bits == 32, float, double>{});
    } else {
        logRefusal(ConversionLine::Entry, "Invalid parameter: floating-point samples of 16 bits or fewer.");
        return false;
    }
}

/// Chooses the sample types of two classes by the signed and floating-point bits, and converts.
template <unsigned SourceClass, unsigned DestinationClass>
bool triageSign(const QxBufferInfo* source, QxBufferInfo* destination) {
    return withSampleType<SourceClass>(source, [=]<typename S>(S) {
        return withSampleType<DestinationClass>(destination, [=]<typename D>(D) {
            if constexpr (std::is_floating_point_v<S>)
                return convertFloatingPoint<S, D>(source, destination);
            else
                return GenericConvert<S, D>(source, destination);
        });
    });
}

/// Searches, from the given classes up, each side's sample class: the smallest of 8, 16, 32 and 64
/// bits that holds its components.
template <unsigned SourceClass, unsigned DestinationClass>
struct triage_rec {
    /// The answer of triageSign() for the classes found; false when a side has none.
    static bool bitsize(const QxBufferInfo* source, QxBufferInfo* destination) {
        if constexpr (SourceClass > 64 || DestinationClass > 64) {
            return false;
        } else {
            if (!QxTypeSet(*source).fitsSamplesOf(SourceClass))
                return triage_rec<2 * SourceClass, DestinationClass>::bitsize(source, destination);
            if (!QxTypeSet(*destination).fitsSamplesOf(DestinationClass))
                return triage_rec<SourceClass, 2 * DestinationClass>::bitsize(source, destination);
            return triageSign<SourceClass, DestinationClass>(source, destination);
        }
    }
};

} // namespace Qorvane
