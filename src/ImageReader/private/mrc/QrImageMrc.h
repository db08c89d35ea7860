#pragma once

#include <Qorvane/QxImageBase.h>

#include "ImageReader/private/mrc/QrInfoTagMrc.h"
#include "ImageReader/private/mrc/QrMrcSamples.h"
#include "ImageReader/private/mrc/QxMrcMainMetaInfo.h"

#include <functional>
#include <memory>
#include <optional>

namespace Qorvane {

/// One section of an MRC stack.
class QrImageMrc : public QxImageBase {
public:
    /// Makes the section's metadata tree, which is many times larger than the image object. It is
    /// called when the tree is first asked for.
    using TagTreeReader = std::function<std::unique_ptr<QrInfoTagMrc>()>;

    /// Borrows the stream and reads nothing yet.
    QrImageMrc(FILE* file, TagTreeReader readTagTree, std::shared_ptr<const QxMrcMainMetaInfo> mainMetaInfo, int z);

    /// Sets both regions to the whole section. False when the header gives it a negative size.
    [[nodiscard]] bool initialize();

    /// The header's "aMin" and "aMax", which stand for the whole stack.
    bool getDataRange(unsigned long, double& minimum, double& maximum) const override;

    /// 0: no preference.
    unsigned long getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const override;
    QxInfoTag* getInfoTagRoot() const override;

    /// Accepts monochrome integers of 8 or 16 bits and 32-bit floats; `readData` delivers fewer.
    QxError setReadDataFormat(const QxDataFormat& format) override;

    /// `QX_ERROR_NOT_IMPLEMENTED`.
    QxError setImageSamplingSize(const QxImageSamplingSize& size) override;

    /// `QX_ERROR_NOT_IMPLEMENTED` for a mode or read format without a conversion. `QX_ERROR_IO` when
    /// the file lacks a row; the file's earlier rows are delivered and the rest is left untouched.
    QxError readData(unsigned char* buffer) override;

private:
    void getCurrentRegionProperties(unsigned long& x0, unsigned long& x1, unsigned long& y0, unsigned long& y1) const;
    static unsigned long getBytesPerPixel(const QxDataFormat& format);

    /// Where the current region lies in the file; nothing when the header gives it no place.
    std::optional<QrMrcStoredRegion> locateRegion() const;

    FILE* m_file;
    TagTreeReader m_readTagTree;
    mutable std::unique_ptr<QrInfoTagMrc> m_infoTagRoot;
    std::shared_ptr<const QxMrcMainMetaInfo> m_mainMetaInfo;
    int m_sectionIndex;
};

} // namespace Qorvane
