#pragma once

#include "support/Fixtures.h"

namespace QxTest {

/// A sample file, and the reader that opens it by its path.
struct ReaderSample {
    std::string reader;
    SampleFile file;
};

/// The samples of every reader's fixtures.
const std::vector<ReaderSample>& allSamples();

/// The sample of that file name; throws when there is none.
const SampleFile& sampleNamed(std::string_view name);

} // namespace QxTest
