// Apart from the start-up code, so that the module which reads the size does not depend on it.

#include <Qorvane/QxInit.h>

#include <climits>

namespace Qorvane {
namespace {

unsigned long s_erdasCacheSize = ULONG_MAX;

} // namespace

void setErdasCacheSize(unsigned long size) {
    s_erdasCacheSize = size;
}

unsigned long getErdasCacheSize() {
    return s_erdasCacheSize;
}

} // namespace Qorvane
