// The module's life cycle, its options, and what it accepts of an image.

#include "ImageWriter/private/JasPer/JasPerWriterTest.h"
#include "ImageReader/private/mrc/MrcFixtures.h"
#include "ImageWriter/private/JasPer/QwImageWriterJasPer.h"

namespace QxTest::Raster {
namespace {

using namespace Qorvane;
using Writer = JasPerWriterTest;

TEST_F(Writer, ChoosesTheFormatByExtension) {
    const QwImageWriterJasPer writer;
    EXPECT_EQ(writer.getName(), "QwImageWriterJasPer");
    // The extension of a path counts in either case, but an extension handed over by itself must
    // be in lower case and without its dot.
    EXPECT_EQ(writer.canWrite("a.b/c.JP2"), QX_ERROR_NONE);
    EXPECT_EQ(writer.canWriteUsingExtension("jp2"), QX_ERROR_NONE);
    for (const char* path : {"a.jpeg", "a.pgm", "jp2", ""})
        EXPECT_EQ(writer.canWrite(path), QX_ERROR_NOT_SUPPORTED) << path;
    for (const char* extension : {"JP2", ".jp2", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(writer.canWriteUsingExtension(extension), QX_ERROR_NOT_SUPPORTED);
}

TEST_F(Writer, HoldsOneOutputAtATime) {
    const Picture picture{kGrey8};
    QwBufferImage image = picture.image();
    const Bytes once = write("pgx", picture);
    const std::string path = m_directory.path("a.PGX");
    QwImageWriterJasPer writer;
    ASSERT_EQ(writer.open(path.c_str()), QX_ERROR_NONE);
    EXPECT_EQ(writer.getNumImages(), 0U);
    EXPECT_EQ(writer.copyImage(&image, 0), QX_ERROR_NONE);
    // Opening the path that is already open keeps the output and its count, and so does the failed
    // call after it. That is why the file ends up with both copies.
    EXPECT_EQ(writer.open(path.c_str()), QX_ERROR_NONE);
    EXPECT_EQ(writer.openUsingExtension(nullptr, "pgx"), QX_ERROR_INVALID_FILE);
    EXPECT_EQ(writer.getNumImages(), 1U);
    EXPECT_EQ(writer.copyImage(&image, 0), QX_ERROR_NONE);
    // The writer is still open here, so copyImage must have flushed its bytes.
    EXPECT_EQ(readFile(path), join({once, once}));

    // A different path makes the writer let go of the old output even when the new one cannot be
    // opened; after that copyImage has nothing to write to.
    EXPECT_EQ(writer.open(m_directory.path("a.gif").c_str()), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(writer.getNumImages(), 0U);
    EXPECT_EQ(writer.open(m_directory.path("missing/a.pgx").c_str()), QX_ERROR_IO);
    EXPECT_EQ(writer.copyImage(&image, 0), QX_ERROR_NOT_SUPPORTED);
}

TEST_F(Writer, AppendsToAHostsStreamThatCannotSeek) {
    const Picture picture{kGrey8};
    QwBufferImage image = picture.image();
    const std::string path = m_directory.path("piped");
    for (const char* extension : {"mif", "pnm", "bmp", "ras", "jp2", "jpc", "jpg", "pgx"}) {
        FILE* const pipe = popen(("cat > " + path).c_str(), "w");
        // The text shares the stream with the writer's output. It shows that the writer keeps what
        // was already buffered, and that close leaves the host's stream open for the text that
        // follows.
        std::fputs("before", pipe);
        QwImageWriter writer;
        EXPECT_EQ(writer.openUsingExtension(pipe, extension), QX_ERROR_NONE);
        EXPECT_EQ(writer.copyImage(&image, 0), QX_ERROR_NONE);
        EXPECT_EQ(writer.close(), QX_ERROR_NONE);
        std::fputs("after", pipe);
        // Waits for cat to end, so that the file is complete when it is read.
        pclose(pipe);
        EXPECT_EQ(readFile(path), join({file("before"), write(extension, picture), file("after")})) << extension;
    }
}

TEST_F(Writer, ReportsAFullDisk) {
    const std::string path = m_directory.path("full.pnm");
    // Writes to /dev/full fail for lack of space; the link gives it an extension that the writer
    // knows.
    std::filesystem::create_symlink("/dev/full", path);
    // The small picture fails only when it is flushed.
    for (const Picture& picture : {Picture{kGrey8}, Picture{kGrey8, 300, 300}}) {
        QwBufferImage image = picture.image();
        QwImageWriter writer;
        ASSERT_EQ(writer.open(path.c_str()), QX_ERROR_NONE);
        EXPECT_EQ(writer.copyImage(&image, 0), QX_ERROR_IO);
        // The failure is answered by the copy and once more by the first close, after which the
        // writer is clear.
        EXPECT_EQ(writer.close(), QX_ERROR_IO);
        EXPECT_EQ(writer.close(), QX_ERROR_NONE);
    }
}

TEST_F(Writer, RefusesImagesThatItCannotWriteTruly) {
    const Picture picture{{Format::QX_PIXEL_MONO, Format::QX_ENCODING_INT32}};
    QwBufferImage image = picture.image();
    QwImageWriterJasPer closed;
    // The index is checked before the image, and the image before the lack of an output, so an
    // index of 1 wins over a null image.
    EXPECT_EQ(closed.copyImage(nullptr, 1), QX_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(closed.copyImage(nullptr, 0), QX_ERROR_INVALID_ARGUMENT);
    write("mif", {{Format::QX_PIXEL_UNDEFINED, Format::QX_ENCODING_FLOAT32}}, {}, QX_ERROR_NOT_SUPPORTED);
    write("mif", {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT32}}, {}, QX_ERROR_NOT_IMPLEMENTED);
    write("mif", {{Format::QX_PIXEL_MONO, Format::QX_ENCODING_COMPLEX_INT32}}, {}, QX_ERROR_NOT_IMPLEMENTED);

    // The last two have the size of the stored format.
    for (const Format& format : {kGrey8, Format(Format::QX_PIXEL_MONO, Format::QX_ENCODING_FLOAT32),
                                 Format(Format::QX_PIXEL_RGBA, Format::QX_ENCODING_UINT8)}) {
        image.setReadDataFormat(format);
        write("mif", image, {}, QX_ERROR_INVALID_ARGUMENT);
    }
    // Restores the stored format, so that the region, one row short of the seven, is the only
    // reason to refuse.
    image.setReadDataFormat(picture.format);
    image.setImageRegion(regionOf(image, {0, 0, 13, 6}));
    write("mif", image, {}, QX_ERROR_INVALID_ARGUMENT);
}

TEST_F(Writer, TakesWhatAnMrcImageDeliversAndPassesItsErrorsOn) {
    const Bytes mrc = mrcFile({.nx = 2, .ny = 1, .mode = 1}, toBytes<int16_t>({-32768, 32767}));
    QrImageReader reader;
    ASSERT_EQ(reader.open(m_directory.write("a.mrc", mrc).c_str()), QX_ERROR_NONE);
    QxImage& image = *reader.getImage(0);
    EXPECT_EQ(write("pgx", image, {}, QX_ERROR_NOT_IMPLEMENTED), Bytes());
    ASSERT_EQ(image.setReadDataFormat({Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT16}), QX_ERROR_NONE);
    // As unsigned samples the values are shifted by 32768, so -32768 becomes 0 and 32767 becomes
    // 0xFFFF.
    EXPECT_EQ(write("pgx", image), file("PG ML + 16 2 1\n", {0, 0, 0xFF, 0xFF}));
}

TEST_F(Writer, KeepsOptionsAsText) {
    QwImageWriterJasPer writer;
    // Closing between setting and reading shows that options outlive an output.
    const auto textOf = [&](auto value) {
        QxString text;
        EXPECT_EQ(writer.setOption("o", value), QX_ERROR_NONE);
        EXPECT_EQ(writer.close(), QX_ERROR_NONE);
        EXPECT_EQ(writer.getOption("o", text), QX_ERROR_NONE);
        return text;
    };
    EXPECT_EQ(textOf(true), "1");
    EXPECT_EQ(textOf(-7L), "-7");
    EXPECT_EQ(textOf(1000000.0), "1e+06");
    EXPECT_EQ(textOf(0.25), "0.25");

    // None of these start values is what 0.25 gives as a long, a double or a bool, so each must be
    // overwritten.
    long integer = 9;
    double real = 9;
    bool flag = true;
    EXPECT_EQ(writer.getOption("o", integer), QX_ERROR_NONE);
    EXPECT_EQ(writer.getOption("o", real), QX_ERROR_NONE);
    EXPECT_EQ(writer.getOption("o", flag), QX_ERROR_NONE);
    EXPECT_EQ(std::tuple(integer, real, flag), std::tuple(0L, 0.25, false));

    writer.setOption("o", QxString("text"));
    // Text that is no number still answers QX_ERROR_NONE but leaves the variable alone, as does an
    // unknown name.
    EXPECT_EQ(writer.getOption("o", real), QX_ERROR_NONE);
    EXPECT_EQ(writer.getOption("other", real), QX_ERROR_OPTION_NOT_READ);
    EXPECT_EQ(real, 0.25);
    // A clone starts without the options, and the caller owns it.
    EXPECT_EQ(std::unique_ptr<QwImageWriterBase>(writer.clone())->getOption("o", real), QX_ERROR_OPTION_NOT_READ);
}

} // namespace
} // namespace QxTest::Raster
