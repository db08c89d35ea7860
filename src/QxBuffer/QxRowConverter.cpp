// A row is converted in runs that fit the first-level cache, each passing through a few simple
// loops: unpack or gather, reverse bytes, adjust, look up, cast, and put in order. Steps that change
// nothing are left out and the last writes straight into the destination, so the common conversions
// are a single loop from one buffer into the other.

#include "QxBuffer/QxRowConverter.h"

#include "QxBuffer/QxBitFields.h"
#include "QxBuffer/QxBufferGeometry.h"
#include "QxBuffer/QxPixelLoops.h"
#include "QxBuffer/QxStreamingWriter.h"

#include <cstring>

namespace Qorvane {
namespace {

constexpr std::size_t kRunBytes = 4096;

struct alignas(64) Run {
    Byte m_bytes[kRunBytes];
};

/// Takes runs of whole source samples to the destination's type.
class SampleConverter {
public:
    SampleConverter(const SampleLoops& loops, const RowRecipe& recipe)
        : m_loops(loops), m_recipe(recipe), m_reverses(recipe.m_reverseBytes && loops.m_reverseBytes != nullptr),
          m_adjusts(recipe.m_invert || recipe.m_shift != 0), m_cast(loops.m_cast) {}

    bool adjusts() const { return m_adjusts; }

    /// Whether convertUnadjusted() changes nothing.
    bool keepsUnadjusted() const { return !m_reverses && m_cast == nullptr; }

    /// Whether convert() changes nothing.
    bool changesNothing() const { return keepsUnadjusted() && !m_adjusts; }

    /// Each of these answers where its result is: at `out`, or still at `in` if nothing changed.
    const Byte* convert(const Byte* in, std::size_t count, Byte* out) {
        return convert(in, count, m_adjusts, m_cast, out);
    }

    const Byte* convertUnadjusted(const Byte* in, std::size_t count, Byte* out) {
        return convert(in, count, false, m_cast, out);
    }

    /// Makes the cast, which is the last step, write with streaming stores, if it can. Whoever then
    /// converts must fence them.
    bool castWithStreamingStores() {
        if (m_loops.m_streamingCast == nullptr)
            return false;
        m_cast = m_loops.m_streamingCast;
        return true;
    }

    /// Null when a sample has no entry.
    const Byte* convertThroughTable(const Byte* in, std::size_t count, const Byte* table, Byte* out) {
        const Byte* indices = convert(in, count, m_adjusts, nullptr, m_adjusted.m_bytes);
        Byte* entries = m_loops.m_castTableBytes != nullptr ? m_reversed.m_bytes : out;
        if (!m_loops.m_lookUp(indices, entries, count, table))
            return nullptr;
        if (m_loops.m_castTableBytes != nullptr)
            m_loops.m_castTableBytes(entries, out, count);
        return out;
    }

private:
    const Byte* convert(const Byte* in, std::size_t count, bool adjust, SampleLoop cast, Byte* out) {
        if (m_reverses) {
            Byte* reversed = adjust || cast != nullptr ? m_reversed.m_bytes : out;
            m_loops.m_reverseBytes(in, reversed, count);
            in = reversed;
        }
        if (adjust) {
            Byte* adjusted = cast != nullptr ? m_adjusted.m_bytes : out;
            m_loops.m_adjust(in, adjusted, count, m_recipe.m_invert, m_recipe.m_shift);
            in = adjusted;
        }
        if (cast == nullptr)
            return in;
        cast(in, out, count);
        return out;
    }

    const SampleLoops& m_loops;
    const RowRecipe& m_recipe;
    bool m_reverses;
    bool m_adjusts;
    SampleLoop m_cast;
    Run m_reversed;
    Run m_adjusted;
};

class RowConverter {
public:
    RowConverter(const QxBufferInfo& source, const QxBufferInfo& destination, const SampleLoops& loops,
                 const RowRecipe& recipe, std::uint64_t destinationBytes)
        : m_sourceType(source), m_destinationType(destination), m_source(source), m_destination(destination),
          m_loops(loops), m_recipe(recipe), m_samples(loops, recipe), m_isPacked(m_sourceType.isPacked()),
          m_writer(destinationBytes) {}

    bool convert(RowRange rows, std::uint64_t pixels) {
        if (m_source.joinsRows(pixels) && m_destination.joinsRows(pixels)) {
            pixels *= rows.m_count;
            rows.m_count = 1;
        }
        if (!canKeepPixelsTogether())
            return convertByComponent(rows, pixels);
        convertByPixel(rows, pixels);
        return true;
    }

private:
    bool hasSource(unsigned component) const { return m_recipe.m_map[component] < m_source.componentCount(); }

    const SampleBytes& filler() const {
        return m_recipe.m_fillsWithSourceOnes ? m_loops.m_sourceAllOnes : m_loops.m_allOnes;
    }

    std::size_t samplesPerRun() const { return kRunBytes / std::max(m_loops.m_sourceSize, m_loops.m_destinationSize); }

    /// Whether both sides are interleaved and all samples are treated alike, so that the components
    /// of a pixel can go through the loops side by side.
    bool canKeepPixelsTogether() const {
        const unsigned in = m_source.componentCount();
        const unsigned out = m_destination.componentCount();
        if (m_isPacked || m_source.step() != in || m_destination.step() != out)
            return false;
        if (m_recipe.m_tables != nullptr)
            return false;
        if (m_recipe.m_sparesAlpha && m_sourceType.hasAlpha() && m_samples.adjusts())
            return false;
        return in >= 3 ? out >= 3 : in == out && hasSource(0) && hasSource(out - 1);
    }

    void convertByPixel(RowRange rows, std::uint64_t pixels) {
        const unsigned components = m_source.componentCount();
        RearrangeLoop streamingRearrange = nullptr;
        if (components >= 3) {
            const unsigned outComponents = m_destination.componentCount();
            const bool exchanges = m_recipe.m_map[0] == 2;
            m_rearrange = rearrangeLoop(m_loops.m_destinationSize, components, outComponents, exchanges);
            if (m_writer.streams())
                streamingRearrange =
                    streamingRearrangeLoop(m_loops.m_destinationSize, components, outComponents, exchanges);
        }
        // Streaming pays for casts into wider samples, for the exchange of red and blue bytes and for
        // copies. Other loops, streamed through a staging buffer, measured no faster or slower.
        const bool castStreams = m_writer.streams() && m_rearrange == nullptr && m_samples.castWithStreamingStores();
        for (std::uint64_t y = rows.m_first; y < rows.m_first + rows.m_count; ++y) {
            const Byte* in = m_source.base(0) + m_source.bitPosition(0, 0, y) / 8;
            Byte* out = m_destination.base(0) + m_destination.bitPosition(0, 0, y) / 8;
            if (!m_samples.changesNothing()) {
                convertPixels(in, out, pixels);
                if (castStreams)
                    m_writer.markStreamed();
            } else if (streamingRearrange != nullptr) {
                streamingRearrange(in, out, pixels, filler());
                m_writer.markStreamed();
            } else if (m_rearrange != nullptr) {
                m_rearrange(in, out, pixels, filler());
            } else {
                m_writer.copy(out, in, pixels * components * m_loops.m_sourceSize);
            }
        }
    }

    void convertPixels(const Byte* in, Byte* out, std::uint64_t pixels) {
        const unsigned components = m_source.componentCount();
        const std::size_t pixelsPerRun = samplesPerRun() / (components == 1 ? 1 : kMaxComponents);
        for (std::uint64_t x = 0; x < pixels; x += pixelsPerRun) {
            const std::size_t count = std::min(pixelsPerRun, pixels - x);
            const Byte* from = in + x * components * m_loops.m_sourceSize;
            Byte* to = out + x * m_destination.componentCount() * m_loops.m_destinationSize;
            if (m_rearrange == nullptr) {
                m_samples.convert(from, count * components, to);
            } else {
                const Byte* converted = m_samples.convert(from, count * components, m_planes[0].m_bytes);
                m_rearrange(converted, to, count, filler());
            }
        }
    }

    bool convertByComponent(RowRange rows, std::uint64_t pixels) {
        const std::size_t pixelsPerRun = m_source.hasEvenSteps() ? samplesPerRun() : 1;
        if (m_source.step() > 1 && !m_isPacked)
            m_gather = gatherLoop(m_loops.m_sourceSize, m_source.step());
        if (m_destination.step() > 1)
            m_interleave = interleaveLoop(m_loops.m_destinationSize, m_destination.step());
        prepareFillers(std::min(pixelsPerRun, pixels));

        for (std::uint64_t y = rows.m_first; y < rows.m_first + rows.m_count; ++y) {
            for (std::uint64_t x = 0; x < pixels; x += pixelsPerRun) {
                if (!convertRun(x, y, std::min(pixelsPerRun, pixels - x)))
                    return false;
            }
        }
        return true;
    }

    /// Fills, once for all runs, the plane of every component that has no source.
    void prepareFillers(std::size_t count) {
        for (unsigned c = 0; c < m_destination.componentCount(); ++c) {
            if (hasSource(c))
                continue;
            withUnsignedOfSize(m_loops.m_destinationSize, [&]<typename T>(T) {
                const T sample = loadSample<T>(filler().data(), 0);
                for (std::size_t i = 0; i < count; ++i)
                    storeSample(m_planes[c].m_bytes, i, sample);
            });
        }
    }

    bool convertRun(std::uint64_t x, std::uint64_t y, std::size_t count) {
        std::uint64_t step = 0;
        const ComponentPointers<Byte> to = getInterleavedData<Byte>(m_destination, x, y, step);
        ComponentPointers<const Byte> planes{};
        for (unsigned c = 0; c < m_destination.componentCount(); ++c) {
            if (!hasSource(c))
                planes[c] = m_planes[c].m_bytes;
            else if (repeatsPreviousComponent(c))
                planes[c] = planes[c - 1];
            else
                planes[c] = convertComponent(c, x, y, count, step == 1 ? to[c] : m_planes[c].m_bytes);

            if (planes[c] == nullptr)
                return false;
            if (step == 1 && planes[c] != to[c])
                std::memcpy(to[c], planes[c], count * m_loops.m_destinationSize);
        }
        if (step > 1)
            m_interleave(planes, to[0], count);
        return true;
    }

    /// True for the second and third colour of a grey pixel.
    bool repeatsPreviousComponent(unsigned c) const {
        return c > 0 && m_recipe.m_map[c] == m_recipe.m_map[c - 1] && m_recipe.m_tables == nullptr;
    }

    /// A run of destination component `c`, at `out` or in the source. Null when a sample has no
    /// entry in its table.
    const Byte* convertComponent(unsigned c, std::uint64_t x, std::uint64_t y, std::size_t count, Byte* out) {
        const bool isAlpha = c == m_destinationType.colourCount();
        const Byte* table = m_recipe.m_tables != nullptr && !isAlpha ? m_recipe.m_tables[c] : nullptr;
        // Unpacking inverts within the width of a field, which leaves nothing to adjust.
        const bool adjusts = m_samples.adjusts() && !m_isPacked && !(isAlpha && m_recipe.m_sparesAlpha);

        if (table != nullptr)
            return m_samples.convertThroughTable(fetch(c, x, y, count, m_fetched.m_bytes), count, table, out);
        if (adjusts)
            return m_samples.convert(fetch(c, x, y, count, m_fetched.m_bytes), count, out);
        Byte* room = m_samples.keepsUnadjusted() ? out : m_fetched.m_bytes;
        return m_samples.convertUnadjusted(fetch(c, x, y, count, room), count, out);
    }

    /// The source samples for destination component `c`, whole and contiguous: where they lie, or
    /// else brought together in `room`.
    const Byte* fetch(unsigned c, std::uint64_t x, std::uint64_t y, std::size_t count, Byte* room) const {
        const unsigned component = m_recipe.m_map[c];
        const Byte* base = m_source.base(component);
        const std::uint64_t bit = m_source.bitPosition(component, x, y);
        if (m_isPacked) {
            // A pixel of one bit is all value, even if it claims to have alpha.
            const unsigned width = std::max(m_sourceType.componentBits(), 1U);
            const BitFields fields{base, bit, width, m_source.stepBits()};
            unpackFields(fields, count, m_recipe.m_invert, m_loops.m_sourceSize, room);
            return room;
        }
        if (m_gather == nullptr)
            return base + bit / 8;
        m_gather(base + bit / 8, room, count);
        return room;
    }

    QxTypeSet m_sourceType;
    QxTypeSet m_destinationType;
    QxBufferGeometry m_source;
    QxBufferGeometry m_destination;
    const SampleLoops& m_loops;
    const RowRecipe& m_recipe;
    SampleConverter m_samples;
    bool m_isPacked;
    QxStreamingWriter m_writer;
    SampleLoop m_gather = nullptr;
    InterleaveLoop m_interleave = nullptr;
    RearrangeLoop m_rearrange = nullptr;
    Run m_fetched;
    std::array<Run, kMaxComponents> m_planes;
};

} // namespace

bool convertRows(const QxBufferInfo& source, const QxBufferInfo& destination, RowRange rows, const SampleLoops& loops,
                 const RowRecipe& recipe) {
    const std::uint64_t pixels =
        std::min(extentFrom(source.m_offsetX, source.m_width), extentFrom(destination.m_offsetX, destination.m_width));
    if (pixels == 0 || rows.m_count == 0)
        return true;
    // A conversion streams when it writes enough itself, or when its long rows are part of a large
    // destination that a reader converts batch by batch. Short rows, as of TIFF tiles put in place one
    // by one, streamed several times slower.
    constexpr std::uint64_t kLongRowBytes = 4096;
    const std::uint64_t rowBytes = pixels * QxTypeSet(destination).componentCount() * loops.m_destinationSize;
    const std::uint64_t bytesWritten = rows.m_count * rowBytes;
    const std::uint64_t judgedBytes =
        rowBytes >= kLongRowBytes ? std::max(bytesWritten, QxStreamingScope::destinationBytes()) : bytesWritten;
    return RowConverter(source, destination, loops, recipe, judgedBytes).convert(rows, pixels);
}

} // namespace Qorvane
