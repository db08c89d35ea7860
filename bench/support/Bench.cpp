/*
 * Registers benchmarks that each yield one figure, prints that figure beside its target and turns
 * failures into the exit status. `main` starts the library, lets `registerBenchmarks` call
 * `addRatio` and `addFigure`, then runs the selected benchmarks through `TargetReporter`. Both
 * kinds go through `add`, which hands figure, target and unit to the reporter as counters and a
 * label. A failed `require` throws, and `add` catches the exception, so one broken benchmark does
 * not stop the others.
 */
#include "support/Bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <stdexcept>
#include <unistd.h>

namespace QxBench {
namespace {

// Starting value for a running minimum: the first measured time always replaces it.
constexpr double kNoTime = std::numeric_limits<double>::infinity();

double milliseconds(const Action& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    // Makes the compiler complete pending writes to memory before the clock is read again.
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Repeats a round at least three times, and for about a second.
void repeat(const Action& round) {
    // The whole round counts toward the second, untimed preparation included: rounds of 10 ms run
    // about 100 times, rounds of 600 ms three times.
    constexpr int kFewestRounds = 3;
    constexpr double kEnoughMilliseconds = 1000;
    double spent = 0;
    for (int rounds = 0; rounds < kFewestRounds || spent < kEnoughMilliseconds; ++rounds)
        spent += milliseconds(round);
}

// `field` must include the colon, as in "VmRSS:", because the number is parsed from right behind
// it. The kernel gives kibibytes and the result is in decimal megabytes: 2048 kB becomes about
// 2.097.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return std::stod(line.substr(field.size())) * 1024 / 1e6;
    }
    throw std::runtime_error("no " + field + " in /proc/self/status");
}

void add(const std::string& name, double target, const std::string& unit,
         std::function<double(benchmark::State&)> measure) {
    // Captures by value, since the benchmark runs long after `add` has returned.
    const auto run = [=](benchmark::State& state) {
        try {
            for ([[maybe_unused]] auto iteration : state)
                state.counters["figure"] = measure(state);
            state.counters["target"] = target;
            state.SetLabel(unit);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
        }
    };
    // One iteration, because `measure` does its own repeating.
    benchmark::RegisterBenchmark(name.c_str(), run)->Iterations(1);
}

class TargetReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The bare function name, without the iteration suffix that the full name would carry.
            std::printf("%-62s", run.run_name.function_name.c_str());
            if (run.error_occurred)
                std::printf(" FAILED: %s", run.error_message.c_str());
            else
                printFigure(run);
            std::printf("\n");
            std::fflush(stdout);
            m_hasFailed |= run.error_occurred;
        }
    }

    bool hasFailed() const { return m_hasFailed; }

private:
    static void printFigure(const Run& run) {
        const double figure = run.counters.at("figure");
        const double target = run.counters.at("target");
        std::printf(" %8.3f %-2s  target %-5g %-6s", figure, run.report_label.c_str(), target,
                    figure <= target ? "met" : "MISSED");
        // Only `addRatio` sets these two, so absolute figures print without the pair of times.
        if (run.counters.contains("subject"))
            std::printf(" (%.2f ms / %.2f ms)", run.counters.at("subject").value, run.counters.at("baseline").value);
    }

    bool m_hasFailed = false;
};

} // namespace

void addRatio(const std::string& name, double target, std::function<Race()> prepare) {
    add(name, target, "x", [prepare = std::move(prepare)](benchmark::State& state) {
        // Setup happens here, outside the timed parts, and the race's data is released when this
        // lambda returns.
        const Race race = prepare();
        double subject = kNoTime;
        double baseline = kNoTime;
        // Taking turns within a round exposes both sides to the same drifts of the machine. Best
        // times of 12 ms and 10 ms give 1.2.
        repeat([&] {
            race.beforeEach();
            baseline = std::min(baseline, milliseconds(race.baseline));
            race.beforeEach();
            subject = std::min(subject, milliseconds(race.subject));
        });
        state.counters["subject"] = subject;
        state.counters["baseline"] = baseline;
        return subject / baseline;
    });
}

void addFigure(const std::string& name, double target, const std::string& unit, std::function<double()> measure) {
    add(name, target, unit, [measure = std::move(measure)](benchmark::State&) { return measure(); });
}

double bestMilliseconds(const Action& action) {
    double best = kNoTime;
    repeat([&] { best = std::min(best, milliseconds(action)); });
    return best;
}

double peakMegabytes(const Action& action) {
    malloc_trim(0); // Or memory freed earlier would be reused unseen.
    std::ofstream resetPeak("/proc/self/clear_refs");
    // The flush makes the reset reach the kernel before `action` runs, and lets a refused write
    // show up here.
    require(static_cast<bool>(resetPeak << "5" << std::flush), "the peak of resident memory can be reset");
    const double before = statusMegabytes("VmRSS:");
    action();
    // The peak restarts from the current resident size, so the difference is the rise during
    // `action` alone, held at zero or above.
    return std::max(0.0, statusMegabytes("VmHWM:") - before);
}

void plainRead(const std::string& path, uint64_t offset, void* buffer, size_t size) {
    const int descriptor = open(path.c_str(), O_RDONLY);
    require(descriptor >= 0, "the file opens");
    lseek(descriptor, static_cast<off_t>(offset), SEEK_SET);
    const ssize_t count = read(descriptor, buffer, size);
    close(descriptor);
    // Checked after closing, so that a throw does not leak the descriptor. A short count fails
    // too.
    require(count == static_cast<ssize_t>(size), "the file holds the bytes");
}

constexpr size_t kPageBytes = 4096;

PlacedBuffer::PlacedBuffer(size_t size, uint64_t offset, size_t distance)
    : m_memory(new unsigned char[size + 2 * kPageBytes]) {
    const auto start = reinterpret_cast<uintptr_t>(m_memory.get());
    const uintptr_t wanted = (offset + distance) % kPageBytes;
    // Moves forward to the first address with the wanted remainder. With `start` at 4080 within
    // its page and 100 wanted, the shift is (100 + 4096 - 4080) % 4096 = 116, which lands on 100
    // in the next page. The shift stays below one page, so the spare room in the allocation covers
    // it.
    m_data = m_memory.get() + (wanted + kPageBytes - start % kPageBytes) % kPageBytes;
    std::memset(m_data, 0, size);
}

Placement sweepPlacements(const std::function<void(unsigned char* destination)>& read, size_t size, uint64_t offset) {
    constexpr size_t kStep = 8;
    // The best of these runs filters out disturbances, so that the slowest placement is not just
    // an interrupted run.
    constexpr int kRuns = 3;
    // One buffer for all placements, so that each run finds its pages mapped.
    const PlacedBuffer buffer(size + kPageBytes, offset);
    Placement slowest;
    for (size_t distance = 0; distance < kPageBytes; distance += kStep) {
        double best = kNoTime;
        for (int run = 0; run < kRuns; ++run)
            best = std::min(best, milliseconds([&] { read(buffer.data() + distance); }));
        // On a tie the smaller distance stays.
        if (best > slowest.milliseconds)
            slowest = {distance, best};
    }
    return slowest;
}

Race raceAtSlowestPlacement(const std::string& name, std::function<void(unsigned char* destination)> read, size_t size,
                            uint64_t offset, Action baseline) {
    const Placement slowest = sweepPlacements(read, size, offset);
    std::printf("%s: slowest %zu bytes past the file offset, modulo a page\n", name.c_str(), slowest.distance);
    // Shared, because `std::function` needs a copyable callable and `PlacedBuffer` cannot be
    // copied.
    const auto buffer = std::make_shared<PlacedBuffer>(size, offset, slowest.distance);
    return Race{[read = std::move(read), buffer] { read(buffer->data()); }, std::move(baseline)};
}

void require(bool condition, const char* what) {
    if (!condition)
        throw std::runtime_error(std::string("expected: ") + what);
}

void requireSuccess(Qorvane::QxError error) {
    if (error != Qorvane::QX_ERROR_NONE)
        throw std::runtime_error("error code " + std::to_string(error));
}

} // namespace QxBench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !Qorvane::init())
        return 1;
    QxBench::registerBenchmarks();
    QxBench::TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Qorvane::finish();
    // A missed target is only printed; just benchmarks that threw make the program fail.
    return reporter.hasFailed() ? 1 : 0;
}
