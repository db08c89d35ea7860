#pragma once

#include <Qorvane/QrImageReaderBase.h>

#include "QxFile.h"

#include <memory>
#include <unordered_map>

namespace Qorvane {

class QrImageMrc;
class QrInfoTagMrc;
class QxMrcExtendedMetaInfo;
class QxMrcMainMetaInfo;

/// The reader module for MRC stacks: one image for each section. Opening reads the main header
/// alone; a section's image and metadata are made when they are first asked for.
class QrImageReaderMrc : public QrImageReaderBase {
public:
    QrImageReaderMrc();

    /// A closed module: a copy never takes over the file.
    QrImageReaderMrc(const QrImageReaderMrc& other);
    ~QrImageReaderMrc() override;

    QrImageReaderBase* clone() override;
    const char* getName() const override;

    /// Goes by the extension alone: "mrc", "ali" or "rec", in any case.
    QxError canRead(const QxString& path) const override;

    /// Closes an earlier file first. `QX_ERROR_INVALID_FILE` when the stack has more sections than
    /// its extended header has room for.
    QxError open(const QxString& path) override;

    /// `QX_ERROR_NOT_IMPLEMENTED`: a stream has no extension to go by.
    QxError canRead(FILE* file) const override;
    QxError open(FILE* file) override;

    QxError close() override;
    unsigned long getNumImages() const override;

    /// Every call sets the image's region back to the whole section. Null for a negative size.
    QxImage* getImage(unsigned long index) const override;
    QxInfoTag* getFileInfoTagRoot() const override;

private:
    [[nodiscard]] QxError readTags();
    std::unique_ptr<QrImageMrc> makeImage(int z) const;

    QxFileHandle m_file;
    std::shared_ptr<const QxMrcMainMetaInfo> m_mainMetaInfo;
    std::unique_ptr<const QxMrcExtendedMetaInfo> m_extendedMetaInfo;
    std::unique_ptr<QrInfoTagMrc> m_fileInfoTagRoot;
    mutable std::unordered_map<unsigned long, std::unique_ptr<QrImageMrc>> m_images; ///< Those asked for so far.
};

} // namespace Qorvane
