#include "Codecs/ncs/Library.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace {

/// Room for a colour image of 4096 x 4096 in one piece, which is the fastest way to decode one tile.
constexpr uint64_t kDefaultCacheLimit = uint64_t{512} << 20;

std::atomic<uint64_t> s_cacheLimit = kDefaultCacheLimit;

/// Those that the process may run on, which in a container or a batch job are not all of them.
unsigned countProcessors() {
    cpu_set_t processors;
    return sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
}

unsigned countThreads() {
    const unsigned processors = countProcessors();
    unsigned threads = processors; // Also for OpenJPEG's "ALL_CPUS", which is no number.
    if (const char* const text = std::getenv("OPJ_NUM_THREADS"))
        std::from_chars(text, text + std::strlen(text), threads);
    return std::clamp(threads, 1U, 2 * processors); // As OpenJPEG bounds it.
}

} // namespace

void NCSInit() {
    s_cacheLimit = kDefaultCacheLimit;
}

void NCSShutdown() {
    s_cacheLimit = kDefaultCacheLimit;
}

NCSError NCSSetConfig(NCSConfigItem item, uint64_t value) {
    if (item != NCS_CONFIG_CACHE_LIMIT)
        return NCS_INVALID_PARAMETER;
    s_cacheLimit = value;
    return NCS_SUCCESS;
}

NCS::Resources NCS::getResources() {
    return {s_cacheLimit, countThreads()};
}
