/*
 * Opens a JPEG 2000 file and condenses its headers into the information record that callers see.
 * ImageFile::open wraps the stream in a FileSource, lets the decoder read through it, and weighs
 * the decoded size against the file's size before it builds the object. The constructor then
 * derives cell type, colour space, bands and metadata from the decoder and the pixel layout. The
 * record points into other members of the same object, so it is valid only as long as the
 * ImageFile.
 */
#include "Codecs/ncs/ImageFile.h"

#include "QxCheckedMath.h"
#include "QxFile.h"

#include <cerrno>

namespace NCS {
namespace {

using Qorvane::Jpeg2000::ByteSource;
using Qorvane::Jpeg2000::ColourSpace;

class FileSource final : public ByteSource {
public:
    // The size is taken once, through m_file, since the parameter has been moved from by then;
    // m_file must therefore stay declared before m_size. A size that cannot be determined counts
    // as 0.
    explicit FileSource(Qorvane::QxFileHandle file)
        : m_file(std::move(file)), m_size(Qorvane::getStreamSize(m_file.get()).value_or(0)) {}

    uint64_t size() const noexcept override { return m_size; }

private:
    bool readInside(uint64_t offset, std::span<uint8_t> buffer) const noexcept override {
        // A short read is a failure, so a true result means that the whole buffer is filled.
        return Qorvane::readAt(m_file.get(), offset, buffer.data(), buffer.size()) == buffer.size();
    }

    Qorvane::QxFileHandle m_file;
    uint64_t m_size;
};

NCSError errorOfOpening(int systemError) {
    if (systemError == ENOENT || systemError == ENOTDIR)
        return NCS_FILE_NOT_FOUND;
    return systemError == EACCES ? NCS_FILE_NO_PERMISSION : NCS_FILE_OPEN_ERROR;
}

NCSCellType cellTypeOf(const SampleType& cell) {
    switch (cell.bytes()) {
    case 1:
        return cell.isSigned ? NCS_CELL_INT8 : NCS_CELL_UINT8;
    case 2:
        return cell.isSigned ? NCS_CELL_INT16 : NCS_CELL_UINT16;
    // Every size other than one or two bytes is reported as a 32-bit cell.
    default:
        return cell.isSigned ? NCS_CELL_INT32 : NCS_CELL_UINT32;
    }
}

/// Greyscale and sRGB have room for one band and for four. A file with more is multiband, whatever it
/// states, so that none of its bands is out of reach.
NCSColourSpace colourSpaceOf(const Decoder& decoder) {
    const size_t bands = decoder.channels().size();
    const ColourSpace stated = decoder.colourSpace();
    // The number of bands is tested before the stated space, so a single band is greyscale even if
    // the file states something else. Five bands stated as sRGB end up as multiband.
    if (bands == 1)
        return NCS_COLOUR_GREYSCALE;
    if (stated == ColourSpace::Other)
        return NCS_COLOUR_NONE;
    const bool isRgb = stated == ColourSpace::Srgb || stated == ColourSpace::Sycc;
    return isRgb && (bands == 3 || bands == 4) ? NCS_COLOUR_SRGB : NCS_COLOUR_MULTIBAND;
}

std::wstring widenLatin1(std::string_view text) {
    std::wstring wide;
    // Latin-1 codes equal the first 256 Unicode code points, so each byte becomes one character.
    // Going through unsigned char keeps a byte such as 0xE9 from turning negative where char is
    // signed.
    for (const char letter : text)
        wide.push_back(static_cast<unsigned char>(letter));
    return wide;
}

/// A comment can say anything; only one in the words with which encoders sign their work counts.
std::wstring findCompressionSoftware(const std::vector<std::string>& comments) {
    // The first matching comment in file order wins, and only the text after the opening is kept.
    for (const std::string_view comment : comments) {
        for (const std::string_view opening : {"Created by ", "Creator: "}) {
            if (comment.starts_with(opening))
                return widenLatin1(comment.substr(opening.size()));
        }
    }
    return {};
}

} // namespace

std::unique_ptr<ImageFile> ImageFile::open(const CString& path, NCSError& error) {
    Qorvane::QxFileHandle stream(std::fopen(path.bytes().c_str(), "rbe"));
    if (!stream) {
        // errno has to be read before another library call can overwrite it.
        error = errorOfOpening(errno);
        return nullptr;
    }
    auto source = std::make_unique<FileSource>(std::move(stream));
    // The decoder is opened on the source object itself. Moving the unique_ptr later leaves that
    // object at its address, so both can be handed to the ImageFile.
    std::unique_ptr<Decoder> decoder = Decoder::open(*source);
    if (decoder) {
        const PixelLayout layout(*decoder);
        // Headers of a few bytes can claim an enormous image, so the bytes of all its cells are
        // compared with the file's size before the file is accepted.
        if (Qorvane::isPlausibleDecodedSize(layout.cellBytes(layout.pixels()), source->size()))
            return std::unique_ptr<ImageFile>(new ImageFile(std::move(source), std::move(decoder)));
    }
    error = NCS_FILE_INVALID;
    return nullptr;
}

// Members are initialised in the order of their declaration, and each step here uses earlier ones:
// the layout needs the decoder, the bands need the layout. Every band gets the precision of the
// common cell, not that of its own channel.
ImageFile::ImageFile(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder> decoder)
    : m_source(std::move(source)), m_decoder(std::move(decoder)), m_layout(*m_decoder),
      m_bands(m_layout.channels().size(), {static_cast<uint8_t>(m_layout.cell().precision)}),
      m_compressionSoftware(findCompressionSoftware(m_decoder->codeStream().comments())) {
    m_info.width = m_layout.pixels().width();
    m_info.height = m_layout.pixels().height();
    m_info.bandCount = static_cast<uint16_t>(m_bands.size());
    m_info.cellUnit = m_decoder->container().hasCaptureResolution ? NCS_UNIT_METRES : NCS_UNIT_NONE;
    m_info.cellType = cellTypeOf(m_layout.cell());
    m_info.colourSpace = colourSpaceOf(*m_decoder);
    // Resizing m_bands after this, or changing the software string below, could leave the record
    // with a dangling pointer.
    m_info.bands = m_bands.data();
    if (!m_compressionSoftware.empty()) {
        m_metaData.compressionSoftware = m_compressionSoftware.c_str();
        m_info.metaData = &m_metaData;
    }
}

} // namespace NCS
