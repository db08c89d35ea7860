/*
 * Builds a set of small TIFF files in memory and returns each with a file name. Page descriptions
 * come first, as named constants; the returned list then turns them into bytes, through tiffFile
 * for plain pages, compressedTiffFile where a codec is wanted, and tiffFileWithTilesAtZero for one
 * special layout. Together they vary bit depth, byte order, sample layout, tiling, colour model
 * and compression. Settings that a description omits keep the defaults of TiffPageSpec.
 */
#include "ImageReader/private/tiff/TiffFixtures.h"

namespace QxTest {

std::vector<SampleFile> tiffSamples() {
    // The pattern answers the bits of a float, not a number to convert, so it suits only 32-bit
    // float pages. Pixel (1, 2) gives 7 / 4 = 1.75, stored as 0x3FE00000; quarters are exact in
    // binary.
    const auto quarters = [](uint32_t x, uint32_t y, uint32_t) {
        return std::bit_cast<uint32_t>(static_cast<float>(x + 3 * y) / 4);
    };
    const TiffPageSpec tagged = {
        .width = 5,
        .height = 3,
        .fields = {{TIFFTAG_IMAGEDESCRIPTION, tiffText("a sample")},
                   {TIFFTAG_XRESOLUTION, {TIFF_RATIONAL, {145, 2}}},
                   {TIFFTAG_PAGENUMBER, {TIFF_SHORT, {0, 2}}},
                   {33550, tiffDoubles({0.5, 0.25, 0})},
                   {34682, tiffText("[User]")},
                   {65000, {TIFF_SSHORT, {1, 2, 3}}}},
        .exif = {{EXIFTAG_EXPOSURETIME, {TIFF_RATIONAL, {1, 8}}},
                 {EXIFTAG_EXIFVERSION, {TIFF_UNDEFINED, {'0', '2', '3', '0'}}}},
    };
    const TiffPageSpec rgb = {.samples = 3, .photometric = PHOTOMETRIC_RGB};
    // At TIFF's default chroma subsampling of 2 by 2, JPEG codes 16 rows at a time, so strips of a
    // JPEG page need a multiple of 16 rows.
    const TiffPageSpec ycbcr = {
        .samples = 3, .photometric = PHOTOMETRIC_YCBCR, .rowsPerStrip = 16, .pattern = gradient};
    const TiffPageSpec palette = {
        .bits = 4, .photometric = PHOTOMETRIC_PALETTE, .fields = {{TIFFTAG_COLORMAP, tiffColorMap(4)}}};
    const TiffPageSpec cmyk = {
        .width = 9, .height = 9, .bits = 16, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED, .isPlanar = true};
    // Tiles of 16 across 18 columns leave two columns for the second tile, the rest of it being
    // padding.
    const TiffPageSpec rgba = {.width = 18,
                               .height = 7,
                               .samples = 4,
                               .photometric = PHOTOMETRIC_RGB,
                               .tileSide = 16,
                               .fields = {{TIFFTAG_EXTRASAMPLES, {TIFF_SHORT, {EXTRASAMPLE_UNASSALPHA}}}}};
    // Borrows the single ExtraSamples entry of rgba, so rgba must be declared first.
    const TiffPageSpec greyAlpha = {.samples = 2, .fields = rgba.fields};
    const TiffPageSpec floats = {.height = 5, .bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .pattern = quarters};
    const TiffPageSpec planes = {
        .width = 17, .height = 5, .samples = 3, .photometric = PHOTOMETRIC_RGB, .isPlanar = true, .tileSide = 16};
    const TiffPageSpec lab = {.width = 7, .samples = 3, .photometric = PHOTOMETRIC_CIELAB};
    const TiffPageSpec bilevel = {.bits = 1, .photometric = PHOTOMETRIC_MINISWHITE};
    const TiffPageSpec signedTiles = {
        .bits = 16, .sampleFormat = SAMPLEFORMAT_INT, .tileSide = 16, .pattern = gradient};

    return {
        {"tagged-pages.tif", tiffFile({tagged, {.width = 3, .height = 2, .bits = 64}})},
        {"grey16-big-endian.tif", tiffFile({{.bits = 16}}, {.order = std::endian::big})},
        {"grey12.tif", tiffFile({{.bits = 12}})},
        {"float-bigtiff.tif", tiffFile({floats}, {.isBig = true})},
        {"grey-alpha.tif", tiffFile({greyAlpha})},
        {"palette4.tif", tiffFile({palette})},
        {"rgba-tiles.tif", tiffFile({rgba})},
        {"rgb-planar-tiles.tif", tiffFile({planes})},
        // libtiff decodes the middle tile of each row, from the file's first bytes; the others are copied.
        {"grey-tile-at-offset-0.tif", tiffFileWithTilesAtZero({.width = 40, .height = 20, .tileSide = 16}, {1})},
        {"cmyk16-planar.tif", tiffFile({cmyk})},
        {"lab.tif", tiffFile({lab})},
        {"rgb-lzw.tif", compressedTiffFile(rgb, COMPRESSION_LZW)},
        {"grey-packbits.tif", compressedTiffFile({}, COMPRESSION_PACKBITS)},
        {"int16-deflate-tiles.tif", compressedTiffFile(signedTiles, COMPRESSION_ADOBE_DEFLATE)},
        {"bilevel-fax.tif", compressedTiffFile(bilevel, COMPRESSION_CCITTFAX4)},
        {"ycbcr-jpeg.tif", compressedTiffFile(ycbcr, COMPRESSION_JPEG)},
    };
}

} // namespace QxTest
