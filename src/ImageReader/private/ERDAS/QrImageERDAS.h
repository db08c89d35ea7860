#pragma once

#include <Qorvane/QxImageBase.h>

#include "Codecs/ncs/View.h"
#include "ImageReader/private/ERDAS/QrInfoTagERDAS.h"

#include <functional>
#include <memory>
#include <span>

namespace Qorvane {

class QrERDASLine;

/// The one image of a file that the ERDAS module has opened. A region always has all the bands.
class QrImageERDAS : public QxImageBase {
public:
    /// The view's file is open, and stays open as long as the image is used.
    explicit QrImageERDAS(std::shared_ptr<NCS::CView> view);

    QxInfoTag* getInfoTagRoot() const override;

    /// A region that is refused, also by the view, leaves the previous one in place.
    QxError setImageRegion(const QxImageRegion& region) override;

    /// Accepts the stored format, and monochrome, RGB and BGR (with or without alpha) in any encoding.
    QxError setReadDataFormat(const QxDataFormat& format) override;
    unsigned long getReadBufferSize() const override;

    /// `QX_ERROR_NO_BUFFER`; `QX_ERROR_CONVERSION` when the pixels cannot be had in the read format, with
    /// nothing written; `QX_ERROR_IO` for a line that cannot be read, with those before it written.
    QxError readData(unsigned char* buffer) override;

    /// Shifts each sample of a line left. Samples are taken as unsigned, of 1, 2, 4 or 8 bytes.
    static void autoshift(std::span<unsigned char> line, unsigned shift, size_t sampleBytes);

private:
    unsigned long getBandCount() const;
    QxError setView(const QxImageRegion& region);
    QxError readInterleaved(QrERDASLine& line, unsigned char* buffer);
    QxError readConverted(QrERDASLine& line, unsigned char* buffer);
    QxError readLines(QrERDASLine& line, const std::function<bool(uint32_t row)>& deliver);

    std::shared_ptr<NCS::CView> m_view;
    std::unique_ptr<QrInfoTagERDAS> m_infoTagRoot;
};

} // namespace Qorvane
