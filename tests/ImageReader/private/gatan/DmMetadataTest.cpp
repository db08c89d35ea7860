/*
 * Checks what the reader makes of the tags around the pixels: the text of each value, the tag
 * trees of file and images, and the range, unit and resolution of the axes. The tests build small
 * files whose sizes mostly multiply to the six pixels of `sixPixels`, open them, and look at the
 * tag tree or, through `axisOf`, at the dimensions. Some also compare the captured log, record by
 * record. The last test switches between two images of one file to see that no state is carried
 * over.
 */
#include "ImageReader/private/gatan/DmTest.h"

namespace QxTest {
namespace {

using namespace Qorvane;
using enum QxDimension::QxDimensionUnits;
using testing::ElementsAre;

using DmMetadata = DmFlavourTest;
INSTANTIATE_TEST_SUITE_P(, DmMetadata, testing::ValuesIn(kDmFlavours), DmFlavourTest::name);

DmTag sixPixels() {
    return dmArray<uint8_t>("Data", {1, 2, 3, 4, 5, 6});
}

/// Last index, units and resolution.
std::tuple<unsigned long, int, double> axisOf(const QxImage& image, QxDimension::QxDimensionType type) {
    const QxDimension& axis = image.getDimension(type);
    // This starts as an impossible range, so that a `getRange` that leaves its arguments alone
    // fails the check below instead of passing as 0 to 0.
    unsigned long first = 1;
    unsigned long last = 0;
    axis.getRange(first, last);
    EXPECT_EQ(first, 0U);
    return {last, axis.getResolutionUnits(), axis.getResolution()};
}

TEST_P(DmMetadata, ValuesBecomeTexts) {
    // Many numbers would read differently in the wrong byte order: -257 is 0xFEFF, and reversed it
    // would be -2. Texts end at a zero or after 255 characters. "nm\n" holds a control character,
    // so it is shown as an ordinary array, by its first element, 110 for 'n'. An array of
    // structures likewise shows only its first one.
    const std::pair<DmTag, std::string> cases[] = {
        {dmValue<int16_t>("v", -257), "-257"},
        {dmValue<int32_t>("v", -66051), "-66051"},
        {dmValue<uint16_t>("v", 65279), "65279"},
        {dmValue<uint32_t>("v", 4000000000), "4000000000"},
        {dmValue<int64_t>("v", -5000000000), "-5000000000"},
        {dmValue<uint64_t>("v", UINT64_MAX - 1), "18446744073709551614"},
        {dmValue("v", 1.0F), "1"},
        {dmValue("v", 0.1F), "0.1"},
        {dmValue("v", 1234567.0), "1.23457e+06"},
        {dmValue("v", -0.00001), "-1e-05"},
        {dmValue("v", DmBool{5}), "True"},
        {dmValue("v", DmBool{0}), "False"},
        {dmValue<int8_t>("v", 'A'), "A"},
        {dmValue<uint8_t>("v", 255), "255"},
        {dmString("v", u"5 \u00B5m \u03A9\U0001F52C"), "5 \xB5m \xCE\xA9\xF0\x9F\x94\xAC"},
        {dmString("v", {u"ab\0c", 4}), "ab"},
        {dmText("v", "5 \xB5m"), "5 \xB5m"},
        {dmText("v", "nm\n"), "110"},
        {dmText("v", std::string(300, 'x')), std::string(255, 'x')},
        {dmArray<int32_t>("v", {65, 66}), "65"},
        {dmStruct("v", {dmValue("", 1.5F), dmValue<int16_t>("name", 2), dmValue("", DmBool{1})}), "1.5|2|True"},
        {dmPairs<double>("v", {1.5, 2, 3, 4}), "1.5|2"},
    };
    for (const auto& [tag, text] : cases) {
        // The tag "next" reads correctly only if the reader moved past exactly the bytes of "v",
        // including those it does not show.
        ASSERT_EQ(open(dmFile(GetParam(), {tag, dmValue("next", 7), dmGroup("ImageList", {})})), QX_ERROR_NONE) << text;
        EXPECT_EQ(tagValue(m_reader.getFileInfoTagRoot(), {"v"}), text);
        EXPECT_EQ(tagValue(m_reader.getFileInfoTagRoot(), {"next"}), "7") << text;
    }
}

TEST_P(DmMetadata, TheFileTreeLeavesOutImagesAndWhatShowsNothing) {
    const DmTag one = dmValue("One", 1);
    // Only the root's own "ImageList" is left out; one inside "Outer" stays. "Data" is dropped
    // both as group and as value, but "data" is kept, so the comparison heeds case. An unnamed
    // value at the root is dropped, while the unnamed group inside "Outer" can still be reached.
    const std::vector<DmTag> root = {
        dmGroup("Outer", {dmGroup("", {one}), dmGroup("ImageList", {one})}),
        dmGroup("ImageList", {dmImage(6, {6}, sixPixels())}),
        dmString("EmptyString", u""),
        dmText("EmptyArray", ""),
        dmGroup("EmptyGroup", {}),
        dmValue("", 2),
        dmGroup("Data", {one}),
        dmString("Data", u"skipped"),
        dmStruct("Data", {dmValue("name", 1), dmValue("", 2.0)}),
        dmValue("Data", 3),
        dmValue("data", 4),
        dmValue(std::string("cut\0off", 7), 5),
        dmValue(std::string(300, 'n'), 6),
    };
    ASSERT_EQ(open(dmFile(GetParam(), root)), QX_ERROR_NONE);

    const QxInfoTag* tree = m_reader.getFileInfoTagRoot();
    EXPECT_THAT(childNames(*tree), ElementsAre("QrFileFormat", "Outer", "data", "cut", std::string(255, 'n')));
    EXPECT_EQ(tagValue(tree, {"QrFileFormat"}), GetParam().version == 3 ? "DM3" : "DM4");
    EXPECT_EQ(tagValue(tree, {"Outer", "", "One"}), "1");
    EXPECT_EQ(tagValue(tree, {"Outer", "ImageList", "One"}), "1");
}

TEST_P(DmMetadata, EachImageHasItsOwnEntryAsTree) {
    // The two images differ in DataType, 9 and 6, so that a mixed-up tree would show.
    DmTag named = dmImage(6, {6}, sixPixels());
    named.entries.push_back(dmText("Name", "spectrum"));
    ASSERT_EQ(open(dmImageFile(GetParam(), {dmImage(9, {6}, sixPixels()), named})), QX_ERROR_NONE);

    const QxInfoTag* tree = getImage(1).getInfoTagRoot();
    EXPECT_EQ(tagValue(tree, {"Name"}), "spectrum");
    // The pixel array itself is missing from the tree, although it is the first tag in
    // "ImageData".
    EXPECT_THAT(childNames(*tree->getChild("ImageData")), ElementsAre("DataType", "Dimensions"));
    EXPECT_EQ(tagValue(tree, {"ImageData", "DataType"}), "6");
    EXPECT_EQ(tagValue(getImage(0).getInfoTagRoot(), {"ImageData", "DataType"}), "9");
}

TEST_P(DmMetadata, OneToFourCalibratedAxes) {
    const DmTag calibrations =
        dmCalibrations({dmAxis(0.5F, "nm"), dmAxis(2, "\xB5m"), dmAxis(0.25F, "s"), dmAxis(8, "m")});
    // Every call opens another file, so each image is checked before the next one is opened.
    const auto openWith = [&](const std::vector<uint32_t>& sizes) -> QxImage& {
        return openImage(dmImage(6, sizes, sixPixels(), {calibrations}), GetParam());
    };

    QxImage& line = openWith({6});
    // Ranges hold the last index, not the count: six pixels end at 5.
    EXPECT_EQ(axisOf(line, QX_DIM_X), std::tuple(5, QX_UNIT_NANOMETER, 0.5));
    EXPECT_EQ(line.getHeight(), 1U);

    QxImage& plane = openWith({3, 2});
    EXPECT_EQ(axisOf(plane, QX_DIM_Y), std::tuple(1, QX_UNIT_MICROMETER, 2.0));
    // A third calibration is present, but the image has only two sizes, so Z keeps its defaults.
    EXPECT_EQ(axisOf(plane, QX_DIM_Z), std::tuple(0, QX_UNIT_NONE, 1.0));
    // A preferred size of 3 in X is one whole row.
    EXPECT_EQ(plane.getDimensionPreferredReadSize(QX_DIM_X), 3U);
    for (const auto type : {QX_DIM_Y, QX_DIM_Z, QX_DIM_CHANNEL})
        EXPECT_EQ(plane.getDimensionPreferredReadSize(type), 0U);

    QxImage& stack = openWith({2, 1, 3});
    EXPECT_EQ(axisOf(stack, QX_DIM_Z), std::tuple(2, QX_UNIT_SECOND, 0.25));
    QxImageRegion tooDeep = stack.getOverallImageRegion();
    // The stack has slices 0 to 2, so a range that ends at 3 is one too far.
    tooDeep.setRange(QX_DIM_Z, 1, 3);
    EXPECT_EQ(stack.setImageRegion(tooDeep), QX_ERROR_OUT_OF_IMAGE);

    // The capture starts after the earlier files, since `ElementsAre` allows no records but the
    // three for the fourth dimension.
    const LogCapture log;
    QxImage& cubes = openWith({1, 1, 3, 2});
    const std::string warning = "Qorvane.ImageReader.Gatan.GatanImage.setCurSubImage WARN ";
    EXPECT_THAT(log.records(), ElementsAre(warning + "The number of dimentions is <4>.",
                                           warning + "\tDimention <3>:  3", warning + "\tDimention <4>:  2"));
    // The fourth dimension is ignored after the warning: three slices of one pixel remain, the
    // first half of the data.
    EXPECT_THAT(readPixels(cubes), ElementsAre(1, 2, 3));
}

TEST_F(DmTest, UnitsAreWholeTextsInAnyCase) {
    // "nm " and "1/nm" contain a known unit but are not equal to one, so they give no unit. The
    // scale of 3 is kept even then.
    const std::pair<const char*, int> cases[] = {
        {"NM", QX_UNIT_NANOMETER},   {"Micrometer", QX_UNIT_MICROMETER},
        {"mm", QX_UNIT_MILLIMETER},  {"m", QX_UNIT_METER},
        {"ms", QX_UNIT_MILLISECOND}, {"nm ", QX_UNIT_NONE},
        {"1/nm", QX_UNIT_NONE},      {"", QX_UNIT_NONE},
    };
    for (const auto& [text, units] : cases) {
        const QxImage& image = openImage(dmImage(6, {6}, sixPixels(), {dmCalibrations({dmAxis(3, text)})}));
        EXPECT_EQ(axisOf(image, QX_DIM_X), std::tuple(5, units, 3.0)) << text;
    }
}

TEST_F(DmTest, IncompleteCalibrationsKeepTheDefaults) {
    // The first entry is no group, the second lacks the scale and the third lacks the units. Units
    // without a scale are not used, so Y stays at QX_UNIT_NONE, but a scale without units is, so Z
    // gets 4.0.
    const DmTag calibrations =
        dmCalibrations({dmValue("", 1), dmGroup("", {dmText("Units", "nm")}), dmGroup("", {dmValue("Scale", 4.0)})});
    const LogCapture log;
    const QxImage& image = openImage(dmImage(6, {2, 1, 3}, sixPixels(), {calibrations}));
    EXPECT_EQ(axisOf(image, QX_DIM_X), std::tuple(1, QX_UNIT_NONE, 1.0));
    EXPECT_EQ(axisOf(image, QX_DIM_Y), std::tuple(0, QX_UNIT_NONE, 1.0));
    EXPECT_EQ(axisOf(image, QX_DIM_Z), std::tuple(2, QX_UNIT_NONE, 4.0));

    const std::string info = "Qorvane.ImageReader.Gatan.QpGatanGetInfoSubImages ERROR No <";
    const std::string lookup = "Qorvane.ImageReader.Gatan.GatanTagGroup.findTagType ERROR No <";
    const std::string where = "> of <Calibrations.Dimension> Group.";
    EXPECT_THAT(log.records(), ElementsAre(info + "TagGroup> in entry <0" + where, lookup + "Scale> TagType.",
                                           info + "Scale TagType> in entry <1" + where, lookup + "Units> TagType.",
                                           info + "Unit TagType> in entry <2" + where));
}

TEST_F(DmTest, AnImageInheritsNothingFromTheOneSelectedBefore) {
    const DmTag stack = dmImage(6, {2, 1, 3}, sixPixels());
    // A third size that is an empty group or an empty array counts as one slice, unlike a bad
    // first or second size, which leaves no image at all.
    for (const DmTag& depth : {dmGroup("", {}), dmText("", "")}) {
        const DmTag dimensions = dmGroup("Dimensions", {dmValue("", 2), dmValue("", 1), depth});
        const DmTag bare = dmGroup("", {dmGroup("ImageData", {sixPixels(), dimensions})});
        ASSERT_EQ(open(dmImageFile({}, {stack, bare})), QX_ERROR_NONE);
        // Selecting the stack first sets a depth of three slices and a pixel format, which the
        // bare image, having no DataType, could wrongly take over.
        getImage(0);
        EXPECT_EQ(axisOf(getImage(1), QX_DIM_Z), std::tuple(0, QX_UNIT_NONE, 1.0));
        EXPECT_EQ(getImage(1).getDataFormat().getPixelType(), QX_PIXEL_UNDEFINED);
        EXPECT_EQ(getImage(1).getDataFormat().getEncodingType(), QX_ENCODING_NONE);
    }
}

} // namespace
} // namespace QxTest
