/*
 * Builds small JPEG 2000 files in memory, each with the name under which a test may write it to
 * disk. Names in .jp2 and .jpx go with boxed containers, the others with bare code streams. Each
 * entry sets only the fields of Picture in which it differs from the default.
 */
#include "ImageReader/private/ERDAS/ErdasFixtures.h"

#include "Codecs/openjpeg/Jpeg2000Fixtures.h"

namespace QxTest {

std::vector<SampleFile> erdasSamples() {
    using namespace J2k;
    const std::vector<Plane> subsampledChroma = {{}, {.dx = 2, .dy = 2}, {.dx = 2, .dy = 2}};
    // Channel 0 is the opacity of the whole image; channels 1 to 3 are red, green and blue.
    const Bytes alphaFirst = definitionBox({{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}});
    // Two fractions of 1/1, each with exponent 6: a million points per metre both ways.
    const Bytes resolution = box("res ", box("resc", {0, 1, 0, 1, 0, 1, 0, 1, 6, 6}));
    return {
        {"grey8.jp2", container({.comment = "Created by a test"}, {colourBox(kGrey), resolution})},
        {"grey12-tiled.j2k", codeStream({.planes = {{12}}, .tileSize = 16})},
        {"signed16-offset.j2c", codeStream({.planes = {{16, true}}, .x0 = 5, .y0 = 3})},
        {"grey20.jpc", codeStream({.planes = {{20}}, .width = 13, .height = 7})},
        {"rgb8-lossy.jp2", container({.planes = planes(3), .compression = 4}, {colourBox(kSrgb)})},
        {"rgb16-parts.j2k", codeStream({.planes = planes(3, {16}), .tileSize = 24, .hasPartPerResolution = true})},
        {"argb8.jpx", container({.planes = planes(4), .height = 9}, {colourBox(kSrgb), alphaFirst})},
        {"sycc420.jp2",
         container({.planes = subsampledChroma, .width = 38, .x0 = 1, .tileSize = 16}, {colourBox(kSycc)})},
        {"palette.jp2", container({.planes = {{4}}}, {colourBox(kSrgb), paletteBoxes(16)})},
        {"two-mixed.j2k", codeStream({.planes = {{8}, {11, true}}})},
        {"five8.j2k", codeStream({.planes = planes(5), .height = 9})},
        {"packed-headers.j2k", withPacketHeadersInMainHeader(codeStream({.tileSize = 16, .hasPacketMarkers = true}))},
    };
}

} // namespace QxTest
