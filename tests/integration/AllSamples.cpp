/*
 * Joins the sample files of five readers into one list, marks each with its reader's name and
 * finds samples by file name. The list is built on first use and kept until the program ends, so
 * references into it stay valid.
 */
#include "integration/AllSamples.h"

#include "ImageReader/private/ERDAS/ErdasFixtures.h"
#include "ImageReader/private/JasPer/JasPerFixtures.h"
#include "ImageReader/private/gatan/DmFixtures.h"
#include "ImageReader/private/mrc/MrcFixtures.h"
#include "ImageReader/private/tiff/TiffFixtures.h"

#include <stdexcept>

namespace QxTest {
namespace {

std::vector<ReaderSample> collectSamples() {
    const std::pair<const char*, std::vector<SampleFile>> readers[] = {
        {"erdas", erdasSamples()}, {"gatan", gatanSamples()}, {"jasper", jasperSamples()},
        {"mrc", mrcSamples()},     {"tiff", tiffSamples()},
    };
    std::vector<ReaderSample> samples;
    for (const auto& [reader, files] : readers) {
        for (const SampleFile& file : files)
            samples.push_back({reader, file});
    }
    return samples;
}

} // namespace

const std::vector<ReaderSample>& allSamples() {
    // Initialised once, even when several threads make the first call together.
    static const std::vector<ReaderSample> samples = collectSamples();
    return samples;
}

const SampleFile& sampleNamed(std::string_view name) {
    for (const ReaderSample& sample : allSamples()) {
        // The first match wins, so a name used by two readers finds only the earlier one's sample.
        if (sample.file.name == name)
            return sample.file;
    }
    throw std::runtime_error("no sample " + std::string(name));
}

} // namespace QxTest
