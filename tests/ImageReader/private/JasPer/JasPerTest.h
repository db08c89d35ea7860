#pragma once

#include "ImageReader/private/JasPer/JasPerFixtures.h"
#include "QxEncoding.h"
#include "support/TestSupport.h"

namespace QxTest::Raster {

using Format = Qorvane::QxDataFormat;

/// The values as samples of an integer encoding.
inline Bytes encodeSamples(const std::vector<int64_t>& values, Format::QxEncodingType encoding) {
    Bytes bytes;
    for (const int64_t value : values) {
        for (size_t i = 0; i < Qorvane::getScalarBytes(encoding); ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
    return bytes;
}

/// Opens files under a name that says nothing, so that only their content can choose the module.
class JasPerTest : public testing::Test {
protected:
    Qorvane::QxError tryOpen(const Bytes& bytes) { return m_reader.open(m_directory.write("image", bytes).c_str()); }

    Qorvane::QxImage& open(const Bytes& bytes) {
        if (const Qorvane::QxError error = tryOpen(bytes); error != Qorvane::QX_ERROR_NONE)
            throw std::runtime_error("open answered " + std::to_string(error));
        return *m_reader.getImage(0);
    }

    std::string formatName() const { return tagValue(m_reader.getFileInfoTagRoot(), {"QrFileFormat"}); }

    /// Runs a shell command in the directory, with `input` in the file `name`; answers the file "out.pnm".
    Bytes runTool(const std::string& command, const std::string& name, const Bytes& input) const {
        m_directory.write(name, input);
        runCommand("cd " + m_directory.path() + " && " + command);
        return readFile(m_directory.path("out.pnm"));
    }

    ScratchDirectory m_directory;
    Qorvane::QrImageReader m_reader;
};

/// The last `size` bytes: the samples of a binary "pnm" file.
inline Bytes tail(const Bytes& bytes, size_t size) {
    return {bytes.end() - static_cast<ptrdiff_t>(std::min(size, bytes.size())), bytes.end()};
}

} // namespace QxTest::Raster
