/*
 * Describes the 1024 bytes of the main header as tables of fields: one table shared by both
 * flavours and one more for each flavour. The parser turns a table into a map of values by key,
 * and other code takes raw offsets from the same rows. A field's parsed type must be an
 * alternative of QxMrcHeaderValue, or its row does not compile. Keys are also looked up by name at
 * run time, so a renamed key must be changed there too.
 */
#pragma once

#include "ImageReader/private/mrc/QxMrcField.h"

#include <string>
#include <variant>

namespace Qorvane {

using QxMrcHeaderValue = std::variant<int32_t, float, std::string, QxMrcText<4>, QxMrcText<8>, QxMrcText<30>,
                                      QxMrcText<84>, std::array<float, 6>, QxMrcLabels>;

namespace MrcLayout {

// The extended header begins at this offset, and the images follow it after as many bytes as
// "next" says.
inline constexpr size_t kMainHeaderSize = 1024;

/// The fields that both flavours have in the same place. Each flavour's own fields fill the gaps.
inline constexpr Field<QxMrcHeaderValue> kMainHeaderShared[] = {
    {"nx", 0, kInt32, "number of columns"},
    {"ny", 4, kInt32, "number of rows"},
    {"nz", 8, kInt32, "number of sections"},
    {"mode", 12, kInt32, "data type"},
    {"nxStart", 16, kInt32, "number of first column"},
    {"nyStart", 20, kInt32, "number of first row"},
    {"nzStart", 24, kInt32, "number of first section"},
    {"mx", 28, kInt32, R"(number of intervals along x of the "unit cell")"},
    {"my", 32, kInt32, R"(number of intervals along y of the "unit cell")"},
    {"mz", 36, kInt32, R"(number of intervals along z of the "unit cell")"},
    {"xLen", 40, kFloat, "cell size along x in angstroms"},
    {"yLen", 44, kFloat, "cell size along y in angstroms"},
    {"zLen", 48, kFloat, "cell size along z in angstroms"},
    {"alpha", 52, kFloat, "cell angle in degrees"},
    {"beta", 56, kFloat, "cell angle in degrees"},
    {"gamma", 60, kFloat, "cell angle in degrees"},
    {"mapC", 64, kInt32, "axis corresponding to columns ( x = 1, y = 2, z = 3 )"},
    {"mapR", 68, kInt32, "axis corresponding to rows ( x = 1, y = 2, z = 3 )"},
    {"mapS", 72, kInt32, "axis corresponding to sections ( x = 1, y = 2, z = 3 )"},
    {"aMin", 76, kFloat, "minimum pixel value among all images"},
    {"aMax", 80, kFloat, "maximum pixel value among all images"},
    {"aMean", 84, kFloat, "mean pixel value of all images"},
    {"next", 92, kInt32, "number of bytes in extended header"},
    {"nLabl", 220, kInt32, "number of labels"},
    {"data", 224, kLabels, "character text labels"},
};

// Fills the two gaps that the shared table leaves, bytes 88 to 91 and 96 to 219. The 16-bit fields
// are held as int32_t once they are parsed, so getInteger serves them as it does the 32-bit ones.
inline constexpr Field<QxMrcHeaderValue> kMainHeader2000[] = {
    {"iSpG", 88, kInt16, "space group number"},
    {"nSymBt", 90, kInt16, "number of bytes used for storing symmetry data"},
    {"dvid", 96, kInt16, "creator id"},
    {"extra", 98, kText<30>, "extra space"},
    {"numIntegers", 128, kInt16, "number of integers per section in the extended header"},
    {"numFloats", 130, kInt16, "number of floating-point numbers per section in the extended header"},
    {"sub", 132, kInt16, "number of sub-resolution data sets stored within the image"},
    {"zFac", 134, kInt16, "reduction quotient for the z axis of the sub-resolution images"},
    {"min2", 136, kFloat, "minimum intensity of the 2nd wavelength image"},
    {"max2", 140, kFloat, "maximum intensity of the 2nd wavelength image"},
    {"min3", 144, kFloat, "minimum intensity of the 3rd wavelength image"},
    {"max3", 148, kFloat, "maximum intensity of the 3rd wavelength image"},
    {"min4", 152, kFloat, "minimum intensity of the 4th wavelength image"},
    {"max4", 156, kFloat, "maximum intensity of the 4th wavelength image"},
    {"idType", 160, kInt16, "image type"},
    {"lens", 162, kInt16, "lens identification number"},
    {"nd1", 164, kInt16, "nd1"},
    {"nd2", 166, kInt16, "nd2"},
    {"vd1", 168, kInt16, "tilt increment multiplied by 100"},
    {"vd2", 170, kInt16, "starting angle multiplied by 100"},
    {"tiltAngles", 172, kFloats<6>, "used to rotate model to match rotated image"},
    {"nWave", 196, kInt16, "number of wavelengths"},
    {"wave1", 198, kInt16, "wavelength 1 in nm"},
    {"wave2", 200, kInt16, "wavelength 2 in nm"},
    {"wave3", 202, kInt16, "wavelength 3 in nm"},
    {"wave4", 204, kInt16, "wavelength 4 in nm"},
    {"wave5", 206, kInt16, "wavelength 5 in nm"},
    {"zOrg", 208, kFloat, "z origin in angstroms"},
    {"xOrg", 212, kFloat, "x origin in angstroms"},
    {"yOrg", 216, kFloat, "y origin in angstroms"},
};

// Fills the same gaps in another way. Here iSpG takes all of bytes 88 to 91, which the 2000
// flavour splits between iSpG and nSymBt. The version that tells the flavours apart lies in bytes
// 108 to 111, which in the 2000 flavour are part of "extra" (98 to 127).
inline constexpr Field<QxMrcHeaderValue> kMainHeader2014[] = {
    {"iSpG", 88, kInt32, "space group number"},
    {"extra1", 96, kText<8>, "extra space"},
    {"extType", 104, kText<4>, "extended header type"},
    {"nVersion", 108, kInt32, "version number"},
    {"extra2", 112, kText<84>, "extra space"},
    {"originX", 196, kFloat, "x coordinate of the image origin"},
    {"originY", 200, kFloat, "y coordinate of the image origin"},
    {"originZ", 204, kFloat, "z coordinate of the image origin"},
    {"map", 208, kText<4>, R"(set to "MAP " for images)"},
    {"machineStamp", 212, kText<4>, R"(machine stamp, set to "TEM " or "STEM")"},
    {"rms", 216, kFloat, "root mean square"},
};

// A gap, an overlap or a field that runs past the end stops the compilation. If "extra" were 29
// characters wide, byte 127 would have no owner; if it were 31, byte 128 would have two, as
// numIntegers begins there.
static_assert(coversExactly<kMainHeaderSize>(kMainHeaderShared, kMainHeader2000));
// Each flavour is checked together with the shared table, so a field moved into that table must
// leave both of the others.
static_assert(coversExactly<kMainHeaderSize>(kMainHeaderShared, kMainHeader2014));

} // namespace MrcLayout
} // namespace Qorvane
