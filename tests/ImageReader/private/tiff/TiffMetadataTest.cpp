/*
 * Checks how the fields of a TIFF directory appear in an image's tree of info tags: which ones are
 * listed, in what order, under what names and as what text. Each test builds or compresses a file
 * with known fields, opens it and compares the text found under a tag's name. EXIF fields come
 * from a directory of their own, so those tests also switch between images and read pixels, to see
 * that the visit there leaves the image's own directory in use.
 */
#include "ImageReader/private/tiff/TiffTestSupport.h"
#include "QxTagNode.h"

namespace QxTest {
namespace {

using testing::ElementsAre;

// A name that is not in the tree gives the text "(missing)", so absence is tested like any other
// value.
std::string valueOf(OpenTiff& tiff, const char* name, unsigned long index = 0) {
    return tagValue(tiff.image(index).getInfoTagRoot(), {name});
}

TEST(TiffMetadata, ListsTheFieldsThatTheFileHasInTagOrder) {
    // Two rows per strip split the three rows into strips of 4 and 2 bytes. They are the last 6
    // bytes of the file, which is where the offsets expected below come from.
    const TiffPageSpec page = {.width = 2, .height = 3, .rowsPerStrip = 2};
    const Bytes file = tiffFile({page});
    OpenTiff tiff(file);
    const LogCapture log;
    const QxInfoTag& root = *tiff.image().getInfoTagRoot();

    EXPECT_THAT(childNames(root), ElementsAre("ImageWidth", "ImageLength", "BitsPerSample", "Compression",
                                              "PhotometricInterpretation", "StripOffsets", "SamplesPerPixel",
                                              "RowsPerStrip", "StripByteCounts", "PlanarConfiguration"));
    EXPECT_EQ(valueOf(tiff, "StripOffsets"), std::to_string(file.size() - 6) + "|" + std::to_string(file.size() - 2));
    EXPECT_EQ(valueOf(tiff, "StripByteCounts"), "4|2");
    EXPECT_THAT(static_cast<QxTagNode*>(root.getChild("ImageWidth"))->getDescription().toLatin1(),
                testing::MatchesRegex("field\\[ *[0-9]+\\]   256,  1,  1, 4, .*, FALSE, ImageWidth\n"));
    // The capture starts after the file is open, so this says that building and reading the tree
    // logs nothing, not even for fields that the file lacks.
    EXPECT_THAT(log.records(), testing::IsEmpty());
    EXPECT_EQ(tagValue(tiff.reader().getFileInfoTagRoot(), {"QrFileFormat"}), "TIF");
}

TEST(TiffMetadata, ValuesAsText) {
    // Negative numbers are passed as 64-bit patterns, of which the file builder keeps as many low
    // bytes as the field's type has.
    const auto minus = [](int64_t value) { return static_cast<uint64_t>(-value); };
    const struct {
        uint16_t tag;
        TiffValue value;
        const char* name;
        std::string text;
    } cases[] = {
        {TIFFTAG_BITSPERSAMPLE, {TIFF_SHORT, {8, 8, 8}}, "BitsPerSample", "8"},
        {TIFFTAG_EXTRASAMPLES, {TIFF_SHORT, {2, 0}}, "ExtraSamples", "2"},
        {TIFFTAG_PAGENUMBER, {TIFF_SHORT, {2, 7}}, "PageNumber", "2|7"},
        {TIFFTAG_DOTRANGE, {TIFF_SHORT, {3, 250}}, "DotRange", "3|250"},
        {TIFFTAG_XRESOLUTION, {TIFF_RATIONAL, {145, 2}}, "XResolution", "72.5"},
        {TIFFTAG_WHITEPOINT, {TIFF_RATIONAL, {1, 4, 1, 3}}, "WhitePoint", "0.25|0.333333"},
        {TIFFTAG_REFERENCEBLACKWHITE,
         {TIFF_RATIONAL, {0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 11, 2}},
         "ReferenceBlackWhite",
         "0|1|2|3|4|5.5"},
        {TIFFTAG_STONITS, tiffDoubles({1234567}), "StoNits", "1.23457e+06"},
        {TIFFTAG_INKNAMES, tiffText("cyan"), "InkNames", "cyan"},
        {TIFFTAG_MAKE, tiffText(std::string(300, 'm')), "Make", std::string(300, 'm')},
        {TIFFTAG_MODEL, tiffText(std::string(65534, 'm')), "Model", std::string(65534, 'm')},
        {TIFFTAG_IMAGEDESCRIPTION, tiffText(std::string(70000, 'd')), "ImageDescription",
         std::string(65531, 'd') + "..."},
        {TIFFTAG_SUBIFD, {TIFF_LONG, {8}}, "SubIFD", "(missing)"},
        {TIFFTAG_SMAXSAMPLEVALUE, {TIFF_BYTE, {9, 9, 9}}, "SMaxSampleValue", "(missing)"},
        {TIFFTAG_TRANSFERFUNCTION, {TIFF_SHORT, std::vector<uint64_t>(256, 1)}, "TransferFunction", "(missing)"},
        {65000, {TIFF_SSHORT, {minus(2), 3}}, "Tag 65000", "-2|3"},
        {65001, {TIFF_UNDEFINED, {65, 0, 66}}, "Tag 65001", "A|"},
        {65002, {TIFF_SRATIONAL, {minus(1), 2}}, "Tag 65002", "-0.5"},
        {65003, {TIFF_LONG8, {UINT64_MAX}}, "Tag 65003", "18446744073709551615"},
        {65004, tiffText("ab"), "Tag 65004", "ab"},
        {65005, {TIFF_SBYTE, {'x', 'y'}}, "Tag 65005", "x|y"},
    };
    // Three samples match the three values listed for BitsPerSample and SMaxSampleValue. All cases
    // share one page, so each tag may occur only once in the table; a second entry would replace
    // the first.
    TiffPageSpec page = {.samples = 3};
    for (const auto& c : cases)
        page.fields[c.tag] = c.value;

    // The file is a big-endian BigTIFF, so the values are also swapped on little-endian machines,
    // and the 8-byte integer has the kind of file it belongs to.
    OpenTiff tiff(tiffFile({page}, {std::endian::big, true}));
    for (const auto& c : cases)
        EXPECT_EQ(valueOf(tiff, c.name), c.text) << c.name;
}

TEST(TiffMetadata, PrivateTagsHaveTheirNames) {
    // Tags are grouped by the type and value they are given, and all members of a group must show
    // the same text. The type decides the form: bytes appear as numbers, "1|200", but undefined
    // data as characters, "P|I".
    const struct {
        TiffValue value;
        const char* text;
        std::map<uint16_t, const char*> names;
    } kinds[] = {
        {{TIFF_BYTE, {1, 200}},
         "1|200",
         {{32932, "LeadAnnTagTiff"},
          {50434, "PsiaData"},
          {50437, "PsiaLineProfileHeader"},
          {34361, "FluoviewHeader"},
          {34362, "FluoviewStamp"},
          {34386, "FluoviewUserBlock"},
          {34412, "CarlZeissLSMInfo"}}},
        {{TIFF_SHORT, {1, 1024}}, "1|1024", {{34735, "GeoKeyDirectory"}}},
        {{TIFF_LONG, {70000}},
         "70000",
         {{33628, "StkUIC1"}, {33631, "StkUIC4"}, {50432, "PsiaMagicNumber"}, {50433, "PsiaVersion"}}},
        {{TIFF_RATIONAL, {1, 2, 3, 1}}, "0.5|3", {{33629, "StkUIC2"}, {33630, "StkUIC3"}}},
        {{TIFF_UNDEFINED, {'P', 'I'}}, "P|I", {{50435, "PsiaHeader"}, {50341, "Print Image Matching"}}},
        {tiffText("a text"),
         "a text",
         {{50436, "PsiaComments"},
          {34682, "VYKCOHeader"},
          {34737, "GeoASCIIParams"},
          {42112, "GDALMetadata"},
          {42113, "GDALNoDataValue"}}},
        {tiffDoubles({1e-7, -2}),
         "1e-07|-2",
         {{33550, "GeoPixelScale"},
          {33920, "Intergraph TransformationMatrix"},
          {34264, "GeoTransformationMatrix"},
          {33922, "GeoTiePoints"},
          {34736, "GeoDoubleParams"},
          {50844, "RPCCoefficient"}}},
    };
    TiffPageSpec page;
    // All groups go into one page, so a tag must not stand in two of them.
    for (const auto& kind : kinds) {
        for (const auto& [tag, name] : kind.names)
            page.fields[tag] = kind.value;
    }

    OpenTiff tiff(page);
    for (const auto& kind : kinds) {
        for (const auto& [tag, name] : kind.names)
            EXPECT_EQ(valueOf(tiff, name), kind.text) << name;
    }
}

TEST(TiffMetadata, CodecFields) {
    // tiffcp rewrites the strips as LZW tiles 16 wide and 32 long, with predictor 2. The strip
    // fields are gone from the result, so they must be missing from the tree as well.
    OpenTiff predicted(tiffcp(tiffFile({{}}), "-c lzw:2 -t -w 16 -l 32"));
    EXPECT_EQ(valueOf(predicted, "Predictor"), "2");
    EXPECT_EQ(valueOf(predicted, "TileLength"), "32");
    EXPECT_EQ(valueOf(predicted, "StripOffsets"), "(missing)");

    OpenTiff jpeg(compressedTiffFile({}, COMPRESSION_JPEG));
    // Of the tables only the first byte is expected, the 0xFF that opens a JPEG marker.
    EXPECT_EQ(valueOf(jpeg, "JPEGTables"), "\xFF");
}

TEST(TiffMetadata, ExifFieldsFollowTheImagesOwn) {
    const TiffPageSpec page = {.fields = {{65000, {TIFF_BYTE, {1}}}},
                               .exif = {{EXIFTAG_EXPOSURETIME, {TIFF_RATIONAL, {1, 8}}},
                                        {EXIFTAG_ISOSPEEDRATINGS, {TIFF_SHORT, {400}}},
                                        {EXIFTAG_EXIFVERSION, {TIFF_UNDEFINED, {'0', '2', '3', '0'}}},
                                        {EXIFTAG_LENSMAKE, tiffText(std::string(600, 't'))}}};
    // Only the first page has EXIF data. Going from image 0 to image 1 and back makes the reader
    // leave and re-enter the directory with the EXIF link, and the widths 37 and 5 tell which one
    // is in use.
    OpenTiff tiff(tiffFile({page, {.width = 5}}));
    tiff.image(0);
    EXPECT_EQ(valueOf(tiff, "ImageWidth", 1), "5");

    const std::vector<std::string> names = childNames(*tiff.image(0).getInfoTagRoot());
    ASSERT_GE(names.size(), 6U);
    // Tag 65000 is the highest of the image's own fields, so the EXIF fields after it show that
    // they are appended and not sorted in among the others. Among themselves they are in tag
    // order.
    EXPECT_THAT(std::vector(names.end() - 6, names.end()), ElementsAre("EXIFIFDOffset", "Tag 65000", "ExposureTime",
                                                                       "ISOSpeedRatings", "ExifVersion", "LensMake"));
    EXPECT_EQ(valueOf(tiff, "ImageWidth"), "37");
    EXPECT_EQ(valueOf(tiff, "ExposureTime"), "0.125");
    EXPECT_EQ(valueOf(tiff, "ISOSpeedRatings"), "400");
    EXPECT_EQ(valueOf(tiff, "ExifVersion"), "0|2|3|0");
    // EXIF text has a shorter limit than the image's own: 600 characters are cut to 252 and three
    // dots, 255 in all.
    EXPECT_EQ(valueOf(tiff, "LensMake"), std::string(252, 't') + "...");
    // Pixels are read after the EXIF fields have been listed, which fails if the EXIF directory is
    // still the current one.
    EXPECT_EQ(readPixels(tiff.image(0)), samplesOf<uint8_t>(page));
}

TEST(TiffMetadata, UnreadableExifDirectoryAddsNothing) {
    // The link points to byte 1,048,576, far beyond the end of a file with 777 bytes of pixels.
    // The page sets the field directly and leaves `exif` empty, so the builder writes no EXIF
    // directory.
    const TiffPageSpec page = {.fields = {{TIFFTAG_EXIFIFD, {TIFF_LONG, {1 << 20}}}, {65000, {TIFF_BYTE, {1}}}}};
    OpenTiff tiff(page);
    // Tag 65000 stays the last name, so nothing was appended. The pixels below show that the
    // failed visit did not cost the image its own directory.
    EXPECT_EQ(childNames(*tiff.image().getInfoTagRoot()).back(), "Tag 65000");
    EXPECT_EQ(readPixels(tiff.image()), samplesOf<uint8_t>(page));
}

} // namespace
} // namespace QxTest
