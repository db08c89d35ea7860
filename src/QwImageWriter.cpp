/*
 * Forwards image writing to a registered module, chosen by path or by extension. Opening keeps the
 * chosen module in m_writer, and copying, tags and options go to that module, so they come after
 * it. Without a module the calls give fixed answers, which differ: 0 images,
 * QX_ERROR_NOT_SUPPORTED for a copy, QX_ERROR_IO for an option.
 */
#include <Qorvane/QwImageWriter.h>

#include "QwImageWriterManager.h"
#include "QxFileHelper.h"

namespace Qorvane {
namespace {

QwImageWriterManager& registry() {
    return QwImageWriterManager::getUniqueInstance();
}

// A path that does not exist yet is not protected, so a new file passes; only one that exists and
// refuses writing is stopped. Whether the directory accepts a new file is not tested here.
bool isWriteProtected(const QxString& path) {
    return QxFileHelper::isAccessible(path, QxFileHelper::QX_ACCESS_EXISTS) &&
           !QxFileHelper::isAccessible(path, QxFileHelper::QX_ACCESS_WRITE);
}

} // namespace

QwImageWriter::QwImageWriter() = default;

QwImageWriter::~QwImageWriter() {
    close();
}

QxError QwImageWriter::open(const QxString& path) {
    if (isWriteProtected(path))
        return QX_ERROR_FILE_ACCESS;
    return replaceModule(
        m_writer, [&] { return registry().findWriter(path); }, [&] { return m_writer->open(path); });
}

// An open FILE* brings no path to test for protection or to match, so the extension alone picks
// the module.
QxError QwImageWriter::openUsingExtension(FILE* file, const QxString& extension) {
    return replaceModule(
        m_writer, [&] { return registry().findWriterUsingExtension(extension); },
        [&] { return m_writer->openUsingExtension(file, extension); });
}

QxError QwImageWriter::canWrite(const QxString& path) const {
    if (isWriteProtected(path))
        return QX_ERROR_FILE_ACCESS;
    return registry().findWriter(path) ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QwImageWriter::canWriteUsingExtension(const QxString& extension) const {
    return registry().findWriterUsingExtension(extension) ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QwImageWriter::close() {
    return closeModule(m_writer);
}

unsigned long QwImageWriter::getNumImages() const {
    return m_writer ? m_writer->getNumImages() : 0;
}

QxError QwImageWriter::copyImage(QxImage* image, unsigned long index) {
    return m_writer ? m_writer->copyImage(image, index) : QX_ERROR_NOT_SUPPORTED;
}

// Answers no error without a module, unlike copyImage, so success alone does not show that a
// module received the root.
QxError QwImageWriter::setFileInfoTagRoot(QxInfoTag* root) {
    return m_writer ? m_writer->setFileInfoTagRoot(root) : QX_ERROR_NONE;
}

QxError QwImageWriter::setOption(const QxString& name, const QxString& value) {
    return m_writer ? m_writer->setOption(name, value) : QX_ERROR_IO;
}

QxError QwImageWriter::setOption(const QxString& name, bool value) {
    return m_writer ? m_writer->setOption(name, value) : QX_ERROR_IO;
}

QxError QwImageWriter::setOption(const QxString& name, long value) {
    return m_writer ? m_writer->setOption(name, value) : QX_ERROR_IO;
}

QxError QwImageWriter::setOption(const QxString& name, double value) {
    return m_writer ? m_writer->setOption(name, value) : QX_ERROR_IO;
}

// When QX_ERROR_IO comes from the want of a module, value keeps whatever the caller put there.
QxError QwImageWriter::getOption(const QxString& name, QxString& value) const {
    return m_writer ? m_writer->getOption(name, value) : QX_ERROR_IO;
}

QxError QwImageWriter::getOption(const QxString& name, bool& value) const {
    return m_writer ? m_writer->getOption(name, value) : QX_ERROR_IO;
}

QxError QwImageWriter::getOption(const QxString& name, long& value) const {
    return m_writer ? m_writer->getOption(name, value) : QX_ERROR_IO;
}

QxError QwImageWriter::getOption(const QxString& name, double& value) const {
    return m_writer ? m_writer->getOption(name, value) : QX_ERROR_IO;
}

bool QwImageWriter::registerNewWriter(QwImageWriterBase* module) {
    return registry().addWriter(module);
}

} // namespace Qorvane
