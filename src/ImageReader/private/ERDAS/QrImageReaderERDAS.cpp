/*
 * Opens JPEG 2000 and ECW files by path through the ERDAS SDK and offers one image per open file.
 * initClass and finishClass start and stop the library around the use of the views. A module keeps
 * one view, which open shares with a new QrImageERDAS; close drops that image before it closes the
 * view. Results of the SDK pass through convertCode to become Qorvane codes.
 */
#include "ImageReader/private/ERDAS/QrImageReaderERDAS.h"

#include <Qorvane/QxInit.h>

#include "Codecs/ncs/Library.h"
#include "ImageReader/private/ERDAS/QrERDASLog.h"
#include "ImageReader/private/ERDAS/QrImageERDAS.h"
#include "QxFileHelper.h"

#include <algorithm>
#include <limits>

namespace Qorvane {
namespace {

// Both bounds are inclusive.
struct ErrorRange {
    uint32_t first;
    uint32_t last;
    QxError code;
};

// Numbers in the gaps, such as 1 or 6 to 12, match no row and end in convertCode's fallback. The
// ranges do not overlap, so their order does not affect the result.
constexpr ErrorRange kErrorRanges[] = {
    {0, 0, QX_ERROR_NONE},           {2, 4, QX_ERROR_IO}, // The file cannot be opened.
    {5, 5, QX_ERROR_NO_BUFFER},                           // Out of memory.
    {13, 26, QX_ERROR_IO},                                // Failures of the network.
    {85, 85, QX_ERROR_IO},                                // The file ends early.
    {86, 86, QX_ERROR_FILE_ACCESS},                       // The file is not found.
    {87, 87, QX_ERROR_INVALID_FILE},                      // The file is corrupt.
    {88, 92, QX_ERROR_IO},                                // Failures of the file system.
};

bool hasKnownExtension(const QxString& path) {
    constexpr const char* kExtensions[] = {"jp2", "jpx", "jpc", "j2k", "j2c", "ecw"};
    // Lower-cased so that "JP2" matches as well.
    const QxString extension = QxFileHelper::getExtension(path).lower();
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

/// A narrow path stays narrow: widening it would go by the locale, which may not know its bytes.
NCS::CError openFile(NCS::CView& view, const QxString& path) {
    const NCS::CString text = path.isUnicode() ? NCS::CString(path.toStdWString()) : NCS::CString(path.toStdString());
    return view.Open(text, false, false);
}

} // namespace

bool QrImageReaderERDAS::initClass() {
    QX_LOG_NOTICE(getERDASLogger(), "Initialize the ERDAS library.");
    NCSInit();
    const unsigned long cacheSize = getErdasCacheSize();
    // The largest value is not passed on; the library then keeps its own cache limit.
    if (cacheSize != std::numeric_limits<unsigned long>::max())
        NCSSetConfig(NCS_CONFIG_CACHE_LIMIT, cacheSize);
    return true;
}

bool QrImageReaderERDAS::finishClass() {
    QX_LOG_NOTICE(getERDASLogger(), "Finalize the ERDAS library.");
    NCSShutdown();
    return true;
}

QxError QrImageReaderERDAS::convertCode(const NCS::CError& error) {
    // Error 20, for example, lies within 13 to 26 and gives QX_ERROR_IO.
    for (const ErrorRange& range : kErrorRanges) {
        if (error.GetErrorNumber() >= range.first && error.GetErrorNumber() <= range.last)
            return range.code;
    }
    LOG4CPLUS_ERROR(getERDASLogger(), "no matching error in Qorvane for ERDAS error code");
    return QX_ERROR_NOT_IMPLEMENTED;
}

QrImageReaderERDAS::QrImageReaderERDAS() = default;

QrImageReaderERDAS::QrImageReaderERDAS(const QrImageReaderERDAS&)
    : QrImageReaderBase(), m_view(std::make_shared<NCS::CView>()) {}

QrImageReaderERDAS::~QrImageReaderERDAS() {
    // A prototype has no view to close.
    if (m_view)
        m_view->Close(true);
}

QrImageReaderBase* QrImageReaderERDAS::clone() {
    return new QrImageReaderERDAS(*this);
}

const char* QrImageReaderERDAS::getName() const {
    return "QrImageReaderERDAS";
}

QxError QrImageReaderERDAS::canRead(const QxString& path) const {
    // Not the module's own view, from under which this would take an open file.
    NCS::CView trial;
    // The extension is tested first, so files of other kinds are not even opened. A trial that
    // opens but fails to close counts as unreadable.
    const bool isReadable = hasKnownExtension(path) && openFile(trial, path).GetErrorNumber() == NCS_SUCCESS &&
                            trial.Close(true).GetErrorNumber() == NCS_SUCCESS;
    return isReadable ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QrImageReaderERDAS::canRead(FILE*) const {
    return QX_ERROR_NOT_IMPLEMENTED;
}

QxError QrImageReaderERDAS::open(const QxString& path) {
    // The old image reads through the same view, so it has to go before the view gets another
    // file.
    m_image.reset();
    if (!m_view)
        m_view = std::make_shared<NCS::CView>();
    // A setting of the class rather than of this view, made before the file is opened.
    NCS::CView::SetGeodataUsage(NCS_GEODATA_READER_DEFAULT);
    const NCS::CError error = openFile(*m_view, path);
    // The image's constructor reads the file info, so it may run only after a successful open.
    // After a failure the module has no image.
    if (error.GetErrorNumber() == NCS_SUCCESS)
        m_image = std::make_unique<QrImageERDAS>(m_view);
    return convertCode(error);
}

QxError QrImageReaderERDAS::open(FILE*) {
    LOG4CPLUS_ERROR(getERDASLogger(), "ERDAS reader doesn't support read from FILE*");
    return QX_ERROR_NOT_IMPLEMENTED;
}

// Pointers from getImage and getFileInfoTagRoot are dangling from here on. Without a view there is
// nothing to close, which counts as success.
QxError QrImageReaderERDAS::close() {
    m_image.reset();
    return m_view ? convertCode(m_view->Close(true)) : QX_ERROR_NONE;
}

unsigned long QrImageReaderERDAS::getNumImages() const {
    return m_image ? 1 : 0;
}

QxImage* QrImageReaderERDAS::getImage(unsigned long index) const {
    // While no file is open m_image is null, so index 0 answers null too.
    return index == 0 ? m_image.get() : nullptr;
}

QxInfoTag* QrImageReaderERDAS::getFileInfoTagRoot() const {
    // The tags belong to the image and live no longer than it does.
    return m_image ? m_image->getInfoTagRoot() : nullptr;
}

} // namespace Qorvane
