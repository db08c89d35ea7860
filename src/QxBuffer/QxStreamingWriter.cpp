#include "QxBuffer/QxStreamingWriter.h"

#include <atomic>

namespace Qorvane {
namespace {

std::atomic<std::uint64_t> s_threshold{0};

/// A destination of this size fills much of a last-level cache, together with its source: written
/// normally, little of it would still be there for the host to read. (The cache sizes that the
/// system reports are those of the whole package, not of the cores that share one cache.)
constexpr std::uint64_t kLargeDestination = std::uint64_t{16} << 20;

thread_local std::uint64_t t_scopedDestinationBytes = 0;

} // namespace

QxStreamingScope::QxStreamingScope(std::uint64_t destinationBytes) : m_outer(t_scopedDestinationBytes) {
    t_scopedDestinationBytes = destinationBytes;
}

QxStreamingScope::~QxStreamingScope() {
    t_scopedDestinationBytes = m_outer;
}

std::uint64_t QxStreamingScope::destinationBytes() {
    return t_scopedDestinationBytes;
}

std::uint64_t streamingThreshold() {
    const std::uint64_t chosen = s_threshold.load(std::memory_order_relaxed);
    return chosen != 0 ? chosen : kLargeDestination;
}

void setStreamingThreshold(std::uint64_t bytes) {
    s_threshold.store(bytes, std::memory_order_relaxed);
}

} // namespace Qorvane
