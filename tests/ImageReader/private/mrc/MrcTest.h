/*
 * Fixture for the MRC tests, which writes bytes to one scratch file and opens it with a reader
 * that lasts for the whole test. Opening again overwrites that file, so images of the earlier one
 * should no longer be used.
 */
#pragma once

#include "ImageReader/private/mrc/MrcFixtures.h"
#include "support/TestSupport.h"

#include <stdexcept>

namespace QxTest {

class MrcTest : public testing::Test {
protected:
    static constexpr auto k2000 = MrcFlavour::k2000;
    static constexpr auto k2014 = MrcFlavour::k2014;
    static constexpr auto kLittle = std::endian::little;
    static constexpr auto kBig = std::endian::big;

    std::string path() const { return m_directory.path("stack.mrc"); }

    Qorvane::QxError open(const Bytes& file) {
        writeFile(path(), file);
        return m_reader.open(path().c_str());
    }

    /// The image of section `z` of the open file. The test ends here when there is none.
    Qorvane::QxImage& section(unsigned long z = 0) const {
        Qorvane::QxImage* const image = m_reader.getImage(z);
        if (!image)
            throw std::runtime_error("no image " + std::to_string(z));
        return *image;
    }

    std::string fileTag(std::initializer_list<const char*> names) const {
        return tagValue(m_reader.getFileInfoTagRoot(), names);
    }

    ScratchDirectory m_directory;
    // Declared after the directory and so destroyed before it.
    Qorvane::QrImageReader m_reader;
};

} // namespace QxTest
