/*
 * Keeps one open stack as shared state: the file handle, the two parsed headers, the file's
 * metadata tree and a cache of section images. `open` fills the first four through `readTags` or
 * leaves the reader closed, and `getImage` then builds images on demand from them. Those images
 * borrow the stream and call back into the reader for their metadata, so pointers handed out hold
 * only until `close`, the next `open` or the reader's destruction.
 */
#include "ImageReader/private/mrc/QrImageReaderMrc.h"

#include "ImageReader/private/mrc/QrImageMrc.h"
#include "ImageReader/private/mrc/QrMrcTagTrees.h"
#include "QxFileHelper.h"

namespace Qorvane {
namespace {

// A negative "nz" counts as 0; cast directly, -1 would become 4,294,967,295 sections.
uint32_t countSections(const QxMrcMainMetaInfo& header) {
    return static_cast<uint32_t>(std::max(header.getInteger("nz"), 0));
}

QxMrcExtendedMetaInfo findExtendedHeader(const QxMrcMainMetaInfo& header, FILE* file) {
    if (header.vykFlavour && QxMrcExtendedMetaInfo::validExtHeader(header))
        return {header, file};
    return {};
}

/// The limit of the 2000 flavour holds whether or not the file has an extended header.
bool hasRoomForAllSections(const QxMrcMainMetaInfo& header, const QxMrcExtendedMetaInfo& extended) {
    if (!header.mrc2014)
        return countSections(header) <= QxMrcExtendedMetaInfo::kNumSections2000;
    // A section count of 0 sets no limit; with 10, an "nz" of 11 is refused.
    return extended.sectionCount == 0 || countSections(header) <= extended.sectionCount;
}

} // namespace

QrImageReaderMrc::QrImageReaderMrc() = default;

QrImageReaderMrc::QrImageReaderMrc(const QrImageReaderMrc&) : QrImageReaderMrc() {}

// Defaulted here because the header only forward-declares the types that the `unique_ptr` members
// delete.
QrImageReaderMrc::~QrImageReaderMrc() = default;

QrImageReaderBase* QrImageReaderMrc::clone() {
    return new QrImageReaderMrc(*this);
}

const char* QrImageReaderMrc::getName() const {
    return "QrImageReaderMrc";
}

QxError QrImageReaderMrc::canRead(const QxString& path) const {
    if (!QxFileHelper::isAccessible(path, QxFileHelper::QX_ACCESS_READ))
        return QX_ERROR_FILE_ACCESS;
    const QxString extension = QxFileHelper::getExtension(path).upper();
    const bool isMrc = extension == "MRC" || extension == "ALI" || extension == "REC";
    return isMrc ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QrImageReaderMrc::canRead(FILE*) const {
    return QX_ERROR_NOT_IMPLEMENTED;
}

QxError QrImageReaderMrc::open(const QxString& path) {
    close();
    m_file.reset(QxFileHelper::open(path, "rbS"));
    if (!m_file)
        return QX_ERROR_FILE_ACCESS;
    const QxError error = readTags();
    if (error != QX_ERROR_NONE)
        close();
    return error;
}

QxError QrImageReaderMrc::open(FILE*) {
    return QX_ERROR_NOT_IMPLEMENTED;
}

QxError QrImageReaderMrc::readTags() {
    auto header = std::make_shared<const QxMrcMainMetaInfo>(m_file.get());
    auto extended = std::make_unique<const QxMrcExtendedMetaInfo>(findExtendedHeader(*header, m_file.get()));
    if (!hasRoomForAllSections(*header, *extended))
        return QX_ERROR_INVALID_FILE;

    // Members change only once the check has passed. The tree comes before the moves, which empty
    // both local pointers.
    m_fileInfoTagRoot = makeMrcFileTree(*header, *extended);
    m_mainMetaInfo = std::move(header);
    m_extendedMetaInfo = std::move(extended);
    return QX_ERROR_NONE;
}

QxError QrImageReaderMrc::close() {
    m_images.clear();
    m_fileInfoTagRoot.reset();
    m_extendedMetaInfo.reset();
    m_mainMetaInfo.reset();
    m_file.reset();
    return QX_ERROR_NONE;
}

// Being 0 while closed, this also keeps `getImage` from reaching the null headers.
unsigned long QrImageReaderMrc::getNumImages() const {
    return m_mainMetaInfo ? countSections(*m_mainMetaInfo) : 0;
}

QxImage* QrImageReaderMrc::getImage(unsigned long index) const {
    if (index >= getNumImages())
        return nullptr;
    // Asking again for an index yields the same object, whose address stays put when the map
    // grows.
    std::unique_ptr<QrImageMrc>& image = m_images[index];
    if (!image)
        image = makeImage(static_cast<int>(index));
    return image->initialize() ? image.get() : nullptr;
}

std::unique_ptr<QrImageMrc> QrImageReaderMrc::makeImage(int z) const {
    // Runs later, when the image's tree is first asked for, and dereferences the reader's headers,
    // which `close` resets.
    const auto readTree = [this, z] { return readExtendedHeader(*m_mainMetaInfo, *m_extendedMetaInfo, z); };
    return std::make_unique<QrImageMrc>(m_file.get(), readTree, m_mainMetaInfo, z);
}

QxInfoTag* QrImageReaderMrc::getFileInfoTagRoot() const {
    return m_fileInfoTagRoot.get();
}

} // namespace Qorvane
