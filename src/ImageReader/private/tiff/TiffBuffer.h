#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace Qorvane {

struct TiffBufferDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

using TiffBuffer = std::unique_ptr<unsigned char, TiffBufferDeleter>;

/// `size` bytes of zeros. Unlike a vector's, large ones cost neither time nor memory until they are
/// written. Throws `std::bad_alloc`.
TiffBuffer allocateZeroed(size_t size);

} // namespace Qorvane
