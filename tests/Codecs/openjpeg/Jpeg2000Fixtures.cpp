/*
 * Makes JPEG 2000 files for the tests from a description of their planes. Sample values come from
 * a formula, so a test can work out what any position must hold without keeping the picture.
 * OpenJPEG encodes the samples to a temporary file, whose bytes are read back as a code stream,
 * and `container` wraps such a stream in boxes together with extra header boxes that the other
 * functions build. The marker functions find places in a finished stream, for tests to damage it
 * or to move its packet headers.
 */
#include "Codecs/openjpeg/Jpeg2000Fixtures.h"

#include "Codecs/openjpeg/OpenJpeg.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <stdexcept>

namespace QxTest::J2k {
namespace {

using Qorvane::Jpeg2000::ImageHandle;
using Qorvane::Jpeg2000::StreamHandle;

constexpr auto kBig = std::endian::big;
constexpr uint16_t kStartOfTile = 0xFF90;

uint32_t divideUp(uint32_t value, uint32_t divisor) {
    return static_cast<uint32_t>(Qorvane::divideRoundingUp(value, divisor));
}

// Copies the bytes from `start` up to but not including `end`.
Bytes slice(const Bytes& bytes, size_t start, size_t end) {
    return {bytes.data() + start, bytes.data() + end};
}

ImageHandle createImage(const Picture& picture) {
    std::vector<opj_image_cmptparm_t> layouts;
    for (const Plane& plane : picture.planes) {
        opj_image_cmptparm_t& layout = layouts.emplace_back();
        layout.dx = plane.dx;
        layout.dy = plane.dy;
        // A plane has samples only at multiples of its step. For x0 = 5, a width of 42 and a step
        // of 2, the first is number 3 and the width is 24 - 3 = 21.
        layout.x0 = divideUp(picture.x0, plane.dx);
        layout.y0 = divideUp(picture.y0, plane.dy);
        layout.w = divideUp(picture.x0 + picture.width, plane.dx) - layout.x0;
        layout.h = divideUp(picture.y0 + picture.height, plane.dy) - layout.y0;
        // With x0 = 1, a width of 37 and a step of 2 there are 19 - 1 = 18 samples, but 37 / 2
        // rounds up to 19, so such a picture is refused here rather than encoded wrongly.
        if (layout.w != divideUp(picture.width, plane.dx))
            throw std::runtime_error("OpenJPEG's encoder misreads the rows of a plane of this width and origin");
        layout.prec = plane.precision;
        layout.sgnd = plane.isSigned;
    }
    ImageHandle image(opj_image_create(static_cast<OPJ_UINT32>(layouts.size()), layouts.data(), OPJ_CLRSPC_UNKNOWN));
    // `opj_image_create` does not set these bounds, and the encoder needs them.
    image->x0 = picture.x0;
    image->y0 = picture.y0;
    image->x1 = picture.x0 + picture.width;
    image->y1 = picture.y0 + picture.height;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const opj_image_cmptparm_t& layout = layouts[i];
        OPJ_INT32* sample = image->comps[i].data;
        for (uint32_t y = 0; y < layout.h; ++y) {
            for (uint32_t x = 0; x < layout.w; ++x)
                *sample++ = sampleAt(picture, i, layout.x0 + x, layout.y0 + y);
        }
    }
    return image;
}

/// The parameters point into `comment`.
opj_cparameters_t chooseParameters(const Picture& picture, std::string& comment) {
    constexpr int kBothPacketMarkers = 6;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tile_size_on = picture.tileSize != 0;
    parameters.cp_tdx = parameters.cp_tdy = static_cast<int>(picture.tileSize);
    parameters.cp_tx0 = static_cast<int>(picture.tileX0);
    parameters.cp_ty0 = static_cast<int>(picture.tileY0);
    parameters.numresolution = picture.resolutions;
    parameters.cblockw_init = parameters.cblockh_init = picture.codeBlockSize;
    // A compression of 0 means lossless, both here and as the rate of the single layer below.
    parameters.irreversible = picture.compression != 0;
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = picture.compression;
    parameters.cp_disto_alloc = 1;
    parameters.tp_on = picture.hasPartPerResolution ? 1 : 0;
    // Starts a new tile part at each resolution, but only where `tp_on` is set.
    parameters.tp_flag = 'R';
    parameters.csty = picture.hasPacketMarkers ? kBothPacketMarkers : 0;
    parameters.cp_comment = comment.data();
    return parameters;
}

void encodeInto(const std::string& path, const Picture& picture) {
    // A copy of its own, since OpenJPEG takes the comment as a pointer to mutable characters. It
    // has to outlive the setup of the encoder.
    std::string comment = picture.comment;
    opj_cparameters_t parameters = chooseParameters(picture, comment);
    const ImageHandle image = createImage(picture);
    const std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(OPJ_CODEC_J2K),
                                                                     opj_destroy_codec);
    const StreamHandle stream(opj_stream_create_default_file_stream(path.c_str(), OPJ_STREAM_WRITE));
    // The order is fixed by OpenJPEG, and the first step that fails ends the chain. The handles
    // are released on return, before `codeStream` reads the file.
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()) ||
        !opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("OpenJPEG does not encode the picture");
}

/// Moves the packet headers of a tile part to the end of `packetHeaders`, and answers what is left.
Bytes withoutPacketHeaders(const Bytes& part, Bytes& packetHeaders) {
    constexpr uint16_t kStartOfPacket = 0xFF91;
    constexpr uint16_t kEndOfPacketHeader = 0xFF92;
    constexpr size_t kStartOfPacketSize = 6;

    Bytes headers;
    Bytes rest;
    size_t position = 0;
    // Needs a stream with both packet markers. The 6 bytes of the start marker's segment and the
    // packet's body stay; the header moves together with its end marker. The loop ends when
    // `findMarker` finds nothing and returns the size.
    for (size_t packet; (packet = findMarker(part, kStartOfPacket, position)) < part.size();) {
        const size_t header = packet + kStartOfPacketSize;
        appendBytes(rest, slice(part, position, header));
        position = findMarker(part, kEndOfPacketHeader, header) + 2;
        appendBytes(headers, slice(part, header, position));
    }
    appendBytes(rest, slice(part, position, part.size()));
    // The part has become shorter, so the length in its header is written anew.
    Qorvane::storeUnaligned(&rest[6], static_cast<uint32_t>(rest.size()), kBig);
    // The main header lists the packet headers per tile part, each group after its size in bytes.
    append(packetHeaders, static_cast<uint32_t>(headers.size()), kBig);
    appendBytes(packetHeaders, headers);
    return rest;
}

} // namespace

std::vector<Plane> planes(size_t count, const Plane& plane) {
    return std::vector<Plane>(count, plane);
}

// Gives the same value for the same position each time: a slope that shows misplaced samples, plus
// noise that is hard to compress. The sum is made in 32 bits and only the top `precision` bits are
// kept, so at 8 bits (1, 0) in plane 0 lies between 5 and 20. Signed planes are shifted down by
// half their range, so 5 bits run from -16 to 15.
int32_t sampleAt(const Picture& picture, size_t plane, uint32_t x, uint32_t y) {
    const auto index = static_cast<uint32_t>(plane);
    uint32_t noise = (x * 0x9E3779B1U) ^ (y * 0x85EBCA77U) ^ (index * 0xC2B2AE3DU);
    noise = (noise ^ noise >> 15U) * 0x2C1B3C6DU;
    const uint32_t slope = (x * 5 + y * 3 + index * 70) << 24U;

    const Plane& type = picture.planes[plane];
    const auto value = static_cast<int32_t>((slope + (noise >> 4U)) >> (32 - type.precision));
    return type.isSigned ? value - (1 << (type.precision - 1)) : value;
}

Bytes codeStream(const Picture& picture) {
    const ScratchDirectory directory;
    encodeInto(directory.path("picture.j2k"), picture);
    return readFile(directory.path("picture.j2k"));
}

// Returns the size of `bytes` when the marker is missing. A plain search works in packet data,
// where the standard keeps codes above 0xFF8F from occurring; other segments may hold such bytes
// by chance.
size_t findMarker(const Bytes& bytes, uint16_t marker, size_t start) {
    const Bytes wanted = toBytes(std::vector{marker}, kBig);
    const auto* const end = bytes.data() + bytes.size();
    return static_cast<size_t>(std::search(bytes.data() + start, end, wanted.begin(), wanted.end()) - bytes.data());
}

std::vector<size_t> findTileParts(const Bytes& codeStream) {
    std::vector<size_t> starts;
    // Only the first part is searched for; the length at offset 6 leads to each next one. The loop
    // stops where just the 2-byte end marker is left. A length of 0 would keep it on the same
    // part.
    for (size_t start = findMarker(codeStream, kStartOfTile); start + 2 < codeStream.size();) {
        starts.push_back(start);
        start += Qorvane::loadUnaligned<uint32_t>(&codeStream[start + 6], kBig);
    }
    return starts;
}

Bytes withPacketHeadersInMainHeader(const Bytes& codeStream) {
    std::vector<size_t> starts = findTileParts(codeStream);
    // Closes the last part just before the end marker, which is added again below.
    starts.push_back(codeStream.size() - 2);
    Bytes packetHeaders;
    Bytes parts;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        appendBytes(parts, withoutPacketHeaders(slice(codeStream, starts[i], starts[i + 1]), packetHeaders));

    Bytes result = slice(codeStream, 0, starts.front());
    append<uint16_t>(result, 0xFF60, kBig);
    // The length counts its own 2 bytes and the index byte besides the headers. As it has 16 bits,
    // the headers may take at most 65,532 bytes.
    append(result, static_cast<uint16_t>(packetHeaders.size() + 3), kBig);
    result.push_back(0);
    appendBytes(result, packetHeaders);
    appendBytes(result, parts);
    append<uint16_t>(result, 0xFFD9, kBig);
    return result;
}

Bytes box(std::string_view type, const Bytes& content) {
    Bytes bytes;
    // The length includes the 8 bytes of itself and the type, so an empty box states 8.
    append(bytes, static_cast<uint32_t>(content.size() + 8), kBig);
    appendText(bytes, type);
    appendBytes(bytes, content);
    return bytes;
}

Bytes colourBox(ColourSpaceNumber colourSpace) {
    // Method 1 means a numbered colour space. The number has 4 bytes, of which only the last is
    // filled, so it must be below 256.
    return box("colr", {1, 0, 0, 0, 0, 0, static_cast<unsigned char>(colourSpace)});
}

uint16_t paletteColour(int32_t index, size_t column) {
    // Wraps at 65,536: entry 11 of column 2 is 45,089 + 40,022 = 85,111, which becomes 19,575.
    return static_cast<uint16_t>(static_cast<size_t>(index) * 4099 + column * 20011);
}

Bytes paletteBoxes(uint16_t entries) {
    Bytes palette;
    append(palette, entries, kBig);
    // Three columns, each of unsigned 16 bits, which is stored as 15.
    appendBytes(palette, {3, 15, 15, 15});
    for (int32_t index = 0; index < entries; ++index) {
        for (size_t column = 0; column < 3; ++column)
            append(palette, paletteColour(index, column), kBig);
    }
    Bytes boxes = box("pclr", palette);
    // Makes three channels from component 0, each through its own palette column.
    appendBytes(boxes, box("cmap", {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2}));
    return boxes;
}

// Callers give three numbers per channel: its index, its type and the colour it belongs to.
Bytes definitionBox(const std::vector<std::vector<uint16_t>>& definitions) {
    Bytes content;
    append(content, static_cast<uint16_t>(definitions.size()), kBig);
    for (const std::vector<uint16_t>& definition : definitions)
        appendBytes(content, toBytes(definition, kBig));
    return box("cdef", content);
}

Bytes container(const Picture& picture, const std::vector<Bytes>& headerBoxes) {
    const Plane& first = picture.planes.front();
    // The depth is stored less 1, with the top bit for signed samples: signed 5 bits give 0x84. It
    // is taken from the first plane alone.
    const auto depth = static_cast<unsigned char>((first.precision - 1) | (first.isSigned ? 0x80U : 0U));
    Bytes imageHeader = toBytes(std::vector{picture.height, picture.width}, kBig);
    append(imageHeader, static_cast<uint16_t>(picture.planes.size()), kBig);
    appendBytes(imageHeader, {depth, 7, 0, 0});

    // The image header has to be the first box inside "jp2h".
    Bytes header = box("ihdr", imageHeader);
    for (const Bytes& headerBox : headerBoxes)
        appendBytes(header, headerBox);

    Bytes file = box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    appendBytes(file, box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}));
    appendBytes(file, box("jp2h", header));
    // The code stream comes last, so its box may also state no length, and tests can find it by
    // counting back from the end.
    appendBytes(file, box("jp2c", codeStream(picture)));
    return file;
}

} // namespace QxTest::J2k
