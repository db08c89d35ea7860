#pragma once

#include "ImageReader/private/gatan/BaseClasses/GatanImage.h"

namespace Qorvane {

/// A file of version 3, which has signed 32-bit sizes and counts.
class Dm3Image : public GatanImage {
public:
    using GatanImage::GatanImage;

    /// Whether the file begins with version 3 and a data size that is not above its own size.
    static bool isDm3Image(const QxString& path);

    /// The same at the stream's position, handing out each of the two numbers once it is read.
    static bool isDm3Image(GatanStream& stream, uint64_t fileSize, int& version, uint64_t& dataSize);

    /// Whether the probe begins a file of version 3 that this reader can open.
    static bool isDm3Image(const Probe& probe);

    bool readHeader() override;
    bool allocateRootGroup() override;

    /// Reads header and tree of `path`, pixel arrays included, through a stream of its own.
    [[nodiscard]] bool Read(const QxString& path);

private:
    static const Version s_version;
};

} // namespace Qorvane
