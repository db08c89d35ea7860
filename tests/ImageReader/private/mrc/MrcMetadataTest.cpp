/*
 * Checks the tags that the reader makes of MRC main and extended headers. The reader tests build a
 * file with the fixtures, overwrite fields at their byte offsets where needed, open it and look
 * tags up by name. Values are compared as text, and a float shows as the decimal number of its
 * bits: 1.0F is 0x3F800000, so 1065353216. The last tests go straight to the description maps, the
 * tag class and the raw header.
 */
#include "ImageReader/private/mrc/MrcTest.h"
#include "ImageReader/private/mrc/QrInfoTagMrc.h"
#include "ImageReader/private/mrc/QxMrcDescriptions.h"
#include "ImageReader/private/mrc/QxMrcMainMetaInfo.h"
#include "QxFile.h"

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::ElementsAre;
using MrcMetadata = MrcTest;

// The cast is to a reference, so a tag of another type throws std::bad_cast instead of giving
// null. The node itself must exist.
const QxString& descriptionOf(const QxInfoTag* node) {
    return dynamic_cast<const QrInfoTagMrc&>(*node).getDescription();
}

TEST_F(MrcMetadata, ListsTheHeaderInKeyOrderBetweenTheFormatAndTheFindings) {
    for (const MrcFlavour flavour : {k2000, k2014}) {
        ASSERT_EQ(open(mrcFile({.flavour = flavour})), QX_ERROR_NONE);
        const std::vector<std::string> names = childNames(*m_reader.getFileInfoTagRoot());
        ASSERT_EQ(names.size(), flavour == k2014 ? 40U : 59U);
        EXPECT_EQ(names.front(), "QrFileFormat");
        // The format and the three findings stand outside the key order, so the sorted range
        // leaves them out. Strings compare by bytes, which puts capitals before small letters.
        EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end() - 3));
        EXPECT_THAT(std::vector(names.end() - 3, names.end()),
                    ElementsAre("EndiannessReversed", "Mrc2014", "NumberOfExtendedHeaderSections"));
        EXPECT_EQ(fileTag({"QrFileFormat"}), "MRC");
    }
}

TEST_F(MrcMetadata, ShowsEachKindOfHeaderField) {
    Bytes file = mrcFile({.flavour = k2000});
    put(file, 76, 1.0F);
    put<int16_t>(file, 170, -1);
    put(file, 172 + 5 * 4, -2.0F);
    // The length is given because the literal holds a zero, at which the shown text has to end.
    putText(file, 98, std::string("caf\xE9\0rest", 9));
    // Label 8 fills its 80 bytes without a closing zero, so its text must stop at the end of the
    // field and not run on into label 9.
    putText(file, 224 + 8 * 80, std::string(80, 'x') + "last");
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    EXPECT_EQ(fileTag({"aMin"}), "1065353216");
    EXPECT_EQ(fileTag({"vd2"}), "-1");
    EXPECT_EQ(fileTag({"tiltAngles"}), "");
    EXPECT_EQ(fileTag({"tiltAngles", "tiltAngles[5]"}), "3221225472");
    EXPECT_EQ(fileTag({"extra"}), "caf\xE9");
    EXPECT_EQ(fileTag({"data", "data[0]"}), "");
    EXPECT_EQ(fileTag({"data", "data[8]"}), std::string(80, 'x'));
    EXPECT_EQ(fileTag({"data", "data[9]"}), "last");

    file = mrcFile({});
    // 70,000 does not fit in 16 bits: the 2014 flavour has one 32-bit number here, where the 2000
    // flavour has two 16-bit ones, at 88 and 90.
    put<int32_t>(file, 88, 70'000);
    put(file, 204, 0.5F);
    // The first four bytes belong to the map field, its space included, and the next two begin the
    // machine stamp, whose text ends at the zero after them.
    putText(file, 208, "MAP DA");
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    EXPECT_EQ(fileTag({"iSpG"}), "70000");
    EXPECT_EQ(fileTag({"originZ"}), "1056964608");
    EXPECT_EQ(fileTag({"map"}), "MAP ");
    EXPECT_EQ(fileTag({"machineStamp"}), "DA");
}

TEST_F(MrcMetadata, TellsTheFlavourByTheVersion) {
    // The versions from 20140 to 20149 count as 2014; the cases lie on both sides of each end.
    const std::pair<int32_t, const char*> cases[] = {{20139, "0"}, {20140, "1"}, {20149, "1"}, {20150, "0"}, {-1, "0"}};
    for (const auto& [version, is2014] : cases) {
        Bytes file = mrcFile({});
        put(file, 108, version);
        ASSERT_EQ(open(file), QX_ERROR_NONE);
        EXPECT_EQ(fileTag({"Mrc2014"}), is2014) << version;
    }
}

TEST_F(MrcMetadata, TakesASideAbove65535AsByteSwapped) {
    // Both widths are stored in little-endian order, so only their size can make the reader take
    // the header as swapped. The section count of 0 reads the same in either order.
    ASSERT_EQ(open(mrcFile({.nx = 65'535, .nz = 0})), QX_ERROR_NONE);
    EXPECT_EQ(fileTag({"EndiannessReversed"}), "0");
    ASSERT_EQ(open(mrcFile({.nx = 70'000, .nz = 0})), QX_ERROR_NONE);
    EXPECT_EQ(fileTag({"EndiannessReversed"}), "1");
}

TEST_F(MrcMetadata, ReversesABigEndianHeaderWordByWord) {
    Bytes file = mrcFile({.flavour = k2000, .order = kBig});
    put(file, 80, 1.0F, kBig);
    // The two 16-bit fields share a word and so trade places: 01 2C FF FE is reversed to FE FF 2C
    // 01, which gives -2 at 88 and 300 at 90.
    put<int16_t>(file, 88, 300, kBig);
    put<int16_t>(file, 90, -2, kBig);
    putText(file, 224, "abcdefgh");
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    EXPECT_EQ(fileTag({"EndiannessReversed"}), "1");
    EXPECT_EQ(fileTag({"aMax"}), "1065353216");
    EXPECT_EQ(fileTag({"iSpG"}), "-2");
    EXPECT_EQ(fileTag({"nSymBt"}), "300");
    EXPECT_EQ(fileTag({"data", "data[0]"}), "dcbahgfe");
}

TEST_F(MrcMetadata, ReadsAnExtendedHeaderOnlyWhenItIsMarkedAndItsSizeFits) {
    // The section count comes from the size of the extended header, not from nz, which is 1
    // throughout: 7680 / 768 = 10 and 131,072 / 128 = 1024. A marked 2000 header with a size of -1
    // counts as the full 128 KiB, although mrcFile adds no bytes for it.
    const struct {
        MrcStack stack;
        const char* sections;
        unsigned long fields;
    } cases[] = {
        {{.next = 7680, .isVyk = true}, "10", 104},
        {{.next = 7680}, "0", 0},
        {{.next = 7681, .isVyk = true}, "0", 0},
        {{.next = 0, .isVyk = true}, "0", 0},
        {{.next = -768, .isVyk = true}, "0", 0},
        {{.flavour = k2000, .next = 131'072, .isVyk = true}, "1024", 17},
        {{.flavour = k2000, .next = 131'072}, "0", 0},
        {{.flavour = k2000, .next = 131'071, .isVyk = true}, "0", 0},
        {{.flavour = k2000, .next = -1, .isVyk = true}, "1024", 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stack.next);
        ASSERT_EQ(open(mrcFile(c.stack)), QX_ERROR_NONE);
        EXPECT_EQ(fileTag({"NumberOfExtendedHeaderSections"}), c.sections);
        EXPECT_EQ(section().getInfoTagRoot()->getNumChildren(), c.fields);
    }
}

TEST_F(MrcMetadata, GivesEachImageItsSectionOfA2000ExtendedHeader) {
    for (const std::endian order : {kLittle, kBig}) {
        Bytes file = mrcFile({.nz = 3, .flavour = k2000, .order = order, .next = 131'072, .isVyk = true});
        // Sections of the 2000 flavour take 128 bytes each, so the one with index 2 begins 256
        // bytes into the extended header.
        const size_t third = kMrcHeaderSize + 2 * size_t{128};
        put(file, third, 1.0F, order);
        put(file, third + 44, 0.5F, order);
        // The last four bytes of the section are the last of the 16 remainder values, which begin
        // at 64: 64 + 15 * 4 = 124.
        put(file, third + 124, -2.0F, order);
        ASSERT_EQ(open(file), QX_ERROR_NONE);
        const QxInfoTag* const tree = section(2).getInfoTagRoot();
        EXPECT_EQ(tagValue(tree, {"alphaTilt"}), "1065353216");
        EXPECT_EQ(tagValue(tree, {"pixelSize"}), "1056964608");
        EXPECT_EQ(tagValue(tree, {"remainder", "remainder[15]"}), "3221225472");
        // The neighbouring section keeps its zeros, which shows that the values above were not
        // read from a shared place.
        EXPECT_EQ(tagValue(section(1).getInfoTagRoot(), {"alphaTilt"}), "0");
        EXPECT_EQ(descriptionOf(tree->getChild("alphaTilt")), "alpha tilt in degrees");
        EXPECT_EQ(descriptionOf(tree->getChild("remainder")->getChild(3)), "not used");
    }
}

TEST_F(MrcMetadata, GivesEachImageItsSectionOfA2014ExtendedHeader) {
    const size_t second = kMrcHeaderSize + 768;
    Bytes file = mrcFile({.nz = 2, .next = 2 * 768, .isVyk = true});
    put<uint32_t>(file, second + 8, 0xFFFFFFFF);
    put<int8_t>(file, second + 288, -1);
    // The one-byte flag before it puts this double at an odd offset, so the fields are packed
    // without padding and cannot be read through aligned pointers.
    put(file, second + 289, 1.0);
    put<int32_t>(file, second + 309, -7);
    // The field holds 16 characters, so the text is cut before "more".
    putText(file, second + 435, "sixteen letters!more");
    putText(file, second + 668, "frames.raw");
    // The last eight bytes of the 768. The bits of a double show as a signed 64-bit number, hence
    // the minus sign, whereas those of a float show as unsigned.
    put(file, second + 760, -1.0);
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    const QxInfoTag* const tree = section(1).getInfoTagRoot();
    EXPECT_EQ(tagValue(tree, {"bitmask1"}), "4294967295");
    EXPECT_EQ(tagValue(tree, {"eftemOn"}), "-1");
    EXPECT_EQ(tagValue(tree, {"magnification"}), "4607182418800017408");
    EXPECT_EQ(tagValue(tree, {"spotIndex"}), "-7");
    EXPECT_EQ(tagValue(tree, {"cameraName"}), "sixteen letters!");
    EXPECT_EQ(tagValue(tree, {"inputStackFileName"}), "frames.raw");
    EXPECT_EQ(tagValue(tree, {"alphaTiltMax"}), "-4616189618054758400");
    EXPECT_EQ(tagValue(section(0).getInfoTagRoot(), {"bitmask1"}), "0");
    EXPECT_EQ(descriptionOf(tree->getChild("alphaTilt")), "holder alpha tilt along axis (in degrees)");

    file = mrcFile({.nz = 2, .order = kBig, .next = 2 * 768, .isVyk = true});
    put<int32_t>(file, second + 284, 5, kBig);
    ASSERT_EQ(open(file), QX_ERROR_NONE);
    EXPECT_EQ(tagValue(section(1).getInfoTagRoot(), {"probeMode"}), "5");
}

TEST(MrcDescriptions, CoverEveryKeyOnce) {
    // The two extended header maps have as many entries as an image has fields in the tests above,
    // 17 and 104.
    EXPECT_EQ(s_mrcStandardHeaderDescriptionMap.size(), 65U);
    EXPECT_EQ(s_mrcExtendedHeaderDescriptionMap.size(), 17U);
    EXPECT_EQ(s_mrcExtendedHeader2014DescriptionMap.size(), 104U);
    EXPECT_STREQ(findMrcDescription(s_mrcStandardHeaderDescriptionMap, "rms"), "root mean square");
    // A key without a description gives an empty string, not null.
    EXPECT_STREQ(findMrcDescription(s_mrcStandardHeaderDescriptionMap, "Mrc2014"), "");
}

TEST(MrcTag, OwnsItsChildrenAndIsCopiedWithoutThem) {
    QrInfoTagMrc parent("name", "value", "description");
    EXPECT_FALSE(parent.addChild(nullptr));
    // The parent takes the child over, so the test must not delete it.
    auto* const child = new QrInfoTagMrc("child");
    EXPECT_TRUE(parent.addChild(child));
    EXPECT_EQ(parent.getChild("child"), child);

    const std::unique_ptr<QrInfoTagMrc> copy(parent.clone());
    EXPECT_EQ(copy->getDescription(), "description");
    EXPECT_EQ(copy->getNumChildren(), 0U);
}

TEST_F(MrcMetadata, RawSettersStayInsideTheirFields) {
    Bytes expected = mrcHeader({.flavour = k2000});
    writeFile(path(), expected);
    const QxFileHandle file(std::fopen(path().c_str(), "rb"));
    QxMrcMainMetaInfo header(file.get());

    // Text longer than its field is cut, here to 80 bytes.
    header.setLabel(2, std::string(100, 'x'));
    // A shorter text replaces only its own two bytes and adds no closing zero, so 78 of the
    // earlier letters stay.
    header.setLabel(2, "ab");
    // The labels are numbered 0 to 9 and end with the header, since 224 + 10 * 80 = 1024; an index
    // of 10 has to be ignored or it would write past the end.
    header.setLabel(10, "beyond");
    header.setExtra(std::string(40, 'e'));
    header.setTiltAngle(5, 1.5F);
    // Only the angles 0 to 5 exist, so this one is dropped and reads back as 0.
    header.setTiltAngle(6, 2.5F);

    const std::string label = "ab" + std::string(78, 'x');
    putText(expected, 224 + 2 * 80, label);
    putText(expected, 98, std::string(30, 'e'));
    put(expected, 172 + 5 * 4, 1.5F);
    // Comparing the whole header also shows that no setter touched a neighbouring field.
    EXPECT_THAT(header.rawHeader, testing::ElementsAreArray(expected));
    EXPECT_EQ(header.getLabel(2), label);
    EXPECT_EQ(header.getLabel(10), "");
    EXPECT_EQ(header.getExtra(), std::string(30, 'e'));
    EXPECT_EQ(header.getTiltAngle(5), 1.5F);
    EXPECT_EQ(header.getTiltAngle(6), 0.0F);
}

} // namespace
} // namespace QxTest
