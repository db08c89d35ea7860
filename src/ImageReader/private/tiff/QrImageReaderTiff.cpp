/*
 * Opens TIFF files by path or from a host's stream and hands out their images. Both ways of
 * opening meet in open(FILE*), which closes what was open before, reopens the stream for reading
 * and lets openHandle set up the libtiff handle, the image slots and the file's tag tree. Images
 * are created when they are first asked for and belong to the reader, as does the tree; close()
 * gives them up.
 */
#include "ImageReader/private/tiff/QrImageReaderTiff.h"

#include "ImageReader/private/tiff/TiffFct.h"
#include "QxFileHelper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace Qorvane {
namespace {

/// A failed `freopen` closes the stream, which is the host's. So the file is first opened the way
/// that `freopen` would, and the stream is taken as it is when that fails.
void reopenForReading(FILE* file) {
    struct stat status {};
    const int descriptor = fileno(file);
    // Pipes and other streams that are not regular files are left as they are.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    if (QxFileHandle(std::fopen(path.c_str(), "re")) != nullptr) {
        [[maybe_unused]] const FILE* reopened = std::freopen(nullptr, "r", file);
    }
}

/// libtiff reads the header from wherever the descriptor stands, and seeking a stream need not move that.
bool rewindDescriptor(FILE* file) {
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fflush(file) == 0 && lseek(fileno(file), 0, SEEK_SET) == 0;
}

} // namespace

// A copy starts closed: the handle, the stream and the images stay with the reader that opened
// them.
QrImageReaderTiff::QrImageReaderTiff(const QrImageReaderTiff&) : QrImageReaderTiff() {}

QrImageReaderTiff::~QrImageReaderTiff() {
    QrImageReaderTiff::close();
}

QrImageReaderBase* QrImageReaderTiff::clone() {
    return new QrImageReaderTiff(*this);
}

const char* QrImageReaderTiff::getName() const {
    return "QrImageReaderTiff";
}

QxError QrImageReaderTiff::canRead(const QxString& path) const {
    return QpTiffIsValid(path);
}

QxError QrImageReaderTiff::canRead(FILE* file) const {
    fpos_t position;
    if (!file || std::fgetpos(file, &position) != 0)
        return QX_ERROR_INVALID_FILE;
    const QxError result = std::fseek(file, 0, SEEK_SET) == 0 ? QpTiffIsValid(file) : QX_ERROR_INVALID_FILE;
    // The host gets its position back whatever the answer is.
    std::fsetpos(file, &position);
    return result;
}

QxError QrImageReaderTiff::open(const QxString& path) {
    QxFileHandle file(QxFileHelper::open(path, "r"));
    if (!file)
        return QX_ERROR_FILE_ACCESS;
    const QxError result = open(file.get());
    // The stream is kept only now, because open() calls close(), which would release it along with
    // an earlier file. On failure the local handle closes it.
    if (result == QX_ERROR_NONE)
        m_file = std::move(file);
    return result;
}

QxError QrImageReaderTiff::open(FILE* file) {
    fpos_t position;
    // A stream that is null or has no position is turned away before close(), so the file that was
    // open stays open.
    if (!file || std::fgetpos(file, &position) != 0)
        return QX_ERROR_INVALID_FILE;
    close();
    reopenForReading(file);
    const QxError result = openHandle(file);
    if (result != QX_ERROR_NONE) {
        // This releases whatever openHandle had set up before it failed. The position is restored
        // afterwards, when the handle no longer uses the stream.
        close();
        std::fsetpos(file, &position);
    }
    return result;
}

QxError QrImageReaderTiff::openHandle(FILE* file) {
    if (!rewindDescriptor(file) || QpTiffOpen(file, &m_tiff) != QX_ERROR_NONE)
        return QX_ERROR_INVALID_FILE;
    int count = 0;
    if (const QxError error = QpTiffGetNumSubImages(m_tiff, &count))
        return error;
    // The slots are empty; getImage fills them.
    m_images.resize(count);

    const QrInfoTagTiff format("QrFileFormat", "TIF", "Tag to identify the file format");
    m_fileInfoTagRoot = std::make_unique<QrInfoTagTiff>();
    m_fileInfoTagRoot->addChild(&format);
    return QX_ERROR_NONE;
}

QxError QrImageReaderTiff::close() {
    if (!m_tiff)
        return QX_ERROR_NONE;
    m_fileInfoTagRoot.reset();
    // The images were made from the handle, so they go before it, and the stream that the handle
    // reads goes last. For a host's stream m_file is empty, and the stream stays open.
    m_images.clear();
    const QxError result = QpTiffClose(m_tiff);
    m_tiff = nullptr;
    m_file.reset();
    return result;
}

unsigned long QrImageReaderTiff::getNumImages() const {
    return m_images.size();
}

QxImage* QrImageReaderTiff::getImage(unsigned long index) const {
    if (index >= m_images.size())
        return nullptr;
    std::shared_ptr<QrImageTiff>& image = m_images[index];
    if (!image)
        image = std::make_shared<QrImageTiff>(m_tiff, index);
    // An image whose init() fails keeps its slot, and the next request calls init() on it again.
    return image->init() ? image.get() : nullptr;
}

QxInfoTag* QrImageReaderTiff::getFileInfoTagRoot() const {
    return m_fileInfoTagRoot.get();
}

} // namespace Qorvane
