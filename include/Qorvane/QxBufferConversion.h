#pragma once

#include <Qorvane/QxBufferInfo.h>
#include <Qorvane/QxExport.h>

namespace Qorvane {

/// Converts pixels between buffers of different layouts and sample types. A converter has no
/// state: any number of threads may convert at once, each into memory of its own.
class QX_API QxBufferConversion {
public:
    /// Calls InitialiseLutsConv().
    QxBufferConversion();
    virtual ~QxBufferConversion();

    /// Converts a region of `source` into `destination`; their memory must not overlap. A
    /// destination without data is given some by its AllocateData(). Otherwise neither descriptor
    /// changes.
    ///
    /// Layouts and regions:
    ///
    ///  - Monochrome into any layout (grey fills every colour), a mosaic into monochrome (its raw
    ///    samples), RGB or BGR into RGB or BGR. The region starts at each buffer's own origin and
    ///    is as large as both allow. For RGB, BGR and floating-point sources, a destination whose
    ///    origin row is at or beyond its height takes all the source's rows from there on.
    ///  - YUV into 8-bit RGB, BGR (with or without alpha), planar RGB or monochrome; an 8-bit or
    ///    16-bit mosaic likewise into colour, except that the planes of a 16-bit mosaic have 16
    ///    bits. Here the destination's origin and size name the region *of the source*, which has
    ///    no row padding, and the destination is filled from its first byte. Its interleaved rows
    ///    are padded when its `m_align` is 4, and only then.
    ///
    /// Values are never scaled. An integer keeps its low bits in a narrower integer and becomes
    /// the nearest floating-point number. A floating-point number becomes an integer by truncation
    /// toward zero, saturating, with 0 for NaN. Packed samples are unsigned. An alpha that the
    /// source lacks is -1 converted to the destination's type; for whole monochrome integers it is
    /// -1 converted to the source's type first.
    ///
    /// Answers false for every other pair of layouts; for a destination that is not whole samples
    /// of 8, 16, 32 or 64 bits; for floating-point samples of other than 32 or 64 bits; for YUV
    /// rows that end inside a group which the region needs whole; and for rows that lie outside a
    /// block the destination owns. The reason is logged at ERROR below "Qorvane.QxBuffer", and
    /// nothing is written. Without a record, it answers false for components of more than 64 bits,
    /// and at a negative sample for a lookup table, which ends the conversion where it stands.
    bool ConvertBuffer(const QxBufferInfo* source, QxBufferInfo* destination);

    /// Fills the process-wide YUV tables, the first time it runs. Thread-safe.
    static void InitialiseLutsConv();
};

} // namespace Qorvane
