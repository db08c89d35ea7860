/*
 * Opens images through the JasPer layer, from a path or a host's FILE*, and decodes them in full
 * at open. Both kinds of source end in the overloads that take a jas_stream_t. The members are
 * filled only after decoding and readInfo have succeeded, so a failed open leaves the module
 * closed.
 */
#include "ImageReader/private/JasPer/QrImageReaderJasPer.h"

namespace Qorvane {
namespace {

/// A host's stream, wrapped for the codec layer and put back at its position at the end of the scope.
class BorrowedStream {
public:
    // m_position must stay declared before m_hasPosition: fgetpos fills it here, and a later
    // initialiser would wipe it. A stream that cannot tell its position is not wrapped, and get
    // answers null.
    explicit BorrowedStream(FILE* file) : m_file(file), m_hasPosition(std::fgetpos(file, &m_position) == 0) {
        if (m_hasPosition)
            m_stream = jas_stream_freopen(file, "rb");
    }

    ~BorrowedStream() {
        if (m_hasPosition)
            std::fsetpos(m_file, &m_position);
    }

    BorrowedStream(const BorrowedStream&) = delete;
    BorrowedStream& operator=(const BorrowedStream&) = delete;

    /// Null when the stream cannot be wrapped.
    jas_stream_t* get() const { return m_stream.get(); }

private:
    FILE* m_file;
    std::fpos_t m_position{};
    bool m_hasPosition;
    JasStreamPtr m_stream;
};

} // namespace

// Decodes the named file again instead of sharing data. If that fails, the copy is simply closed.
QrImageReaderJasPer::QrImageReaderJasPer(const QrImageReaderJasPer& other) : QrImageReaderJasPer() {
    if (other.m_fileName.getLength() != 0)
        open(other.m_fileName);
}

QrImageReaderJasPer::~QrImageReaderJasPer() = default;

bool QrImageReaderJasPer::initClass() {
    jas_init();
    return true;
}

bool QrImageReaderJasPer::finishClass() {
    jas_cleanup();
    return true;
}

QrImageReaderBase* QrImageReaderJasPer::clone() {
    return new QrImageReaderJasPer(*this);
}

const char* QrImageReaderJasPer::getName() const {
    return "QrImageReaderJasPer";
}

QxError QrImageReaderJasPer::canRead(const QxString& path) const {
    // The temporary stream lives until the call has returned, so the raw pointer stays valid. A
    // failed open passes null, which gives QX_ERROR_IO.
    return canRead(jas_stream_fopen(path.toLatin1(), "rb").get());
}

QxError QrImageReaderJasPer::canRead(FILE* file) const {
    return file ? canRead(BorrowedStream(file).get()) : QX_ERROR_INVALID_FILE;
}

QxError QrImageReaderJasPer::canRead(jas_stream_t* stream) const {
    if (!stream)
        return QX_ERROR_IO;
    // Looks just for the format and decodes nothing.
    return jas_image_getfmt(stream) == kJasNoFormat ? QX_ERROR_NOT_SUPPORTED : QX_ERROR_NONE;
}

QxError QrImageReaderJasPer::open(const QxString& path) {
    // Keeps the decoded image, and pointers to it, when the same path is opened again. The name
    // alone is not enough, since it outlives close.
    if (m_holdsNamedFile && path == m_fileName)
        return QX_ERROR_NONE;
    m_fileName = path;
    const QxError error = open(jas_stream_fopen(m_fileName.toLatin1(), "rb").get());
    // Set after the inner open, which calls close and thereby clears the flag.
    m_holdsNamedFile = error == QX_ERROR_NONE;
    return error;
}

QxError QrImageReaderJasPer::open(FILE* file) {
    return file ? open(BorrowedStream(file).get()) : QX_ERROR_INVALID_FILE;
}

QxError QrImageReaderJasPer::open(jas_stream_t* stream) {
    close();
    if (!stream)
        return QX_ERROR_IO;
    const int format = jas_image_getfmt(stream);
    JasImagePtr jasImage = jas_image_decode(stream, format);
    if (!jasImage)
        return QX_ERROR_NOT_SUPPORTED;
    // Borrows the decoded image. Moving jasImage later hands over ownership without moving the
    // object, so the pointer holds; on an early return the image is destroyed first.
    auto image = std::make_unique<QrImageJasPer>(jasImage.get());
    if (const QxError error = image->readInfo(); error != QX_ERROR_NONE)
        return error;
    auto root = std::make_unique<QrInfoTagJasPer>();
    root->adoptChild(std::make_unique<QrInfoTagJasPer>("QrFileFormat", jas_image_fmttostr(format)));

    m_jasImage = std::move(jasImage);
    m_image = std::move(image);
    m_fileInfoTagRoot = std::move(root);
    return QX_ERROR_NONE;
}

QxError QrImageReaderJasPer::close() {
    // The image goes first because it points into m_jasImage. m_fileName is kept, so a copy made
    // later still opens that file.
    m_image.reset();
    m_jasImage.reset();
    m_fileInfoTagRoot.reset();
    m_holdsNamedFile = false;
    return QX_ERROR_NONE;
}

unsigned long QrImageReaderJasPer::getNumImages() const {
    return m_image ? 1 : 0;
}

QxImage* QrImageReaderJasPer::getImage(unsigned long index) const {
    return index == 0 ? m_image.get() : nullptr;
}

QxInfoTag* QrImageReaderJasPer::getFileInfoTagRoot() const {
    return m_fileInfoTagRoot.get();
}

} // namespace Qorvane
