// What a host cannot reach: the whole-file read, typed values, the dumps and the function layer.

#include "ImageReader/private/gatan/Dm3Classes/Dm3Image.h"
#include "ImageReader/private/gatan/Dm4Classes/Dm4Image.h"
#include "ImageReader/private/gatan/DmTest.h"
#include "ImageReader/private/gatan/GatanFct.h"
#include "ImageReader/private/gatan/QrPaletteGatan.h"

#include <filesystem>

namespace QxTest {
namespace {

using namespace Qorvane;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Works on Dm3Image, Dm4Image and the function layer directly; the inherited reader stays unused.
class DmTree : public DmTest {
protected:
    QxString write(DmFlavour flavour, const std::vector<DmTag>& root) {
        return m_directory.write("tree", dmFile(flavour, root)).c_str();
    }

    std::string dump(const GatanImage& file, bool withValues, bool isComplete = true) {
        // PrintInFile refuses a path where no file exists, as DumpsADm3Tree checks, so one is put
        // there first. Its text must not survive in the dump.
        const std::string path = m_directory.writeText("dump", "to be replaced");
        EXPECT_EQ(file.PrintInFile(path, withValues), isComplete);
        const Bytes text = readFile(path);
        return {text.begin(), text.end()};
    }
};

template <class T>
std::optional<T> valueOf(const GatanImage& file, const char* label, uint64_t index = 0) {
    // `label` must name an existing value entry, since the lookup's result is used directly. A
    // refused index or conversion gives nullopt, which keeps it apart from a stored zero.
    T value{};
    return file.findTagType(label)->getValue(value, index) ? std::optional(value) : std::nullopt;
}

TEST_F(DmTree, TheWholeFileReadLoadsThePixelsToo) {
    const QxString path = write({3, std::endian::big}, {dmPairs<float>("Data", {1, 2, 3.5F, 4})});
    Dm3Image file(path);
    ASSERT_TRUE(file.Read(path));
    EXPECT_EQ(file.getVersion(), 3);
    double real = 0;
    double imaginary = 0;
    EXPECT_TRUE(file.findTagType("Data")->getValue(real, imaginary, 1));
    EXPECT_EQ(std::pair(real, imaginary), std::pair(3.5, 4.0));

    // Reading step by step leaves out the values of Data, so the request for its second pair now
    // fails, though the description of its type is kept.
    ASSERT_TRUE(file.openImage() && file.readHeader() && file.readTree());
    EXPECT_FALSE(file.findTagType("Data")->getValue(real, imaginary, 1));
    EXPECT_EQ(file.findTagType("Data")->getTagData()->getNumOfSubType(), 7U);

    EXPECT_FALSE(Dm4Image(path).Read(path));
    // A failed Read also drops the tree that was loaded before.
    EXPECT_FALSE(file.Read(m_directory.path("missing").c_str()));
    EXPECT_EQ(file.getRootGroup(), nullptr);
}

TEST_F(DmTree, ValuesAreGivenInEveryType) {
    std::vector<DmTag> tags = dmAssortedTags();
    tags.push_back(dmValue("Wide", (1L << 32) + 5));
    tags.push_back(dmValue("AllOnes", UINT64_MAX));
    tags.push_back(dmValue<int8_t>("Char", -1));
    const QxString path = write({}, tags);
    Dm4Image file(path);
    ASSERT_TRUE(file.Read(path));

    // Only the low 32 bits of 2^32 + 5 are kept, which leaves 5.
    EXPECT_EQ(valueOf<int32_t>(file, "Wide"), 5);
    // Short holds -2; sign extension to 32 bits makes it 2^32 - 2, which is UINT32_MAX - 1.
    EXPECT_EQ(valueOf<uint32_t>(file, "Short"), UINT32_MAX - 1);
    EXPECT_EQ(valueOf<int64_t>(file, "AllOnes"), -1);
    // A double has 53 bits of precision, so 2^64 - 1 rounds up to 2^64.
    EXPECT_EQ(valueOf<double>(file, "AllOnes"), 0x1p64);
    EXPECT_EQ(valueOf<int64_t>(file, "Char"), -1);
    EXPECT_EQ(valueOf<int64_t>(file, "Array"), 1);
    EXPECT_EQ(valueOf<float>(file, "Structure", 1), 0.5F);
    EXPECT_EQ(valueOf<int64_t>(file, "Pairs", 1), 3);
    EXPECT_EQ(valueOf<int64_t>(file, "String", 2), 0x3A9);
    // A character is given as its number: 109 is the letter m.
    EXPECT_EQ(valueOf<std::string>(file, "Text", 1), "109");

    const LogCapture log;
    // This lookup and the next fail without a record; reading Array past its end does log one.
    EXPECT_EQ(valueOf<int64_t>(file, "String", 3), std::nullopt);
    EXPECT_EQ(valueOf<double>(file, "Structure", 2), std::nullopt);
    EXPECT_EQ(valueOf<double>(file, "Array", 5), std::nullopt);
    // The root has 12 entries, so 12 is the first invalid index.
    EXPECT_EQ(file.getRootGroup()->getTagEntry(12), nullptr);
    EXPECT_THAT(log.records(), ElementsAre(EndsWith("Gatan ERROR Index of the data is invalid (5/2)."),
                                           EndsWith("getTagEntry ERROR Invalid index <12> (size12.")));
}

TEST_F(DmTree, LookupsTakeTheFirstEntryOfTheirKind) {
    const QxString path = write({}, {dmValue("Units", 1), dmGroup("Units", {dmValue("", 2)}), dmValue("Units", 3)});
    Dm4Image file(path);
    ASSERT_TRUE(file.Read(path));
    // The untyped lookup stops at the first value, the group lookup passes over it to the second
    // entry, and the value lookup gives 1, not 3.
    EXPECT_FALSE(file.findTagEntry("Units")->isGroup());
    EXPECT_EQ(file.findTagGroup("Units")->getNbTag(), 1U);
    EXPECT_EQ(valueOf<int32_t>(file, "Units"), 1);
    EXPECT_EQ(file.findTagEntry("units"), nullptr);
}

TEST_F(DmTree, DumpsADm3Tree) {
    const QxString path = write({3}, {dmGroup("G", {dmValue<int16_t>("", -2)}), dmString("S", u"hi"), dmText("T", "nm"),
                                      dmArray<uint8_t>("Data", {1, 2}), dmArray<float>("A", {1.5F, 2}),
                                      dmStructArray("P", {dmStruct("", {dmValue("x", 7), dmValue("", 0.5)})})});
    Dm3Image file(path);
    // Using readTree in place of Read is what makes Data print as `No value`, while the values of
    // A are listed.
    ASSERT_TRUE(file.openImage() && file.readHeader() && file.readTree());
    // T is printed as text although it is an array of UShort. An entry without a label has no
    // quoted name, and a field without one shows dashes. Values are numbered from 1, unlike the
    // indices of getValue.
    EXPECT_EQ(dump(file, true), "Version\t3\nSize\t" + std::to_string(file.getSize()) +
                                    "\nOrdering\t1\n"
                                    "Root group\n"
                                    "\tNb tags\t6\n"
                                    "\tGroup\t\"G\"\n\t\tNb tags\t1\n"
                                    "\t\tTagType\n\t\t\tSimple value\tShort\n\t\t\tValue\t-2\n"
                                    "\tTagType\t\"S\"\n\t\tString\n\t\tValue\thi\n"
                                    "\tTagType\t\"T\"\n\t\tArray\tUShort\n\t\t\"nm\"\n"
                                    "\tTagType\t\"Data\"\n\t\tArray\toctet\n\t\tNo value\n"
                                    "\tTagType\t\"A\"\n\t\tArray\tFloat\n"
                                    "\t\tNbValues\t2\n\t\tValue 1\t1.5\n\t\tValue 2\t2\n"
                                    "\tTagType\t\"P\"\n\t\tStructure\n\t\tNbValues\t1\n\t\tValue 1\n"
                                    "\t\t\tNb fields\t2\n"
                                    "\t\t\t\tField\t\"x\"\tLong\t7\n\t\t\t\tField\t----\tDouble\t0.5\n");

    const std::string missing = m_directory.path("missing");
    // The dump needs a file that is already there and must not create one.
    EXPECT_FALSE(file.PrintInFile(missing, true));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DmTree, DumpsTheLengthsOfDm4AndStopsAtDamage) {
    const QxString path = write({4}, {dmGroup("G", {dmValue("v", 1)}), dmData<uint8_t>("Bad", {}, {})});
    Dm4Image file(path);
    EXPECT_FALSE(file.Read(path));
    // Lengths are in bytes. For v, 24 is 4 for the %%%% mark, 8 for the count of type entries, 8
    // for the one entry and 4 for the value. For G, 46 is two flags and an 8-byte count, then v's
    // kind (1), label length (2), label (1), length field (8) and those 24. Bad has no type
    // entries, which leaves 4 + 8 = 12.
    EXPECT_THAT(dump(file, false, false),
                EndsWith("Root group\n\tNb tags\t2\n"
                         "\tGroup\t\"G\"\n\t\tNew info\t46 - 0x2e\n\t\tNb tags\t1\n"
                         "\t\tTagType\t\"v\"\n\t\t\tNew dm4 header\t24\n\t\t\tSimple value\tLong\n"
                         "\tTagType\t\"Bad\"\n\t\tNew dm4 header\t12\n\t\tStructure\n\t\t( m_tagDataPtr == 0 )\n"));
}

TEST_F(DmTree, AValueThatWasCutOffFailsTheDump) {
    // The type announces a string of 100 characters but no bytes follow, so the dump ends after
    // the type, before a value line.
    const QxString path = write({3}, {dmData<uint8_t>("Cut", {18, 100}, {})});
    Dm3Image file(path);
    EXPECT_FALSE(file.Read(path));
    EXPECT_THAT(dump(file, true, false), EndsWith("\tTagType\t\"Cut\"\n\t\tString\n"));
}

TEST_F(DmTree, TheContainerInsistsOnItsCallingOrder) {
    Dm4Image file(write({}, {}));
    const LogCapture log;
    EXPECT_FALSE(Dm4Image("").openImage());
    EXPECT_FALSE(file.readHeader());
    EXPECT_TRUE(file.openImage());
    // Opening alone does not set the root group's offset; readHeader has to run in between.
    EXPECT_FALSE(file.readTree());
    EXPECT_THAT(log.records(), ElementsAre(HasSubstr("No image path."), HasSubstr("The image don't opened."),
                                           HasSubstr("Offset of the root group is null.")));

    // Closing clears the version and the tree, so both must be queried before it.
    EXPECT_TRUE(file.readHeader() && file.readTree() && file.closeImage());
    EXPECT_EQ(file.getVersion(), 0);
    EXPECT_EQ(file.getRootGroup(), nullptr);
}

TEST_F(DmTree, TheFunctionLayerChecksTheBox) {
    GatanImage* file = nullptr;
    // Two columns, one row and two slices: the highest valid x, y and z are 1, 0 and 1.
    const DmTag image = dmImage(6, {2, 1, 2}, dmArray<uint8_t>("Data", {1, 2, 3, 4}));
    ASSERT_EQ(QpGatanOpen(write({}, {dmGroup("ImageList", {image})}), &file), QX_GATAN_SUCCESS);
    ASSERT_EQ(QpGatanReadTree(file), QX_GATAN_SUCCESS);
    EXPECT_EQ(QpGatanSelectSubImage(file, -1), QX_GATAN_REFUSED);
    ASSERT_EQ(QpGatanSelectSubImage(file, 0), QX_GATAN_SUCCESS);

    // Starts as zeros while the stored samples are 1 to 4, so the comparison at the end would
    // reveal a write by one of these calls.
    Bytes pixels(8);
    const auto read = [&](int x0, int x1, int y0, int z0, int z1, QxDataFormat::QxPixelType type = QX_PIXEL_MONO) {
        return QpGatanReadArea(file, x0, x1, y0, 0, z0, z1, QX_ENCODING_UINT8, type, pixels.data());
    };
    EXPECT_EQ(read(0, 2, 0, 0, 0), QX_GATAN_REFUSED);
    EXPECT_EQ(read(1, 0, 0, 0, 0), QX_GATAN_REFUSED);
    EXPECT_EQ(read(0, 1, -1, 0, 0), QX_GATAN_REFUSED);
    EXPECT_EQ(read(0, 1, 0, 1, 2), QX_GATAN_REFUSED);
    // The box is valid here and the pixel type is not, which has an error code of its own.
    EXPECT_EQ(read(0, 1, 0, 0, 0, QX_PIXEL_RESERVED_26), QX_GATAN_BAD_LAYOUT);
    // A z range that ends one before its start counts as empty and succeeds without writing,
    // whereas the same in x is refused.
    EXPECT_EQ(read(0, 1, 0, 1, 0), QX_GATAN_SUCCESS);
    EXPECT_EQ(pixels, Bytes(8));
    EXPECT_EQ(QpGatanClose(file), QX_GATAN_SUCCESS);
}

TEST(DmPalette, HoldsThreeValuesPerColour) {
    QrPaletteGatan palette(2);
    EXPECT_TRUE(palette.setOneValue(1, 4, 5, 6));
    EXPECT_FALSE(palette.setOneValue(2, 7, 8, 9));
    // Taken before colour 0 changes, so the leading zeros below show that the copy has values of
    // its own. getNumEntries counts values, 6 for two colours.
    const QrPaletteGatan copy(palette);
    palette.setOneValue(0, 1, 2, 3);
    EXPECT_THAT(std::vector(copy.getValues(), copy.getValues() + copy.getNumEntries()), ElementsAre(0, 0, 0, 4, 5, 6));
}

} // namespace
} // namespace QxTest
