/*
 * Checks how the reader answers DM files that are cut short, claim huge counts, or carry wrong
 * definitions, marks or image sizes. Each test builds a file from a tree of `DmTag`s, sometimes
 * patches single bytes, opens it and compares the error, and in places the log. Files that fail
 * detection answer QX_ERROR_NOT_SUPPORTED, and files that fail later, inside the tag tree, answer
 * QX_ERROR_IO. The offset helpers mirror the layout that `DmWriter` produces, so the two must
 * change together.
 */
#include "ImageReader/private/gatan/DmTest.h"

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::Contains;
using testing::EndsWith;

using DmDamagedFiles = DmFlavourTest;
// The alias gives the shared fixture a suite name of its own. Each TEST_P below runs once per
// flavour: DM3 and DM4, both in either byte order.
INSTANTIATE_TEST_SUITE_P(, DmDamagedFiles, testing::ValuesIn(kDmFlavours), DmFlavourTest::name);

size_t wordBytes(DmFlavour flavour) {
    return flavour.version == 3 ? 4 : 8;
}

// Version and byte order take 4 bytes each, with one size word between them: 12 bytes for DM3 and
// 16 for DM4.
size_t rootOffset(DmFlavour flavour) {
    return 8 + wordBytes(flavour);
}

/// The bytes up to the kind of the root's first entry, which tell a DM file from another.
size_t detectedBytes(DmFlavour flavour) {
    // Two fixed bytes and the entry count stand before the kind, so this is 12 + 2 + 4 + 1 = 19
    // for DM3 and 16 + 2 + 8 + 1 = 27 for DM4.
    return rootOffset(flavour) + 2 + wordBytes(flavour) + 1;
}

// The empty "ImageList" comes first, so that the tag under test is the last thing before the
// closing zeros and any cut reaches it first.
Bytes fileEndingWith(DmFlavour flavour, const DmTag& tag) {
    return dmFile(flavour, {dmGroup("ImageList", {}), tag});
}

TEST_P(DmDamagedFiles, AFileCutAnywhereDoesNotOpen) {
    std::vector<DmTag> tags = dmAssortedTags();
    tags.push_back(dmArray<float>("Data", {1, 2}));
    tags.push_back(dmPairs<float>("Data", {1, 2}));
    tags.push_back(dmStruct("Data", {dmValue("name", 1)}));
    tags.push_back(dmString("Data", u"ab"));
    tags.push_back(dmValue("Data", 1));
    for (const DmTag& tag : tags) {
        Bytes file = fileEndingWith(GetParam(), tag);
        file.resize(file.size() - 8);                    // The closing zeros are not needed,
        std::fill_n(&file[4], wordBytes(GetParam()), 0); // and a data size of 0 suits any length.
        ASSERT_EQ(open(file), QX_ERROR_NONE) << tag.label;
        // Each turn drops one byte, down to the version and size word alone. For DM3, files of 19
        // bytes or more pass detection and then fail, while those of 8 to 18 bytes are not
        // recognised.
        while (file.size() > 4 + wordBytes(GetParam())) {
            file.pop_back();
            const QxError expected = file.size() < detectedBytes(GetParam()) ? QX_ERROR_NOT_SUPPORTED : QX_ERROR_IO;
            ASSERT_EQ(open(file), expected) << tag.label << " in " << file.size() << " bytes";
        }
    }
}

TEST_P(DmDamagedFiles, CountsAndLengthsBeyondTheFileAreRefused) {
    // The last three wrap around to a few bytes when they are multiplied or added.
    for (const uint64_t huge : {uint64_t{0x7FFFFFFF}, UINT64_MAX, (1UL << 63) + 1, (1UL << 61) + 1}) {
        // DM3 words keep only the low 32 bits, so 2^63 + 1 and 2^61 + 1 would both be written as
        // 1, which is a valid count.
        if (GetParam().version == 3 && static_cast<uint32_t>(huge) == 1)
            continue;
        // The huge number stands in turn for a string length, an array count, a field count, a
        // name length, a count of structures, and a name length within an array. Type 7 is an
        // 8-byte double, so 2^61 + 1 of them make 8 bytes modulo 2^64, which the 32 bytes of value
        // would satisfy.
        const std::vector<uint64_t> definitions[] = {
            {18, huge},
            {20, 7, huge},
            {15, 0, huge, 0, 7},
            {15, 0, 1, huge, 7},
            {20, 15, 0, 1, 0, 7, huge},
            {20, 15, 0, 1, huge, 7, 2},
        };
        for (const auto& definition : definitions) {
            // "Data" tags do not show up in the tag tree while other labels do, so a definition
            // has to be refused under both.
            for (const char* label : {"Read", "Data"}) {
                const DmTag tag = dmData(label, definition, std::vector<double>(4));
                EXPECT_EQ(open(fileEndingWith(GetParam(), tag)), QX_ERROR_IO)
                    << label << testing::PrintToString(definition);
            }
        }
    }
}

TEST_P(DmDamagedFiles, WrongDefinitionsAreRefused) {
    // Where the record is null only the error is checked. {15, 0, 2, 0, 6, 0} claims two fields,
    // but the three words after the count hold just one whole pair of name length and type.
    const std::pair<std::vector<uint64_t>, const char*> cases[] = {
        {{}, "Error when we read the length of the encode definition (0."},
        {{13}, "Invalid encoded type :  13"},
        {{18}, "Invalid lenght :  1!= 2"},
        {{20, 4}, "Invalid lenght :  2< 3"},
        {{15, 0, 0}, "Invalid number of element (0 == 0)."},
        {{15, 0, 2, 0, 6, 0}, "Invalid number of element (2 > 1)."},
        {{20, 15, 0, 1}, "Invalid length :  2 <= 2."},
        {{15, 0, 1, 0, 18}, nullptr},
        {{20, 15, 0, 1, 1, 15, 1}, nullptr},
        {{20, 18, 1}, nullptr},
        {{20, 20, 4, 1, 1}, nullptr},
    };
    for (const auto& [definition, record] : cases) {
        for (const char* label : {"Read", "Data"}) {
            SCOPED_TRACE(label + testing::PrintToString(definition));
            const LogCapture log;
            EXPECT_EQ(open(fileEndingWith(GetParam(), dmData(label, definition, noise(16)))), QX_ERROR_IO);
            if (record) {
                EXPECT_THAT(log.records(), Contains(std::string("Qorvane.ImageReader.Gatan ERROR ") + record));
            }
        }
    }
}

TEST_P(DmDamagedFiles, WrongRecordsAreRefusedAndLocated) {
    const DmFlavour flavour = GetParam();
    const size_t count = rootOffset(flavour) + 2;
    const size_t entry = count + wordBytes(flavour);
    // Kind byte, two bytes of label length and the one-letter label make 4.
    const size_t tag = entry + 4;
    // DM4 has an 8-byte size between the label and the "%%%%" mark.
    const size_t delimiter = flavour.version == 3 ? tag : tag + 8;
    // A file with the entry minus a file without it leaves the entry's own length: 20 bytes for
    // DM3 and 36 for DM4.
    const size_t secondEntry = entry + dmFile(flavour, {dmValue("v", 1)}).size() - dmFile(flavour, {}).size();
    struct Case {
        size_t offset;
        unsigned char byte;
        std::string record;
    };
    // Words are big-endian, so patching their first byte changes the highest one. A definition
    // length of 1 becomes 0x80000001 in DM3, logged as the signed -2147483647, whereas DM4 logs
    // its 8-byte word unsigned.
    const Case cases[] = {
        {count, 0x7F, "The offset of the TagGroup is " + std::to_string(rootOffset(flavour))},
        {count, 0xFF, "The offset of the TagGroup is " + std::to_string(rootOffset(flavour))},
        {secondEntry, 22, "The offset of the TagEntry is " + std::to_string(secondEntry)},
        {delimiter + 3, '$', "Dm" + std::to_string(flavour.version) + "TagType is " + std::to_string(tag)},
        {delimiter + 4, 0x80, flavour.version == 3 ? "definition (-2147483647." : "definition (9223372036854775809."},
        // Detection refuses these, as they begin no file that could be read.
        {rootOffset(flavour) - 1, 2, ""},
        {entry, 22, ""},
    };
    for (const Case& c : cases) {
        Bytes file = dmFile(flavour, {dmValue("v", 1), dmGroup("ImageList", {})});
        file[c.offset] = c.byte;
        const LogCapture log;
        EXPECT_EQ(open(file), c.record.empty() ? QX_ERROR_NOT_SUPPORTED : QX_ERROR_IO);
        if (!c.record.empty()) {
            EXPECT_THAT(log.records(), Contains(EndsWith(c.record)));
        }
        EXPECT_EQ(m_reader.getNumImages(), 0U);
    }
}

TEST_P(DmDamagedFiles, GroupsNestAtMost256Deep) {
    const auto nested = [](int depth) {
        DmTag tag = dmValue("v", 1);
        for (int level = 0; level < depth; ++level)
            tag = dmGroup("g", {tag});
        return tag;
    };
    // Two siblings of full depth show that leaving a group gives its level back; a running total
    // would refuse the second.
    EXPECT_EQ(open(dmFile(GetParam(), {nested(256), nested(256), dmGroup("ImageList", {})})), QX_ERROR_NONE);
    EXPECT_EQ(open(fileEndingWith(GetParam(), nested(257))), QX_ERROR_IO);
}

TEST_F(DmTest, UnusableEntriesGiveNoImageAndSpareTheOthers) {
    const DmTag data = dmArray<uint8_t>("Data", {9});
    const auto withSizes = [&](std::vector<DmTag> sizes) {
        return dmGroup("", {dmGroup("ImageData", {data, dmValue("DataType", 6), dmGroup("Dimensions", sizes)})});
    };
    const DmTag one = dmValue("", 1);
    // Only the last entry is usable. Among the others, 2^32 + 1 would pass for a size of 1 if it
    // were cut to 32 bits, and 1U << 31 would turn negative as a signed 32-bit number.
    const std::vector<DmTag> entries = {
        one,
        dmGroup("", {}),
        dmGroup("", {dmGroup("ImageData", {data})}),
        withSizes({}),
        withSizes({dmGroup("", {})}),
        withSizes({one, dmGroup("", {})}),
        withSizes({dmValue("", 0)}),
        withSizes({one, dmValue("", -1)}),
        withSizes({one, one, dmValue("", 0)}),
        withSizes({dmValue("", 1U << 31)}),
        withSizes({one, one, dmValue("", (1L << 32) + 1)}),
        withSizes({dmValue("", 1e300)}),
        withSizes({one}),
    };
    ASSERT_EQ(open(dmImageFile({}, entries)), QX_ERROR_NONE);
    ASSERT_EQ(m_reader.getNumImages(), entries.size());
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        EXPECT_EQ(m_reader.getImage(i), nullptr) << i;
    EXPECT_EQ(readPixels(getImage(entries.size() - 1)), Bytes{9});
}

TEST_F(DmTest, SizesWhoseProductOverflowsNeverReachTheBuffer) {
    // 2^30 * 2^30 * 16 is 2^64, which wraps to 0, so the size must saturate instead. The region is
    // then cut to a single pixel, and even that one is refused.
    QxImage& image = openImage(dmImage(6, {1 << 30, 1 << 30, 16}, dmArray<uint8_t>("Data", {9})));
    EXPECT_EQ(image.getReadBufferSize(), UINT64_MAX);
    narrowRegion(image, {0, 0, 1, 1}, 0, 0);
    readPixels(image, QX_ERROR_NOT_SUPPORTED);
}

} // namespace
} // namespace QxTest
