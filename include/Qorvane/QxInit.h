#pragma once

#include <Qorvane/QxExport.h>

namespace Qorvane {

/// Starts the library: sets up logging from the settings, starts the format libraries, registers
/// the built-in readers and writers, and sets the process's locale from the environment (numbers
/// stay "C"). Safe to call from several threads; once started, it answers true at once.
///
/// Answers false when a built-in module's name was already taken by a module of the host. All
/// other modules are registered and usable then.
QX_API bool init();

/// Stops the library and removes every registered module, the host's too. Close all readers and
/// writers first, and let no other thread use the library. `init` starts it again. Answers true.
QX_API bool finish();

/// Limits the decoded data that the JPEG 2000 reader holds, in bytes. Read by the next start.
QX_API void setErdasCacheSize(unsigned long size);

/// The limit given to `setErdasCacheSize`, or the largest `unsigned long` when none was.
QX_API unsigned long getErdasCacheSize();

} // namespace Qorvane
