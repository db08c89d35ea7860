/*
 * Wraps POSIX file calls and rewrites path texts. Paths bound for the system pass through
 * systemPath(), and failures are left in the return value and errno. Rewriting goes through
 * edited(), which works on a copy, so only setFileExtension() changes the path it is given.
 * deleteFile() and createSubDirectories() normalise the path first, while open(), getStat() and
 * removeFile() use it as it stands.
 */
#include "QxFileHelper.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Qorvane {
namespace {

constexpr size_t kUrlPrefixLength = 7; // "file://"

const char* systemPath(const QxString& path) {
    return path.isNull() ? "" : path.toUtf8();
}

/// Lets `edit` change the path as a standard string of the path's own width.
template <class Edit>
QxString edited(const QxString& path, Edit edit) {
    // Instantiated for both narrow and wide strings, so `edit` must compile for each; that is why
    // the callers take `auto&`. The result is rebuilt from c_str() and thus ends at the first null
    // character.
    const auto apply = [&](auto text) {
        edit(text);
        return QxString(text.c_str());
    };
    return path.isUnicode() ? apply(path.toStdWString()) : apply(path.toStdString());
}

/// Whether the ASCII text `part` stands at `position`.
bool hasAt(const QxString& path, unsigned long position, const QxString& part) {
    // The end position is that of the last character wanted, hence the - 1: a single character at
    // 2 is asked for as 2 to 2.
    return path.getSubString(position, position + part.getLength() - 1) == part;
}

bool isNetworkPath(const QxString& path) {
    return hasAt(path, 0, "\\\\");
}

QxString withSlashesFrom(const QxString& path, std::ptrdiff_t start) {
    return edited(path, [&](auto& text) { std::replace(text.begin() + start, text.end(), '\\', '/'); });
}

} // namespace

bool QxFileHelper::isAccessible(const QxString& path, FileAccess mode) {
    return access(systemPath(path), mode) == 0;
}

bool QxFileHelper::getStat(const QxString& path, struct stat64& info) {
    return stat64(systemPath(path), &info) == 0;
}

bool QxFileHelper::isRegularFile(const QxString& path) {
    struct stat64 info {};
    return getStat(path, info) && S_ISREG(info.st_mode);
}

uint64_t QxFileHelper::getFileSize(const QxString& path) {
    struct stat64 info {};
    return getStat(path, info) ? static_cast<uint64_t>(info.st_size) : 0;
}

FILE* QxFileHelper::open(const QxString& path, const char* mode) {
    return std::fopen(systemPath(path), mode);
}

int QxFileHelper::close(FILE* stream) {
    return std::fclose(stream);
}

int QxFileHelper::removeFile(const QxString& path) {
    return unlink(systemPath(path));
}

bool QxFileHelper::deleteFile(const QxString& path) {
    return removeFile(toUnixPath(cleanUpPath(path))) == 0;
}

int QxFileHelper::createDirectory(const QxString& path) {
    // The process's umask still removes bits from this mode.
    return mkdir(systemPath(path), 01777);
}

bool QxFileHelper::createSubDirectories(const QxString& path) {
    // Copied into a string of its own, because the path behind the systemPath() pointer is a
    // temporary that ends with this statement.
    const std::string whole = systemPath(toUnixPath(cleanUpPath(path)));
    bool exists = true;
    // Tries each prefix that ends at a slash, then the whole text: "/a/b" gives "/", "/a/" and
    // "/a/b". Directories that exist already pass through EEXIST, and each attempt overwrites the
    // result, so the last one decides.
    for (size_t length = 1; length <= whole.size(); ++length) {
        if (whole[length - 1] == '/' || length == whole.size())
            exists = createDirectory(whole.substr(0, length).c_str()) == 0 || errno == EEXIST;
    }
    return exists;
}

int QxFileHelper::setCurrentDirectory(const QxString& path) {
    return chdir(systemPath(path));
}

QxString QxFileHelper::getCurrentDirectory() {
    std::array<char, 1024> path{};
    return getcwd(path.data(), path.size());
}

QxString QxFileHelper::getTempDirectory() {
    return "/tmp";
}

QxString QxFileHelper::getTempFilename(const QxString& directory, const QxString& prefix) {
    // mkstemp() replaces the six X's in place, so the name is valid only after the call. The file
    // stays on disk once its descriptor is closed, and removing it is up to the caller.
    std::string name = std::string(systemPath(directory)) + '/' + systemPath(prefix) + "XXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return {};
    ::close(descriptor);
    return name.c_str();
}

// Takes the home directory from the user database, not from the HOME variable. Cleaning up matters
// when that directory ends in a slash: "/" would otherwise give "//.Mirovel/".
QxString QxFileHelper::getMrvLocalAppDataPath() {
    const passwd* const user = getpwuid(getuid());
    return user ? cleanUpPath(QxString(user->pw_dir) + "/.Mirovel/") : QxString();
}

// Searches for the last dot or separator together, so a dot in a directory name is not mistaken
// for an extension: "a.b/c" stops at the slash and gives -1, while "a/b.tar.gz" gives 7.
int QxFileHelper::findExtensionPos(const QxString& path) {
    const unsigned long position = path.findLast("./\\");
    return position != QxString::npos && hasAt(path, position, ".") ? static_cast<int>(position) : -1;
}

QxString QxFileHelper::getExtension(const QxString& path) {
    const int dot = findExtensionPos(path);
    if (dot < 0)
        return {};
    return QxString::trimRight(path.getSubString(static_cast<unsigned long>(dot) + 1, QxString::npos));
}

// Cuts from the dot onwards, then adds a dot only if the extension lacks one, so "a.txt" becomes
// "a.png" with either "png" or ".png".
QxString& QxFileHelper::setFileExtension(QxString& path, const QxString& extension) {
    if (const int dot = findExtensionPos(path); dot >= 0)
        path.deleteSubString(static_cast<unsigned long>(dot), QxString::npos);
    if (!hasAt(extension, 0, "."))
        path += ".";
    return path += extension;
}

QxString QxFileHelper::getDirName(const QxString& path) {
    return edited(path, [](auto& text) { text.resize(text.rfind('/') + 1); }); // npos + 1 is 0.
}

// A path that ends in a slash has an empty base name.
QxString QxFileHelper::getBaseName(const QxString& path) {
    if (!path.contains("/"))
        return path;
    return edited(path, [](auto& text) { text.erase(0, text.rfind('/') + 1); });
}

QxString QxFileHelper::cleanUpPath(const QxString& path) {
    if (!path)
        return path;
    const size_t kept = path.contains("file:") ? std::min(kUrlPrefixLength, path.getLength()) : 0;
    return edited(path, [&](auto& text) {
        const auto bothSlashes = [](auto a, auto b) { return a == '/' && b == '/'; };
        text.erase(std::unique(text.begin() + static_cast<std::ptrdiff_t>(kept), text.end(), bothSlashes), text.end());
    });
}

QxString QxFileHelper::cleanupBadNetworkName(const QxString& path) {
    return cleanUpPath(path);
}

// Skips the two leading backslashes of a network path, so "\\srv\share" becomes "\\srv/share".
QxString QxFileHelper::toUnixPath(const QxString& path) {
    return withSlashesFrom(path, path.getLength() > 2 && isNetworkPath(path) ? 2 : 0);
}

QxString QxFileHelper::toWindowsPath(const QxString& path) {
    return edited(path, [](auto& text) { std::replace(text.begin(), text.end(), '/', '\\'); });
}

bool QxFileHelper::containsWindowsDrive(const QxString& path) {
    return hasAt(path, 2, ":");
}

bool QxFileHelper::isUrl(const QxString& text) {
    return text.contains("://");
}

bool QxFileHelper::isFileSystemUrl(const QxString& text) {
    return text.contains("file://");
}

QxString QxFileHelper::makeFileSystemURL(const QxString& path) {
    if (isFileSystemUrl(path))
        return path;
    const bool needsRoot = hasAt(path, 1, ":") || isNetworkPath(path);
    return (needsRoot ? "file:///" : "file://") + withSlashesFrom(path, 0);
}

QxString QxFileHelper::fileSystemURLToFilename(const QxString& url) {
    if (!isFileSystemUrl(url))
        return url;
    const QxString rest = url.getSubString(kUrlPrefixLength, QxString::npos);
    // Undoes the extra slash of makeFileSystemURL(). "/C:/dir" loses its first character, and in
    // "///srv/x" the three slashes become two backslashes, giving "\\srv/x"; the remaining
    // separators stay slashes. Other texts, such as "/tmp/a", pass unchanged.
    return edited(rest, [&](auto& text) {
        if (hasAt(rest, 0, "/") && containsWindowsDrive(rest))
            text.erase(0, 1);
        else if (hasAt(rest, 0, "///"))
            text.replace(0, 3, 2, '\\');
    });
}

} // namespace Qorvane
