/*
 * Opens a DM file through the function layer and offers its images and file-wide metadata. open
 * closes what was open before, detects the version, reads the tag tree and counts the images; the
 * image objects are made only when getImage asks for them. They share the one handle in m_file,
 * which has to stay valid while they are in use, so close drops them together with it.
 */
#include "ImageReader/private/gatan/QrImageReaderGatan.h"

#include "ImageReader/private/gatan/GatanLog.h"

namespace Qorvane {
namespace {

/// 3 or 4; 0 for any other file.
int detectVersion(const QxString& path) {
    int version = 0;
    return QpIsDmImage(path, &version) == QX_GATAN_SUCCESS ? version : 0;
}

} // namespace

QrImageReaderGatan::~QrImageReaderGatan() {
    if (m_file)
        QpGatanClose(m_file);
}

QrImageReaderBase* QrImageReaderGatan::clone() {
    return new QrImageReaderGatan;
}

const char* QrImageReaderGatan::getName() const {
    return "QrImageReaderGatan";
}

QxError QrImageReaderGatan::canRead(const QxString& path) const {
    return detectVersion(path) != 0 ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QrImageReaderGatan::canRead(FILE*) const {
    return QX_ERROR_NOT_IMPLEMENTED;
}

QxError QrImageReaderGatan::open(const QxString& path) {
    if (const QxError error = close(); error != QX_ERROR_NONE)
        return error;
    const int version = detectVersion(path);
    if (version == 0)
        return QX_ERROR_NOT_SUPPORTED;

    // A tree may be sound and still too large for memory.
    GatanResult result = QX_GATAN_FILE_ERROR;
    runGuarded("open", [&] { result = readFile(path, version); });
    return static_cast<QxError>(result); // The codes that can arise here have the same numbers in both.
}

// Once QpGatanOpen has set the handle, a failure in a later step leaves it in m_file, so that
// close or the destructor can give it back.
GatanResult QrImageReaderGatan::readFile(const QxString& path, int version) {
    int nbImages = 0;
    GatanResult result = QpGatanOpen(path, &m_file);
    if (result == QX_GATAN_SUCCESS)
        result = QpGatanReadTree(m_file);
    if (result == QX_GATAN_SUCCESS)
        result = QpGatanGetNumSubImages(m_file, &nbImages);
    if (result != QX_GATAN_SUCCESS)
        return result;

    // Both steps that can run out of memory come before the root is published: if one throws, the
    // reader has neither images nor a file root to show.
    auto root = createFileInfoTagRoot(version);
    m_images.resize(nbImages);
    m_fileInfoTagRoot = std::move(root);
    return QX_GATAN_SUCCESS;
}

std::unique_ptr<QrInfoTagGatan> QrImageReaderGatan::createFileInfoTagRoot(int version) const {
    int nbFields = 0;
    if (QpGatanGetNbFields(m_file, &nbFields) != QX_GATAN_SUCCESS || nbFields <= 0)
        return nullptr;
    auto root = std::make_unique<QrInfoTagGatan>();
    root->adoptChild(std::make_unique<QrInfoTagGatan>("QrFileFormat", version == 3 ? "DM3" : "DM4"));
    // The image list is left out because each image shows its own entry of it.
    root->addEntries(m_file, nullptr, nbFields, "ImageList");
    return root;
}

QxError QrImageReaderGatan::open(FILE*) {
    LOG4CPLUS_ERROR(getGatanLogger(), "Gatan reader doesn't support read from FILE*");
    return QX_ERROR_NOT_IMPLEMENTED;
}

QxError QrImageReaderGatan::close() {
    if (!m_file)
        return QX_ERROR_NONE;
    m_fileInfoTagRoot.reset();
    // If this fails, the handle and the images are kept, so close can be tried again.
    if (QpGatanClose(m_file) != QX_GATAN_SUCCESS)
        return QX_ERROR_IO;
    m_file = nullptr;
    m_images.clear();
    return QX_ERROR_NONE;
}

unsigned long QrImageReaderGatan::getNumImages() const {
    return m_images.size();
}

QxImage* QrImageReaderGatan::getImage(unsigned long index) const {
    if (index >= m_images.size())
        return nullptr;
    std::unique_ptr<QrImageGatan>& image = m_images[index];
    // An image whose init fails stays in its slot and is tried again at the next request.
    if (!image)
        image = std::make_unique<QrImageGatan>(m_file, static_cast<int>(index));
    return image->init() ? image.get() : nullptr;
}

QxInfoTag* QrImageReaderGatan::getFileInfoTagRoot() const {
    return m_fileInfoTagRoot.get();
}

} // namespace Qorvane
