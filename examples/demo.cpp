// A small host: describes an image file and copies one of its images.
//
//   qorvane-demo [FILE [OUTPUT]]

#include <Qorvane/Qorvane.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qorvane;

namespace {

// Without a default label, a value outside the listed codes falls out of the switch to the last
// return.
const char* explain(QxError error) {
    switch (error) {
    case QX_ERROR_NONE:
        return "no error";
    case QX_ERROR_INVALID_ARGUMENT:
        return "the image or the range was refused";
    case QX_ERROR_FILE_ACCESS:
        return "the file is missing or may not be accessed";
    case QX_ERROR_NOT_SUPPORTED:
        return "the format or the request is not supported, or the data is damaged";
    case QX_ERROR_INVALID_FILE:
        return "the file's header is not valid";
    case QX_ERROR_IO:
        return "reading or writing failed, or the format cannot hold this image";
    case QX_ERROR_UNSUPPORTED_LAYOUT:
        return "the stored samples cannot be delivered in that format";
    case QX_ERROR_OUT_OF_IMAGE:
        return "the region leaves the image";
    case QX_ERROR_PARTIAL_READ:
        return "only part of the image could be read";
    case QX_ERROR_NO_BUFFER:
        return "there is no memory for the pixels";
    case QX_ERROR_BIT_DEPTH:
        return "the bit depth is not supported";
    case QX_ERROR_CONVERSION:
        return "the pixels cannot be converted";
    case QX_ERROR_NOT_IMPLEMENTED:
        return "the format does not offer this for such samples";
    case QX_ERROR_OPTION_NAME:
        return "the option is unknown";
    case QX_ERROR_OPTION_TYPE:
        return "the option takes another type";
    case QX_ERROR_OPTION_NOT_SET:
        return "the option's value was refused";
    case QX_ERROR_OPTION_NOT_READ:
        return "the option has no value";
    }
    return "unknown error";
}

// Turns a failing code into an exception for main() to report. `action` completes "cannot ...":
// "open a.tif" with QX_ERROR_FILE_ACCESS gives "cannot open a.tif: the file is missing or may not
// be accessed" and the code's number.
void check(QxError error, const std::string& action) {
    if (error != QX_ERROR_NONE)
        throw std::runtime_error("cannot " + action + ": " + explain(error) + " (code " + std::to_string(error) + ")");
}

const char* pixelName(QxDataFormat::QxPixelType type) {
    switch (type) {
    case QxDataFormat::QX_PIXEL_BINARY:
        return "black and white";
    case QxDataFormat::QX_PIXEL_MONO:
        return "grey";
    case QxDataFormat::QX_PIXEL_MONO_ALPHA:
        return "grey with alpha";
    case QxDataFormat::QX_PIXEL_RGB:
        return "RGB";
    case QxDataFormat::QX_PIXEL_RGBA:
        return "RGBA";
    case QxDataFormat::QX_PIXEL_BGR:
        return "BGR";
    case QxDataFormat::QX_PIXEL_BGRA:
        return "BGRA";
    case QxDataFormat::QX_PIXEL_YCBCR:
        return "YCbCr";
    case QxDataFormat::QX_PIXEL_CMYK:
        return "CMYK";
    default:
        return "other pixels";
    }
}

// Reads the name out of the code's bits: the low byte is the sample size in bytes, 0x100 marks
// unsigned, 0x200 float and 0x1000 complex. So 0x102 becomes "uint16" and 0x1204 "complex
// float32".
std::string encodingName(QxDataFormat::QxEncodingType encoding) {
    const std::string prefix = (encoding & 0x1000) != 0 ? "complex " : "";
    const char* const kind = (encoding & 0x200) != 0 ? "float" : (encoding & 0x100) != 0 ? "uint" : "int";
    return prefix + kind + std::to_string(8 * (encoding & 0xFF));
}

/// A text from the file, cut to one line and without the characters that would steer a terminal.
std::string printable(const QxString& text) {
    constexpr size_t kLongest = 80;
    std::string line = !text ? "" : text.toUtf8();
    if (line.size() > kLongest)
        line = line.substr(0, kLongest) + "...";
    // The parameter is unsigned so that bytes from 0x80 up, which UTF-8 uses outside ASCII, are
    // kept; as signed values they would be negative and turn into spaces.
    std::replace_if(
        line.begin(), line.end(), [](unsigned char c) { return c < ' ' || c == 0x7F; }, ' ');
    return line;
}

// Recursion prints deeper levels two columns further in; the root's own name and value are not
// printed.
void printTags(const QxInfoTag* parent, int indent) {
    for (unsigned long i = 0; parent && i < parent->getNumChildren(); ++i) {
        const QxInfoTag* const tag = parent->getChild(i);
        const std::string name = !tag->getName() ? '[' + std::to_string(i) + ']' : printable(tag->getName());
        std::printf("%*s%s: %s\n", indent, "", name.c_str(), printable(tag->getValue()).c_str());
        printTags(tag, indent + 2);
    }
}

void printAxis(const char* name, const QxDimension& axis) {
    // Indexed by the unit's enum value, so the order must follow the units of QxDimension.
    static const char* const kUnits[] = {"", "inch", "nm", "um", "mm", "cm", "m", "hm", "km", "ms", "s", "min", "h"};
    unsigned long first = 0;
    unsigned long last = 0;
    axis.getRange(first, last);
    // X and Y are printed even with a single index; a later axis is then left out as having
    // nothing to tell.
    if (first == last && axis.getType() > QxDimension::QX_DIM_Y)
        return;
    std::printf("  axis %s: %lu to %lu", name, first, last);
    if (axis.getResolutionUnits() != QxDimension::QX_UNIT_NONE && axis.getResolution() != 0)
        std::printf(", resolution %g (%s)", axis.getResolution(), kUnits[axis.getResolutionUnits()]);
    std::printf("\n");
}

void printImage(unsigned long index, const QxImage* image) {
    if (!image) {
        std::printf("Image %lu: unreadable\n", index);
        return;
    }
    const QxDataFormat& format = image->getDataFormat();
    std::printf("Image %lu: %lu x %lu, %s, %s\n", index, image->getWidth(), image->getHeight(),
                pixelName(format.getPixelType()), encodingName(format.getEncodingType()).c_str());
    printAxis("X", image->getDimension(QxDimension::QX_DIM_X));
    printAxis("Y", image->getDimension(QxDimension::QX_DIM_Y));
    printAxis("Z", image->getDimension(QxDimension::QX_DIM_Z));
    printAxis("channel", image->getDimension(QxDimension::QX_DIM_CHANNEL));
    printTags(image->getInfoTagRoot(), 2);
}

// The result is more than a label: run() and prepareForWriting() compare it with "DM3", "DM4" and
// "MRC" to choose the image and its read format.
std::string formatName(const QrImageReader& reader) {
    const QxInfoTag* const root = reader.getFileInfoTagRoot();
    const QxInfoTag* const tag = root ? root->getChild("QrFileFormat") : nullptr;
    return tag ? printable(tag->getValue()) : "JPEG 2000"; // The one reader that does not name its format.
}

void printFile(const std::string& path, const QrImageReader& reader) {
    constexpr unsigned long kMostImages = 8;
    const unsigned long count = reader.getNumImages();
    std::printf("%s: %s, %lu image%s\n", path.c_str(), formatName(reader).c_str(), count, count == 1 ? "" : "s");
    printTags(reader.getFileInfoTagRoot(), 2);
    for (unsigned long i = 0; i < std::min(count, kMostImages); ++i)
        printImage(i, reader.getImage(i));
    if (count > kMostImages)
        std::printf("... and %lu more\n", count - kMostImages);
}

/// Makes the image deliver what a writer expects: one plane, with samples of the stored size.
void prepareForWriting(QxImage& image, const std::string& fileFormat) {
    // X and Y keep their full range while Z and channel shrink to index 0, because copyImage()
    // refuses a read buffer that is not the size of one whole X-Y plane in the stored format.
    QxImageRegion region = image.getOverallImageRegion();
    region.setRange(QxDimension::QX_DIM_Z, 0, 0);
    region.setRange(QxDimension::QX_DIM_CHANNEL, 0, 0);
    check(image.setImageRegion(region), "select the first plane");

    const QxDataFormat& stored = image.getDataFormat();
    if (fileFormat == "MRC") { // It delivers signed samples only as unsigned ones, with an offset.
        // Codes below 0x100 have neither the unsigned nor the float bit. Adding 0x100 turns 0x002
        // into 0x102 and leaves the low byte alone, so the buffer keeps the size that copyImage()
        // expects.
        const int encoding = stored.getEncodingType() | (stored.getEncodingType() < 0x100 ? 0x100 : 0);
        check(image.setReadDataFormat({stored.getPixelType(), static_cast<QxDataFormat::QxEncodingType>(encoding)}),
              "choose a read format");
    }
}

void writeImage(QxImage& image, const std::string& path) {
    QwImageWriter writer;
    check(writer.open(path.c_str()), "create " + path);
    check(writer.copyImage(&image, 0), "copy the image to " + path);
    // The destructor would close the output too, but could not report a failure.
    check(writer.close(), "finish " + path);
}

/// Describes the file and, unless `output` is empty, copies an image there.
void run(const std::string& input, const std::string& output) {
    // Must outlive the copying below, since the image is borrowed from it.
    QrImageReader reader;
    check(reader.open(input.c_str()), "open " + input);
    printFile(input, reader);
    if (output.empty())
        return;

    // The output often does not exist yet; with an error code, equivalent() then answers false
    // instead of throwing.
    std::error_code missing;
    // Opening the output truncates it, which would destroy the input while the reader still uses
    // it. Comparing files rather than names also catches links and other spellings of the path.
    if (std::filesystem::equivalent(input, output, missing))
        throw std::runtime_error("the output would overwrite the input");
    const std::string format = formatName(reader);
    // With several images in these formats, the picture follows the thumbnail at index 1; a file
    // with a single image is copied from 0.
    const bool startsWithThumbnail = (format == "DM3" || format == "DM4") && reader.getNumImages() > 1;
    const unsigned long index = startsWithThumbnail ? 1 : 0;
    QxImage* const image = reader.getImage(index);
    if (!image)
        throw std::runtime_error("there is no image to copy");
    prepareForWriting(*image, format);
    writeImage(*image, output);
    std::printf("Copied image %lu to %s\n", index, output.c_str());
}

/// Writes rings like those of a diffraction pattern, from pixels that the host holds.
void makeImage(const std::string& path) {
    constexpr int kSize = 256;
    std::vector<uint16_t> pixels;
    for (int y = -kSize / 2; y < kSize / 2; ++y) {
        // The value wraps at 65536, so a new ring starts where x * x + y * y reaches a multiple of
        // 2048: at radius 45, 64, 78 and so on. The largest product, 32768 * 32, still fits an
        // int.
        for (int x = -kSize / 2; x < kSize / 2; ++x)
            pixels.push_back(static_cast<uint16_t>((x * x + y * y) * 32));
    }
    QxDimensionCollection axes;
    // Ranges include both ends, so 0 to 255 are 256 columns. X must come first, because the image
    // goes by position, not by type.
    axes.addDimension({QxDimension::QX_DIM_X, QxDimension::QX_UNIT_NONE, 0, kSize - 1, 1.0});
    axes.addDimension({QxDimension::QX_DIM_Y, QxDimension::QX_UNIT_NONE, 0, kSize - 1, 1.0});
    // Borrows the pixels, so the vector must stay unchanged until writeImage() returns.
    QwBufferImage image(reinterpret_cast<unsigned char*>(pixels.data()),
                        {QxDataFormat::QX_PIXEL_MONO, QxDataFormat::QX_ENCODING_UINT16}, axes);
    writeImage(image, path);
    std::printf("Made %s\n\n", path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: demo [FILE [OUTPUT]]\n");
        return 2;
    }
    int status = 0;
    try {
        if (!Qorvane::init())
            throw std::runtime_error("cannot start the library");
        if (argc > 1) {
            run(argv[1], argc > 2 ? argv[2] : "");
        } else {
            makeImage("rings.tif");
            run("rings.tif", "rings.jp2");
            std::printf("\n");
            run("rings.jp2", "");
        }
    } catch (const std::exception& error) {
        // Puts what was printed so far ahead of the message when both streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "demo: %s\n", error.what());
        status = 1;
    }
    // Reached after success and failure alike. Readers and writers are locals of the functions
    // above, so they are gone by now, even after an exception.
    Qorvane::finish();
    return status;
}
