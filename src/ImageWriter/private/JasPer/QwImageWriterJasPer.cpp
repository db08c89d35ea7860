/*
 * Encodes one host image into a file through the codec layer. Opening first closes any earlier
 * output, then picks the format from the extension and sets up the stream. `copyImage` needs that
 * stream: it checks the image, chooses the code for its sample type, fetches the pixels, encodes
 * them and flushes at once. Options live apart from the stream as text and reach the encoder as
 * one string with each copy.
 */
#include "ImageWriter/private/JasPer/QwImageWriterJasPer.h"

#include "QxEncoding.h"
#include "QxFileHelper.h"

#include <locale>
#include <sstream>
#include <type_traits>

namespace Qorvane {
namespace {

const char* toNarrow(const QxString& text) {
    // Both users build a `std::string` from the result, which needs a real C string even for a
    // null text.
    return text.isNull() ? "" : text.toLatin1();
}

QxString getLowerCaseExtension(const QxString& path) {
    return QxFileHelper::getExtension(path).lower();
}

/// Options are written and read in the classic locale, whichever the host has chosen.
template <class Value>
QxString toText(Value value) {
    std::ostringstream stream;
    // Under a host locale with a decimal comma, 0.5 could otherwise become "0,5". A bool is
    // written as 1 or 0.
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str().c_str();
}

/// Nothing for an encoding that is not one of the eight integers.
std::optional<JasSampleType> toSampleType(QxDataFormat::QxEncodingType encoding) {
    const JasSampleType type{getScalarBytes(encoding), !isUnsignedEncoding(encoding)};
    // Width alone would let a 4-byte float through, so the next test looks at the kind of number
    // as well.
    const bool hasIntegerWidth = type.bytes == 1 || type.bytes == 2 || type.bytes == 4 || type.bytes == 8;
    if (!hasIntegerWidth || isFloatEncoding(encoding) || isComplexEncoding(encoding))
        return std::nullopt;
    return type;
}

/// One component of that shape for each of the format's, each with its position as colour type.
JasImagePtr createJasImage(const jas_image_cmptparm_t& shape, size_t numComponents) {
    // Only a single component counts as grey; two components are labelled sRGB just as three are.
    const JasColourSpace colourSpace = numComponents == 1 ? JasColourSpace::Grey : JasColourSpace::Srgb;
    JasImagePtr image = jas_image_create(std::vector(numComponents, shape), colourSpace);
    // The loop condition tests `image` too, so a failed creation skips the loop and null reaches
    // the caller.
    for (size_t k = 0; image && k < numComponents; ++k)
        image->setColourType(k, static_cast<int>(k));
    return image;
}

} // namespace

// A constructor cannot answer an error: when `open` fails, the copy is simply left without a
// stream or file name. A writer on a host's stream has no path, so its copy starts closed too.
QwImageWriterJasPer::QwImageWriterJasPer(const QwImageWriterJasPer& other) : QwImageWriterJasPer() {
    if (other.m_fileName.getLength() != 0)
        open(other.m_fileName);
}

QwImageWriterBase* QwImageWriterJasPer::clone() const {
    return new QwImageWriterJasPer(*this);
}

const QxString& QwImageWriterJasPer::getName() const {
    static const QxString name("QwImageWriterJasPer");
    return name;
}

QxError QwImageWriterJasPer::canWrite(const QxString& path) const {
    return canWriteUsingExtension(getLowerCaseExtension(path));
}

QxError QwImageWriterJasPer::canWriteUsingExtension(const QxString& extension) const {
    return jas_image_strtofmt(extension.toLatin1()) == kJasNoFormat ? QX_ERROR_NOT_SUPPORTED : QX_ERROR_NONE;
}

QxError QwImageWriterJasPer::open(const QxString& path) {
    // Opening again with "w+b" would empty the file, so this must come before `prepareOutput`. An
    // empty path is excluded because it equals the name held by a closed writer, which would then
    // report success with nothing open.
    if (path.getLength() != 0 && path == m_fileName)
        return QX_ERROR_NONE;
    if (const QxError error = prepareOutput(getLowerCaseExtension(path)); error != QX_ERROR_NONE)
        return error;
    m_stream = jas_stream_fopen(path.toLatin1(), "w+b");
    if (!m_stream)
        return QX_ERROR_IO;
    // Set only once the stream exists, since a name that is not empty makes `close` close the
    // stream itself.
    m_fileName = path;
    return QX_ERROR_NONE;
}

QxError QwImageWriterJasPer::openUsingExtension(FILE* file, const QxString& extension) {
    if (!file)
        return QX_ERROR_INVALID_FILE;
    if (const QxError error = prepareOutput(extension); error != QX_ERROR_NONE)
        return error;
    // `prepareOutput` has left `m_fileName` empty, and it stays so to mark the stream as the
    // host's.
    m_stream = jas_stream_freopen(file, "wb");
    return m_stream ? QX_ERROR_NONE : QX_ERROR_IO;
}

QxError QwImageWriterJasPer::prepareOutput(const QxString& extension) {
    // Closing comes before the lookup, so even an unknown extension ends the previous output, and
    // a failed close keeps the next one from being opened.
    if (const QxError error = close(); error != QX_ERROR_NONE)
        return error;
    m_format = jas_image_strtofmt(extension.toLatin1());
    return m_format == kJasNoFormat ? QX_ERROR_NOT_SUPPORTED : QX_ERROR_NONE;
}

QxError QwImageWriterJasPer::close() {
    m_jasImage.reset();
    const bool ownsFile = m_fileName.getLength() != 0;
    // For a host's stream the test stops early and the next line just drops the handle;
    // `copyImage` has already flushed each image that it reported as written. A writer that is
    // closed already takes the same path and succeeds.
    const bool isComplete = !ownsFile || jas_stream_close(std::move(m_stream));
    m_stream = nullptr;
    m_fileName = QxString();
    return isComplete ? QX_ERROR_NONE : QX_ERROR_IO;
}

unsigned long QwImageWriterJasPer::getNumImages() const {
    return m_jasImage ? 1 : 0;
}

QxError QwImageWriterJasPer::copyImage(QxImage* image, unsigned long index) {
    if (index != 0)
        return QX_ERROR_NOT_IMPLEMENTED;
    if (!image)
        return QX_ERROR_INVALID_ARGUMENT;
    const QxDataFormat& stored = image->getDataFormat();
    if (!m_stream || stored.getNumComponents() == 0)
        return QX_ERROR_NOT_SUPPORTED;
    const std::optional<JasSampleType> storedType = toSampleType(stored.getEncodingType());
    if (!storedType)
        return QX_ERROR_NOT_IMPLEMENTED;

    const unsigned long width = image->getWidth();
    const unsigned long height = image->getHeight();
    std::optional<QwSourceImage> source = QwSourceImage::of(*image, width, height);
    if (!source)
        return QX_ERROR_INVALID_ARGUMENT;

    // The delivered samples may differ from the stored ones in their sign, but in nothing else.
    const std::optional<JasSampleType> type = toSampleType(source->format().getEncodingType());
    // `QwSourceImage::of` compares whole pixels only, and four components of 1 byte weigh as much
    // as two of 2 bytes, so the width of a component is compared here.
    if (!type || type->bytes != storedType->bytes)
        return QX_ERROR_INVALID_ARGUMENT;
    // The lambda's argument serves only for its type, which picks the instantiation.
    return type->visit([&](auto t) { return copyImageTemplate<decltype(t)>(*source); });
}

template <class T>
QxError QwImageWriterJasPer::copyImageTemplate(QwSourceImage& source) {
    // Releasing the previous image first avoids holding two at once.
    m_jasImage.reset();
    // The shape has 32-bit sides, so the casts below would turn a width of 2^32 + 5 into 5.
    if (source.width() > UINT32_MAX || source.height() > UINT32_MAX)
        return QX_ERROR_IO;
    const jas_image_cmptparm_t shape{static_cast<uint32_t>(source.width()), static_cast<uint32_t>(source.height()),
                                     8 * sizeof(T), std::is_signed_v<T>};
    m_jasImage = createJasImage(shape, source.format().getNumComponents());
    if (!m_jasImage)
        return QX_ERROR_IO;

    // Like components are kept just as `readData` delivers them, so the pixels are held only once.
    if (const QxError error = source.fetch([&] { return m_jasImage->pixels(); }); error != QX_ERROR_NONE)
        return error;
    // The pixels may be the host's or those just read into `m_jasImage`; the view gives the
    // encoder the same shape for both.
    const jas_image_t view(*m_jasImage, source.pixels());
    // Flushing now brings out write errors while this call can still report them.
    const bool isWritten =
        jas_image_encode(&view, m_stream.get(), m_format, getOptionText()) && jas_stream_flush(m_stream.get());
    return isWritten ? QX_ERROR_NONE : QX_ERROR_IO;
}

QxError QwImageWriterJasPer::setFileInfoTagRoot(QxInfoTag*) {
    return QX_ERROR_NONE;
}

QxError QwImageWriterJasPer::setOption(const QxString& name, const QxString& value) {
    m_options[name] = value;
    return QX_ERROR_NONE;
}

QxError QwImageWriterJasPer::setOption(const QxString& name, bool value) {
    return setOption(name, toText(value));
}

QxError QwImageWriterJasPer::setOption(const QxString& name, long value) {
    return setOption(name, toText(value));
}

QxError QwImageWriterJasPer::setOption(const QxString& name, double value) {
    return setOption(name, toText(value));
}

QxError QwImageWriterJasPer::getOption(const QxString& name, QxString& value) const {
    const auto option = m_options.find(name);
    if (option == m_options.end())
        return QX_ERROR_OPTION_NOT_READ;
    value = option->second;
    return QX_ERROR_NONE;
}

QxError QwImageWriterJasPer::getOption(const QxString& name, bool& value) const {
    return parseOption(name, value);
}

QxError QwImageWriterJasPer::getOption(const QxString& name, long& value) const {
    return parseOption(name, value);
}

QxError QwImageWriterJasPer::getOption(const QxString& name, double& value) const {
    return parseOption(name, value);
}

// The text overload does the lookup, and only a missing option is an error. Read as long, "7 rows"
// gives 7. Read as bool, just 0 and 1 count, so "true" leaves `value` alone.
template <class Value>
QxError QwImageWriterJasPer::parseOption(const QxString& name, Value& value) const {
    QxString text;
    if (const QxError error = getOption(name, text); error != QX_ERROR_NONE)
        return error;
    std::istringstream stream(toNarrow(text));
    stream.imbue(std::locale::classic());
    // A failed extraction can store zero in its target, so it goes into a temporary and the
    // caller's value survives.
    if (Value parsed{}; stream >> parsed)
        value = parsed;
    return QX_ERROR_NONE;
}

std::string QwImageWriterJasPer::getOptionText() const {
    std::string text;
    // Options a = 1 and b = 2 give "a=1 b=2"; no options give an empty text.
    for (const auto& [name, value] : m_options)
        text.append(text.empty() ? "" : " ").append(toNarrow(name)).append("=").append(toNarrow(value));
    return text;
}

} // namespace Qorvane
