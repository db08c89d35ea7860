#pragma once

#include <Qorvane/QxImageBase.h>

#include "ImageReader/private/gatan/GatanFct.h"
#include "ImageReader/private/gatan/QrInfoTagGatan.h"

#include <array>
#include <memory>

namespace Qorvane {

/// One entry of a DM file's "ImageList": a line, a plane or a stack of slices.
class QrImageGatan : public QxImageBase {
public:
    /// The file is borrowed, and shared with the other images of its reader.
    QrImageGatan(GatanImage* file, int index);

    /// Reads the description and the metadata, unless that is done. False for an unusable entry.
    [[nodiscard]] bool init();

    unsigned long getDimensionPreferredReadSize(QxDimension::QxDimensionType type) const override;
    QxInfoTag* getInfoTagRoot() const override;

    /// Goes by the pixel type alone; `readData` refuses an encoding that it cannot deliver.
    QxError setReadDataFormat(const QxDataFormat& format) override;

    /// The size of all slices of the current region.
    unsigned long getReadBufferSize() const override;
    QxError readData(unsigned char* buffer) override;

private:
    bool readDescription();

    GatanImage* m_file;
    int m_index;
    bool m_isInitialized = false;
    std::array<int, kGatanNumAxes> m_preferredReadSizes = {};
    std::unique_ptr<QrInfoTagGatan> m_infoTagRoot;
};

} // namespace Qorvane
