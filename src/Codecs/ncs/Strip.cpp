#include "Codecs/ncs/Strip.h"

#include "QxCheckedMath.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

namespace NCS {
namespace {

/// Fewer samples than this are decoded faster than a thread is started for them.
constexpr uint64_t kSamplesPerThread = 8192;

/// Runs `job` for each number below `count`, on the calling thread and `threads` - 1 others. False as
/// soon as one answers false or runs out of memory.
bool runJobs(uint32_t count, unsigned threads, const std::function<bool(uint32_t)>& job) {
    std::atomic<uint32_t> next = 0;
    std::atomic<bool> hasFailed = false;
    const auto work = [&] {
        try {
            for (uint32_t number = next++; number < count && !hasFailed; number = next++) {
                if (!job(number))
                    hasFailed = true;
            }
        } catch (const std::bad_alloc&) {
            hasFailed = true;
        }
    };

    std::vector<std::jthread> others;
    try {
        while (others.size() + 1 < threads)
            others.emplace_back(work);
    } catch (const std::system_error&) {
        // The threads that there are do all the jobs.
    }
    work();
    others.clear();
    return !hasFailed;
}

} // namespace

uint64_t Strip::costOf(const Area& pixels, unsigned tilesAtATime) const {
    // OpenJPEG decodes a whole tile in place. Of a part it keeps code blocks, coefficients and result.
    const uint64_t copies = m_layout.wholeTiles(pixels) == pixels ? 1 : 3;
    const uint64_t samples = m_layout.largestTile().intersected({0, 0, pixels.width(), pixels.height()}).count();
    const uint64_t components = m_layout.decoder().codeStream().components().size();
    const uint64_t tileBytes = Qorvane::saturatedProduct({tilesAtATime, copies, components, samples, sizeof(int32_t)});
    return Qorvane::checkedSum({m_layout.cellBytes(pixels), tileBytes}).value_or(UINT64_MAX);
}

bool Strip::decode(const Area& pixels, const Resources& resources) {
    m_pixels = {};
    allocatePlanes(pixels);

    const auto& grid = m_layout.decoder().grid();
    const Area referenceArea = m_layout.referenceArea(pixels);
    const Area tiles = grid.tilesMeeting(referenceArea);
    const auto tileCount = static_cast<uint32_t>(tiles.count());

    // Tiles side by side scale best. Threads that are left over go to OpenJPEG, inside the tiles.
    const uint64_t usefulThreads = Qorvane::divideRoundingUp(pixels.count() * m_planes.size(), kSamplesPerThread);
    const auto threads = static_cast<unsigned>(std::min<uint64_t>(resources.threads, usefulThreads));
    unsigned tilesAtATime = std::min(threads, tileCount);
    while (tilesAtATime > 1 && costOf(pixels, tilesAtATime) > resources.cacheLimit)
        --tilesAtATime;
    const auto threadsPerTile = static_cast<unsigned>(Qorvane::divideRoundingUp(threads, tilesAtATime));

    const bool isDecoded = runJobs(tileCount, tilesAtATime, [&](uint32_t number) {
        const uint32_t tile = grid.tileAt(tiles.x0 + number % tiles.width(), tiles.y0 + number / tiles.width());
        return decodeTile(tile, referenceArea, threadsPerTile);
    });
    if (isDecoded)
        m_pixels = pixels;
    return isDecoded;
}

size_t Strip::offsetOf(size_t channel, uint32_t x, uint32_t y) const {
    const Plane& plane = m_planes[channel];
    const size_t index = size_t{y - plane.samples.y0} * plane.samples.width() + (x - plane.samples.x0);
    return plane.offset + index * m_layout.cell().bytes();
}

void Strip::allocatePlanes(const Area& pixels) {
    m_planes.clear();
    size_t size = 0;
    for (const Channel& channel : m_layout.channels()) {
        m_planes.push_back({m_layout.samplesShown(channel, pixels), size});
        size += m_planes.back().samples.count() * m_layout.cell().bytes();
    }
    if (size == m_cellBytes)
        return;
    m_cells.reset(); // First, so that old and new never count against the limit together.
    m_cellBytes = 0;
    m_cells = std::make_unique_for_overwrite<uint8_t[]>(size);
    m_cellBytes = size;
}

/// Tiles share no sample, so threads write to different cells.
bool Strip::decodeTile(uint32_t tile, const Area& referenceArea, unsigned threads) {
    auto decoded = m_layout.decoder().decodeTile(tile, referenceArea, threads);
    if (!decoded)
        return false;
    for (size_t index = 0; index < m_planes.size(); ++index) {
        const Channel& channel = m_layout.channels()[index];
        const Area held = decoded->samplesOf(channel);
        const Area wanted = held.intersected(m_planes[index].samples);
        for (uint32_t y = wanted.y0; y < wanted.y1 && !wanted.isEmpty(); ++y) {
            const auto values = decoded->row(channel, y).subspan(wanted.x0 - held.x0, wanted.width());
            storeCells(values, m_layout.cell(), &m_cells[offsetOf(index, wanted.x0, y)]);
        }
    }
    return true;
}

} // namespace NCS
