#include "ImageReader/private/tiff/TiffBuffer.h"

#include <sys/mman.h>

#include <new>

namespace Qorvane {
namespace {

/// Faulting in an image page by small page takes longer than filling it. Only advice: it may fail.
void preferHugePages(void* bytes, size_t size) {
    constexpr size_t kHugePage = size_t{2} << 20;
    if (std::align(kHugePage, kHugePage, bytes, size))
        madvise(bytes, size - size % kHugePage, MADV_HUGEPAGE);
}

} // namespace

TiffBuffer allocateZeroed(size_t size) {
    TiffBuffer buffer(static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1)));
    if (!buffer)
        throw std::bad_alloc();
    preferHugePages(buffer.get(), size);
    return buffer;
}

} // namespace Qorvane
