/*
 * Holds one destination size per thread. Each scope saves the size it replaces and restores it
 * when destroyed, so nested scopes must end innermost first.
 */
#include "QxBuffer/QxStreamingWriter.h"

namespace Qorvane {
namespace {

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

} // namespace Qorvane
