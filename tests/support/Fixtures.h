#pragma once

#include "QxByteOrder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Bytes and files for tests, benchmarks and the fuzzer. Failures throw std::runtime_error.

namespace QxTest {

using Bytes = std::vector<unsigned char>;

/// A small valid file: its name, with the extension that its format needs, and its content.
struct SampleFile {
    std::string name;
    Bytes bytes;
};

/// Appends a number in the given byte order.
template <class T>
void append(Bytes& bytes, T value, std::endian order = std::endian::native) {
    bytes.resize(bytes.size() + sizeof value);
    Qorvane::storeUnaligned(bytes.data() + bytes.size() - sizeof value, value, order);
}

void appendBytes(Bytes& bytes, const Bytes& more);
void appendText(Bytes& bytes, std::string_view text);

template <class T>
Bytes toBytes(const std::vector<T>& values, std::endian order = std::endian::native) {
    Bytes bytes(values.size() * sizeof(T));
    for (size_t i = 0; i < values.size(); ++i)
        Qorvane::storeUnaligned(&bytes[i * sizeof(T)], values[i], order);
    return bytes;
}

template <class T>
std::vector<T> fromBytes(const Bytes& bytes) {
    std::vector<T> values(bytes.size() / sizeof(T));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Qorvane::loadUnaligned<T>(&bytes[i * sizeof(T)]);
    return values;
}

/// Random bytes that are the same in every run.
Bytes noise(size_t size, uint32_t seed = 1);

/// A rectangle of pixels.
struct Box {
    size_t x, y, width, height;
};

/// The box out of an image whose rows of `imageWidth` pixels follow each other without padding.
Bytes crop(const Bytes& image, size_t imageWidth, size_t pixelBytes, const Box& box);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

/// Runs a shell command that must succeed, and answers its standard output and standard error.
std::string runCommand(const std::string& command);

/// A new temporary directory, removed with its content at the end of the scope.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    /// The path of a file in it, or of the directory itself.
    std::string path(std::string_view name = {}) const;

    /// Creates a file in it and answers its path.
    std::string write(std::string_view name, const Bytes& bytes) const;
    std::string writeText(std::string_view name, std::string_view text) const;

private:
    std::filesystem::path m_path;
};

} // namespace QxTest
