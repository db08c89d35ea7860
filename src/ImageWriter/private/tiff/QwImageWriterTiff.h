#pragma once

#include "ImageWriter/private/tiff/TiffPage.h"
#include "QxFile.h"

#include <Qorvane/QwImageWriterBase.h>

#include <tiffio.h>

#include <sys/types.h>

#include <map>
#include <memory>

namespace Qorvane {

/// Writes classic TIFF files, one page for each copied image. Every option is a field of the next
/// page and of that one only. The file is complete after each `copyImage` that succeeds.
class QwImageWriterTiff : public QwImageWriterBase {
public:
    QwImageWriterTiff() = default;

    /// A closed module: an open file cannot be shared.
    explicit QwImageWriterTiff(const QwImageWriterTiff* other);

    QwImageWriterBase* clone() const override;
    const QxString& getName() const override;
    QxError canWrite(const QxString& path) const override;
    QxError canWriteUsingExtension(const QxString& extension) const override;

    /// `QX_ERROR_FILE_ACCESS` when the file cannot be created, `QX_ERROR_IO` when it takes no header.
    QxError open(const QxString& path) override;

    /// Replaces the stream's content. From the second page on libtiff also has to read it.
    QxError openUsingExtension(FILE* file, const QxString& extension) override;

    /// The module is closed afterwards, even when this answers `QX_ERROR_IO`.
    QxError close() override;

    unsigned long getNumImages() const override;

    /// Appends a page; `index` is only its PageNumber. An image that is refused or cannot be read
    /// leaves the file and the options as they were. `QX_ERROR_NOT_SUPPORTED` for pixels that no
    /// page can label truly, such as LUV ones; `QX_ERROR_IO` when libtiff fails.
    QxError copyImage(QxImage* image, unsigned long index) override;
    QxError setFileInfoTagRoot(QxInfoTag* root) override;

    QxError setOption(const QxString& name, const QxString& value) override;
    QxError setOption(const QxString& name, bool value) override;
    QxError setOption(const QxString& name, long value) override;
    QxError setOption(const QxString& name, double value) override;

    QxError getOption(const QxString& name, QxString& value) const override;
    QxError getOption(const QxString& name, bool& value) const override;
    QxError getOption(const QxString& name, long& value) const override;
    QxError getOption(const QxString& name, double& value) const override;

private:
    enum class OptionType { Text, Bool, Long, Double };

    /// Frees a handle without writing the directory that is being built.
    struct HandleDiscarder {
        void operator()(TIFF* tiff) const;
    };

    static std::map<QxString, OptionType> initializeOptions();
    static std::map<QxString, uint32_t> initializes_optionsIDs();

    QxError openHandle(FILE* file);
    QxError appendPage(const TiffPage& page);

    /// Replaces a handle that is stuck in the middle of a page by one that stands behind the last
    /// complete page, and leaves the file as that page left it; the failed page began at byte
    /// `pageStart`. If there is no way to that, nothing more can be written.
    void abandonPage(off_t pageStart);

    QxError checkOption(const QxString& name, OptionType type) const;

    static const std::map<QxString, OptionType> s_validOptions;
    static const std::map<QxString, uint32_t> s_optionsIDs;

    QxFileHandle m_file; ///< The stream, unless it is the host's.
    std::unique_ptr<TIFF, HandleDiscarder> m_tiff;
    unsigned long m_numPages = 0;
    bool m_isBroken = false; ///< Open, but without a handle: see `abandonPage`.
};

} // namespace Qorvane
