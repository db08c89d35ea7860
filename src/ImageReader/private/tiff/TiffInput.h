#pragma once

#include "ImageReader/private/tiff/TiffFileCache.h"
#include "ImageReader/private/tiff/TiffLayout.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace Qorvane {

/// What the reader knows about an open file beyond what libtiff keeps. It travels with the libtiff
/// handle, so that the function layer can work on plain handles.
class TiffInput {
public:
    /// A handle that reads the stream's file from its start; null when libtiff refuses the file. No
    /// directory is current yet. The stream is borrowed until `close`.
    [[nodiscard]] static TIFF* open(FILE* file);

    /// Frees a handle that `open` gave.
    static void close(TIFF* tiff);

    /// The companion of a handle that `open` gave.
    static TiffInput& of(TIFF* tiff);

    /// The file, as libtiff reads it.
    TiffFileCache& getFile() { return m_file; }

    /// The size of the file; 0 when there is no telling.
    uint64_t getFileSize() { return m_file.getFileSize(); }

    /// Whether the file is large enough to be believed about blocks that decode into so many bytes.
    bool isPlausibleDecodedSize(uint64_t decodedBytes);

    /// Nothing when the directories form a loop.
    std::optional<size_t> getNumDirectories() const;

    /// Makes a directory current, in constant time; one that is current already is not read again.
    /// Either way, what is read from now on is read from the file as it is now.
    [[nodiscard]] bool selectDirectory(size_t index);

    /// Reads the current directory again, which resets its decoder and the decoder's settings.
    [[nodiscard]] bool reloadDirectory();

    /// Makes the EXIF directory at `offset` current. If it is unreadable, no fields are listed.
    void selectExifDirectory(uint64_t offset);

    /// To be called when libtiff's copy of the current directory no longer matches the file.
    void forgetDirectory();

    /// How the current directory stores its pixels, worked out once while it stays current.
    const TiffLayout& getLayout();

    /// The field definitions that apply to the current directory, in ascending order of their tags.
    const std::vector<const TIFFField*>& getFields();

    /// Runs `decode`, which answers whether libtiff reported success. The JPEG and fax decoders do
    /// so even after they made up the pixels of damaged data; their messages give them away.
    template <class Decode>
    [[nodiscard]] bool decodesIntact(Decode decode) {
        m_hasReportedDamage = false;
        return decode() && !m_hasReportedDamage;
    }

private:
    explicit TiffInput(FILE* file) : m_file(file) {}

    static int noteError(TIFF*, void* input, const char*, const char* format, va_list);
    static int noteWarning(TIFF*, void* input, const char*, const char* format, va_list arguments);

    TiffFileCache m_file;
    TIFF* m_tiff = nullptr;
    std::optional<std::vector<uint64_t>> m_directoryOffsets;
    std::optional<size_t> m_currentDirectory;

    /// The directory that libtiff reads next along the chain: after the header, the first one.
    std::optional<size_t> m_nextInChain = 0;
    std::optional<TiffLayout> m_layout;
    std::optional<std::vector<const TIFFField*>> m_fields;
    bool m_hasReportedDamage = false;
};

} // namespace Qorvane
