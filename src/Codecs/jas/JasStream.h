#pragma once

#include "QxFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

namespace Qorvane {

/// The bytes that a codec reads or writes, from where a stdio stream stood when it was wrapped.
///
/// An input stream knows its size, so that a decoder can hold a header against it. An output stream
/// need not be seekable, and remembers a failed write: an encoder may write on and check once.
class jas_stream_t {
public:
    /// `size` is the number of bytes that can be read. `ownedFile` is `file` or null.
    jas_stream_t(FILE* file, QxFileHandle ownedFile, uint64_t size);

    uint64_t size() const { return m_size; }
    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_size - m_position; }

    /// False when the position lies beyond the end.
    [[nodiscard]] bool seek(uint64_t position);

    /// The next byte, or `EOF`.
    int get();

    /// Answers the bytes read, which are fewer at the end or after an error.
    [[nodiscard]] size_t readSome(void* buffer, size_t size);
    [[nodiscard]] bool read(void* buffer, size_t size) { return readSome(buffer, size) == size; }

    /// Like `readSome`, but consumes nothing.
    [[nodiscard]] size_t peek(void* buffer, size_t size);

    void write(const void* bytes, size_t size);
    void write(std::span<const unsigned char> bytes) { write(bytes.data(), bytes.size()); }
    void write(std::string_view text) { write(text.data(), text.size()); }
    bool hasWriteFailed() const { return m_hasWriteFailed; }

    /// Both answer false when they or any earlier write failed. Only an owned file is closed.
    [[nodiscard]] bool flush();
    [[nodiscard]] bool close();

private:
    FILE* m_file;
    QxFileHandle m_ownedFile;
    uint64_t m_size;
    uint64_t m_position = 0;
    bool m_hasWriteFailed = false;
};

/// Releases a stream without a word on errors. A wrapped `FILE*` stays open and untouched.
void jas_free(jas_stream_t* stream);

struct JasStreamDeleter {
    void operator()(jas_stream_t* stream) const { jas_free(stream); }
};
using JasStreamPtr = std::unique_ptr<jas_stream_t, JasStreamDeleter>;

/// Opens a file in a mode of `fopen`. Null on failure, and for input that cannot seek.
JasStreamPtr jas_stream_fopen(const char* path, const char* mode);

/// Wraps a stream that stays the caller's. Null, with nothing consumed, for input that cannot seek.
JasStreamPtr jas_stream_freopen(FILE* file, const char* mode);

/// Hands buffered output to the system. False when that or any earlier write failed.
[[nodiscard]] bool jas_stream_flush(jas_stream_t* stream);

/// Closes a stream of `jas_stream_fopen`. False when not all its output reached the file.
bool jas_stream_close(JasStreamPtr stream);

} // namespace Qorvane
