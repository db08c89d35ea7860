/*
 * Checks the path helpers in two parts. The pure text rules run through one table of function
 * pointers, input beside expected result. The functions that touch the disk then share one scratch
 * directory, where each step relies on what the step before it created or deleted.
 */
#include "QxFileHelper.h"

#include "support/TestSupport.h"

using namespace Qorvane;
namespace fs = std::filesystem;

namespace {

TEST(FileHelper, FollowsTheRulesForPathTexts) {
    using H = QxFileHelper;
    // Each rule is a plain function pointer, so a lambda can stand in the table as long as it
    // captures nothing.
    const struct {
        QxString (*rule)(const QxString&);
        QxString path, result;
    } cases[] = {
        {H::getExtension, "/data/img.MRC", "MRC"},
        {H::getExtension, "/data.d/img", ""},
        {H::getExtension, "C:\\dir.x\\img", ""},
        {H::getExtension, "a.tar.gz \t", "gz"},
        {H::getExtension, L"\xE9.tif", "tif"},
        {H::getExtension, static_cast<const char*>(nullptr), ""},
        {H::getDirName, "/a/b/c", "/a/b/"},
        {H::getDirName, "img.tif", ""},
        {H::getBaseName, L"/\xE9/c", "c"},
        {H::getBaseName, "/a/b/", ""},
        {H::cleanUpPath, "//server///x", "/server/x"},
        {H::cleanUpPath, "file:///C:/a//b", "file:///C:/a/b"},
        {H::cleanUpPath, "file:", "file:"},
        {H::toUnixPath, R"(\\srv\x)", R"(\\srv/x)"},
        {H::toUnixPath, R"(\\)", "//"},
        {H::toWindowsPath, "a/b", "a\\b"},
        {H::makeFileSystemURL, R"(C:\dir\f.tif)", "file:///C:/dir/f.tif"},
        {H::makeFileSystemURL, "/home/f.tif", "file:///home/f.tif"},
        {H::makeFileSystemURL, R"(\\server\share)", "file://///server/share"},
        {H::fileSystemURLToFilename, "file:///C:/dir", "C:/dir"},
        {H::fileSystemURLToFilename, "file://///server/share", R"(\\server/share)"},
        {H::fileSystemURLToFilename, "file:///a", "/a"},
        {[](const QxString& path) {
             // The table hands over a const path, while setFileExtension works on a string it may
             // change.
             QxString copy = path;
             return H::setFileExtension(copy, "png");
         },
         "d.d/a", "d.d/a.png"},
        {[](const QxString& path) {
             QxString copy = path;
             return H::setFileExtension(copy, ".png");
         },
         "a.tif", "a.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rule(c.path), c.result) << testing::PrintToString(c.path);
}

TEST(FileHelper, ReachesTheFileSystemWithWidePathsAsUtf8) {
    const QxTest::ScratchDirectory scratch;
    // U+00E9 must reach the disk as the UTF-8 bytes C3 A9, and both the doubled slash and the
    // backslash must count as one separator.
    const QxString directory = QxString(scratch.path().c_str()) + QxString(L"\xE9//b\\c");
    const std::string expected = scratch.path("\xC3\xA9/b/c");
    EXPECT_TRUE(QxFileHelper::createSubDirectories(directory));
    // Directories that exist already count as success.
    EXPECT_TRUE(QxFileHelper::createSubDirectories(directory));
    ASSERT_TRUE(fs::is_directory(expected));

    const QxString file = QxFileHelper::getTempFilename(QxFileHelper::toUnixPath(directory), "qx");
    EXPECT_THAT(file.toStdString(), testing::MatchesRegex(".*/b/c/qx[A-Za-z0-9]{6}"));
    QxTest::writeFile(file.toStdString(), {1, 2, 3});
    EXPECT_EQ(QxFileHelper::getFileSize(file), 3U);
    // The temporary file is a regular file, so no directory can be created beneath it.
    EXPECT_FALSE(QxFileHelper::createSubDirectories(file + "/below"));

    EXPECT_TRUE(QxFileHelper::deleteFile(file));
    // An empty directory shows that the temporary file left nothing else behind.
    EXPECT_TRUE(fs::is_empty(expected));
    EXPECT_EQ(QxFileHelper::getFileSize(file), 0U);
    // The path no longer exists and cannot serve as a directory, which gives an empty name.
    EXPECT_EQ(QxFileHelper::getTempFilename(file, "qx"), "");
}

} // namespace
