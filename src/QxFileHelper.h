#pragma once

#include <Qorvane/QxString.h>

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace Qorvane {

/// File-system operations and the rules for path texts. A narrow path goes to the system as its
/// bytes, a wide one as UTF-8, and a null one as an empty one. Failures come back as the system
/// reports them, with `errno` set; nothing is logged.
class QxFileHelper {
public:
    enum FileAccess { QX_ACCESS_EXISTS = 0, QX_ACCESS_WRITE = 2, QX_ACCESS_READ = 4 };

    QxFileHelper() = delete;

    // The file system.

    static bool isAccessible(const QxString& path, FileAccess mode);
    static bool getStat(const QxString& path, struct stat64& info);

    /// Whether the path, once its links are followed, names a regular file. Nothing is opened.
    static bool isRegularFile(const QxString& path);

    /// 0 when the file cannot be examined.
    static uint64_t getFileSize(const QxString& path);

    /// As `fopen` and `fclose`.
    static FILE* open(const QxString& path, const char* mode);
    static int close(FILE* stream);

    /// As `unlink`.
    static int removeFile(const QxString& path);

    /// Removes the file that the path names once it is cleaned up and has Unix separators.
    static bool deleteFile(const QxString& path);

    /// As `mkdir` with mode 01777.
    static int createDirectory(const QxString& path);

    /// Creates every directory along the path. True when the last one exists afterwards.
    static bool createSubDirectories(const QxString& path);

    /// As `chdir`.
    static int setCurrentDirectory(const QxString& path);

    /// Null when it cannot be found or has 1024 bytes or more.
    static QxString getCurrentDirectory();
    static QxString getTempDirectory();

    /// Creates an empty private file with a new name and answers that; empty on failure.
    static QxString getTempFilename(const QxString& directory, const QxString& prefix);

    /// The user's own data directory, which may not exist; empty for an unknown user.
    static QxString getMrvLocalAppDataPath();

    // Path texts.

    /// The position of the last dot after the last slash or backslash, or -1.
    static int findExtensionPos(const QxString& path);

    /// The text after that dot in its own case, without trailing blanks and tabs.
    static QxString getExtension(const QxString& path);

    /// Replaces or adds the extension, which may be given with its dot. Answers `path`.
    static QxString& setFileExtension(QxString& path, const QxString& extension);

    /// The text up to and including the last slash, and the text after it.
    static QxString getDirName(const QxString& path);
    static QxString getBaseName(const QxString& path);

    /// Collapses runs of slashes, except at the start of a file URL.
    static QxString cleanUpPath(const QxString& path);
    static QxString cleanupBadNetworkName(const QxString& path);

    /// Turns backslashes into slashes, except the two that start a network path.
    static QxString toUnixPath(const QxString& path);
    static QxString toWindowsPath(const QxString& path);

    /// Whether the third character is a colon, as in the "/C:" that follows "file://".
    static bool containsWindowsDrive(const QxString& path);

    /// Whether the text contains "://", or "file://", anywhere.
    static bool isUrl(const QxString& text);
    static bool isFileSystemUrl(const QxString& text);

    /// Between paths (with drive letters and network names) and "file://" URLs. Nothing is escaped.
    static QxString makeFileSystemURL(const QxString& path);
    static QxString fileSystemURLToFilename(const QxString& url);
};

} // namespace Qorvane
