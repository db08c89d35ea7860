/*
 * Appends host images as pages to a TIFF file through libtiff. Opening closes any earlier output
 * and puts a libtiff handle on the stream's descriptor. `setOption` writes straight into the
 * directory being built, so it must come after opening and before the `copyImage` whose page it
 * shapes. `copyImage` checks the image and fetches its pixels before it touches that directory. If
 * writing then fails, the file is cut back to its last complete page and a new handle takes over;
 * where that is impossible, `m_isBroken` blocks further pages until the writer is closed or opened
 * anew.
 */
#include "ImageWriter/private/tiff/QwImageWriterTiff.h"

#include "ImageReader/private/tiff/TiffBuffer.h"
#include "ImageReader/private/tiff/TiffLog.h"
#include "ImageWriter/QwSourceImage.h"
#include "QxByteOrder.h"
#include "QxFileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qorvane {
namespace {

// libtiff gets a descriptor instead of a path, so this name takes the path's place, for instance
// in its messages.
constexpr const char* kHandleName = "Qorvane TIFF Output";

struct Option {
    const char* name;
    uint32_t tag;
};

// Both static maps are built from this table, so a new row is a complete new option. `getOption`
// reads each tag but RowsPerStrip as 16 bits, which a new row has to fit.
constexpr Option kOptions[] = {
    {"PhotoMetric", TIFFTAG_PHOTOMETRIC},   {"Compression", TIFFTAG_COMPRESSION},
    {"Orientation", TIFFTAG_ORIENTATION},   {"PlanarConfig", TIFFTAG_PLANARCONFIG},
    {"RowsPerStrip", TIFFTAG_ROWSPERSTRIP}, {"SampleFormat", TIFFTAG_SAMPLEFORMAT},
    {"FillOrder", TIFFTAG_FILLORDER},
};

// `T` must be exactly the type that libtiff keeps for the tag, because `TIFFGetField` writes
// through an untyped pointer; a `long` would be filled only in part.
template <class T>
QxError getFieldAsLong(TIFF* tiff, uint32_t tag, long& value) {
    T tagValue = 0;
    if (TIFFGetField(tiff, tag, &tagValue) != 1)
        return QX_ERROR_OPTION_NOT_READ;
    value = tagValue;
    return QX_ERROR_NONE;
}

/// Starts a file. Null when the descriptor takes no header.
TIFF* createTiff(int descriptor) {
    // Appending would put libtiff's links at the end, too, instead of into the directories.
    if (fcntl(descriptor, F_GETFL) & O_APPEND)
        return nullptr;
    // libtiff writes behind whatever the file holds.
    if (lseek(descriptor, 0, SEEK_END) > 0 && ftruncate(descriptor, 0) != 0)
        return nullptr;
    return TIFFFdOpen(descriptor, kHandleName, "w+");
}

/// Continues a file. Null when it cannot be read, for then libtiff would start it again.
TIFF* continueTiff(int descriptor) {
    // The access mode is a value, not a set of bits, so it is masked and compared. Writing alone
    // is not enough, as libtiff must read the header and the directories.
    if ((fcntl(descriptor, F_GETFL) & O_ACCMODE) != O_RDWR || lseek(descriptor, 0, SEEK_SET) != 0)
        return nullptr;
    return TIFFFdOpen(descriptor, kHandleName, "a");
}

/// The size of the file, or -1.
off_t getFileSize(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 ? status.st_size : -1;
}

template <class T>
bool readNumber(int descriptor, off_t offset, std::endian order, T& value) {
    unsigned char bytes[sizeof(T)];
    // `pread` leaves the descriptor's position alone. A short read at the end of the file counts
    // as a failure.
    if (pread(descriptor, bytes, sizeof bytes, offset) != static_cast<ssize_t>(sizeof bytes))
        return false;
    value = loadUnaligned<T>(bytes, order);
    return true;
}

/// Takes back a page that failed from `pageStart` on: cuts its strips off and ends the chain of
/// directories before it. libtiff links a directory into the one before it ahead of writing it, so
/// the last complete page may point at one that was never finished.
bool takeBackPage(int descriptor, off_t pageStart, unsigned long numPages) {
    // The header fills bytes 0 to 7, so no page starts before 8. The test also catches the -1 of a
    // failed `getFileSize`.
    if (pageStart < 8 || ftruncate(descriptor, pageStart) != 0)
        return false;
    uint16_t orderMark = 0;
    uint16_t version = 0;
    // Either mark consists of two equal bytes, so it reads the same in any byte order.
    if (!readNumber(descriptor, 0, std::endian::native, orderMark))
        return false;
    const std::endian order = orderMark == TIFF_LITTLEENDIAN ? std::endian::little : std::endian::big;
    // The walk below relies on the classic layout, with its 4-byte links and 12-byte entries.
    if (!readNumber(descriptor, 2, order, version) || version != TIFF_VERSION_CLASSIC)
        return false;
    // Every directory but the failed one lies before the page's start.
    off_t link = 4;
    // There is one link in the header and one behind each complete directory, hence `<=`: two
    // pages make three links. The bound also ends the walk if the links form a loop.
    for (unsigned long page = 0; page <= numPages; ++page) {
        uint32_t offset = 0;
        if (!readNumber(descriptor, link, order, offset))
            return false;
        if (offset == 0)
            return true;
        // This link leads into the part cut off. Zeroing it makes the directory before it the last
        // one, and four zero bytes need no byte order.
        if (offset >= pageStart) {
            unsigned char end[4] = {};
            return pwrite(descriptor, end, sizeof end, link) == sizeof end;
        }
        uint16_t numEntries = 0;
        if (!readNumber(descriptor, offset, order, numEntries))
            return false;
        // A directory is a 2-byte count, its entries and the next link. With 15 entries at offset
        // 1000 the link lies at 1000 + 2 + 180 = 1182. Computing in `off_t` keeps a large offset
        // from wrapping at 32 bits.
        link = off_t{offset} + 2 + off_t{numEntries} * 12;
    }
    return false;
}

} // namespace

// `kOptions` is a compile-time constant, so it is ready when these maps are built at program
// start.
const std::map<QxString, QwImageWriterTiff::OptionType> QwImageWriterTiff::s_validOptions = initializeOptions();
const std::map<QxString, uint32_t> QwImageWriterTiff::s_optionsIDs = initializes_optionsIDs();

std::map<QxString, QwImageWriterTiff::OptionType> QwImageWriterTiff::initializeOptions() {
    std::map<QxString, OptionType> types;
    for (const Option& option : kOptions)
        types.emplace(option.name, OptionType::Long);
    return types;
}

std::map<QxString, uint32_t> QwImageWriterTiff::initializes_optionsIDs() {
    std::map<QxString, uint32_t> tags;
    for (const Option& option : kOptions)
        tags.emplace(option.name, option.tag);
    return tags;
}

void QwImageWriterTiff::HandleDiscarder::operator()(TIFF* tiff) const {
    // Every complete page has been flushed. All that libtiff could add is a directory without pixels.
    TIFFSetMode(tiff, O_RDONLY);
    // Unlike `TIFFClose`, this leaves the descriptor open. It belongs to `m_file` or to the host,
    // and `abandonPage` goes on using it.
    TIFFCleanup(tiff);
}

QwImageWriterTiff::QwImageWriterTiff(const QwImageWriterTiff*) : QwImageWriterTiff() {}

QwImageWriterBase* QwImageWriterTiff::clone() const {
    return new QwImageWriterTiff(this);
}

const QxString& QwImageWriterTiff::getName() const {
    static const QxString writerName("QwImageWriterTiff");
    return writerName;
}

QxError QwImageWriterTiff::canWrite(const QxString& path) const {
    return canWriteUsingExtension(QxFileHelper::getExtension(path).lower());
}

QxError QwImageWriterTiff::canWriteUsingExtension(const QxString& extension) const {
    return extension == "tif" || extension == "tiff" ? QX_ERROR_NONE : QX_ERROR_NOT_SUPPORTED;
}

QxError QwImageWriterTiff::open(const QxString& path) {
    QxFileHandle file(QxFileHelper::open(path, "w+"));
    if (!file) {
        LOG4CPLUS_ERROR(getImageReaderLogger(), "QwImageWriterTiff::open() Could not open file");
        return QX_ERROR_FILE_ACCESS;
    }
    // `openHandle` closes whatever `m_file` holds, so the new stream may move in only afterwards.
    const QxError result = openHandle(file.get());
    if (result == QX_ERROR_NONE)
        m_file = std::move(file);
    return result;
}

QxError QwImageWriterTiff::openUsingExtension(FILE* file, const QxString&) {
    if (!file)
        return QX_ERROR_INVALID_FILE;
    // A stream that cannot seek answers -1, so it comes in here as well and fails at `fseek`.
    if (std::ftell(file) != 0) {
        LOG4CPLUS_WARN(getTiffLogger(), __func__ << ": FILE* pointer is not positionned at the beginning of the file.\n"
                                                    " Writer will be override file content.");
        if (std::fseek(file, 0, SEEK_SET) != 0)
            return QX_ERROR_IO;
    }
    // libtiff works on the descriptor, so nothing may stay behind in the stream's buffer.
    return std::fflush(file) == 0 ? openHandle(file) : QX_ERROR_IO;
}

QxError QwImageWriterTiff::openHandle(FILE* file) {
    // The bare test relies on `QX_ERROR_NONE` being zero. If the old file fails to close, no new
    // handle is made.
    if (const QxError error = close())
        return error;
    m_tiff.reset(createTiff(fileno(file)));
    return m_tiff ? QX_ERROR_NONE : QX_ERROR_IO;
}

QxError QwImageWriterTiff::close() {
    // The handle goes before the stream whose descriptor it uses. A host's stream is not in
    // `m_file`, so it stays open and the answer is `QX_ERROR_NONE`.
    m_tiff.reset();
    m_numPages = 0;
    m_isBroken = false;
    return !m_file || QxFileHelper::close(m_file.release()) == 0 ? QX_ERROR_NONE : QX_ERROR_IO;
}

unsigned long QwImageWriterTiff::getNumImages() const {
    return m_numPages;
}

QxError QwImageWriterTiff::copyImage(QxImage* image, unsigned long index) {
    // A failed page can leave an open writer without a handle, which is told apart here from one
    // that is closed.
    if (!m_tiff)
        return m_isBroken ? QX_ERROR_IO : QX_ERROR_NOT_SUPPORTED;
    if (!image)
        return QX_ERROR_INVALID_ARGUMENT;

    const QxImageRegion& region = image->getOverallImageRegion();
    const unsigned long width = region.getWidth();
    const unsigned long height = region.getHeight();
    if (image->getDataFormat().getNumBitsPerSample() == 0)
        return QX_ERROR_NOT_SUPPORTED;
    std::optional<QwSourceImage> source = QwSourceImage::of(*image, width, height);
    // The casts below would cut sides of more than 32 bits, and an empty image has no strip to
    // write.
    if (!source || source->size() == 0 || width > UINT32_MAX || height > UINT32_MAX)
        return QX_ERROR_INVALID_ARGUMENT;
    if (!canLabelTruly(source->format()))
        return QX_ERROR_NOT_SUPPORTED;

    // Must outlive `appendPage`, because the pixels may lie in it. It stays empty when the host's
    // pixels are used in place.
    TiffBuffer buffer;
    const auto createBuffer = [&] {
        buffer = allocateZeroed(source->size());
        return buffer.get();
    };
    if (const QxError error = source->fetch(createBuffer))
        return error;
    return appendPage(
        {static_cast<uint32_t>(width), static_cast<uint32_t>(height), source->format(), index, source->pixels()});
}

QxError QwImageWriterTiff::appendPage(const TiffPage& page) {
    // Every earlier page has been flushed, so the page begins at the file's end.
    const off_t pageStart = getFileSize(TIFFFileno(m_tiff.get()));
    // Writing can also end in an exception, for instance when a copy of a strip finds no memory.
    // The half-written page has to go then, too.
    try {
        if (writeTiffPage(m_tiff.get(), page)) {
            // Counted only once the page is complete, as `abandonPage` takes this number for the
            // directories to keep.
            ++m_numPages;
            return QX_ERROR_NONE;
        }
    } catch (...) {
        abandonPage(pageStart);
        throw;
    }
    abandonPage(pageStart);
    return QX_ERROR_IO;
}

void QwImageWriterTiff::abandonPage(off_t pageStart) {
    // Fetched before the handle is freed. The handle in turn goes before the file is cut, so that
    // nothing of the failed page is written later.
    const int descriptor = TIFFFileno(m_tiff.get());
    m_tiff.reset();
    // Without a complete page there is nothing to keep, so the file simply starts again.
    if (m_numPages == 0)
        m_tiff.reset(createTiff(descriptor));
    else if (takeBackPage(descriptor, pageStart, m_numPages))
        m_tiff.reset(continueTiff(descriptor));
    m_isBroken = !m_tiff;
}

QxError QwImageWriterTiff::setFileInfoTagRoot(QxInfoTag*) {
    return QX_ERROR_NONE;
}

// The handle is checked first, so a closed writer answers `QX_ERROR_IO` even for an unknown name.
// As each option is a Long, "Compression" given as a bool yields `QX_ERROR_OPTION_TYPE`.
QxError QwImageWriterTiff::checkOption(const QxString& name, OptionType type) const {
    if (!m_tiff)
        return QX_ERROR_IO;
    const auto option = s_validOptions.find(name);
    if (option == s_validOptions.end())
        return QX_ERROR_OPTION_NAME;
    return option->second == type ? QX_ERROR_NONE : QX_ERROR_OPTION_TYPE;
}

QxError QwImageWriterTiff::setOption(const QxString& name, long value) {
    if (const QxError error = checkOption(name, OptionType::Long))
        return error;
    // `TIFFSetField` is variadic and converts nothing, so a 64-bit `long` would have the wrong
    // size. A 32-bit value serves the 16-bit tags too, as smaller arguments are promoted to int
    // anyway. `at` finds the name because both maps share one table.
    const bool isSet = TIFFSetField(m_tiff.get(), s_optionsIDs.at(name), static_cast<uint32_t>(value)) == 1;
    return isSet ? QX_ERROR_NONE : QX_ERROR_OPTION_NOT_SET;
}

QxError QwImageWriterTiff::getOption(const QxString& name, long& value) const {
    if (const QxError error = checkOption(name, OptionType::Long))
        return error;
    const uint32_t tag = s_optionsIDs.at(name);
    // RowsPerStrip is the one option here that libtiff keeps in 32 bits.
    return tag == TIFFTAG_ROWSPERSTRIP ? getFieldAsLong<uint32_t>(m_tiff.get(), tag, value)
                                       : getFieldAsLong<uint16_t>(m_tiff.get(), tag, value);
}

// No option has one of the other types, so the check is all there is to do.

QxError QwImageWriterTiff::setOption(const QxString& name, const QxString&) {
    return checkOption(name, OptionType::Text);
}

QxError QwImageWriterTiff::setOption(const QxString& name, bool) {
    return checkOption(name, OptionType::Bool);
}

QxError QwImageWriterTiff::setOption(const QxString& name, double) {
    return checkOption(name, OptionType::Double);
}

QxError QwImageWriterTiff::getOption(const QxString& name, QxString&) const {
    return checkOption(name, OptionType::Text);
}

QxError QwImageWriterTiff::getOption(const QxString& name, bool&) const {
    return checkOption(name, OptionType::Bool);
}

QxError QwImageWriterTiff::getOption(const QxString& name, double&) const {
    return checkOption(name, OptionType::Double);
}

} // namespace Qorvane
