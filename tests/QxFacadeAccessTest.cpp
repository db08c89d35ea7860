/*
 * Checks that the writer and reader facades answer a file without permissions with an access
 * error, and that a writer refused such a file still accepts options for the one it opened before.
 */
#include "host/HostModules.h"
#include "support/TestSupport.h"

using namespace Qorvane;
namespace fs = std::filesystem;

namespace {

TEST(Facades, RefuseFilesThatTheProcessMayNotUseAndKeepTheOpenOne) {
    const QxTest::ScratchDirectory scratch;
    const QxString locked = scratch.write("locked.host", {}).c_str();
    // The directory is opened to all so that new.host can be created in it. A privileged process
    // would pass over the missing permissions of the locked file, hence the checks below run
    // without privileges.
    fs::permissions(scratch.path(), fs::perms::all);
    fs::permissions(locked.toStdString(), fs::perms::none);

    QxTest::runUnprivileged([&] {
        Host::Writer module("writer", std::make_shared<Host::Behaviour>());
        ASSERT_TRUE(QwImageWriter::registerNewWriter(&module));
        QwImageWriter writer;
        ASSERT_EQ(writer.open(scratch.path("new.host").c_str()), QX_ERROR_NONE);
        EXPECT_EQ(writer.canWrite(locked), QX_ERROR_FILE_ACCESS);
        EXPECT_EQ(writer.open(locked), QX_ERROR_FILE_ACCESS);
        EXPECT_EQ(writer.setOption("still open", true), QX_ERROR_NONE);

        QrImageReader reader;
        EXPECT_EQ(reader.canRead(locked), QX_ERROR_FILE_ACCESS);
        EXPECT_EQ(reader.open(locked), QX_ERROR_FILE_ACCESS);
    });
}

} // namespace
