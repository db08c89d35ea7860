#pragma once

#include <Qorvane/Qorvane.h>

#include "support/Fixtures.h"

#include <functional>
#include <memory>
#include <string>

// Each benchmark yields one figure, which is printed beside the target that it should not exceed.

namespace QxBench {

using Action = std::function<void()>;

/// Defined by each benchmark program: calls `addRatio` and `addFigure`. The library is started.
void registerBenchmarks();

/// Two ways to do the same work. They own their data through their captures.
struct Race {
    Action subject;
    Action baseline;
    Action beforeEach = [] {}; ///< Runs untimed before each timed run of either, such as to empty a cache.
};

/// The subject's time over the baseline's. The two run in turns, and the best time of each counts.
/// `prepare` runs only when the benchmark is selected.
void addRatio(const std::string& name, double target, std::function<Race()> prepare);

/// An absolute figure, such as `bestMilliseconds` or `peakMegabytes` of something.
void addFigure(const std::string& name, double target, const std::string& unit, std::function<double()> measure);

/// The best time of several runs.
double bestMilliseconds(const Action& action);

/// How far the process's resident memory rises during one run. Touch the host's buffer beforehand.
double peakMegabytes(const Action& action);

/// Reads `size` bytes at `offset` of the file with plain `read` calls: the baseline of the readers.
void plainRead(const std::string& path, uint64_t offset, void* buffer, size_t size);

/// Room for `size` bytes that lie `distance` bytes past a file offset, modulo a page. The kernel's
/// copy from the page cache into a buffer depends on that distance. The memory is touched.
class PlacedBuffer {
public:
    PlacedBuffer(size_t size, uint64_t offset, size_t distance = 0);

    unsigned char* data() const { return m_data; }

private:
    std::unique_ptr<unsigned char[]> m_memory;
    unsigned char* m_data;
};

/// The slowest placement of a destination for `read`, which fills `size` bytes read from `offset`
/// of a file: each distance over a page in steps of 8 bytes, with the best of a few runs at each.
struct Placement {
    size_t distance = 0;
    double milliseconds = 0;
};
Placement sweepPlacements(const std::function<void(unsigned char* destination)>& read, size_t size, uint64_t offset);

/// `read` into a buffer at its slowest placement, which it prints under `name`, against `baseline`.
Race raceAtSlowestPlacement(const std::string& name, std::function<void(unsigned char* destination)> read, size_t size,
                            uint64_t offset, Action baseline);

/// Fails the benchmark: a wrong result has no speed.
void require(bool condition, const char* what);
void requireSuccess(Qorvane::QxError error);

} // namespace QxBench
