/*
 * Races the reader and writer for JPEG and JPEG 2000 against direct use of libjpeg and OpenJPEG,
 * and measures the peak memory for PNM. One scene holds the source pixels, one file and one
 * buffer. Each way of writing replaces that file and each way of reading overwrites that buffer,
 * so a result to be compared must be copied or noted before the next action runs. Before a race
 * starts, both sides run once and are compared: the pixels they read must be equal, and the sizes
 * of the files they write nearly so.
 */
#include "ImageReader/private/JasPer/JasPerFixtures.h"
#include "support/Bench.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <openjpeg.h>

namespace QxBench {
namespace {

using namespace Qorvane;
using namespace QxTest;

constexpr uint32_t kSide = 2048;
constexpr size_t kPixels = size_t{kSide} * kSide;

// The deleter is a plain function pointer that has to be given along with the object. It is not
// called for null.
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

/// A host's 8-bit pixels, their file, and a buffer to read them into. Each way of writing replaces
/// the file, and each way of reading fills the buffer.
class Scene {
public:
    // Ends by writing the file, so a scene can be read as soon as it exists.
    Scene(const std::string& extension, uint32_t numComponents)
        : m_numComponents(numComponents), m_pixels(Raster::photograph(kSide, kSide, numComponents)),
          m_buffer(m_pixels.size()), m_path(m_directory.path("image." + extension)) {
        write();
    }

    const Bytes& buffer() const { return m_buffer; }
    double fileSize() const { return static_cast<double>(std::filesystem::file_size(m_path)); }

    void write() {
        QxDimensionCollection dimensions;
        for (const auto axis : {QxDimension::QX_DIM_X, QxDimension::QX_DIM_Y})
            dimensions.addDimension({axis, QxDimension::QX_UNIT_NONE, 0, kSide - 1, 1.0});
        const auto type = m_numComponents == 1 ? QxDataFormat::QX_PIXEL_MONO : QxDataFormat::QX_PIXEL_RGB;
        QwBufferImage image(m_pixels.data(), {type, QxDataFormat::QX_ENCODING_UINT8}, dimensions);
        QwImageWriter writer;
        requireSuccess(writer.open(m_path.c_str()));
        requireSuccess(writer.copyImage(&image, 0));
        // Closing is part of the timed write, and `fileSize` relies on it.
        requireSuccess(writer.close());
    }

    /// From a stream, because a path that ends in ".jp2" goes to the ERDAS module.
    void read() {
        // Declared before the reader, so that the stream is closed only after the reader is gone.
        const Owned<FILE> file = openFile("rb");
        QrImageReader reader;
        requireSuccess(reader.open(file.get()));
        requireSuccess(reader.getImage(0)->readData(m_buffer.data()));
    }

    void writeWithLibjpeg() {
        const Owned<FILE> file = openFile("wb");
        jpeg_error_mgr errors{};
        jpeg_compress_struct codec{};
        // The error handler must be in place before the codec is created, since creating it can
        // already report errors.
        codec.err = jpeg_std_error(&errors);
        jpeg_create_compress(&codec);
        jpeg_stdio_dest(&codec, file.get());
        codec.image_width = codec.image_height = kSide;
        codec.input_components = static_cast<int>(m_numComponents);
        codec.in_color_space = m_numComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
        // The defaults depend on the input colour space, so that has to be set first. They include
        // the quality, which is not changed here.
        jpeg_set_defaults(&codec);
        jpeg_start_compress(&codec, TRUE);
        // Passes all rows in one call. The temporary list of row pointers lives until the call
        // returns.
        jpeg_write_scanlines(&codec, rowsOf(m_pixels).data(), kSide);
        jpeg_finish_compress(&codec);
        jpeg_destroy_compress(&codec);
    }

    void readWithLibjpeg() {
        const Owned<FILE> file = openFile("rb");
        jpeg_error_mgr errors{};
        jpeg_decompress_struct codec{};
        codec.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&codec);
        jpeg_stdio_src(&codec, file.get());
        jpeg_read_header(&codec, TRUE);
        jpeg_start_decompress(&codec);
        // The library may deliver fewer rows than asked for. It advances `output_scanline` by
        // those it did, so each pass continues there until all 2048 are read.
        for (std::vector<JSAMPROW> rows = rowsOf(m_buffer); codec.output_scanline < kSide;)
            jpeg_read_scanlines(&codec, &rows[codec.output_scanline], kSide - codec.output_scanline);
        jpeg_finish_decompress(&codec);
        jpeg_destroy_decompress(&codec);
    }

    void writeWithOpenJpeg() {
        // One plane of unsigned 8-bit samples for each component, without subsampling.
        std::vector<opj_image_cmptparm_t> planes(m_numComponents, {1, 1, kSide, kSide, 0, 0, 8, 8, 0});
        const OPJ_COLOR_SPACE colourSpace = m_numComponents == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
        const Owned<opj_image_t> image(opj_image_create(m_numComponents, planes.data(), colourSpace),
                                       opj_image_destroy);
        // Creating the image sizes its planes, but its extent has to be set separately before the
        // encoder is set up.
        image->x1 = image->y1 = kSide;
        // Splits the interleaved pixels into planes: component 2 of RGB pixel 10 comes from byte
        // 10 * 3 + 2 = 32.
        for (size_t k = 0; k < m_numComponents; ++k) {
            for (size_t i = 0; i < kPixels; ++i)
                image->comps[k].data[i] = m_pixels[i * m_numComponents + k];
        }
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        parameters.tcp_numlayers = parameters.cp_disto_alloc = 1;
        // The colour transform works across three components, so it is on for RGB and off for
        // grey.
        parameters.tcp_mct = m_numComponents == 3 ? 1 : 0;
        const Owned<opj_codec_t> codec(opj_create_compress(OPJ_CODEC_JP2), opj_destroy_codec);
        const Owned<opj_stream_t> stream = openStream(OPJ_FALSE);
        // The steps depend on each other in this order, and a failure skips the rest. The stream
        // closes the file on leaving the function, after which its size can be compared.
        require(opj_setup_encoder(codec.get(), &parameters, image.get()) &&
                    opj_start_compress(codec.get(), image.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get()),
                "OpenJPEG encodes");
    }

    void readWithOpenJpeg() {
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        const Owned<opj_codec_t> codec(opj_create_decompress(OPJ_CODEC_JP2), opj_destroy_codec);
        const Owned<opj_stream_t> stream = openStream(OPJ_TRUE);
        opj_image_t* header = nullptr;
        require(opj_setup_decoder(codec.get(), &parameters) && opj_read_header(stream.get(), codec.get(), &header),
                "OpenJPEG reads the header");
        // The header call allocated this image, and the handle now frees it. Decoding fills its
        // planes.
        const Owned<opj_image_t> image(header, opj_image_destroy);
        require(opj_decode(codec.get(), stream.get(), image.get()), "OpenJPEG decodes");
        // Interleaves the planes again, within the timed action, so that this side delivers the
        // same layout as the reader.
        for (size_t k = 0; k < m_numComponents; ++k) {
            for (size_t i = 0; i < kPixels; ++i)
                m_buffer[i * m_numComponents + k] = static_cast<unsigned char>(image->comps[k].data[i]);
        }
    }

private:
    Owned<FILE> openFile(const char* mode) const {
        return {std::fopen(m_path.c_str(), mode), [](FILE* file) { std::fclose(file); }};
    }

    Owned<opj_stream_t> openStream(OPJ_BOOL isInput) const {
        return {opj_stream_create_default_file_stream(m_path.c_str(), isInput), opj_stream_destroy};
    }

    // The pointers lead into the given bytes, which must neither move nor go away while they are
    // in use. The step between rows follows from the size: 2048 bytes for grey, 6144 for RGB.
    static std::vector<JSAMPROW> rowsOf(Bytes& pixels) {
        std::vector<JSAMPROW> rows(kSide);
        for (size_t y = 0; y < kSide; ++y)
            rows[y] = &pixels[y * pixels.size() / kSide];
        return rows;
    }

    uint32_t m_numComponents;
    Bytes m_pixels;
    Bytes m_buffer;
    // Must come before `m_path`, which is made from it, just as `m_buffer` takes its size from
    // `m_pixels` above.
    ScratchDirectory m_directory;
    std::string m_path;
};

// The bare library's counterpart to the reader and writer, given as members of the scene so that
// one function can set up the races for each format.
struct Peer {
    std::string extension;
    std::string name;
    double target;
    void (Scene::*read)();
    void (Scene::*write)();
};

void addRaces(const Peer& peer, uint32_t numComponents) {
    const std::string subject = (numComponents == 1 ? " grey " : " RGB ") + peer.extension + " / bare " + peer.name;
    addRatio("jasper/open and read" + subject, peer.target, [=] {
        const auto scene = std::make_shared<Scene>(peer.extension, numComponents);
        const Action bare = [=] { (*scene.*peer.read)(); };
        scene->read();
        // A copy, because the bare read fills the same buffer next.
        const Bytes ours = scene->buffer();
        bare();
        require(ours == scene->buffer(), "both read the same pixels");
        return Race{[=] { scene->read(); }, bare};
    });
    addRatio("jasper/write" + subject, peer.target, [=] {
        const auto scene = std::make_shared<Scene>(peer.extension, numComponents);
        const Action bare = [=] { (*scene.*peer.write)(); };
        // Taken first, because the bare write replaces the file that the constructor wrote.
        const double ours = scene->fileSize();
        bare();
        // The sizes may differ by less than a thousandth: for a file of 1,000,000 bytes, by fewer
        // than 1000.
        require(std::abs(ours / scene->fileSize() - 1) < 0.001, "both write about as many bytes");
        return Race{[=] { scene->write(); }, bare};
    });
}

void addPeakMemory(const std::string& name, void (Scene::*action)()) {
    addFigure("jasper/" + name + " pnm, peak memory / pixels' size", 1.5, "x", [=] {
        Scene scene("pnm", 3);
        // The pixels take 12,582,912 bytes, so a peak of about 18.9 MB gives the ratio of 1.5. The
        // scene is complete before the measurement starts.
        return peakMegabytes([&] { (scene.*action)(); }) * 1e6 / static_cast<double>(scene.buffer().size());
    });
}

} // namespace

void registerBenchmarks() {
    addPeakMemory("open and read", &Scene::read);
    addPeakMemory("write", &Scene::write);
    // Grey and RGB each get a read and a write race for both libraries, eight in all.
    for (const uint32_t numComponents : {1, 3}) {
        addRaces({"jpg", "libjpeg", 1.5, &Scene::readWithLibjpeg, &Scene::writeWithLibjpeg}, numComponents);
        addRaces({"jp2", "OpenJPEG", 1.1, &Scene::readWithOpenJpeg, &Scene::writeWithOpenJpeg}, numComponents);
    }
}

} // namespace QxBench
