#pragma once

#include "Codecs/ncs/Types.h"

// The layer's process-wide settings. All of this may be called from any thread.

enum NCSConfigItem : int {
    /// The bytes of decoded data that one view may hold. A view holds one row even if that is more.
    NCS_CONFIG_CACHE_LIMIT = 2,
};

/// Both bring the settings back to their defaults; there is nothing else to start or to stop.
void NCSInit();
void NCSShutdown();

/// `NCS_INVALID_PARAMETER` for an unknown item.
NCSError NCSSetConfig(NCSConfigItem item, uint64_t value);

namespace NCS {

/// What a view may spend on decoding.
struct Resources {
    uint64_t cacheLimit;
    unsigned threads; ///< At least 1, the calling thread.
};

/// The cache limit, and as many threads as OPJ_NUM_THREADS says or else as there are processors.
Resources getResources();

} // namespace NCS
