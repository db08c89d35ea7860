#pragma once

namespace Qorvane {

/// Routes libtiff's messages to the TIFF logger and teaches every handle opened from now on the
/// private tags of instrument and geodata formats. The hooks are process-wide and are never removed.
void QrInitLibTiff();

} // namespace Qorvane
