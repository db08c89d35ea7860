#pragma once

#include "support/Fixtures.h"

namespace QxTest {

/// Small JPEG 2000 files of many kinds.
std::vector<SampleFile> erdasSamples();

} // namespace QxTest
