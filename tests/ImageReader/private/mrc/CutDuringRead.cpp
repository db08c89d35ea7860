// The checked wrappers of the C library would define pread in this file too.
#undef _FORTIFY_SOURCE

#include "ImageReader/private/mrc/CutDuringRead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace QxTest {
namespace {

struct Cut {
    std::string path;
    dev_t device;
    ino_t inode;
    uint64_t size;
};

Cut s_cut;
std::atomic<bool> s_isArmed{false}; // Guards s_cut.
std::atomic<bool> s_hasCut{false};

/// Makes the armed cut when the bytes that `read` reading at `offset` delivered reach past it.
void cutAfter(int descriptor, uint64_t offset, unsigned char* bytes, size_t read) {
    if (!s_isArmed.load(std::memory_order_acquire) || offset + read <= s_cut.size)
        return;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_dev != s_cut.device || status.st_ino != s_cut.inode)
        return;
    s_isArmed.store(false, std::memory_order_relaxed);
    if (truncate(s_cut.path.c_str(), static_cast<off_t>(s_cut.size)) != 0)
        return; // The test sees that no cut was made.
    const size_t kept = offset < s_cut.size ? static_cast<size_t>(s_cut.size - offset) : 0;
    std::fill(bytes + kept, bytes + read, 0);
    s_hasCut.store(true, std::memory_order_relaxed);
}

} // namespace

CutDuringRead::CutDuringRead(const std::string& path, uint64_t size) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw std::runtime_error("no file " + path);
    s_cut = {path, status.st_dev, status.st_ino, size};
    s_hasCut.store(false, std::memory_order_relaxed);
    s_isArmed.store(true, std::memory_order_release);
}

CutDuringRead::~CutDuringRead() {
    s_isArmed.store(false, std::memory_order_relaxed);
}

bool CutDuringRead::hasCut() const {
    return s_hasCut.load(std::memory_order_relaxed);
}

} // namespace QxTest

// Replaces the C library's pread for the whole test program, the library's objects included, and
// before the sanitizers' own, which live in shared libraries. It goes to the system call itself.
extern "C" ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset) {
    const auto read = static_cast<ssize_t>(syscall(SYS_pread64, descriptor, buffer, count, offset));
    if (read > 0)
        QxTest::cutAfter(descriptor, static_cast<uint64_t>(offset), static_cast<unsigned char*>(buffer),
                         static_cast<size_t>(read));
    return read;
}
