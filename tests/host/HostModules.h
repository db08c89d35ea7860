/*
 * Gives tests a reader module, a writer module and a one-row image to put through the library.
 * Reader::open builds a TextImage from the module's name and Writer::copyImage stores the pixels
 * it reads, so the stored bytes tell which reader was chosen. Modules and their clones hold one
 * Behaviour through a shared_ptr. A test can therefore change their answers after registration,
 * and count the living modules by the pointer's use count.
 */
#pragma once

#include <Qorvane/Qorvane.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A reader and a writer as a host would write them, with nothing but the public headers.

namespace Host {

using namespace Qorvane;

/// What a module and all its clones share with the test.
struct Behaviour {
    QxError openResult = QX_ERROR_NONE;
    QxError closeResult = QX_ERROR_NONE;
    // When false, clone() returns null, which a registration has to cope with.
    bool canClone = true;
    // Filled by copyImage. Writers that share this Behaviour overwrite each other's pixels here.
    std::vector<unsigned char> written;
};

/// One row of grey pixels, which spell a text.
class TextImage : public QxImageBase {
public:
    // The text must not be empty, because size() - 1 is unsigned and would wrap to a huge last
    // index.
    explicit TextImage(std::string text) : m_text(std::move(text)) {
        m_dataFormat = m_readDataFormat = {QxDataFormat::QX_PIXEL_MONO, QxDataFormat::QX_ENCODING_UINT8};
        // Both ends of the range are included: "Zulu" has four pixels, at 0 to 3.
        m_overallImageRegion.setRange(QxDimension::QX_DIM_X, 0, m_text.size() - 1);
        m_imageRegion = m_overallImageRegion;
    }
    QxInfoTag* getInfoTagRoot() const override { return nullptr; }
    QxError readData(unsigned char* buffer) override {
        // Writes one byte per pixel and no terminating null, so the buffer needs exactly the
        // text's length.
        m_text.copy(reinterpret_cast<char*>(buffer), m_text.size());
        return QX_ERROR_NONE;
    }

private:
    std::string m_text;
};

inline QxError acceptIf(bool condition) {
    return condition ? QX_ERROR_NONE : QX_ERROR_INVALID_FILE;
}

/// Accepts ".host" paths and standard input. Its image spells the module's name.
class Reader : public QrImageReaderBase {
public:
    Reader(std::string name, std::shared_ptr<Behaviour> behaviour)
        : m_name(std::move(name)), m_behaviour(std::move(behaviour)) {}

    // The clone shares the Behaviour but starts without an image, until it is opened itself.
    QrImageReaderBase* clone() override { return m_behaviour->canClone ? new Reader(m_name, m_behaviour) : nullptr; }
    const char* getName() const override { return m_name.c_str(); }
    QxError canRead(const QxString& path) const override { return acceptIf(path.contains(".host")); }
    QxError canRead(FILE* file) const override { return acceptIf(file == stdin); }
    QxError open(const QxString&) override { return open(stdin); }
    QxError open(FILE*) override {
        // The image is made before the result is known, so it exists even when openResult is an
        // error. Opening again destroys the previous image and leaves pointers from getImage
        // dangling.
        m_image = std::make_unique<TextImage>(m_name);
        return m_behaviour->openResult;
    }
    QxError close() override { return m_behaviour->closeResult; }
    unsigned long getNumImages() const override { return m_image ? 1 : 0; }
    // The module keeps ownership; the pointer is null before the first open, and close() leaves
    // the image in place.
    QxImage* getImage(unsigned long) const override { return m_image.get(); }
    QxInfoTag* getFileInfoTagRoot() const override { return nullptr; }

private:
    std::string m_name;
    std::shared_ptr<Behaviour> m_behaviour;
    std::unique_ptr<TextImage> m_image;
};

/// Accepts the extension "host". It has one option, which remembers the type it was set with.
class Writer : public QwImageWriterBase {
public:
    Writer(QxString name, std::shared_ptr<Behaviour> behaviour)
        : m_name(std::move(name)), m_behaviour(std::move(behaviour)) {}

    QwImageWriterBase* clone() const override {
        return m_behaviour->canClone ? new Writer(m_name, m_behaviour) : nullptr;
    }
    const QxString& getName() const override { return m_name; }
    QxError canWrite(const QxString& path) const override { return acceptIf(path.contains(".host")); }
    QxError canWriteUsingExtension(const QxString& extension) const override { return acceptIf(extension == "host"); }
    QxError open(const QxString&) override { return m_behaviour->openResult; }
    QxError openUsingExtension(FILE*, const QxString&) override { return m_behaviour->openResult; }
    QxError close() override { return m_behaviour->closeResult; }
    unsigned long getNumImages() const override { return m_behaviour->written.empty() ? 0 : 1; }
    QxError copyImage(QxImage* image, unsigned long) override {
        // The buffer must have its full size before data() is passed on, since readData only fills
        // it.
        m_behaviour->written.resize(image->getReadBufferSize());
        return image->readData(m_behaviour->written.data());
    }
    QxError setFileInfoTagRoot(QxInfoTag*) override { return QX_ERROR_NOT_IMPLEMENTED; }
    // Each overload records its own type, which reveals the overload that a caller's argument
    // ended up in.
    QxError setOption(const QxString&, const QxString&) override { return remember("text"); }
    QxError setOption(const QxString&, bool) override { return remember("bool"); }
    QxError setOption(const QxString&, long) override { return remember("long"); }
    QxError setOption(const QxString&, double) override { return remember("double"); }
    QxError getOption(const QxString&, QxString& value) const override {
        value = m_optionType;
        return QX_ERROR_NONE;
    }
    QxError getOption(const QxString&, bool&) const override { return QX_ERROR_OPTION_TYPE; }
    QxError getOption(const QxString&, long&) const override { return QX_ERROR_OPTION_TYPE; }
    QxError getOption(const QxString&, double&) const override { return QX_ERROR_OPTION_TYPE; }

private:
    QxError remember(const char* type) {
        m_optionType = type;
        return QX_ERROR_NONE;
    }

    QxString m_name;
    std::shared_ptr<Behaviour> m_behaviour;
    QxString m_optionType;
};

} // namespace Host
