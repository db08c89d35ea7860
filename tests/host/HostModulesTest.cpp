// The facades and registries, as a host with modules of its own sees them.

#include "HostModules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Qorvane;

namespace {

// Each test starts with an initialised library and an empty file whose path the host reader
// accepts.
class HostModules : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(init());
        // The temporary stream creates the file and closes it at once. It has to exist, since
        // opening a missing path answers QX_ERROR_FILE_ACCESS before a module is asked.
        std::ofstream{m_path};
    }
    void TearDown() override {
        // Also removes the modules that the test registered, so the next test finds their names
        // free.
        finish();
        std::filesystem::remove(m_path);
    }

    bool addReader(const char* name) {
        // The module dies when this function returns, so only a clone can stay registered.
        Host::Reader module(name, m_behaviour);
        return QrImageReader::registerNewReader(&module);
    }
    bool addWriter(const char* name) {
        Host::Writer module(name, m_behaviour);
        return QwImageWriter::registerNewWriter(&module);
    }
    // One use belongs to the fixture itself. With a reader and a writer registered the count is 3,
    // which gives 2.
    long numModulesAlive() const { return m_behaviour.use_count() - 1; }

    const std::shared_ptr<Host::Behaviour> m_behaviour = std::make_shared<Host::Behaviour>();
    // The process id keeps test processes that run at the same time from sharing the file.
    const std::string m_path = testing::TempDir() + "qorvane-" + std::to_string(getpid()) + ".host";
};

TEST_F(HostModules, AreAskedInNameOrderAndCarryPixels) {
    // All three readers accept the path. "Zulu" must win although "alpha" was registered first:
    // upper case sorts before lower case by character code, and "Zulu" comes before the longer
    // "Zulu2".
    ASSERT_TRUE(addReader("alpha") && addReader("Zulu") && addReader("Zulu2") && addWriter("writer"));
    QrImageReader reader;
    QwImageWriter writer;
    ASSERT_EQ(reader.open(m_path.c_str()), QX_ERROR_NONE);
    ASSERT_EQ(writer.open("new.host"), QX_ERROR_NONE);
    EXPECT_EQ(writer.copyImage(reader.getImage(0), 0), QX_ERROR_NONE);
    EXPECT_EQ(std::string(m_behaviour->written.begin(), m_behaviour->written.end()), "Zulu");
    EXPECT_EQ(writer.getNumImages(), 1U);

    EXPECT_EQ(reader.open(stdin), QX_ERROR_NONE);
    EXPECT_EQ(writer.openUsingExtension(stdout, "host"), QX_ERROR_NONE);
    QxString type;
    // A literal converts to bool more readily than to a class such as QxString, so without care in
    // the facade this call would record "bool".
    writer.setOption("name", "a literal");
    EXPECT_EQ(writer.getOption("name", type), QX_ERROR_NONE);
    EXPECT_STREQ(type.toLatin1(), "text");
}

TEST_F(HostModules, NeedAFreeNameAndAClone) {
    EXPECT_FALSE(QrImageReader::registerNewReader(nullptr) || QwImageWriter::registerNewWriter(nullptr));
    EXPECT_FALSE(addReader("") || addWriter(""));
    EXPECT_TRUE(addReader("taken") && addWriter("taken"));
    EXPECT_FALSE(addReader("taken") || addWriter("taken"));
    // Modules look at the shared flag when they are cloned, so this affects the two made next.
    m_behaviour->canClone = false;
    EXPECT_FALSE(addReader("barren") || addWriter("barren"));
    // The reader and the writer named "taken"; the refused registrations left no clone behind.
    EXPECT_EQ(numModulesAlive(), 2);
}

TEST_F(HostModules, AreRemovedByFinishAndLeaveTheFacadesEmpty) {
    ASSERT_TRUE(addReader("reader") && addWriter("writer") && finish());
    EXPECT_EQ(numModulesAlive(), 0);

    QrImageReader reader;
    EXPECT_EQ(reader.open(m_path.c_str()), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(reader.canRead(stdin), QX_ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(reader.getNumImages() == 0 && !reader.getImage(0) && !reader.getFileInfoTagRoot());
    EXPECT_EQ(reader.close(), QX_ERROR_NONE);

    QwImageWriter writer;
    long value = 0;
    // The library's own writers open ".tif" paths, so this refusal shows that they are gone as
    // well.
    EXPECT_EQ(writer.open("new.tif"), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(writer.copyImage(nullptr, 0), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(writer.setFileInfoTagRoot(nullptr), QX_ERROR_NONE);
    EXPECT_EQ(writer.setOption("name", 1L), QX_ERROR_IO);
    EXPECT_EQ(writer.getOption("name", value), QX_ERROR_IO);
}

TEST_F(HostModules, StayInTheFacadeAfterFailuresUntilItIsDestroyed) {
    ASSERT_TRUE(addReader("reader") && addWriter("writer"));
    {
        QrImageReader reader;
        QwImageWriter writer;
        // A failed open still leaves the module in the facade, which is why its image can be
        // fetched below.
        m_behaviour->openResult = QX_ERROR_BIT_DEPTH;
        EXPECT_EQ(reader.open(m_path.c_str()), QX_ERROR_BIT_DEPTH);
        EXPECT_EQ(writer.open("new.host"), QX_ERROR_BIT_DEPTH);
        const QxImage* const image = reader.getImage(0);
        ASSERT_NE(image, nullptr);

        m_behaviour->closeResult = QX_ERROR_IO;
        // The missing file is noticed before the old module is closed, otherwise closeResult would
        // be the answer.
        EXPECT_EQ(reader.open("/no/such/file.host"), QX_ERROR_FILE_ACCESS);
        EXPECT_EQ(reader.canRead(m_path.c_str()), QX_ERROR_NONE);
        // The answer is closeResult and not openResult: the old module is closed first, and its
        // failure ends the call.
        EXPECT_EQ(reader.open(stdin), QX_ERROR_IO);
        EXPECT_EQ(writer.open("other.host"), QX_ERROR_IO);
        // An unchanged pointer shows that the old module was not opened again.
        EXPECT_EQ(reader.getImage(0), image);
        // Two registered modules and one clone in each facade.
        EXPECT_EQ(numModulesAlive(), 4);
    }
    EXPECT_EQ(numModulesAlive(), 2);
}

} // namespace
