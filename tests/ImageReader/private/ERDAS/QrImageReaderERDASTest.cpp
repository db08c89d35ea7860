/*
 * Exercises the ERDAS reader module through its error codes, its log records and the image it
 * holds. The subject is a module cloned for each test, and the input is mostly small code streams
 * written to a scratch directory, so that extension, content and path can be varied one at a time.
 * Two of the tests restart the library with finish and init, because they check a locale or cache
 * size set before start-up.
 */
#include "ImageReader/private/ERDAS/QrImageReaderERDAS.h"

#include "Codecs/ncs/Library.h"
#include "Codecs/openjpeg/Jpeg2000Fixtures.h"
#include "support/TestSupport.h"

namespace Qorvane {
namespace {

using namespace QxTest;
using testing::ElementsAre;

class ErdasReader : public testing::Test {
protected:
    // The default content is a valid code stream, so a test that gives just a name varies nothing
    // but the name.
    QxString write(const std::string& name, const Bytes& bytes = J2k::codeStream({})) const {
        return m_directory.write(name, bytes).c_str();
    }

    ScratchDirectory m_directory;
    // The object it was cloned from is a temporary that is gone before the test body runs, so the
    // clone has to stand on its own.
    std::unique_ptr<QrImageReaderBase> m_module{QrImageReaderERDAS().clone()};
};

TEST_F(ErdasReader, AcceptsAFileByExtensionAndHeaders) {
    // The content is the same bare code stream under every name, so it need not match the
    // extension, and case doesn't matter.
    for (const char* name : {"a.JP2", "a.jpx", "a.jpc", "a.J2k", "a.j2c", "a.Ecw"})
        EXPECT_EQ(m_module->canRead(write(name)), QX_ERROR_NONE) << name;
    // The last name has no dot: the letters of an extension are not enough without one.
    for (const char* name : {"a.jpf", "a.tif", "jp2"})
        EXPECT_EQ(m_module->canRead(write(name)), QX_ERROR_NOT_SUPPORTED) << name;
    EXPECT_EQ(m_module->canRead(write("noise.jp2", noise(200))), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m_module->canRead(m_directory.path("missing.jp2").c_str()), QX_ERROR_NOT_SUPPORTED);
}

TEST_F(ErdasReader, RefusesEcwFiles) {
    Bytes content = noise(500);
    content[0] = 'e';
    content[1] = 2;
    const QxString path = write("aerial.ecw", content);
    // The general reader reports that no module takes the file, while the module asked directly
    // calls the file itself invalid.
    EXPECT_EQ(QrImageReader().open(path), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m_module->open(path), QX_ERROR_INVALID_FILE);
}

TEST_F(ErdasReader, HasOneImageExactlyWhileAFileIsOpen) {
    EXPECT_EQ(QrImageReaderERDAS().close(), QX_ERROR_NONE);
    EXPECT_EQ(m_module->close(), QX_ERROR_NONE);

    ASSERT_EQ(m_module->open(write("first.j2k")), QX_ERROR_NONE);
    // Opened without closing the first file. The width of 11 tells the two apart in the pixel
    // count below.
    ASSERT_EQ(m_module->open(write("second.j2k", J2k::codeStream({.width = 11}))), QX_ERROR_NONE);
    // Asking about a third file must leave the open image as it is.
    EXPECT_EQ(m_module->canRead(write("third.j2k")), QX_ERROR_NONE);
    EXPECT_EQ(m_module->getNumImages(), 1U);
    EXPECT_EQ(m_module->getImage(1), nullptr);
    EXPECT_EQ(readPixels(*m_module->getImage(0)).size(), 11U * 29);
    EXPECT_EQ(m_module->getFileInfoTagRoot(), m_module->getImage(0)->getInfoTagRoot());
    EXPECT_EQ(std::unique_ptr<QrImageReaderBase>(m_module->clone())->getNumImages(), 0U);

    // A failed open still drops the former image, so no stale pixels remain under a new path.
    EXPECT_EQ(m_module->open(m_directory.path("missing.jp2").c_str()), QX_ERROR_FILE_ACCESS);
    EXPECT_EQ(m_module->getNumImages(), 0U);
    EXPECT_EQ(m_module->getImage(0), nullptr);
    EXPECT_EQ(m_module->getFileInfoTagRoot(), nullptr);
    EXPECT_EQ(m_module->close(), QX_ERROR_NONE);
}

TEST_F(ErdasReader, OpensPathsThatAreNotAsciiInAnyLocale) {
    // The literal is split because a hex escape takes in every hex digit that follows: the f of
    // "fung" would otherwise become part of \xBC.
    const std::string utf8 = "Pr\xC3\xBC"
                             "fung \xF0\x9F\x94\xAC.jp2";
    // The second name has a lone byte FC, which is not valid UTF-8. The last two entries name the
    // first file again, built from UTF-8 and from wide characters.
    const QxString paths[] = {
        write(utf8),
        write("latin\xFC.jp2"),
        QxString().fromUtf8(m_directory.path(utf8).c_str()),
        (QxString(m_directory.path().c_str()).toStdWString() + L"/Pr\u00FCfung \U0001F52C.jp2").c_str(),
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        setenv("LC_ALL", locale, 1);
        // The restart comes after the change of LC_ALL, so that each locale is in place from
        // start-up on.
        ASSERT_TRUE(finish() && init());
        for (const QxString& path : paths) {
            EXPECT_EQ(m_module->canRead(path), QX_ERROR_NONE) << locale << ": " << path.toUtf8();
            EXPECT_EQ(m_module->open(path), QX_ERROR_NONE) << locale << ": " << path.toUtf8();
        }
    }
    unsetenv("LC_ALL");
}

TEST_F(ErdasReader, LeavesStreamsToOtherModules) {
    const LogCapture log;
    EXPECT_EQ(m_module->canRead(stdin), QX_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(m_module->open(stdin), QX_ERROR_NOT_IMPLEMENTED);
    // There is a single record for the two refused calls.
    EXPECT_THAT(log.records(),
                ElementsAre("Qorvane.ImageReader.Jpeg2K ERROR ERDAS reader doesn't support read from FILE*"));
}

TEST_F(ErdasReader, TranslatesTheErrorNumbers) {
    const std::pair<QxError, std::vector<uint32_t>> cases[] = {
        {QX_ERROR_NONE, {0}},          {QX_ERROR_IO, {2, 4, 13, 26, 85, 88, 92}},
        {QX_ERROR_NO_BUFFER, {5}},     {QX_ERROR_FILE_ACCESS, {86}},
        {QX_ERROR_INVALID_FILE, {87}}, {QX_ERROR_NOT_IMPLEMENTED, {1, 6, 12, 27, 84, 93}},
    };
    const LogCapture log;
    for (const auto& [code, numbers] : cases) {
        for (const uint32_t number : numbers)
            EXPECT_EQ(QrImageReaderERDAS::convertCode(number), code) << number;
    }
    // Six records match the six numbers listed under QX_ERROR_NOT_IMPLEMENTED, the code for
    // numbers without a counterpart.
    EXPECT_EQ(log.records(), std::vector<std::string>(6, "Qorvane.ImageReader.Jpeg2K ERROR no matching error in "
                                                         "Qorvane for ERDAS error code"));
}

TEST_F(ErdasReader, TakesTheCacheSizeWhenTheLibraryStarts) {
    const uint64_t defaultLimit = NCS::getResources().cacheLimit;
    setErdasCacheSize(12345);
    // A running library keeps its limit; the new size waits for the next start.
    EXPECT_EQ(NCS::getResources().cacheLimit, defaultLimit);

    const LogCapture log;
    ASSERT_TRUE(finish() && init());
    EXPECT_EQ(NCS::getResources().cacheLimit, 12345U);
    EXPECT_THAT(log.records(), testing::IsSupersetOf({
                                   "Qorvane.ImageReader.Jpeg2K INFO Finalize the ERDAS library.",
                                   "Qorvane.ImageReader.Jpeg2K INFO Initialize the ERDAS library.",
                               }));

    // ULONG_MAX brings the library's own default back, which also undoes the setting for later
    // tests.
    setErdasCacheSize(ULONG_MAX);
    ASSERT_TRUE(finish() && init());
    EXPECT_EQ(NCS::getResources().cacheLimit, defaultLimit);
}

} // namespace
} // namespace Qorvane
