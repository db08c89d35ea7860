// Writes the tests' sample files as inputs for the fuzzer, into one folder for each format.

#include <Qorvane/QxDataFormat.h>

#include "FuzzInput.h"
#include "integration/AllSamples.h"

#include <cstdio>

using namespace QxFuzz;

namespace {

// The route decides which extension the fuzzer gives the file, and two readers depend on that; no
// sample is sent through kStream.
Route routeOf(const QxTest::ReaderSample& sample) {
    if (sample.reader == "mrc")
        return kMrcPath;
    return sample.reader == "erdas" ? kJpeg2000Path : kPlainPath;
}

/// Two readers have several formats, which their samples' extensions tell apart.
std::string formatOf(const QxTest::ReaderSample& sample) {
    const bool hasSeveral = sample.reader == "gatan" || sample.reader == "jasper";
    const std::string& name = sample.file.name;
    // A gatan sample named a.dm3 goes to "gatan-dm3".
    return hasSeveral ? sample.reader + '-' + name.substr(name.rfind('.') + 1) : sample.reader;
}

// Takes `file` by value because it is extended. The request must come last: the fuzzer cuts its
// size off the end of the input.
void writeSeed(const std::filesystem::path& path, QxTest::Bytes file, const Request& request) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(&request);
    file.insert(file.end(), bytes, bytes + sizeof request);
    QxTest::writeFile(path, file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds FOLDER\n");
        return 2;
    }
    // Plus one, since 0 keeps the stored type and chooseFormat() subtracts it again.
    constexpr uint8_t kAsRgb = 1 + Qorvane::QxDataFormat::QX_PIXEL_RGB;
    // The position of QX_ENCODING_UINT16 in the fuzzer's kEncodings.
    constexpr uint8_t kAsUint16 = 2;
    for (const QxTest::ReaderSample& sample : QxTest::allSamples()) {
        const std::string& name = sample.file.name;
        const auto folder = std::filesystem::path(argv[1]) / formatOf(sample);
        std::filesystem::create_directories(folder);
        const Route route = routeOf(sample);
        writeSeed(folder / (name + ".whole"), sample.file.bytes, {route, 0, 0, 0, {}});
        // Asks for image 1, or 0 when there is just one, without its first and last column and its
        // first row.
        writeSeed(folder / (name + ".part"), sample.file.bytes, {route, 1, 0, kAsUint16, {{1, 1}, {1, 0}, {}, {}}});
        writeSeed(folder / (name + ".colour"), sample.file.bytes, {route, 0, kAsRgb, 0, {}});
    }
    return 0;
}
