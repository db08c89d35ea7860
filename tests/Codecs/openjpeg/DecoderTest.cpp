/*
 * Checks the JPEG 2000 decoder tile by tile on small generated files, and the encoder by having
 * OpenJPEG's own tool read its output. `decodeTiles` sums up a file as one letter per tile, so a
 * test states in a short string which tiles must be right and which must be refused. Damaged files
 * come from patching a good one at offsets that `findMarker` and `findTileParts` give, or at fixed
 * ones in the headers. A fault in the main headers must keep the file from opening, while a fault
 * in one tile must leave the others readable.
 */
#include "Codecs/openjpeg/Decoder.h"
#include "Codecs/openjpeg/Encoder.h"
#include "Codecs/openjpeg/Jpeg2000Fixtures.h"
#include "support/TestSupport.h"

#include <functional>

namespace Qorvane::Jpeg2000 {
namespace {

using namespace QxTest::J2k;
using testing::ElementsAre;

constexpr uint16_t kCodingStyle = 0xFF52;
// The marker and a segment of 12 bytes, which holds when no precinct sizes are listed. Tests patch
// single fields by their offset from the marker.
constexpr size_t kCodingStyleSize = 14;

/// The value that a channel should have at (x, y) of its own grid.
using Expected = std::function<int32_t(size_t channel, uint32_t x, uint32_t y)>;

Expected samplesOf(const Picture& picture) {
    // Copies the picture, since callers also pass temporaries.
    return [picture](size_t channel, uint32_t x, uint32_t y) { return sampleAt(picture, channel, x, y); };
}

bool isRight(const Decoder& decoder, DecodedTile& tile, const Expected& expected) {
    for (size_t index = 0; index < decoder.channels().size(); ++index) {
        const Channel& channel = decoder.channels()[index];
        const Area samples = tile.samplesOf(channel);
        // A tile may hold no sample of a coarse channel. Then this loop does not run and the
        // channel counts as right.
        for (uint32_t y = samples.y0; y < samples.y1; ++y) {
            uint32_t x = samples.x0;
            for (const int32_t value : tile.row(channel, y)) {
                if (value != expected(index, x++, y))
                    return false;
            }
        }
    }
    return true;
}

/// A letter for each tile: "r" for right, "W" for wrong, "-" for refused. Empty for a refused file.
std::string decodeTiles(const Bytes& file, const Expected& expected) {
    const MemorySource source(file);
    const auto decoder = Decoder::open(source);
    std::string outcome;
    // Testing `decoder` in the condition leaves the outcome empty for a refused file.
    for (uint32_t index = 0; decoder && index < decoder->grid().tileCount(); ++index) {
        std::optional<DecodedTile> tile = decoder->decodeTile(index, decoder->grid().image);
        if (tile)
            outcome += isRight(*decoder, *tile, expected) ? 'r' : 'W';
        else
            outcome += '-';
    }
    return outcome;
}

bool opens(const Bytes& file) {
    const MemorySource source(file);
    return Decoder::open(source) != nullptr;
}

// Overwrites in place, in big-endian order, without growing the file. `T` sets the width of each
// number, so callers name it when they pass a braced list.
template <class T>
Bytes patched(Bytes file, size_t offset, const std::vector<T>& values) {
    const Bytes bytes = QxTest::toBytes(values, std::endian::big);
    std::copy(bytes.begin(), bytes.end(), &file[offset]);
    return file;
}

/// The code stream with the image and its tiles at other sizes.
Bytes resized(const Bytes& codeStream, uint32_t imageSize, uint32_t tileSize) {
    // Offset 8 follows the start marker and the first 6 bytes of the size segment. The six numbers
    // are the image's end, its origin and the tile size. The coded data stays that of the small
    // picture, so only the headers make sense afterwards.
    return patched<uint32_t>(codeStream, 8, {imageSize, imageSize, 0, 0, tileSize, tileSize});
}

TEST(Jpeg2000Decoder, DecodesEachTileOnItsOwn) {
    // Letters follow from the grid: 37 columns from x = 7 end at 44 and touch 3 tiles of 16, and
    // 29 rows from y = 2 touch 2, which makes 6. In the last case the first tile column holds only
    // x = 15, where a plane with a step of 2 has no sample.
    const struct {
        const char* name;
        Picture picture;
        const char* outcome;
    } cases[] = {
        {"one tile", {.planes = planes(3, {16})}, "r"},
        {"offset tiles", {.planes = {{12, true}, {1}, {24}}, .x0 = 7, .y0 = 2, .tileSize = 16}, "rrrrrr"},
        {"tile parts", {.tileSize = 24, .hasPartPerResolution = true}, "rrrr"},
        {"tiles without chroma",
         {.planes = {{9, true}, {8, true}, {.dx = 2, .dy = 2}}, .width = 38, .x0 = 15, .y0 = 15, .tileSize = 16},
         "rrrrrrrrrrrr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeTiles(codeStream(c.picture), samplesOf(c.picture)), c.outcome) << c.name;
}

TEST(Jpeg2000Decoder, DecodesWhatOpenJpegDecodesWholeAfterAComplaint) {
    // OpenJPEG reports that one component cannot have a colour transform, skips it and decodes the rest.
    const Picture picture;
    const Bytes file = codeStream(picture);
    // Byte 8 of the segment switches the colour transform on.
    EXPECT_EQ(decodeTiles(patched<uint8_t>(file, findMarker(file, kCodingStyle) + 8, {1}), samplesOf(picture)), "r");
}

TEST(Jpeg2000Decoder, DecodesAnyColumnOfALossyTileAsItDoesTheWhole) {
    // A lossy wavelet spreads each coefficient over its neighbours, so a column decoded from too
    // few of them would differ from the whole. Small code blocks and 5 resolutions give many such
    // borders to get wrong.
    const Bytes file = codeStream(
        {.planes = {{16}}, .width = 142, .height = 16, .resolutions = 5, .codeBlockSize = 4, .compression = 2});
    const MemorySource source(file);
    const auto decoder = Decoder::open(source);
    std::optional<DecodedTile> whole = decoder->decodeTile(0, decoder->grid().image);
    const Channel& channel = decoder->channels()[0];
    for (uint32_t x = 0; x < 142; ++x) {
        std::optional<DecodedTile> part = decoder->decodeTile(0, {x, 0, x + 1, 1});
        // The tile may begin left of the column asked for, so the index counts from its own first
        // sample.
        EXPECT_EQ(part->row(channel, 0)[x - part->samplesOf(channel).x0], whole->row(channel, 0)[x]) << x;
    }
}

TEST(Jpeg2000Decoder, SharesOutThePacketHeadersOfTheMainHeader) {
    const Picture picture{.tileSize = 16, .hasPartPerResolution = true, .hasPacketMarkers = true};
    // Each tile has several parts, so its headers are spread over the common list and must be
    // gathered in the order of the parts.
    EXPECT_EQ(decodeTiles(withPacketHeadersInMainHeader(codeStream(picture)), samplesOf(picture)), "rrrrrr");
}

TEST(Jpeg2000Decoder, AppliesPaletteAndChannelDefinitions) {
    const Picture indices{.planes = {{4}}};
    const auto colour = [&](size_t channel, uint32_t x, uint32_t y) {
        // Four bits reach 15 but the palette ends at entry 11, so higher indices take the last
        // one. The file's columns are blue, green, red and come out reversed, hence 2 - channel.
        return paletteColour(std::min(sampleAt(indices, 0, x, y), 11), 2 - channel);
    };
    const Bytes blueFirst = definitionBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}});
    EXPECT_EQ(decodeTiles(container(indices, {colourBox(kSrgb), paletteBoxes(12), blueFirst}), colour), "r");

    const Picture four{.planes = planes(4)};
    const auto alphaLast = [&](size_t channel, uint32_t x, uint32_t y) {
        return sampleAt(four, (channel + 1) % 4, x, y);
    };
    // Each entry is a channel, its type and the colour it belongs to; type 1 is opacity. The
    // decoder delivers the colours first, so output 0 is plane 1 and output 3 is plane 0.
    const Bytes alphaFirst = definitionBox({{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}});
    EXPECT_EQ(decodeTiles(container(four, {colourBox(kSrgb), alphaFirst}), alphaLast), "r");

    // Two channels claim colour 1, so the order of the file stays.
    const Bytes redTwice = definitionBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 1}});
    EXPECT_EQ(decodeTiles(container(four, {colourBox(kSrgb), redTwice}), samplesOf(four)), "r");
}

TEST(Jpeg2000Decoder, ReadsBoxesWithALongLengthOrWithNone) {
    const Bytes file = container({}, {});
    const size_t contentSize = codeStream({}).size();
    const size_t lastBox = file.size() - contentSize - 8;
    // A length of 0 means that the box reaches to the end of the file.
    EXPECT_EQ(decodeTiles(patched<uint32_t>(file, lastBox, {0}), samplesOf({})), "r");

    // A length of 1 announces an 8-byte length after the type. The 8 bytes are inserted there
    // first and filled in below; the header then has 16 bytes.
    Bytes longLength = patched<uint32_t>(file, lastBox, {1});
    longLength.insert(longLength.end() - static_cast<std::ptrdiff_t>(contentSize), 8, 0);
    EXPECT_EQ(decodeTiles(patched<uint64_t>(longLength, lastBox + 8, {contentSize + 16}), samplesOf({})), "r");
}

TEST(Jpeg2000Decoder, NeverDeliversWhatACutFileLacks) {
    const Picture picture{.width = 20, .height = 9, .tileSize = 12, .hasPartPerResolution = true};
    const Bytes stated = codeStream(picture);
    // Found before the lengths are patched, because `findTileParts` steps by them and would not
    // move on from a 0.
    const std::vector<size_t> parts = findTileParts(stated);

    // Neither the number of parts nor the last one's length need be stated.
    Bytes unstated = patched<uint32_t>(stated, parts.back() + 6, {0});
    for (const size_t part : parts)
        unstated[part + 11] = 0;

    for (const Bytes& file : {stated, unstated}) {
        EXPECT_EQ(decodeTiles(file, samplesOf(picture)), "rr");
        Bytes padded = file;
        // Bytes after the end of the code stream must not matter.
        padded.resize(file.size() + 3);
        EXPECT_EQ(decodeTiles(padded, samplesOf(picture)), "rr");
        for (size_t size = 0; size < file.size(); ++size) {
            const Bytes cut(file.data(), file.data() + size);
            // The file may be refused, both tiles, or only the second. "W" must not occur, nor
            // "rr", even when just the last byte is gone.
            EXPECT_THAT(decodeTiles(cut, samplesOf(picture)), testing::AnyOf("", "--", "r-")) << size;
        }
    }
}

TEST(Jpeg2000Decoder, RefusesOnlyTheTileThatIsMissingOrCorrupt) {
    const Picture picture{.tileSize = 24, .hasPartPerResolution = true};
    const Bytes file = codeStream(picture);
    const std::vector<size_t> parts = findTileParts(file);
    // Leaves out the parts from `first` up to but not including `end`. Each tile has 3 parts, so
    // 3, 4 and 5 belong to tile 1.
    const auto withoutParts = [&](size_t first, size_t end) {
        Bytes rest(file.data(), &file[parts[first]]);
        rest.insert(rest.end(), &file[parts[end]], file.data() + file.size());
        return rest;
    };
    EXPECT_EQ(decodeTiles(withoutParts(3, 6), samplesOf(picture)), "r-rr");
    EXPECT_EQ(decodeTiles(withoutParts(4, 5), samplesOf(picture)), "r-rr");
    EXPECT_EQ(decodeTiles(withoutParts(5, 6), samplesOf(picture)), "r-rr");
    // A tile part starts with 12 bytes of header and a 2-byte marker, so 14 is where its packets
    // begin.
    EXPECT_EQ(decodeTiles(patched(file, parts[3] + 14, Bytes(8, 0xFE)), samplesOf(picture)), "r-rr");
}

TEST(Jpeg2000Decoder, RefusesHeadersThatAskForTooMuchOrMakeNoSense) {
    const Bytes file = codeStream({.codeBlockSize = 64});
    const size_t style = findMarker(file, kCodingStyle);
    const Bytes large = resized(file, 30'000, 30'000);
    // Shows that the size alone is accepted, so the case with tiny code blocks fails because of
    // the blocks.
    ASSERT_TRUE(opens(large));

    // 250 by 250 tiles of one pixel make 62,500. Code block sizes are stored as exponents less 2,
    // so 0 means 4 samples. Depths are stored less 1, so 31 means 32 bits. Offset 48 is the height
    // in the container, 30 instead of 29. The short palette promises two entries and holds one.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"too many pixels", resized(file, 40'000, 10'000)},
        {"too many tiles", resized(file, 250, 1)},
        {"tiny code blocks", patched<uint8_t>(large, style + 10, {0, 0})},
        {"tiles without size", resized(file, 100, 0)},
        {"no step between samples", patched<uint8_t>(file, 43, {0})},
        {"32 bits", patched<uint8_t>(file, 42, {31})},
        {"unknown wavelet", patched<uint8_t>(file, style + 13, {9})},
        {"the high-throughput coder", patched<uint8_t>(file, style + 12, {0x40})},
        {"an extension", patched<uint16_t>(file, findMarker(file, 0xFF64), {0xFF76})},
        {"another size in the container", patched<uint32_t>(container({}, {}), 48, {30})},
        {"no such component", container({}, {box("cmap", {0, 1, 0, 0})})},
        {"no such palette column", container({}, {paletteBoxes(4), box("cmap", {0, 0, 1, 3})})},
        {"short palette", container({}, {box("pclr", {0, 2, 1, 7, 0}), box("cmap", {0, 0, 1, 0})})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(opens(c.file)) << c.name;
}

TEST(Jpeg2000Decoder, RefusesATileWhoseOwnStyleAsksForTooMuch) {
    Bytes file = resized(codeStream({.codeBlockSize = 64}), 30'000, 30'000);
    const size_t style = findMarker(file, kCodingStyle);
    const Bytes tinyBlocks = patched<uint8_t>({&file[style], &file[style + kCodingStyleSize]}, 10, {0, 0});
    const size_t part = findTileParts(file).front();
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(part + 12), tinyBlocks.begin(), tinyBlocks.end());
    // Length 0 lets the part run to the end of the data, so the inserted segment need not be added
    // to it.
    file = patched<uint32_t>(file, part + 6, {0});

    const MemorySource source(file);
    const auto decoder = Decoder::open(source);
    ASSERT_TRUE(decoder);
    // The main header is acceptable and the file opens; only the segment inside the tile asks for
    // 4 by 4 blocks.
    EXPECT_FALSE(decoder->codeStream().isolateTile(0));
}

TEST(Jpeg2000Encoder, WritesBothFormatsSoThatOpenJpegsToolReadsThem) {
    for (const Format format : {Format::Container, Format::CodeStream}) {
        opj_image_cmptparm_t layout{};
        layout.dx = layout.dy = layout.h = 1;
        layout.w = 3;
        layout.prec = 8;
        const ImageHandle image(opj_image_create(1, &layout, OPJ_CLRSPC_GRAY));
        // `opj_image_create` leaves the bounds of the image to the caller.
        image->x1 = layout.w;
        image->y1 = layout.h;
        std::copy_n(std::data({7, 255, 0}), layout.w, image->comps->data);
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        // The default of 6 resolutions would halve the picture five times, too often for 3 by 1
        // pixels.
        parameters.numresolution = 1;
        const std::optional<Bytes> file = encode(format, *image, parameters, {"GUARD_BITS=3"});
        ASSERT_TRUE(file);
        EXPECT_EQ(detectFormat(MemorySource(*file)), format);

        const QxTest::ScratchDirectory directory;
        const std::string path = directory.write(format == Format::Container ? "a.jp2" : "a.j2k", *file);
        QxTest::runCommand("opj_decompress -i " + path + " -o " + directory.path("a.raw"));
        EXPECT_THAT(QxTest::readFile(directory.path("a.raw")), ElementsAre(7, 255, 0));
    }
}

} // namespace
} // namespace Qorvane::Jpeg2000
