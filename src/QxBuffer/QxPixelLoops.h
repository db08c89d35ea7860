#pragma once

// Loops that move the components of a run of pixels about without changing a sample. They depend
// only on the size of a sample: 1, 2, 4 or 8 bytes.

#include "QxBuffer/QxBufferGeometry.h"
#include "QxBuffer/QxSampleLoops.h"

#include <cstddef>

namespace Qorvane {

/// Copies every `step`-th sample (2 to 4) into a contiguous run.
SampleLoop gatherLoop(std::size_t sampleSize, unsigned step);

using InterleaveLoop = void (*)(const ComponentPointers<const Byte>& planes, Byte* out, std::size_t pixels);

/// Weaves one run for each of 2 to 4 components into pixels. Components may share a run.
InterleaveLoop interleaveLoop(std::size_t sampleSize, unsigned components);

using RearrangeLoop = void (*)(const Byte* in, Byte* out, std::size_t pixels, const SampleBytes& alpha);

/// Turns interleaved pixels of 3 or 4 components into pixels of 3 or 4, exchanging the first and
/// the third if asked to. A fourth component that the input lacks is `alpha`. Null when the pixels
/// would stay as they are.
RearrangeLoop rearrangeLoop(std::size_t sampleSize, unsigned inComponents, unsigned outComponents,
                            bool exchangeRedAndBlue);

/// A rearrangeLoop() that writes its output with streaming stores, which the caller must fence
/// before the output is read; null where there is none that outruns the plain loop. Only for output
/// far larger than the cache.
RearrangeLoop streamingRearrangeLoop(std::size_t sampleSize, unsigned inComponents, unsigned outComponents,
                                     bool exchangeRedAndBlue);

} // namespace Qorvane
