#include "QxFile.h"

#include "QxCheckedMath.h"
#include "QxFileHelper.h"

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Qorvane {

void QxFileCloser::operator()(FILE* file) const {
    QxFileHelper::close(file);
}

std::optional<uint64_t> getStreamSize(FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

size_t readAt(FILE* file, uint64_t offset, void* buffer, size_t size) {
    if (!fitsWithin(offset, size, std::numeric_limits<off_t>::max()))
        return 0;
    auto* const bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t count = pread(fileno(file), bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count > 0)
            done += static_cast<size_t>(count);
        else if (count == 0 || errno != EINTR)
            break;
    }
    return done;
}

} // namespace Qorvane
