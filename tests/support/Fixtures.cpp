/*
 * Makes, cuts, stores and loads the byte arrays that tests work on, and runs shell commands for
 * them. A failed file operation or command becomes an exception, so callers check nothing.
 * ScratchDirectory passes its files through writeFile and deletes them when it is destroyed.
 */
#include "support/Fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace QxTest {

// The two must be different vectors, as insert() cannot take a range from its own vector.
void appendBytes(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void appendText(Bytes& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

Bytes noise(size_t size, uint32_t seed) {
    std::minstd_rand generator(seed);
    Bytes bytes(size);
    // The generator's sequence is fixed by the C++ standard; bits 12 to 19 of each number are
    // kept.
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(generator() >> 12);
    return bytes;
}

Bytes crop(const Bytes& image, size_t imageWidth, size_t pixelBytes, const Box& box) {
    Bytes part;
    for (size_t y = box.y; y < box.y + box.height; ++y) {
        // For x 3, y 1, a width of 10 pixels and 2 bytes each, the row starts at (10 + 3) * 2 =
        // 26.
        const size_t start = (y * imageWidth + box.x) * pixelBytes;
        for (size_t i = 0; i < box.width * pixelBytes; ++i)
            part.push_back(image.at(start + i));
    }
    return part;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Without the flush, an error in the last buffered bytes would be lost in the destructor.
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
    Bytes bytes(std::filesystem::file_size(path));
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

std::string runCommand(const std::string& command) {
    // The parentheses make the redirection hold for every part of a command such as "a; b".
    FILE* const pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe))
        output += static_cast<char>(c);
    if (pclose(pipe) != 0)
        throw std::runtime_error(command + " failed:\n" + output);
    return output;
}

ScratchDirectory::ScratchDirectory() {
    std::string path = std::filesystem::temp_directory_path() / "qorvane-XXXXXX";
    // Replaces the X characters in place, so path holds the real name afterwards.
    if (!mkdtemp(path.data()))
        throw std::runtime_error("cannot create " + path);
    m_path = path;
}

ScratchDirectory::~ScratchDirectory() {
    // Taking an error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDirectory::path(std::string_view name) const {
    return m_path / name;
}

std::string ScratchDirectory::write(std::string_view name, const Bytes& bytes) const {
    writeFile(path(name), bytes);
    return path(name);
}

std::string ScratchDirectory::writeText(std::string_view name, std::string_view text) const {
    return write(name, {text.begin(), text.end()});
}

} // namespace QxTest
