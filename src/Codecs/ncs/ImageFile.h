#pragma once

#include "Codecs/ncs/PixelLayout.h"
#include "Codecs/ncs/Types.h"

namespace NCS {

/// An open JPEG 2000 file and the records that describe it.
class ImageFile {
public:
    /// Reads the headers. On failure it answers null and says why in `error`.
    static std::unique_ptr<ImageFile> open(const CString& path, NCSError& error);

    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    const PixelLayout& layout() const { return m_layout; }
    const NCSFileInfo& info() const { return m_info; }

private:
    ImageFile(std::unique_ptr<Qorvane::Jpeg2000::ByteSource> source, std::unique_ptr<Decoder> decoder);

    std::unique_ptr<Qorvane::Jpeg2000::ByteSource> m_source;
    std::unique_ptr<Decoder> m_decoder;
    PixelLayout m_layout;

    // `m_info` points into the others.
    std::vector<NCSFileBandInfo> m_bands;
    std::wstring m_compressionSoftware;
    NCSFileMetaData m_metaData;
    NCSFileInfo m_info;
};

} // namespace NCS
