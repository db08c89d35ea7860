#include "ImageReader/private/tiff/TiffInput.h"

#include "ImageReader/private/tiff/TiffDirectoryChain.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Qorvane {
namespace {

constexpr const char* kClientInfoName = "Qorvane::TiffInput";

/// Read, header only, and not mapped (which the cache is not anyway).
constexpr const char* kOpenMode = "ruhm";

/// What a per-handle message handler answers to let the process-wide ones log the message.
constexpr int kPassOn = 0;

/// The warnings of the fax and JPEG decoders after which some of a block's pixels are not the file's.
constexpr const char* kDamageWarnings[] = {
    "Premature EO",     "Line length mismatch", "Premature end of JPEG file",    "premature end of data segment",
    "bad Huffman code", "instead of RST",       "Improper JPEG strip/tile size",
};

/// The error that libtiff reports before it reads less of a block than its byte count. Where a file
/// gives no count, libtiff itself has guessed one that covers the rest of the file.
constexpr const char* kHarmlessError = "Limiting to";

/// The tags of a file have 16 bits; libtiff numbers its codec settings from there on.
constexpr uint32_t kTagLimit = 0x10000 + 0x100;

} // namespace

TIFF* TiffInput::open(FILE* file) {
    std::unique_ptr<TiffInput> input(new TiffInput(file));
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                               TIFFOpenOptionsFree);
    if (!options)
        throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), noteError, input.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), noteWarning, input.get());

    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(input->m_file.openTiff("TIFF input", kOpenMode, options.get()),
                                                TIFFCleanup);
    if (!tiff)
        return nullptr;
    input->m_tiff = tiff.get();
    input->m_directoryOffsets =
        readDirectoryOffsets(input->m_file, TIFFIsBigTIFF(tiff.get()), TIFFIsBigEndian(tiff.get()));
    TIFFSetClientInfo(tiff.get(), input.release(), kClientInfoName);
    return tiff.release();
}

void TiffInput::close(TIFF* tiff) {
    const std::unique_ptr<TiffInput> input(&of(tiff));
    TIFFCleanup(tiff);
}

TiffInput& TiffInput::of(TIFF* tiff) {
    return *static_cast<TiffInput*>(TIFFGetClientInfo(tiff, kClientInfoName));
}

bool TiffInput::isPlausibleDecodedSize(uint64_t decodedBytes) {
    // The size that the file had may be too small, but not the size that it has.
    return Qorvane::isPlausibleDecodedSize(decodedBytes, getFileSize()) ||
           Qorvane::isPlausibleDecodedSize(decodedBytes, m_file.getFileSize(UINT64_MAX));
}

std::optional<size_t> TiffInput::getNumDirectories() const {
    if (!m_directoryOffsets)
        return std::nullopt;
    return m_directoryOffsets->size();
}

bool TiffInput::selectDirectory(size_t index) {
    m_file.forget();
    if (m_currentDirectory == index)
        return true;
    if (!m_directoryOffsets || index >= m_directoryOffsets->size())
        return false;
    const bool isNextInChain = m_nextInChain == index;
    forgetDirectory();
    const uint64_t offset = (*m_directoryOffsets)[index];
    // libtiff reads the directory that its last one links to without more ado. Sent elsewhere, it
    // first walks the whole chain, and TIFFSetDirectory would walk it from its start.
    const bool isRead = (isNextInChain && TIFFReadDirectory(m_tiff) && TIFFCurrentDirOffset(m_tiff) == offset) ||
                        TIFFSetSubDirectory(m_tiff, offset);
    if (!isRead)
        return false;
    m_currentDirectory = index;
    m_nextInChain = index + 1;
    return true;
}

bool TiffInput::reloadDirectory() {
    const std::optional<size_t> index = m_currentDirectory;
    forgetDirectory();
    const bool isSelected = index && selectDirectory(*index);
    m_hasReportedDamage = false; // Complaints about the fields say nothing about the pixels.
    return isSelected;
}

void TiffInput::selectExifDirectory(uint64_t offset) {
    forgetDirectory();
    // After a failure libtiff still holds the image's values, but has freed some of their definitions.
    if (!TIFFReadEXIFDirectory(m_tiff, offset))
        m_fields.emplace();
}

void TiffInput::forgetDirectory() {
    m_currentDirectory.reset();
    m_nextInChain.reset();
    m_layout.reset();
    m_fields.reset();
}

const TiffLayout& TiffInput::getLayout() {
    if (!m_layout)
        m_layout.emplace(m_tiff);
    return *m_layout;
}

const std::vector<const TIFFField*>& TiffInput::getFields() {
    if (!m_fields) {
        // libtiff has no public way to list its definitions other than asking for every tag.
        std::vector<const TIFFField*> fields;
        for (uint32_t tag = 0; tag < kTagLimit; ++tag) {
            if (const TIFFField* field = TIFFFindField(m_tiff, tag, TIFF_ANY))
                fields.push_back(field);
        }
        m_fields = std::move(fields);
    }
    return *m_fields;
}

int TiffInput::noteError(TIFF*, void* input, const char*, const char* format, va_list) {
    if (!std::strstr(format, kHarmlessError))
        static_cast<TiffInput*>(input)->m_hasReportedDamage = true;
    return kPassOn;
}

int TiffInput::noteWarning(TIFF*, void* input, const char*, const char* format, va_list arguments) {
    char message[256] = {};
    std::vsnprintf(message, sizeof message, format, arguments);
    if (std::ranges::any_of(kDamageWarnings, [&](const char* text) { return std::strstr(message, text) != nullptr; }))
        static_cast<TiffInput*>(input)->m_hasReportedDamage = true;
    return kPassOn;
}

} // namespace Qorvane
