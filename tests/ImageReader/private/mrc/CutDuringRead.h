#pragma once

#include <cstdint>
#include <string>

// A cut that overtakes a read, made at a set moment instead of by racing the read.

namespace QxTest {

/// While it lives, the first read of the file at `path` by `pread` that reaches past `size` bytes
/// reads its bytes, cuts the file to `size`, and then answers as the kernel can when a file is cut
/// during a read: all the bytes asked for counted as read, zeros for those that the cut removed.
/// Other reads go to the system unchanged. One may live at a time.
class CutDuringRead {
public:
    CutDuringRead(const std::string& path, uint64_t size);
    ~CutDuringRead();
    CutDuringRead(const CutDuringRead&) = delete;
    CutDuringRead& operator=(const CutDuringRead&) = delete;

    /// Whether a read has cut the file.
    bool hasCut() const;
};

} // namespace QxTest
